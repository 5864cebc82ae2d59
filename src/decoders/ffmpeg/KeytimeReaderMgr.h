#pragma once
// The process-wide collector of key-frame times: tasks queued by stream initialisation are handed
// to eight reader threads, which a fast timer pauses and resumes in turn while any of them works.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "src/foundation/utils/SecureThread.h"

class CTimer;
class KeytimeReader;
class Resource;

class KeytimeReaderMgr : public SecureThread {
public:
    static constexpr size_t kReaderCount = 8;

    struct ReadKeytimeTask {
        std::shared_ptr<Resource> resource;
        int32_t streamIndex = -1;
        int64_t startPacket = 0;
    };

    static KeytimeReaderMgr& Instance();

    KeytimeReaderMgr();
    ~KeytimeReaderMgr() override;

    void AddTask(const std::shared_ptr<Resource>& resource, int32_t streamIndex, int64_t startPacket);
    void ReturnReader(KeytimeReader* reader);
    // While off, new tasks are ignored (streams then keep no key times until a seek finds them);
    // for runs that must not scan files in the background, and tests that need streams without.
    void SetAcceptingTasks(bool accept);

    // For tests and diagnostics.
    size_t IdleReaders();
    size_t QueuedTasks();
    bool IsToggling();

protected:
    void Run() override;
    bool HasWork() override { return true; }
    bool FetchWork() override { return true; }

private:
    void Toggle();

    std::mutex mutex;
    std::condition_variable condition;
    bool quitting = false;
    bool acceptingTasks = true;
    std::shared_ptr<CTimer> toggleTimer;
    bool pausePhase = false;
    std::deque<std::shared_ptr<ReadKeytimeTask>> tasks;
    std::vector<std::unique_ptr<KeytimeReader>> readers;
    std::vector<KeytimeReader*> idleReaders;
};
