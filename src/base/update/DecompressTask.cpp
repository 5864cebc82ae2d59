/*
 * Unpacks the modules on a second thread while a timer made in Run samples the byte counters. Run
 * only starts this work and leaves mFinished false; the unpack thread ends the run through
 * EndWait, with 0 for success or 1 for failure. The counter mRun, raised at each start and on
 * destruction, tells that thread whether its run is still the current one.
 */
#include "src/base/update/DecompressTask.h"

#include <system_error>

#include <QTimer>

#include "src/base/update/UpdateProcess.h"

DecompressTask::DecompressTask(const QString& name, const QString& next, int operation, bool first,
                               UpdateProcess* process, QObject* parent)
    : UpdateTask(name, next, operation, first, parent), mProcess(process) {}

DecompressTask::~DecompressTask() {
    if (mProcess) mProcess->Cancel();
    ++mRun;  // a running unpack belongs to no run any more
    if (mUnpackThread.joinable()) {
        // A thread cannot join itself, so it is detached when the destructor runs on it.
        if (mUnpackThread.get_id() == std::this_thread::get_id())
            mUnpackThread.detach();
        else
            mUnpackThread.join();
    }
    StopAndJoin();
}

void DecompressTask::Run() {
    UpdateProcess::UpdateList list;
    for (const QByteArray& module : mModules) list.emplace_back(module.toStdString(), std::string());
    if (list.empty()) {
        mFinished = true;
        return;
    }
    mFinished = false;
    mErrorString.clear();
    if (mUnpackThread.joinable()) {
        if (mUnpackThread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "DecompressTask::Run from its unpack thread");
        // Waits for an earlier unpack to return, because assigning to a std::thread that is still
        // joinable terminates the program.
        mUnpackThread.join();
    }
    // A timer belongs to the worker that made it; each run has its own worker.
    {
        mProgressTimer = std::make_unique<QTimer>();
        // The direct connection reads the counters on the thread where the timer fires; the queued
        // call then emits the signal in the task's own thread, with the values captured at that
        // tick.
        QObject::connect(mProgressTimer.get(), &QTimer::timeout, mProgressTimer.get(), [this]() {
            const qlonglong cur = static_cast<qlonglong>(mProcess->mPackageBytesRead.load());
            const qlonglong total = mProcess->mTotalPackageBytes;
            QMetaObject::invokeMethod(
                this, [this, cur, total]() { emit sig_task_process(mName, mOperation, cur, total); },
                Qt::QueuedConnection);
        }, Qt::DirectConnection);
    }
    mProgressTimer->start(mProgressIntervalMs);
    const int run = ++mRun;
    mUnpackThread = std::thread([this, list, run]() {
        int result = 0;
        QString text;
        mProcess->mCanceled = false;
        try {
            mProcess->ModifyVersionFile(list);
            mProcess->CheckNewExcutableFiles();
        } catch (const std::exception&) {
            result = 1;
            // The text stays empty when the process recorded no error of its own.
            if (!mProcess->mErrors.empty()) text = QString::fromStdString(mProcess->mErrors.front());
        }
        // A stopped run has ended already; its late end must not reach a later one.
        if (run != mRun) return;
        if (result != 0) mErrorString = text;
        EndWait(result);
    });
}

void DecompressTask::OnRunEnded() {
    if (mProgressTimer && mProgressTimer->isActive()) mProgressTimer->stop();
    mProgressTimer.reset();
}
