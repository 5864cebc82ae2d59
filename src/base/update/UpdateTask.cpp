/*
 * Runs one task on a std::thread and posts the outcome to the thread the object lives in. Start
 * joins the previous worker and launches WorkerBody, which publishes a local event loop, calls
 * Run, waits in the loop if mFinished is false, and maps the sign of the result to the canceled,
 * success or error signal. EndWait ends that wait from whichever thread calls it, with mLoopMutex
 * guarding the loop pointer and the mEnded flag.
 */
#include "src/base/update/UpdateTask.h"

#include <system_error>

#include <QEventLoop>
#include <QMetaObject>

UpdateTask::UpdateTask(const QString& name, const QString& next, int operation, bool first, QObject* parent)
    : QObject(parent), mName(name), mNext(next), mOperation(operation), mFirst(first) {}

UpdateTask::~UpdateTask() {
    StopAndJoin();
}

void UpdateTask::StopAndJoin() {
    EndWait(-1);
    if (mThread.joinable()) {
        if (mThread.get_id() == std::this_thread::get_id()) {
            mThread.detach();
            return;
        }
        mThread.join();
    }
}

void UpdateTask::Stop() {
    EndWait(-1);
}

void UpdateTask::EndWait(int result) {
    std::lock_guard<std::mutex> lock(mLoopMutex);
    if (!mLoop || mEnded) return;
    mEnded = true;
    // Queued to the worker's loop: delivered once the loop runs, so an early end is never lost.
    QEventLoop* loop = mLoop;
    QMetaObject::invokeMethod(loop, [loop, result]() { loop->exit(result); }, Qt::QueuedConnection);
}

void UpdateTask::Start() {
    if (mThread.joinable()) {
        if (mThread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "UpdateTask::Start from its own worker");
        mThread.join();
    }
    mThread = std::thread([this]() { WorkerBody(); });
}

void UpdateTask::WorkerBody() {
    auto* loop = new QEventLoop;
    {
        std::lock_guard<std::mutex> lock(mLoopMutex);
        mLoop = loop;
        mEnded = false;
    }
    QMetaObject::invokeMethod(this, [this]() { emit sig_task_start(); }, Qt::QueuedConnection);
    Run();
    int result = 0;
    if (!mFinished) result = loop->exec();
    {
        // The pointer is withdrawn under the lock before the loop is deleted, so a later EndWait
        // returns at once; an exit still queued to the loop is discarded with it.
        std::lock_guard<std::mutex> lock(mLoopMutex);
        mLoop = nullptr;
        mEnded = true;
    }
    delete loop;
    OnRunEnded();
    if (result < 0) {
        QMetaObject::invokeMethod(this, [this]() { emit sig_task_canceled(); }, Qt::QueuedConnection);
    } else if (result == 0) {
        mFinished = true;
        // Copied because the lambda runs later, on the task's own thread.
        const QString next = mNext;
        QMetaObject::invokeMethod(this, [this, next]() { emit sig_task_success(next); }, Qt::QueuedConnection);
    } else {
        const QString text = mErrorString;
        QMetaObject::invokeMethod(this, [this, text]() { emit sig_task_error(text); }, Qt::QueuedConnection);
    }
}
