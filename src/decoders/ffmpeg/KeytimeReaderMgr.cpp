/*
 * Queues requests for key-frame scans and hands them, oldest first, to idle readers from a single
 * thread. AddTask fills the queue, Run pairs a task with a reader, and the reader comes back
 * through ReturnReader. One mutex guards the queue, the idle list, the flags and the timer
 * pointer; it is not recursive, so calls that can lead back here are made without it.
 */
#include "src/decoders/ffmpeg/KeytimeReaderMgr.h"

#include "src/decoders/ffmpeg/KeytimeReader.h"
#include "src/foundation/utils/CTimer.h"

KeytimeReaderMgr& KeytimeReaderMgr::Instance() {
    static KeytimeReaderMgr manager;
    return manager;
}

KeytimeReaderMgr::KeytimeReaderMgr() {
    for (size_t i = 0; i < kReaderCount; ++i) {
        readers.push_back(std::make_unique<KeytimeReader>(this));
        idleReaders.push_back(readers.back().get());
    }
}

KeytimeReaderMgr::~KeytimeReaderMgr() {
    Quit(false);
    std::shared_ptr<CTimer> timer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
        timer = std::move(toggleTimer);
        // Wakes Run from either of its waits; it sees the flag and leaves, dropping a task it may
        // already hold.
        condition.notify_all();
    }
    // The timer is waited for without the lock, because a Toggle under way needs that lock to
    // finish.
    if (timer) {
        timer->Stop();
        timer->WaitStopped();
    }
    // Readers end before the members go: a finishing run still calls ReturnReader, which uses the
    // mutex and the idle list.
    for (auto& reader : readers) reader->Stop(true);
    Quit(true);
    readers.clear();
    tasks.clear();
}

void KeytimeReaderMgr::AddTask(const std::shared_ptr<Resource>& resource, int32_t streamIndex,
                               int64_t startPacket) {
    std::lock_guard<std::mutex> lock(mutex);
    if (quitting || !acceptingTasks) return;
    // The thread is started by the first accepted task, not by the constructor. The lock is held
    // over the push too, so Run finds the task in the queue.
    Start("KeytimeReaderMgr");
    tasks.push_back(std::make_shared<ReadKeytimeTask>(ReadKeytimeTask{resource, streamIndex, startPacket}));
    condition.notify_all();
}

void KeytimeReaderMgr::SetAcceptingTasks(bool accept) {
    std::lock_guard<std::mutex> lock(mutex);
    acceptingTasks = accept;
}

// Called on a reader's own thread at the end of a run, or on the manager thread when StartTask
// turns a task down.
void KeytimeReaderMgr::ReturnReader(KeytimeReader* reader) {
    std::shared_ptr<CTimer> idleTimer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        idleReaders.push_back(reader);
        // Toggle pauses idle readers too; without this the next task could begin paused.
        reader->SetPaused(false);
        // Nobody reads: the throttle stops instead of waking the process every millisecond.
        if (idleReaders.size() == readers.size() && tasks.empty()) idleTimer = std::move(toggleTimer);
        condition.notify_all();
    }
    if (idleTimer) idleTimer->Stop();
}

size_t KeytimeReaderMgr::IdleReaders() {
    std::lock_guard<std::mutex> lock(mutex);
    return idleReaders.size();
}

size_t KeytimeReaderMgr::QueuedTasks() {
    std::lock_guard<std::mutex> lock(mutex);
    return tasks.size();
}

bool KeytimeReaderMgr::IsToggling() {
    std::lock_guard<std::mutex> lock(mutex);
    return toggleTimer && !toggleTimer->IsStopped();
}

void KeytimeReaderMgr::Run() {
    while (!IsStopRequested()) {
        std::shared_ptr<ReadKeytimeTask> task;
        KeytimeReader* reader = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [&] { return quitting || !tasks.empty(); });
            if (quitting || tasks.empty()) return;
            task = tasks.front();
            tasks.pop_front();
            // The task has already left the queue, so QueuedTasks does not count it while it waits
            // here for a reader.
            condition.wait(lock, [&] { return quitting || !idleReaders.empty(); });
            if (quitting || idleReaders.empty()) return;
            reader = idleReaders.back();
            idleReaders.pop_back();
            // ReturnReader takes the timer away when all readers are idle, so the next task
            // creates a new one.
            if (!toggleTimer) toggleTimer = CTimer::Create([this] { Toggle(); }, 1, false, 0);
        }
        // Outside the lock, since StartTask may call ReturnReader, which locks, or wait for the
        // reader's previous run, which ends with that same call.
        reader->StartTask(task->resource, task->streamIndex, task->startPacket);
    }
}

void KeytimeReaderMgr::Toggle() {
    std::lock_guard<std::mutex> lock(mutex);
    pausePhase = !pausePhase;
    for (auto& reader : readers) reader->SetPaused(pausePhase);
}
