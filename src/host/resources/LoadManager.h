#pragma once
// A small pool of decoding threads for one load: up to five threads walk the queue from its start,
// claim each task not yet taken and open its file with PictureOpener (the decoder plug-ins of its
// extension, then those of what its content is) as a resource wrapped in a PackResource. A
// decoder's definite refusal (PictureRefusal: too large, damaged) fails the task with its reason.
// The queue is filled before Start and not changed while the threads run; the owner waits for each
// task and calls Stop (the destructor stops too).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/host/resources/DecoderLookup.h"
#include "src/host/resources/PictureOpener.h"

class LoadTask;
class PackResource;

class LoadManager {
public:
    static constexpr int kMaxThreads = 5;

    explicit LoadManager(DecoderLookup lookup);
    LoadManager(const LoadManager&) = delete;
    LoadManager& operator=(const LoadManager&) = delete;
    // Stops the threads when still running, wakes every waiter and destroys the tasks.
    ~LoadManager();

    // Appends a task (before Start) and returns it; the manager owns it.
    LoadTask* AddTask(std::unique_ptr<LoadTask> task);
    const std::vector<std::unique_ptr<LoadTask>>& GetTasks() const { return queue; }

    // One thread per task up to five; true without tasks (no thread). False while threads run.
    bool Start();
    // Stops the walk (a thread finishes the file it is on), wakes the task waiters and joins.
    void Stop();
    // Wakes whoever waits on a task, so a waiter can look at its own stop condition.
    void WakeWaiters();
    size_t GetThreadCount() const { return threads.size(); }

    // Whether the pack's resource has a picture stream no wider than maxWidth and no higher than
    // maxHeight.
    static bool FitsLimits(const std::shared_ptr<PackResource>& pack, int32_t maxWidth, int32_t maxHeight);

private:
    void ThreadBody();
    void Decode(LoadTask& task);

    std::vector<std::unique_ptr<LoadTask>> queue;
    std::atomic<int32_t> active{0};
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};
    const PictureOpener opener;
};
