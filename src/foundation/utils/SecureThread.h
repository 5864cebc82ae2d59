#pragma once
// Base of every long-lived worker thread: one OS thread, one mutex, one condition variable and the
// running / stop / quit / waiting flags. Subclasses write Run() as a loop over WaitForWork(); owners
// start, stop, quit and join through this class. Threads end by flags, never by force.

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Names a thread for debuggers and tools (ps, top, gdb). Linux keeps at most 15 bytes of a name,
// so longer names are cut there, on a UTF-8 character boundary.
void SetThreadName(pthread_t thread, const std::string& name);
// Names the calling thread.
void SetThreadName(const std::string& name);

class SecureThread {
public:
    SecureThread();
    SecureThread(const SecureThread&) = delete;
    SecureThread& operator=(const SecureThread&) = delete;
    // Owners quit and join first; a thread that has already ended is joined here as a last resort.
    virtual ~SecureThread();

    // Starts the thread under `name`. False, with nothing changed, while the thread runs or after
    // Quit(). A thread that has ended but was not joined yet is joined first. Throws
    // std::system_error (resource_unavailable_try_again) when the OS refuses a thread; the object
    // is then left not running.
    bool Start(const std::string& name);
    // Asks the run loop to end; Start() may run it again afterwards.
    void Stop(bool join);
    // Asks the run loop to end for good: every later Start() is refused.
    void Quit(bool join);
    // Waits until the run loop has ended and releases the OS thread. Must not be called from Run().
    void Join();

    bool IsStopRequested();
    bool IsFinished();
    bool IsBusy();
    // Blocks until the thread waits for work with nothing pending, or is stopped, quit or ended.
    void WaitUntilIdle();

    // For owners that change a subclass's pending work under the thread's mutex.
    void Lock();
    void UnlockAndNotify();

    // The name given to the last successful Start().
    std::string Name();

protected:
    // The thread body. No exception may leave it; one that does is logged and ends the thread.
    virtual void Run() = 0;
    // Both hooks are called with the thread's mutex held and must not take it again.
    virtual bool HasWork();
    virtual bool FetchWork();

    // Called by Run() on the thread: waits until work is pending and fetches it (true), or until the
    // thread is asked to end (false).
    bool WaitForWork();
    // Exit test for subclass code that already holds the mutex and waits on Condition().
    bool ShouldExit() const;

    std::mutex& Mutex() { return mutex; }
    std::condition_variable& Condition() { return condition; }

private:
    static void SecureThreadProc(SecureThread* self);

    std::string name;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable condition;
    bool running = false;
    bool stopRequested = false;
    bool waiting = true;
    bool quitRequested = false;
};
