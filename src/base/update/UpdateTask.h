#pragma once
// One step of an update chain (download, unpack, copy, hardware check). Each run works on a
// worker thread of its own: the worker calls Run and, when the run body left work pending, waits
// in a local event loop until a reaction ends it with a result (0 success, > 0 error, < 0 stop).
// Start, end and error are posted to the task's own thread.

#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "src/base/update/CPUInfo.h"
#include "src/base/update/GPUInfo.h"
#include "src/base/update/TensorRTInfo.h"

class QEventLoop;

class UpdateTask : public QObject {
    Q_OBJECT
public:
    UpdateTask(const QString& name, const QString& next, int operation, bool first, QObject* parent = nullptr);
    // Ends a pending wait and joins the worker.
    ~UpdateTask() override;

    virtual void OnRunEnded() {}
    // Ends the current wait as stopped; no effect when nothing waits.
    virtual void Stop();
    virtual void Run() {}

    QString mName;
    QString mNext;
    int mOperation = 0;
    bool mFirst = false;
    bool mNeedConfirm = false;
    std::vector<QByteArray> mModules;
    QString mErrorString;

signals:
    void sig_task_start();
    void sig_task_success(QString next);
    void sig_task_failed();
    void sig_task_canceled();
    void sig_module_done(QString module);
    void sig_module_process(QString module, qlonglong cur, qlonglong total);
    void sig_task_error(QString errorString);
    void sig_task_process(QString name, int operation, qlonglong cur, qlonglong total);
    void sig_get_cpuinfo(CPUInfo info);
    void sig_get_gpuinfo(GPUInfo info);
    void sig_get_trtinfo(TensorRTInfo info);
    void sig_single_speed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void sig_download_log(int level, QString log);

public slots:
    // Begins a run on a new worker; joins the worker of an earlier run first. Called from the
    // task's own worker it throws std::system_error (resource deadlock).
    virtual void Start();

protected:
    // Ends the current run's wait with `result`; the first end of a run wins, and an end that
    // comes before the wait began is kept. Thread-safe.
    void EndWait(int result);
    // Ends a pending wait as stopped and joins the worker; kinds call it first in their
    // destructors so that no reaction reaches a half-destroyed task.
    void StopAndJoin();

    bool mFinished = true;  // worker only

private:
    void WorkerBody();

    QEventLoop* mLoop = nullptr;
    std::thread mThread;
    std::mutex mLoopMutex;  // guards mLoop and mEnded
    bool mEnded = false;
};
