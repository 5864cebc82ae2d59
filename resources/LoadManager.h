#pragma once
// A small pool of decoding threads for one load: up to five threads walk the queue from its start,
// claim each task not yet taken, find the decoder plug-ins for its extension (when they all refuse
// the file, those of what its content is) and open the file as a resource wrapped in a
// PackResource. A decoder's definite refusal (PictureRefusal: too large, damaged) ends the search
// and fails the task with its reason. The queue is filled before Start and not changed while the
// threads run; the owner waits for each task and calls Stop (the destructor stops too).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ImageDecoder/IDecoderPlugin.h"
#include "resources/DecoderLookup.h"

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

    // Whether the decoder's image list (the first group of its first image category) holds the
    // extension, in any case; in a folder with an 8.3 short name also ".jpe" and ".web".
    static bool PassesExtensionTest(const std::string& path, const std::string& extension,
                                    const std::vector<SupportedExtensionEntry>& formats);
    // Whether the pack's resource has a picture stream no wider than maxWidth and no higher than
    // maxHeight.
    static bool FitsLimits(const std::shared_ptr<PackResource>& pack, int32_t maxWidth, int32_t maxHeight);

private:
    void ThreadBody();
    void Decode(LoadTask& task);
    // The first of `decoders` not in `tried` (each is added to it) that lists `extension` and opens
    // the file; null when none does or one refused the file definitely (`refused` set, the task's
    // message and failure step filled).
    std::shared_ptr<PackResource> OpenWith(LoadTask& task, const std::vector<IDecoderPlugin*>& decoders,
                                           const std::string& extension, std::vector<IDecoderPlugin*>& tried,
                                           bool& refused);

    std::vector<std::unique_ptr<LoadTask>> queue;
    std::atomic<int32_t> active{0};
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};
    const DecoderLookup lookup;
};
