#include "src/pipeline/player/CacheFileWriter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "src/pipeline/player/ImageCacheStore.h"
#include "src/foundation/utils/Logging.h"

CacheFileWriter::~CacheFileWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        changed.notify_all();
    }
    if (worker.joinable()) worker.join();
}

void CacheFileWriter::Write(const std::string& folder, const std::string& key,
                            std::shared_ptr<cv::Mat> image) {
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back({folder, key, std::move(image)});
    ++queued;
    if (!worker.joinable()) worker = std::thread([this] { Run(); });
    changed.notify_all();
}

void CacheFileWriter::Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    const uint64_t mine = queued;
    changed.wait(lock, [&] { return finished >= mine; });
}

void CacheFileWriter::Run() {
    // Behind the screens, not beside them: on a busy machine the copy must not slow the pass that
    // shows the picture it copies.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) != 0)
        LOG_INFO("the cache writer keeps the normal priority");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Queued jobs are written even when stopping: a result handed over is not lost.
        changed.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        ImageCacheStore::WriteRawImageTo(job.folder, job.key, job.image);
        job.image.reset();
        lock.lock();
        ++finished;
        changed.notify_all();
    }
}
