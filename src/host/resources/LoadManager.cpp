/*
 * Decodes queued files on a few threads and records each outcome in its task. Start creates the
 * threads; each one runs ThreadBody over the whole queue, claims tasks and hands them to Decode,
 * which stores the pack or the message before the final state. The queue has no lock, so tasks
 * must be added before Start. After Stop has joined the threads, Start may be called again.
 */
#include "src/host/resources/LoadManager.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/host/resources/LoadTask.h"
#include "src/host/resources/PackResource.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Every thread after the first waits this long before its first task.
constexpr std::chrono::milliseconds kLaterThreadDelay(50);
int CurrentThreadId() {
    return static_cast<int>(::syscall(SYS_gettid));
}

}  // namespace

LoadManager::LoadManager(DecoderLookup lookup) : opener(std::move(lookup)) {}

LoadManager::~LoadManager() {
    if (!threads.empty()) Stop();
    WakeWaiters();
    // The tasks die here, so pointers handed out by AddTask must not be used any longer.
    queue.clear();
}

LoadTask* LoadManager::AddTask(std::unique_ptr<LoadTask> task) {
    queue.push_back(std::move(task));
    // The pointer stays valid when the vector grows, because only the unique_ptr moves, not the
    // task.
    return queue.back().get();
}

bool LoadManager::Start() {
    // The thread list, not only the active count, tells a running pool: threads that have not yet
    // counted themselves are running too.
    if (active.load() != 0 || !threads.empty()) return false;
    const size_t count = queue.size();
    if (count == 0) return true;
    stop = false;
    // 3 tasks get 3 threads, 12 tasks get 5.
    const size_t wanted = count < static_cast<size_t>(kMaxThreads) ? count : static_cast<size_t>(kMaxThreads);
    try {
        for (size_t i = 0; i < wanted; ++i) threads.emplace_back([this] { ThreadBody(); });
    } catch (...) {
        // Threads already created must be joined before the exception leaves; destroying a
        // joinable std::thread ends the program.
        Stop();
        throw;
    }
    return true;
}

void LoadManager::Stop() {
    // Set before the joins, so that each thread leaves its loop at the next task instead of
    // working through the queue.
    stop = true;
    WakeWaiters();
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
    threads.clear();
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return active.load() == 0; });
}

void LoadManager::WakeWaiters() {
    for (const std::unique_ptr<LoadTask>& task : queue) task->Wake();
}

void LoadManager::ThreadBody() {
    const int32_t running = ++active;
    LOG_DEBUG("start %d thread...................................", running);
    if (running != 1) std::this_thread::sleep_for(kLaterThreadDelay);
    for (const std::unique_ptr<LoadTask>& task : queue) {
        if (stop.load()) break;
        // The state check only saves taking the lock; Claim decides which thread gets the task.
        if (task->GetState() != LoadTask::NotStarted || !task->Claim()) continue;
        try {
            Decode(*task);
        } catch (...) {
            // Never leave a claimed task unfinished: its waiter would wait for ever.
            const int32_t state = task->GetState();
            // A task that already reached its final state keeps it, since a waiter may be reading
            // its result.
            if (state != LoadTask::Succeed && state != LoadTask::Fail) {
                task->SetPack(nullptr);
                task->SetMessage("unexpected failure while loading");
                task->SetState(LoadTask::Fail);
            }
        }
    }
    LOG_DEBUG("end %d thread...................................", active.load());
    std::lock_guard<std::mutex> guard(mutex);
    // Counted down under the mutex, so the last notify cannot fall between Stop's check of the
    // count and its sleep.
    if (--active == 0) condition.notify_all();
}

void LoadManager::Decode(LoadTask& task) {
    task.SetState(LoadTask::Running);
    LOG_DEBUG("running %d load %s", CurrentThreadId(), task.GetPath().c_str());
    PictureOpener::Outcome opened = opener.Open(task.GetPath());
    if (opened.refused) {
        // Any refusal other than TooLarge is reported as Damaged.
        task.SetFailureStep(opened.refusal == PictureRefusal::TooLarge
                                ? LoadingResourceProgress::ResolutionExceeded
                                : LoadingResourceProgress::Damaged);
        task.SetMessage(opened.message);
        task.SetState(LoadTask::Fail);
        return;
    }
    if (!opened.resource) {
        // The failure step is left at the task's initial value, Unsupported.
        task.SetMessage(FormatString("unsupported file type %s", opened.extension.c_str()));
        task.SetState(LoadTask::Fail);
        return;
    }
    // Title and uuid are set before the resource is moved into the pack; empty ones leave the
    // resource's own values in place.
    if (!task.GetTitle().empty()) opened.resource->SetTitle(task.GetTitle());
    if (!task.GetKey().empty()) opened.resource->SetUuid(task.GetKey());
    task.SetPack(std::make_shared<PackResource>(std::move(opened.resource)));
    task.SetState(LoadTask::Succeed);
}

bool LoadManager::FitsLimits(const std::shared_ptr<PackResource>& pack, int32_t maxWidth, int32_t maxHeight) {
    if (!pack || !pack->GetResource()) return false;
    std::shared_ptr<VideoStream> stream = pack->GetResource()->GetVideoStream();
    if (!stream) return false;
    // The limits are inclusive: a stream 4096 wide fits a maxWidth of 4096.
    return maxWidth >= stream->width && maxHeight >= stream->height;
}
