#pragma once
// The group export: one worker thread that takes posted export groups one at a time and carries
// each picture through the decoder, renderer and exporter stages (called in turn on this thread;
// the stages' own threads never start), handing every picture to the group's output queue (a
// picture that failed comes marked with the reason, and the group goes on) and ending each group
// with the end marker, also when the group fails or is cancelled. A task replaced while pending
// gets its end marker too, so no caller waits for a group that never runs.

#include <cstdint>
#include <memory>
#include <mutex>

#include "src/pipeline/player/ImageAITask.h"
#include "src/foundation/utils/SecureThread.h"

class ImageCacheStore;
struct ExportResource;
class ImageDecoder;
class ImageExporter;
class ImageRenderer;
class OutputQueue;

class ImageExporterMgr : public SecureThread {
public:
    explicit ImageExporterMgr(ImageCacheStore* store);
    ~ImageExporterMgr() override;

    // Numbers the task, makes it the pending one and starts the thread when needed; the task's queue.
    std::shared_ptr<OutputQueue> Post(ImageAITask task);
    // Ends the running group (its queue gets the end marker), joins the thread and drops the tasks.
    void Cancel();
    bool IsIdle();

    ImageDecoder& GetDecoder() { return *decoder; }
    ImageRenderer& GetRenderer() { return *renderer; }
    ImageExporter& GetExporter() { return *exporter; }

protected:
    void Run() override;
    bool HasWork() override;
    bool FetchWork() override;

private:
    void RunGroup(const std::shared_ptr<ImageAITask>& task);
    // Decodes, renders and exports one picture of the group; a failure marks the record.
    void ProcessOne(const std::shared_ptr<ImageAITask>& task, const std::shared_ptr<ExportResource>& record);

    std::shared_ptr<ImageDecoder> decoder;
    std::shared_ptr<ImageRenderer> renderer;
    std::shared_ptr<ImageExporter> exporter;
    uint64_t taskCount = 0;
    std::shared_ptr<ImageAITask> pending;
    std::shared_ptr<ImageAITask> current;
    std::mutex postMutex;
};
