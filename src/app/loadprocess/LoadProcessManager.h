#pragma once
// Turns the start-up progress reports of the data object's loading thread into queued calls on
// the GUI thread: shows the splash, puts plug-in messages on it, closes it at the end of start-up
// (never before it has been up kLeastShowMs, so it does not flash) and then invokes init() of the
// target (the application). A target that has a slot prepareInit() gets it called at the end of a
// successful start-up, while the splash still shows: it may build what init() will show. A
// start-up that failed closes the splash, never invokes init (nor prepareInit) and emits
// startupFailed.

#include <atomic>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class CLoadProcessWidget;
class CStartWindow;
class ProgressBase;

class LoadProcessManager : public QObject {
    Q_OBJECT
public:
    // The least time the splash stays on the screen, from its show.
    static constexpr int kLeastShowMs = 100;
    // The longest the splash waits for the X server to expose it.
    static constexpr int kExposeWaitMs = 1000;

    explicit LoadProcessManager(QObject* parent = nullptr);
    ~LoadProcessManager() override;

    // The object whose slot init() ends start-up (the application unless set).
    void setInitTarget(QObject* target) { mInitTarget = target; }
    void setQuietMode(bool quiet) { mQuiet = quiet; }
    CStartWindow* getSplash() const { return mSplash; }
    // Shows the splash (not in quiet mode) and returns once the X server has it on the screen and it
    // is painted, or after a bounded wait: what follows may keep the GUI thread busy for a while.
    void showSplash();
    // Closes the splash before a message that ends start-up, so the message is the only window.
    void hideSplash();
    // The start-up was given up beside the loading thread: the splash closes, and the loading
    // thread's reports from now on change nothing (no splash, no window, no failure message).
    void abandon();

    // The data object's progress callback: user value is the manager; always true.
    static bool ApplicationInitProgressCallback(const ProgressBase* progress, void* userValue);
    // The resource list's load and missing-file reports (any thread); always true.
    static bool FileLoadingProgressCallback(const ProgressBase* progress, void* userValue);
    static bool FileMissingProgressCallback(const ProgressBase* progress, void* userValue);

    // The parent of the loading dialog (the main window).
    void setDialogParent(QWidget* parent) { mDialogParent = parent; }
    CLoadProcessWidget* getLoadWidget() const;
    QStringList getFailedPaths() const { return mFailedPaths; }
    int getFailCount() const { return mFailCount; }

public slots:
    void applicationInitStart();
    void applicationInitProgress(QString msg);
    void applicationInitDone(bool rst);
    void applicationAiModelFail();
    // The loading thread ended on an exception: the splash closes and the error is reported.
    void applicationInitError(QString msg);

    void fileLoadingStart();
    void fileStartLoading();
    void fileLoadingProgress(QString fileName, int cur, int total);
    void lutfileLoadingProgress(QString fileName, int cur, int total);
    void fileLoadingError(QString fileName, QString errorInfo, int cur, int total);
    // A file added with a reservation: its line, then the note; the dialog then waits for OK.
    void fileLoadingNote(QString fileName, QString note, int cur, int total);
    void fileLoadingExcepion();
    void fileLoadingDone(bool rst);
    void fileMissStartSlt();
    void fileMissingcallSlt(std::vector<std::string> missPaths);
    void showProcessWid();

signals:
    void startupFailed(QString message);
    // The loading dialog asks the resource list to stop.
    void stopLoadingRequested();
    // The loading dialog closed; resourcesAdded when the batch added resources.
    void loadingClosed(bool resourcesAdded);
    void showFileRequested(QString path);

private:
    void onFinishTimer();
    void finishStep(bool invokeInit);
    void closeSplash();

    std::atomic<bool> mInitFailed{false};  // loading thread only
    CStartWindow* mSplash = nullptr;
    QTimer mFinishTimer;
    // Runs from the splash's show.
    QElapsedTimer mSplashShown;
    bool mSplashTimeUp = false;
    bool mInitDone = false;
    bool mInitResult = false;
    bool mQuiet = false;
    bool mAbandoned = false;
    QPointer<QObject> mInitTarget;

    // Mode 0 for a batch of loads, 1 for the notice of removed files.
    void createLoadWidget(int mode = 0);
    void fileLine(const QString& fileName, int cur, int total, bool markAdded);

    QPointer<QWidget> mDialogParent;
    QPointer<CLoadProcessWidget> mLoadWidget;
    QStringList mFailedPaths;
    bool mLoadingStarted = false;
    int mFailCount = 0;
    bool mFilesAdded = false;
    bool mNoted = false;
    bool mDialogRunning = false;
};
