#pragma once
// One file queued for decoding by a load manager: its path, the folder it goes to, its file key,
// and the state a decoding thread moves it through. Exactly one thread claims a task (one atomic
// exchange); that thread alone writes the pack and the message, before it sets the final state.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "src/host/resources/LoadingResourceProgress.h"

class PackResource;

class LoadTask {
public:
    enum State : int32_t {
        NotStarted = 0,
        Locked = 1,
        Running = 2,
        Succeed = 3,
        Fail = 4,
        // Never set; waiters treat it like Succeed.
        Loaded = 5,
    };

    // Backslash runs in the path become one "/" and backslashes at its end are dropped. Logs
    // "add task - %s".
    LoadTask(const std::string& path, std::string folderPath, std::string key, std::string title = "");
    LoadTask(const LoadTask&) = delete;
    LoadTask& operator=(const LoadTask&) = delete;
    // Logs "remove task - %s".
    ~LoadTask();

    static const char* StateName(int32_t state);

    const std::string& GetPath() const { return path; }
    const std::string& GetFolderPath() const { return folderPath; }
    const std::string& GetKey() const { return key; }
    const std::string& GetTitle() const { return title; }
    // Read once the task is past Running.
    const std::string& GetMessage() const { return message; }
    // The progress step (LoadingResourceProgress::Step) a failed task is reported with.
    int32_t GetFailureStep() const { return failureStep; }
    const std::shared_ptr<PackResource>& GetPack() const { return pack; }

    int32_t GetState() const { return state.load(); }
    // Stores the state under the task's mutex, logs "%s - %s" and, for Succeed and Fail, wakes the
    // waiters.
    void SetState(int32_t value);
    // NotStarted -> Locked in one step; false when another thread got there first.
    bool Claim();
    // Blocks until the task is past Running or `stop` answers true; `stop` is asked under the
    // task's mutex, so whoever makes it true and then calls Wake is never missed. True when the
    // task finished.
    bool WaitFinished(const std::function<bool()>& stop);
    // Wakes every waiter (after a stop).
    void Wake();

    // For the claiming thread only.
    void SetMessage(std::string text) { message = std::move(text); }
    void SetFailureStep(int32_t step) { failureStep = step; }
    void SetPack(std::shared_ptr<PackResource> value) { pack = std::move(value); }

private:
    bool IsFinished() const;

    const std::string path;
    std::string message;
    int32_t failureStep = LoadingResourceProgress::Unsupported;
    const std::string folderPath;
    const std::string key;
    const std::string title;
    std::atomic<int32_t> state{NotStarted};
    mutable std::mutex mutex;
    std::condition_variable condition;
    std::shared_ptr<PackResource> pack;
};
