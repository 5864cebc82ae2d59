/*
 * Works through posted export groups one after another on a worker thread. A group waits in a
 * single slot until the worker moves it to the current one, then its records pass one by one
 * through decoder, renderer and exporter. Every record comes back through the group's queue,
 * finished or marked as failed, and a null entry tells the reader that no more will come. Both
 * slots are shared between the posting threads and the worker and are guarded by the base class's
 * mutex.
 */
#include "src/pipeline/player/ImageExporterMgr.h"

#include <exception>

#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/Resource.h"
#include "src/pipeline/player/ExportGroup.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/ImageAIFrame.h"
#include "src/pipeline/player/ImageDecoder.h"
#include "src/pipeline/player/ImageExporter.h"
#include "src/pipeline/player/ImageRenderer.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/foundation/utils/Logging.h"

ImageExporterMgr::ImageExporterMgr(ImageCacheStore* store) {
    decoder = std::make_shared<ImageDecoder>(store);
    renderer = std::make_shared<ImageRenderer>(store);
    exporter = std::make_shared<ImageExporter>();
    // The stages are linked, but ProcessOne calls them directly and passes each result on itself,
    // so the work stays on the manager's thread.
    decoder->SetNext(renderer);
    renderer->SetNext(exporter);
}

ImageExporterMgr::~ImageExporterMgr() {
    // A group blocked on a full queue nobody pops again is released by its end marker first.
    Cancel();
    Quit(true);
    pending.reset();
    current.reset();
}

bool ImageExporterMgr::HasWork() {
    return pending != nullptr;
}

// Moving the group out of the waiting slot means that a later Post finds the slot empty and cannot
// replace a group already running.
bool ImageExporterMgr::FetchWork() {
    current = pending;
    pending.reset();
    return current != nullptr;
}

bool ImageExporterMgr::IsIdle() {
    return !IsBusy();
}

// Only the newest waiting group survives: with A running and B waiting, posting C ends B's queue
// and leaves C to run after A. The post mutex keeps this from mixing with a Cancel.
std::shared_ptr<OutputQueue> ImageExporterMgr::Post(ImageAITask task) {
    std::lock_guard<std::mutex> post(postMutex);
    auto posted = std::make_shared<ImageAITask>(task);
    posted->index = taskCount++;
    // Done for the group with index 0 only, and only once the manager is idle, so no stage is
    // stopped in the middle of a picture.
    if (posted->index == 0) {
        WaitUntilIdle();
        decoder->StopAll();
        renderer->StopAll();
        exporter->StopAll();
    }
    std::shared_ptr<ImageAITask> replaced;
    Lock();
    // Kept aside so that its end marker is pushed after the lock is released; a push can block on
    // a full queue and would hold up the worker with it.
    replaced = pending;
    pending = posted;
    UnlockAndNotify();
    // Whoever waits on the replaced group's queue learns that it will not run.
    if (replaced && replaced->queue) replaced->queue->Push(nullptr);
    Start("ImageExporterMgr");
    return posted->queue;
}

void ImageExporterMgr::Cancel() {
    std::lock_guard<std::mutex> post(postMutex);
    // The order matters: the stop request comes first so that the worker takes no further picture,
    // then the end markers release a blocked push, and only then is the thread joined. Joining
    // earlier could wait forever.
    Stop(false);
    std::shared_ptr<OutputQueue> running;
    std::shared_ptr<OutputQueue> waiting;
    {
        // Only the queues are taken under the lock. The worker needs the same mutex, so pushing or
        // joining while holding it could block both sides.
        std::lock_guard<std::mutex> lock(Mutex());
        if (current) running = current->queue;
        if (pending) waiting = pending->queue;
    }
    if (running) running->Push(nullptr);
    if (waiting) waiting->Push(nullptr);
    Join();
    std::lock_guard<std::mutex> lock(Mutex());
    // Cleared after the join, when the worker no longer reads the slots.
    pending.reset();
    current.reset();
}

void ImageExporterMgr::Run() {
    while (!IsStopRequested() && WaitForWork()) {
        std::shared_ptr<ImageAITask> task;
        {
            // The local pointer keeps the group alive for the whole run, without holding the lock
            // meanwhile.
            std::lock_guard<std::mutex> lock(Mutex());
            task = current;
        }
        if (!task) continue;
        try {
            RunGroup(task);
        } catch (const std::exception& e) {
            // A broken invariant ends this group, not the process: the caller sees the end marker.
            LOG_ERROR("ImageExporterMgr: group %llu ended by an error: %s",
                      static_cast<unsigned long long>(task->index), e.what());
        } catch (...) {
            LOG_ERROR("ImageExporterMgr: group %llu ended by an unknown error",
                      static_cast<unsigned long long>(task->index));
        }
        // Stands after the handlers, so the reader gets its end marker also when the group broke
        // off. After a Cancel this can be a second one, so a reader should stop at the first.
        if (task->queue) task->queue->Push(nullptr);
    }
}

// Takes the records off the group as it goes, so the posted group is used up by the run. Null
// entries are skipped without a message to the reader.
void ImageExporterMgr::RunGroup(const std::shared_ptr<ImageAITask>& task) {
    const std::shared_ptr<ExportGroup> group = task->group;
    const std::shared_ptr<OutputQueue> queue = task->queue;
    if (!group || !queue) return;
    // A stop request takes effect between pictures; the one in work is completed first.
    while (!IsStopRequested() && !group->resources.empty()) {
        const std::shared_ptr<ExportResource> record = group->resources.front();
        group->resources.erase(group->resources.begin());
        if (!record) continue;
        // A picture that fails (its source gone or unreadable, an effect or a consistency check
        // failing on it) comes back marked with the reason; the group goes on with the next one.
        try {
            ProcessOne(task, record);
        } catch (const std::exception& e) {
            LOG_ERROR("ImageExporterMgr: group %llu, %s failed: %s",
                      static_cast<unsigned long long>(task->index),
                      record->resource ? record->resource->GetFullPath().c_str() : "?", e.what());
            record->Fail(ExportResource::Failure::Processing, e.what());
        }
        if (record->Failed()) {
            // Ready and empty, so whoever waits on the picture learns at once that none comes.
            record->image = HostImage::Create(nullptr, "");
            record->image->Reset(true);
        }
        // A refused push ends the group, and the records left in it are not processed.
        if (!queue->Push(record)) return;
    }
}

// After each stage the record's failure is tested before the empty result, so the exact reason of
// a stage is not replaced by the general one. A missing source, for example, gives a frame without
// a picture, and the first test stops it before the renderer.
void ImageExporterMgr::ProcessOne(const std::shared_ptr<ImageAITask>& task,
                                  const std::shared_ptr<ExportResource>& record) {
    auto frame = MakeImageAIFrame();
    frame->resource = record;
    auto decoded = decoder->ProcessFrame(task, frame);
    if (record->Failed()) return;
    if (!decoded) {
        record->Fail(ExportResource::Failure::Processing, "the decoder stage gave no picture");
        return;
    }
    auto rendered = renderer->ProcessFrame(task, decoded);
    if (record->Failed()) return;
    if (!rendered) {
        record->Fail(ExportResource::Failure::Processing, "the render stage gave no picture");
        return;
    }
    // The cast also turns a frame of another type into null, which then counts as a failed export.
    auto exported = std::dynamic_pointer_cast<ImageAIFrame>(exporter->ProcessFrame(task, rendered));
    if (!record->Failed() && !exported)
        record->Fail(ExportResource::Failure::Processing, "the export stage gave no picture");
}
