#pragma once
// The hand-back of a posted export group: finished pictures (two at most waiting; an empty pointer
// ends the stream) and the last progress report with the picture it belongs to. The progress
// callback runs on the reporting thread outside every lock, so it may replace itself.

#include <functional>
#include <memory>
#include <mutex>

#include "src/pipeline/player/ExportResource.h"
#include "src/foundation/utils/BlockingQueue.h"

class OutputQueue : public BlockingQueue<std::shared_ptr<ExportResource>> {
public:
    using ProgressCallback = std::function<void(double, std::shared_ptr<ExportResource>)>;

    OutputQueue() : BlockingQueue(2) {}

    void OnProgress(double value, const std::shared_ptr<ExportResource>& resource);
    void SetProgressCallback(ProgressCallback function);
    double GetProgress() const;
    std::shared_ptr<ExportResource> GetCurrent() const;

private:
    mutable std::mutex progressMutex;
    double progress = 0.0;
    std::shared_ptr<ExportResource> current;
    ProgressCallback callback;
};
