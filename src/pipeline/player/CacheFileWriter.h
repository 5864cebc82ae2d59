#pragma once
// Writes the preview's raw cache files on a thread of its own, one after the other in the order
// they were handed over, so a result is shown without waiting for its copy on disk. Readers of the
// cache call Wait first: it returns once every file handed over before it is written (or failed).
// Each job holds the picture it writes (shared, not copied) until it is done; the destructor
// finishes the queued jobs.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cv {
class Mat;
}

class CacheFileWriter {
public:
    CacheFileWriter() = default;
    ~CacheFileWriter();
    CacheFileWriter(const CacheFileWriter&) = delete;
    CacheFileWriter& operator=(const CacheFileWriter&) = delete;

    // Queues the picture for the cache file of `key` in `folder` (ImageCacheStore::WriteRawImageTo).
    void Write(const std::string& folder, const std::string& key, std::shared_ptr<cv::Mat> image);
    // Returns once every job queued before the call is done.
    void Wait();

private:
    struct Job {
        std::string folder;
        std::string key;
        std::shared_ptr<cv::Mat> image;
    };
    void Run();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    // Jobs handed over and jobs finished, counted from the start: Wait waits for its own count.
    uint64_t queued = 0;
    uint64_t finished = 0;
    bool stopping = false;
    std::thread worker;
};
