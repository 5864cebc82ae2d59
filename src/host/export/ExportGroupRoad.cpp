/*
 * Renders planned pictures group by group and writes the results to disk. Plan fills the picture
 * map and the analysis and must return true before Make, which runs the groups in order; Finish or
 * Abort then reports the end. Outputs of a group are popped from a queue: those before a picture's
 * last step are kept for later groups, final ones are written. The queue's progress callback
 * shares the map, the used paths and the progress fields with this code, so they are handled under
 * the engine's mutex. A failed picture is usually reported and skipped, while a stop or a missing
 * intermediate ends the run.
 */
#include "src/host/export/ExportGroupRoad.h"

#include <algorithm>
#include <chrono>

#include "src/model/effectmodel/HostImage.h"
#include "src/host/export/ExportSource.h"
#include "src/base/imageoutput/ExportFile.h"
#include "src/pipeline/player/ExportAISettings.h"
#include "src/pipeline/player/ExportGroup.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The code a failed output names its picture with.
PictureOutputError CodeOf(ExportResource::Failure failure) {
    switch (failure) {
        case ExportResource::Failure::SourceMissing:
            return SourceNotFound;
        case ExportResource::Failure::SourceUnreadable:
            return SourceUnreadable;
        case ExportResource::Failure::SourceChanged:
            return SourceChanged;
        default:
            return RenderFailed;
    }
}

}  // namespace

ExportGroupRoad::ExportGroupRoad(ExportPictures& owner) : engine(owner) {}

// Needs a picture for each record, as the two lists are paired by index. Returns false, after
// cancelling, when no group is left to render; pictures the analysis refused have been reported by
// then.
bool ExportGroupRoad::Plan(std::vector<std::shared_ptr<Resource>> pictures,
                           std::vector<ExportPictures::PictureRecord> records) {
    for (size_t i = 0; i < records.size(); ++i) ExportPictures::AddToMap(map, pictures[i], records[i]);
    ExportAISettings settings{engine.mStyle, engine.targetScaleRatio, engine.mTwoPassStyle,
                              engine.mFaceEnhance, engine.mFaceEnhanceMode};
    if (!pictures.empty())
        analysis =
            engine.iPlayerZELQ->AnalyzeExportingResource2(pictures, settings, engine.gpuIndex, engine.memory);
    for (const auto& [resource, why] : analysis.refused)
        engine.reportFailure(cellOf(resource), ExportSource::PathOf(resource), RenderFailed,
                             "it cannot be planned: " + why);
    // Counts the outputs still due for each picture: one listed in two groups starts at 2. A
    // failure uses the count to move progress past passes that will never run.
    for (const auto& group : analysis.groups)
        for (const auto& record : group->resources) ++remaining[record->resource];
    if (!analysis.groups.empty()) return true;
    engine.iPlayerZELQ->CancelExporting();
    return false;
}

bool ExportGroupRoad::Make() {
    {
        std::lock_guard<std::mutex> lock(engine.mMutex);
        // The fallback of 1.0 keeps the progress divisions valid when no outputs are planned.
        engine.mTotal = analysis.outputs > 0 ? static_cast<double>(analysis.outputs) : 1.0;
        engine.mDone = 0;
        engine.mNext.reset();
        engine.mLast.reset();
        engine.mMap = &map;
        engine.mUsed = &used;
        engine.mWritableFolders.clear();
    }
    // The progress hook sees this road's names only while it makes them.
    struct Detach {
        ExportPictures& engine;
        // Runs on every way out of Make, exceptions included, so a late progress callback finds
        // null and returns instead of following pointers into this object.
        ~Detach() {
            std::lock_guard<std::mutex> lock(engine.mMutex);
            engine.mMap = nullptr;
            engine.mUsed = nullptr;
            engine.mLast.reset();
            engine.mNext.reset();
        }
    } detach{engine};
    if (!announceFirst()) return false;
    for (const auto& group : analysis.groups) {
        if (stopped()) return false;
        // Later passes of a picture that failed have nothing to work on.
        auto& list = group->resources;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::shared_ptr<ExportResource>& record) {
                                      return failed.count(record->resource) > 0;
                                  }),
                   list.end());
        // runGroup reads the first record of the list, so an emptied group must not reach it.
        if (list.empty()) continue;
        // By now the intermediates of the earlier groups are in hostImageMap, which is why the
        // groups run strictly one after another.
        if (!engine.prepareGroupModels(group, hostImageMap, map)) return false;
        if (!runGroup(group)) return false;
    }
    return true;
}

// After a stop only the cancel happens here; no final code is sent.
void ExportGroupRoad::Finish() {
    engine.iPlayerZELQ->CancelExporting();
    if (!engine.stopFlag) engine.finishWith(engine.finalCode());
}

// Blames the picture whose output was popped last, which is the one being handled when the run
// broke off.
void ExportGroupRoad::Abort(const std::string& why) {
    engine.reportFailure(cellOf(current), ExportSource::PathOf(current), RenderFailed, why);
    engine.mFinishCallback(RenderFailed);
}

// Tells the listener which cell comes first, with an empty path and zero sizes because nothing has
// been rendered yet. Relies on at least one group, which a true result from Plan guarantees.
bool ExportGroupRoad::announceFirst() {
    const auto& first = analysis.groups.front()->resources;
    if (first.empty()) return true;
    auto found = map.find(first.front()->resource);
    if (found == map.end()) {
        LOG_WARN("ExportGroupRoad: projectResourceMap not find.");
        engine.mFinishCallback(SourceNotFound);
        return false;
    }
    engine.mExportInfoCallback(found->second.cell, "", PairF(0, 0), {0, 0});
    return true;
}

bool ExportGroupRoad::runGroup(const std::shared_ptr<ExportGroup>& group) {
    // The group's pipeline takes its records off the list as it goes.
    const std::vector<std::shared_ptr<ExportResource>> posted = group->resources;
    std::set<std::shared_ptr<ExportResource>> delivered;
    // The queue hands the outputs back in the order they were posted.
    size_t next = 0;
    {
        std::lock_guard<std::mutex> lock(engine.mMutex);
        // Set before the pipeline starts, so the first output is already recognised as the
        // expected one when its progress comes in.
        engine.mNext = posted.front();
    }
    auto queue = engine.iPlayerZELQ->ExportGroup(group, engine.tBlockVeco);
    watchProgress(*queue);
    for (;;) {
        if (stopped()) return false;
        auto output = queue->Pop();
        // An empty pointer marks the end of the queue, whether the group completed or broke off.
        if (!output) {
            engine.iPlayerZELQ->CancelExporting();
            break;
        }
        delivered.insert(output);
        current = output->resource;
        // The records stay listed until the group ends; their pictures go as soon as each is
        // written or handed on, so memory stays flat in the number of pictures.
        struct DropImage {
            std::shared_ptr<ExportResource> record;
            // Drops only the record's own reference. An intermediate stays alive through
            // hostImageMap, where take has stored it by this point.
            ~DropImage() { record->image.reset(); }
        } drop{output};
        const Taken taken = take(output);
        if (taken == Taken::End) return false;
        if (taken == Taken::Made) {
            // Keeps the count honest for a later failure: a picture with one of two passes made
            // has just one left to skip.
            --remaining[output->resource];
            const int64_t done = ++engine.mDone;
            engine.progress(static_cast<double>(done) / engine.mTotal);
        }
        std::lock_guard<std::mutex> lock(engine.mMutex);
        ++next;
        // Moves on for skipped outputs too, otherwise the expected record would fall out of step
        // with the queue.
        engine.mNext = next < posted.size() ? posted[next] : nullptr;
    }
    // A group that ended before all its pictures came back (a broken stage): each missing one is
    // named.
    if (!engine.stopFlag) {
        // Skipped after a stop, where missing pictures are expected and are not failures.
        for (const auto& record : posted)
            if (!delivered.count(record))
                failPicture(record->resource, RenderFailed, "its group ended before it was made");
    }
    return true;
}

void ExportGroupRoad::watchProgress(OutputQueue& queue) {
    ExportPictures* self = &engine;
    queue.SetProgressCallback([self](double x, std::shared_ptr<ExportResource> output) {
        std::lock_guard<std::mutex> lock(self->mMutex);
        if (!self->mMap || !self->mUsed || !output || output->Failed()) return;
        // Repeated calls for the same output do not look its file up again.
        if (output != self->mLast) {
            self->mLast = output;
            if (output == self->mNext) {
                std::shared_ptr<Cell> cell;
                std::string path;
                if (!self->getExportFile(output, *self->mMap, *self->mUsed, false, cell, path)) return;
            }
        }
        if (output == self->mNext) {
            const double done = static_cast<double>(self->mDone.load());
            // A final output fills only half its share while rendering; the rest arrives once it
            // is written and counted. With a total of 4, 1 done and x at 0.5, an intermediate
            // shows 0.375 and a final output 0.3125.
            if (output->step < output->lastStep)
                self->progress(x / self->mTotal + done / self->mTotal);
            else
                self->progress(x / self->mTotal * 0.5 + done / self->mTotal);
        }
    });
}

// Made lets the caller count the output, Skipped means failPicture has already dealt with the
// progress, and End stops the whole run.
ExportGroupRoad::Taken ExportGroupRoad::take(const std::shared_ptr<ExportResource>& output) {
    if (output->Failed()) {
        if (output->failure == ExportResource::Failure::SourceMissing)
            engine.mMissingFiles.push_back(ExportSource::PathOf(output->resource));
        failPicture(output->resource, CodeOf(output->failure), output->error);
        return Taken::Skipped;
    }
    std::shared_ptr<Cell> cell;
    std::string path;
    bool named = false;
    {
        std::lock_guard<std::mutex> lock(engine.mMutex);
        // Locked because the progress callback makes the same call on the same map and used paths
        // from the queue's side.
        named = engine.getExportFile(output, map, used, true, cell, path);
    }
    if (!named) return Taken::End;
    if (!output->image) {
        failPicture(output->resource, RenderFailed, "no picture came back");
        return Taken::Skipped;
    }
    // Delivered before the output is queued; still, no wait outlasts a stop. A stop asked for while
    // this picture was made writes nothing more, even before the stop sequence has cancelled the
    // rendering (it runs on a thread of its own).
    while (!engine.stopFlag && !output->image->WaitReadyFor(std::chrono::milliseconds(100))) {
    }
    if (stopped()) return Taken::End;
    // Steps count from 0: with lastStep 1, step 0 is kept for the next pass and step 1 is written.
    if (output->step < output->lastStep) return keepIntermediate(output, cell) ? Taken::Made : Taken::End;
    return writeOutput(output, cell, path);
}

bool ExportGroupRoad::keepIntermediate(const std::shared_ptr<ExportResource>& output,
                                       const std::shared_ptr<Cell>& cell) {
    // An intermediate without a file path ends the whole run, not just this picture. If a stop is
    // already under way, nothing is reported.
    if (output->image->GetFilePath().empty()) {
        LOG_WARN("ExportGroupRoad: out->image->GetCustomDataFilePath() empty.");
        engine.iPlayerZELQ->CancelExporting();
        if (!engine.stopFlag) {
            engine.reportFailure(cell, ExportSource::PathOf(output->resource), IntermediateMissing,
                                 "its intermediate picture is missing");
            engine.mFinishCallback(IntermediateMissing);
        }
        return false;
    }
    // Keyed by picture, so a later pass replaces the image of the pass before it.
    hostImageMap[output->resource] = output->image;
    return true;
}

ExportGroupRoad::Taken ExportGroupRoad::writeOutput(const std::shared_ptr<ExportResource>& output,
                                                    const std::shared_ptr<Cell>& cell,
                                                    const std::string& path) {
    int pixelFormat = 0, width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    // Called only to learn whether pixels exist; the format and sizes it returns are not used
    // below.
    output->image->GetPixelsEx(pixelFormat, pixels, width, height, stride, nullptr, nullptr);
    if (!pixels) {
        // Missing pixels after a stop count as the interruption, not as a render failure.
        if (stopped()) return Taken::End;
        LOG_WARN("ExportGroupRoad: out->image->data null.");
        failPicture(output->resource, RenderFailed, "rendering gave no picture");
        return Taken::Skipped;
    }
    ExportTarget target;
    ExportPictures::UsedPaths reserved;
    {
        std::lock_guard<std::mutex> lock(engine.mMutex);
        auto entry = map.find(output->resource);
        if (entry != map.end()) target = entry->second.target;
        // Target and used paths are copied under the lock so that the slow file write runs without
        // it and does not hold up the progress callback.
        reserved = used;
    }
    // Temporaries that an export which died left in this folder go before the first picture of the
    // run lands in it.
    if (cleanedFolders.insert(target.Folder()).second) ExportFile::RemoveStale(target.Folder());
    int code = 0;
    // An unplanned target leaves the code at 0, which writeFailed turns into PathNotCreatable.
    if (!target.IsPlanned() || !engine.writeFinal(output, cell, target, reserved, code))
        return writeFailed(output, code);
    // The target may hold another path after writing than the one announced earlier, so the two
    // are compared and the listener is told of a change.
    if (target.Path() != path) renamed(output, cell, target);
    if (target.Shortened())
        engine.reportShortened(cell, ExportSource::PathOf(output->resource), target.RequestedName(),
                               target.Path());
    return Taken::Made;
}

// Ends the run only for a stop or a user interruption; other codes fail just this picture.
ExportGroupRoad::Taken ExportGroupRoad::writeFailed(const std::shared_ptr<ExportResource>& output, int code) {
    if (engine.stopFlag || code == UserInterrupted) {
        engine.iPlayerZELQ->CancelExporting();
        return Taken::End;
    }
    if (code == 0) code = PathNotCreatable;
    // The picture is named and the run goes on: on a full disk a later, smaller picture may still
    // fit, and every one that does not is named with its reason.
    const std::string source = ExportSource::PathOf(output->resource);
    if (code == SourceNotFound) {
        std::lock_guard<std::mutex> lock(engine.mFailureMutex);
        engine.mMissingFiles.push_back(source);
    }
    failPicture(output->resource, static_cast<PictureOutputError>(code),
                code == SourceNotFound ? "the file is missing" : "its file could not be written");
    return Taken::Skipped;
}

void ExportGroupRoad::renamed(const std::shared_ptr<ExportResource>& output,
                              const std::shared_ptr<Cell>& cell, const ExportTarget& target) {
    {
        std::lock_guard<std::mutex> lock(engine.mMutex);
        auto entry = map.find(output->resource);
        if (entry != map.end()) {
            entry->second.target = target;
            entry->second.cachedPath = target.Path();
        }
        // Recording the new path keeps it among the used ones that later naming and writing are
        // given.
        used.insert(target.Path());
    }
    // Called after the lock is released. Steps are passed counting from 1, so step 0 with lastStep
    // 1 becomes 1 of 2.
    engine.mExportInfoCallback(cell, target.Path(), PairF(output->size.x.ToInt(), output->size.y.ToInt()),
                               {output->step + 1, output->lastStep + 1});
}

void ExportGroupRoad::failPicture(const std::shared_ptr<Resource>& resource, PictureOutputError code,
                                  const std::string& why) {
    // A picture is reported once, however many of its outputs fail; repeated calls change nothing.
    if (!failed.insert(resource).second) return;
    engine.reportFailure(cellOf(resource), ExportSource::PathOf(resource), code, why);
    const int64_t left = remaining[resource];
    remaining[resource] = 0;
    // All outputs the picture still owed count as done, so progress can reach the end. With a
    // total of 10, 3 done and 2 left, it moves to 0.5.
    const int64_t done = (engine.mDone += left);
    engine.progress(static_cast<double>(done) / engine.mTotal);
}

// Also cancels the rendering whenever it finds the flag set, so callers only have to return.
bool ExportGroupRoad::stopped() {
    if (!engine.stopFlag) return false;
    engine.iPlayerZELQ->CancelExporting();
    return true;
}

std::shared_ptr<ProjectResource> ExportGroupRoad::cellOf(const std::shared_ptr<Resource>& resource) const {
    // Uses find because indexing would add an entry for an unknown picture; such a picture gives a
    // null cell.
    auto found = map.find(resource);
    return found != map.end() ? found->second.cell : nullptr;
}
