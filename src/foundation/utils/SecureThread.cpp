#include "src/foundation/utils/SecureThread.h"

#include <exception>
#include <system_error>

#include "src/foundation/utils/Logging.h"

namespace {

// Linux keeps 15 bytes of a thread name plus the terminator; a longer name makes
// pthread_setname_np fail, so it is cut, never in the middle of a UTF-8 character.
std::string ShortThreadName(const std::string& name) {
    constexpr size_t kMaxBytes = 15;
    if (name.size() <= kMaxBytes) return name;
    size_t end = kMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace

void SetThreadName(pthread_t thread, const std::string& name) {
    // Naming is a debugging aid only: a failure is not worth more than a debug line.
    const int error = pthread_setname_np(thread, ShortThreadName(name).c_str());
    if (error != 0) LOG_DEBUG("Cannot name thread \"%s\": error %d", name.c_str(), error);
}

void SetThreadName(const std::string& name) {
    SetThreadName(pthread_self(), name);
}

SecureThread::SecureThread() = default;

SecureThread::~SecureThread() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!thread.joinable()) return;
    if (running) {
        // A breach of the owner's duty to quit and join first: the subclass part is already gone,
        // so this can only limit the damage.
        LOG_ERROR("Thread \"%s\" destroyed while running; quitting it", name.c_str());
        quitRequested = true;
        condition.notify_all();
        condition.wait(lock, [this] { return !running; });
    }
    thread.join();
}

bool SecureThread::Start(const std::string& threadName) {
    std::lock_guard<std::mutex> lock(mutex);
    if (running || quitRequested) return false;
    // An earlier thread that has ended (running is false) but was never joined: release it first,
    // since assigning over a joinable std::thread would terminate the process.
    if (thread.joinable()) thread.join();

    std::string previousName = std::move(name);
    const bool previousStop = stopRequested;
    name = threadName;
    running = true;
    stopRequested = false;
    try {
        thread = std::thread(&SecureThread::SecureThreadProc, this);
    } catch (...) {
        // No thread exists: leave the object as it was, so Join() does not wait for it.
        name = std::move(previousName);
        stopRequested = previousStop;
        running = false;
        condition.notify_all();
        throw;
    }
    return true;
}

void SecureThread::Stop(bool join) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
        condition.notify_all();
    }
    if (join) Join();
}

void SecureThread::Quit(bool join) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitRequested = true;
        condition.notify_all();
    }
    if (join) Join();
}

void SecureThread::Join() {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return !running; });
    // The ending thread no longer needs the mutex, so it is held through the join; std::thread
    // reports a join of the calling thread itself as resource_deadlock_would_occur.
    if (thread.joinable()) thread.join();
}

bool SecureThread::IsStopRequested() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopRequested || quitRequested;
}

bool SecureThread::ShouldExit() const {
    return quitRequested || !running || stopRequested;
}

bool SecureThread::IsFinished() {
    std::lock_guard<std::mutex> lock(mutex);
    return !running;
}

bool SecureThread::IsBusy() {
    std::lock_guard<std::mutex> lock(mutex);
    return running && (!waiting || HasWork());
}

bool SecureThread::HasWork() {
    return true;
}

bool SecureThread::FetchWork() {
    return true;
}

bool SecureThread::WaitForWork() {
    std::unique_lock<std::mutex> lock(mutex);
    waiting = true;
    condition.notify_all();  // WaitUntilIdle() callers look again
    while (!ShouldExit() && !HasWork()) condition.wait(lock);
    waiting = false;
    if (ShouldExit()) return false;
    return FetchWork();
}

void SecureThread::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!(ShouldExit() || (waiting && !HasWork()))) condition.wait(lock);
}

void SecureThread::Lock() {
    mutex.lock();
}

void SecureThread::UnlockAndNotify() {
    mutex.unlock();
    condition.notify_all();
}

std::string SecureThread::Name() {
    std::lock_guard<std::mutex> lock(mutex);
    return name;
}

void SecureThread::SecureThreadProc(SecureThread* self) {
    std::string threadName;
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        threadName = self->name;
    }
    SetThreadName(threadName);
    LOG_DEBUG("Thread \"%s\" started", threadName.c_str());
    try {
        self->Run();
    } catch (const std::exception& e) {
        // Run loops catch at the edge of each unit of work; this only keeps a missed exception
        // from terminating the process.
        LOG_ERROR("Thread \"%s\" ended by an exception: %s", threadName.c_str(), e.what());
    } catch (...) {
        LOG_ERROR("Thread \"%s\" ended by an unknown exception", threadName.c_str());
    }
    LOG_DEBUG("Thread \"%s\" ended", threadName.c_str());
    std::lock_guard<std::mutex> lock(self->mutex);
    self->running = false;
    self->condition.notify_all();
}
