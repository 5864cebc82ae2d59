#pragma once
// "Download all models": on Download it runs three preparation steps on a thread of its own
// (hardware, network, update process), asks the model management whether anything is missing and
// has the application download the current device's models, with overall progress, a row per file
// and the result. One button serves as Download, Abort download, Retry and Finish.

#include <atomic>
#include <thread>

#include <QList>
#include <QMap>

#include "src/app/services/AppServices.h"
#include "src/ui/kit/CNuvrelDialog.h"

class AIModelManager;
class CheckWidget;
class CProgressBar;
class CSplitLine;
class CTextButton;
class CTextLabel;
class DownloadProcessWidget;
class QScrollArea;
class QTimer;

class ModelDownAllDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    // The registry whose signals and downloads the dialog follows (the application's by default).
    explicit ModelDownAllDialog(const AppServices& services, QWidget* parent = nullptr,
                                AIModelManager* models = nullptr);
    ~ModelDownAllDialog() override;

    // For the tests.
    QString messageText() const;
    QString buttonText() const;
    int progressValue() const;
    const QList<CheckWidget*>& checkRows() const { return mChecks; }
    const QList<DownloadProcessWidget*>& fileRows() const { return mRows; }
    CTextButton* button() const { return mButton; }

private slots:
    void initDownModel();
    void onModelDownProcess(qint64 cur, qint64 total);
    void onModelDownError(QString error);
    void onModelDownFinish();
    void onCancelBtnClick();
    void updateRequestRst(bool rst);
    void onDownloadProcessFinished(int process);
    void onSingleFileDownloadProcess(QString file, qint64 cur, qint64 total);

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    void dialogCloseBtnClick() override;

private:
    AppServices mServices;
    void runCheck();
    void dotsStep();
    DownloadProcessWidget* addRow(const QString& file, bool endRow);

    AIModelManager* mModels = nullptr;
    bool mFinished = false;
    bool mFailed = false;
    bool mStarted = false;
    std::atomic<bool> mNeedDownload{true};
    CTextLabel* mMessage = nullptr;
    CTextButton* mButton = nullptr;
    CProgressBar* mProgress = nullptr;
    int mProgressValue = 0;
    QTimer* mDots = nullptr;
    int mDotCount = 0;
    std::thread mCheckThread;
    QList<CheckWidget*> mChecks;
    QScrollArea* mArea = nullptr;
    QWidget* mFiles = nullptr;
    QList<DownloadProcessWidget*> mRows;
    QMap<QString, DownloadProcessWidget*> mRowMap;
    CSplitLine* mSplit = nullptr;
};
