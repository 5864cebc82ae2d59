#pragma once
// Turns the start-up progress reports of the data object's loading thread into queued calls on
// the GUI thread: shows the splash, puts plug-in messages on it, closes it 100 ms after the end
// of start-up and then invokes init() of the target (the application). A start-up that failed
// closes the splash, never invokes init and emits startupFailed.

#include <atomic>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class CStartWindow;
class ProgressBase;

class LoadProcessManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kFinishDelayMs = 100;

    explicit LoadProcessManager(QObject* parent = nullptr);
    ~LoadProcessManager() override;

    // The object whose slot init() ends start-up (the application unless set).
    void setInitTarget(QObject* target) { mInitTarget = target; }
    void setQuietMode(bool quiet) { mQuiet = quiet; }
    CStartWindow* getSplash() const { return mSplash; }

    // The data object's progress callback: user value is the manager; always true.
    static bool ApplicationInitProgressCallback(const ProgressBase* progress, void* userValue);

public slots:
    void applicationInitStart();
    void applicationInitProgress(QString msg);
    void applicationInitDone(bool rst);
    void applicationAiModelFail();
    // The loading thread ended on an exception: the splash closes and the error is reported.
    void applicationInitError(QString msg);

signals:
    void startupFailed(QString message);

private:
    void onFinishTimer();
    void finishStep(bool invokeInit);
    void closeSplash();

    std::atomic<bool> mInitFailed{false};  // loading thread only
    CStartWindow* mSplash = nullptr;
    QTimer mFinishTimer;
    bool mSplashTimeUp = false;
    bool mInitDone = false;
    bool mInitResult = false;
    bool mQuiet = false;
    QPointer<QObject> mInitTarget;
};
