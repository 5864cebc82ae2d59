#pragma once
// The modal export progress dialog: owns one batch exporter for one export, configures it from the
// export settings and the application's model, scale, face and device choices, shows the picture
// in hand, the hardware, the overall progress and any model download (with its automatic retry
// countdown), offers Stop, and at the end opens the result (or powers off after a countdown the
// user can cancel). A run that ended early or skipped pictures stays open in its error state: the
// red line says why the run ended and a list names every picture that was not exported with its
// reason (the log gets the same lines). A picture whose name had to be shortened to fit the system's
// limits is listed with the name it got, and a run that went through with such names stays open on
// that list too (finished, with a close button) instead of closing. The exporter's callbacks run on
// its threads and reach the dialog only through queued slot calls.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/app/services/AppServices.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/ai/effects/SRSScale.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/ui/kit/CNuvrelDialog.h"
#include "src/foundation/utils/PairF.h"

class CCheckBox;
class CPngButton;
class CProgressBar;
class CSlider;
class CSvgButton;
class CSvgWidget;
class CTextButton;
class CTextLabel;
class Cell;
class ClearDialog;
class ExportPictures;
class HostImage;
class QLabel;
class QPlainTextEdit;
class QTimer;

using CellPtr = std::shared_ptr<Cell>;
using SizeF = PairF;

Q_DECLARE_METATYPE(PictureOutputError)

class CExpProcessWidget : public CNuvrelDialog {
    Q_OBJECT
public:
    // The longest automatic retry wait and how many retries a failing model download gets.
    static constexpr int kMaxRetries = 5;

    CExpProcessWidget(const AppServices& services, const std::vector<CellPtr>& resources, bool singleImage,
                      QWidget* parent = nullptr);
    ~CExpProcessWidget() override;

    void releaseExporter();
    QStringList getFailedFiles() const { return mFailedFiles; }
    // The pictures that were not exported, each with its reason's text, as the list shows them.
    QStringList failureLines() const { return mFailureLines; }
    // The pictures written under a shortened name, each with the name it got, as the list shows them.
    QStringList shortenedLines() const { return mShortenedLines; }
    // The text of the finished state's list (pictures not exported, names shortened).
    QString finishedListText() const;
    // The model download of the exporter (on its thread): true when every needed model is there.
    bool downloadModels(const std::vector<ModelKey>& keys);
    // The exporter's text for a finish code, and for why one picture was not exported.
    static QString finishErrorText(int code);
    static QString getCpuBrandName();
    static QString getHardwareIcon(const QString& hardwareName);
    // The export's target from the application's upscale choice: -1 the custom size, below 9 a
    // ratio, otherwise a preset resolution in thousands.
    static SRSScale targetScaleFor(int upscale, int customW, int customH);
    void updateImageInfo(const CellPtr& cell, const QString& path, int width, int height, int first,
                         int second);
    void setStatusText(const QString& text, const QColor& colour);
    void showFinishError(int code);
    void stopExport();
    // The seconds a failing download waits before retry number `retry` (1-based): 3, 6, 9, 12, 15.
    static int retryDelay(int retry) { return 3 * retry; }
    // How long a second of the retry wait lasts (tests shorten it).
    void setSecondMs(int ms) { mSecondMs = ms; }
    // Where the model download asks (the application's registry and managers unless given).
    using ManagerLookup = std::function<std::shared_ptr<ModelManager>(const std::string& category)>;
    using NeededFilter = std::function<std::vector<std::string>(const std::vector<std::string>& names)>;
    void setModelSources(ManagerLookup managers, NeededFilter needed) {
        mManagers = std::move(managers);
        mNeeded = std::move(needed);
    }
    // What the Stop button sets: the model download ends at its next check, a wait at once.
    void requestStop() { mStopFlag = true; }

    // For the tests.
    QString statusText() const;
    QColor statusColour() const { return mStatusColour; }
    QString percentText() const;
    QString hardwareText() const;
    QString sliderText() const { return mSliderText; }
    bool isBadgeVisible() const;
    CPngButton* stopButton() const { return mStop; }
    // Shown instead of the stop button once the export has ended in its error state.
    CTextButton* closeButton() const { return mClose; }
    // The finished state's list (hidden until then).
    QPlainTextEdit* finishedList() const { return mFailureList; }
    ExportPictures* exporter() const { return mExporter.get(); }
    bool isStopRequested() const { return mStopFlag.load(); }
    // The picture beside the names and sizes: empty until the thumbnail of the current picture is made.
    QLabel* thumbnailLabel() const { return mPicture; }
    // The thumbnail of a picture file fitted into `box`, turned by `rotation` degrees: the program's
    // decoded preview of it when it holds pixels, else the file read reduced by the program's still
    // decoders; a null image when neither gives one. Runs on any thread.
    static QImage makeThumbnail(const std::shared_ptr<HostImage>& preview, const QString& path, const QSize& box,
                                int rotation);

private slots:
    void initStartExport();
    void onFinishCallBackSlt(PictureOutputError code);
    void onImageEndSlt(CellPtr cell, std::string path, PictureOutputError finish);
    void onPictureFailedSlt(CellPtr cell, std::string source, PictureOutputError reason);
    void onNameShortenedSlt(CellPtr cell, std::string source, std::string composed, std::string written);
    void onExpStopSlt(bool stop);
    void onUpModelKey(QString modelKey, bool down);
    void onUpModelFinish(bool finish, ModelError errorType);
    void onModelDownFail(bool start, int autoRetry);
    void onImageProcessSlt(double process);
    void onImageProcessSlt(CellPtr cell, std::string path, SizeF out, int first, int second);
    void onModelDownProcess(qint64 cur, qint64 total);
    void onRetryTick();
    void onStopClicked();

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    void dialogCloseBtnClick() override;

private:
    AppServices mServices;
    // Sleeps `seconds` on the exporter's thread; a stop ends the wait at once.
    void waitForRetry(int seconds);
    void runShutdownCountdown();
    // The finished state's list of the pictures not exported and the names shortened, in place of
    // the two check boxes.
    void showFailureList();
    // The finished state: nothing runs any more, the stop button gives way to a close button that
    // ends the dialog with `result`.
    void enterFinishedState(int result);
    // Says over the window, once this dialog has closed, that nothing could show `folder`.
    void tellFolderNotOpenedLater(const QString& folder);

    std::vector<CellPtr> mResources;
    bool mSingleImage = false;
    std::unique_ptr<ExportPictures> mExporter;
    QString mLastOutputPath;
    QPointer<ClearDialog> mBusy;
    QStringList mFailedFiles;
    QStringList mFailureLines;
    QStringList mShortenedLines;
    int mLastPercent = 0;
    QColor mStatusColour = Qt::white;
    std::atomic<bool> mStopFlag{false};
    int mRetrySeconds = 0;
    QTimer* mRetryTimer = nullptr;
    int mSecondMs = 1000;
    CellPtr mLastInfoCell;
    // Numbers the thumbnail requests: a thumbnail made for an earlier picture is dropped.
    quint64 mThumbnailRequest = 0;
    QString mThumbnailSource;
    bool mFinishedWithError = false;
    // Finished (with an error or with names to tell): the run has ended, the close button shows.
    bool mFinished = false;
    int mCloseResult = 0;
    ManagerLookup mManagers;
    NeededFilter mNeeded;

    CSvgWidget* mThumbnail = nullptr;
    QLabel* mLoading = nullptr;
    CTextLabel* mSourceHead = nullptr;
    CTextLabel* mOutputHead = nullptr;
    CTextLabel* mSourceFile = nullptr;
    CTextLabel* mSourceResolution = nullptr;
    CTextLabel* mOutputFile = nullptr;
    CTextLabel* mOutputResolution = nullptr;
    CSvgWidget* mHardwareIcon = nullptr;
    CTextLabel* mHardware = nullptr;
    CSlider* mModelSlider = nullptr;
    QString mSliderText;
    CTextLabel* mDownloading = nullptr;
    CTextLabel* mStatus = nullptr;
    CTextLabel* mPercent = nullptr;
    CProgressBar* mProgress = nullptr;
    CCheckBox* mOpenFolder = nullptr;
    CCheckBox* mShutdown = nullptr;
    CPngButton* mStop = nullptr;
    CTextButton* mClose = nullptr;
    CSvgButton* mMinimise = nullptr;
    QLabel* mPicture = nullptr;
    QPlainTextEdit* mFailureList = nullptr;
};
