#pragma once
// The overlay the preview dialog lays over the preview's corner while the models of an
// enhancement are downloaded and loaded, and then while inference runs. It counts the models to
// download, runs a SuperLoadThread for them with a byte progress bar and Abort, shows the reason
// and a Retry on failure, and reports when the models may be loaded. The rest of its display
// follows a numeric load state (0 idle after failure or cancel, 1 loading, 2 downloading, 3 loaded,
// 4 waiting for inference, 5 inference completed, 6 inference failed).

#include <vector>

#include "src/app/services/AppServices.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/windows/mainwindow/SuperLoadThread.h"

class CProgressBar;
class CSplitLine;
class CSvgWidget;
class CTextButton;
class CTextLabel;
class QLabel;

class NuvrelSuperLoadWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelSuperLoadWidget(const AppServices& services, QWidget* parent = nullptr);
    ~NuvrelSuperLoadWidget() override;

    void startLoadModels(const std::vector<VideoAIEffect::Operation>& operations);
    void setLoadState(int state);
    int getLoadState() const { return mLoadState; }
    void showLoadSuccess(bool abortDuringInference);
    // The preview's progress once the models are loaded (0..1: the AI inference up to the
    // player's chain share, the screen levels after it): shown as a percentage with its phase.
    void setInferenceProgress(double progress);
    void stopLoadThread();
    void refreshLoadState();
    void updateLayout(bool refresh);
    // What the inference line says: waiting, or the phase and percentage of the progress.
    QString inferenceProgressText() const;
    void updateUI(const double& scale) override;

    // The model managers the counting and the load thread ask (the application's by default).
    void setManagerLookup(SuperLoadThread::ManagerLookup lookup) { mManagers = std::move(lookup); }

    // For the dialog and its tests.
    QString statusText() const;
    QString inferenceText() const;
    QString hintText() const;
    bool isHintVisible() const;
    bool isSmallRetryVisible() const;
    bool isLargeRetryVisible() const;
    bool isAbortVisible() const;
    bool isStoppingVisible() const;
    bool isProgressVisible() const;
    bool isLoadAnimationVisible() const;
    int progressValue() const;
    CTextButton* abortButton() const { return mAbort; }
    CTextButton* smallRetryButton() const { return mSmallRetry; }
    CTextButton* largeRetryButton() const { return mLargeRetry; }
    SuperLoadThread* loadThread() const { return mThread; }
    // The list of the last start (the small Retry starts it again).
    const std::vector<VideoAIEffect::Operation>& requestedOperations() const { return mOperations; }

signals:
    void sendLoadFinish(bool finish, bool load = true);
    void sendLoadCancel();
    void sendLoadWidgetState(bool enabled);
    void sendDownLoadProcess(qint64 cur, qint64 total);
    void sendUseLocalModelOnlyChanged();

public slots:
    void onLoadSuperModeFinish(bool finish, ModelError error);
    void onNoNeedLoad();
    void onDownModelOneFinish();
    void onDownLoadProcessSlt(qint64 cur, qint64 total);
    void onLoadFailBtnSlt();
    void onLoadRetryBtnSlt();
    void onLoadCancelBtnSlt();
    void onUseLocalModelSlt(bool check);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppServices mServices;
    std::shared_ptr<ModelManager> managerFor(const std::string& category) const;
    // Replaces the label's movie with a new one of the GIF, scaled to the label and started.
    void newMovie(QLabel* label, const QString& gif);
    void setDownloadText();
    void waitForThread();

    SuperLoadThread* mThread = nullptr;
    std::vector<VideoAIEffect::Operation> mOperations;
    CSvgWidget* mIcon = nullptr;
    CTextLabel* mTitle = nullptr;
    CSplitLine* mSplitLine = nullptr;
    CTextLabel* mStatus = nullptr;
    QLabel* mLoadAnimation = nullptr;
    CTextLabel* mInference = nullptr;
    QLabel* mInferenceAnimation = nullptr;
    CProgressBar* mProgress = nullptr;
    CTextButton* mSmallRetry = nullptr;
    CTextButton* mAbort = nullptr;
    CTextButton* mLargeRetry = nullptr;
    CTextLabel* mHint = nullptr;
    CTextLabel* mStopping = nullptr;
    QLabel* mStoppingAnimation = nullptr;
    bool mDownloading = false;
    int mCurrentModel = 1;
    int mModelsToDownload = 0;
    bool mTextRefreshPending = false;
    bool mStopping_ = false;
    int mLoadState = 1;
    // The last progress of the running preview; below zero before the first.
    double mInferenceProgress = -1.0;
    bool mAbortDuringInference = false;
    // The progress bar's maximum (the bar has no getter).
    int mProgressMaximum = 100;
    SuperLoadThread::ManagerLookup mManagers;
};
