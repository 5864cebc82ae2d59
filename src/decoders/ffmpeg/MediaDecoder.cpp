/*
 * Decodes requested time ranges of a media resource on a worker thread and delivers the frames to
 * a sink queue. Decode turns each range into a task; FetchWork picks the next one, and RunTask
 * prepares the demuxer, decoder and processor, seeks if needed and passes received frames to the
 * processor, which was started with the sink. The mutex guards the task queue and the current and
 * previous tasks, while the stages belong to the worker, so Stop ends the thread before it touches
 * them. A null frame marks the end of a request; stageOpen, chainEnded and endMarked keep track of
 * who delivers it.
 */
#include "src/decoders/ffmpeg/MediaDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <libavcodec/packet.h>
}

#include "src/model/effectmodel/AudioFrame.h"
#include "src/model/effectmodel/ColorParameter.h"
#include "src/decoders/ffmpeg/AVDecoder.h"
#include "src/decoders/ffmpeg/AVDemuxer.h"
#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/Audio/AudioDecoder.h"
#include "src/decoders/ffmpeg/Audio/AudioProcessor.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegDemuxer.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/MP4Demuxer.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "src/decoders/ffmpeg/MediaProcessor.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/decoders/ffmpeg/Video/Processors/VideoProcessor.h"
#include "src/decoders/ffmpeg/Video/VideoDecoder.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderCUDA.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderDXVA.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderQSV.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "src/model/effectmodel/SourceFrameQueue.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/Logging.h"

namespace {

constexpr int32_t kSoftware = FileHandle::kSoftwareDecoderKind;
// Serves twice: each retry of a task aims this much earlier, and a reseek moves by this much when
// no GOP length is known.
constexpr double kRetryStepMs = 5000.0;
constexpr int kLateSteps = 12;
constexpr int kEarlySteps = 3;
// Late packets cause new seeks for at most kLateSteps steps, so this higher bound is met when
// peeking keeps returning no packet.
constexpr int kMaxReseeks = 13;

bool IsInterlaced(const std::shared_ptr<FileHandle>& handle) {
    std::shared_ptr<VideoStream> stream = handle ? handle->GetVideoStream() : nullptr;
    // Field orders above "progressive" (FFmpeg's 1) are interlaced.
    return stream && stream->fieldOrder > 1;
}

// A still image or a handle without a stream maps every time to 0, so range checks on such handles
// compare zeros.
int64_t ToPts(const std::shared_ptr<FileHandle>& handle, const TimeKey& time) {
    if (!handle || handle->IsStillImage()) return 0;
    std::shared_ptr<Stream> stream = handle->GetStream();
    if (!stream) return 0;
    Rational base;
    return stream->TimeToPts(time, base);
}

TimeKey ToTime(const std::shared_ptr<FileHandle>& handle, int64_t pts) {
    std::shared_ptr<Stream> stream = handle ? handle->GetStream() : nullptr;
    if (!stream) return TimeKey(0.0);
    Rational base;
    return stream->PtsToTime(pts, base);
}

// Decides whether Prepare may keep the demuxer and decoder of the previous task. The thread count
// matters for software decoding only, so with a hardware kind a changed count does not force a
// rebuild.
bool SameSettings(const FFmpegDecoderSettings& a, const FFmpegDecoderSettings& b) {
    if (a.hwDec != b.hwDec || a.graphicsMMP != b.graphicsMMP || a.maxWidth != b.maxWidth ||
        a.maxHeight != b.maxHeight || a.forceDeint != b.forceDeint || a.reverse != b.reverse ||
        a.outputPixelFormat != b.outputPixelFormat) {
        return false;
    }
    return a.hwDec != kSoftware || a.threads == b.threads;
}

}  // namespace

MediaDecoder::MediaDecoder() : MediaDecoder(GlobalOpenGL::Instance().AcquireDevice("FFmpegDecoder", true)) {
    // Only a device acquired here is recycled by the destructor; one passed in by the caller stays
    // the caller's.
    ownsDevice = glDevice != nullptr;
}

MediaDecoder::MediaDecoder(GLDevice* device) : glDevice(device) {}

MediaDecoder::~MediaDecoder() {
    Quit(false);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // A push blocked on a full sink must return so that the thread can end.
        if (currentTask && currentTask->sink) currentTask->sink->SetRunning(false);
    }
    Stop();
    // The stages go after the thread has stopped. The processor is destroyed before the decoder
    // whose raw pointer it was given, and the device is recycled after the decoder that was built
    // on it.
    demuxer.reset();
    processor.reset();
    decoder.reset();
    if (glDevice && ownsDevice) glDevice->Recycle();
    if (callbacks.onAttach) callbacks.onAttach(&Condition(), false);
    settings.reset();
}

bool MediaDecoder::CanDecode(std::shared_ptr<Resource> resource) {
    return std::dynamic_pointer_cast<FFmpegResource>(resource) != nullptr;
}

void MediaDecoder::Configure(CConfigurations* configurations) {
    if (!configurations) {
        // Without settings Decode falls back to its own defaults, unless the request brings
        // settings along.
        settings.reset();
        return;
    }
    if (!settings) settings = std::make_shared<FFmpegDecoderSettings>();
    settings->option1 = true;
    settings->frameMode = 2;
    settings->maxWidth = configurations->GetInt("PlayerMaxW", -1);
    settings->maxHeight = configurations->GetInt("PlayerMaxH", -1);
    settings->maxDecodeResRefProject = configurations->GetBool("MaxDecodeResRefProject", true);
    settings->graphicsMMP = configurations->GetInt("graphicsMMP", 1) != 0;
    settings->threads = configurations->GetInt("threads", 6);
    // Rebuild maps 0 to CUDA, 1 to DXVA and 2 to QSV; other values, such as the default 4, get the
    // plain VideoDecoder.
    settings->hwDec = configurations->GetInt("hwDec", 4);
    settings->decodeSeekFrameDelay = configurations->GetInt("decodeSeekFrameDelay", -1);
    settings->trackVidCount = configurations->GetInt("TrackVIDCount", 1);
    settings->forceDeint = configurations->GetInt("forceDeint", 0) != 0;
    settings->outputPixelFormat = -1;
}

void MediaDecoder::SetCallbacks(const DecoderCallbacks& newCallbacks) {
    callbacks = newCallbacks;
    if (callbacks.onAttach) callbacks.onAttach(&Condition(), true);
}

bool MediaDecoder::IsIdle() {
    return IsFinished() || !IsBusy();
}

// The current task stays set after RunTask returns, until FetchWork or Stop replaces or clears it,
// so an owner can still be reported after its last task has run.
bool MediaDecoder::HasRequestFor(void* owner) {
    std::lock_guard<std::mutex> lock(Mutex());
    if (currentTask && currentTask->owner == owner) return true;
    return std::any_of(tasks.begin(), tasks.end(), [owner](const auto& task) { return task->owner == owner; });
}

// The second value of each pair is the length of the range, not its end.
std::vector<std::pair<TimeKey, TimeKey>> MediaDecoder::TaskRanges() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<std::pair<TimeKey, TimeKey>> ranges;
    if (currentTask) ranges.emplace_back(currentTask->start, currentTask->length);
    for (const auto& task : tasks) ranges.emplace_back(task->start, task->length);
    return ranges;
}

// Queues one task per range and returns true even for an invalid request, which becomes an abort
// task instead. Reverse ranges run from the later time to the earlier one; an interrupting reverse
// request whose first range ascends throws before anything is queued.
bool MediaDecoder::Decode(void* owner, std::shared_ptr<Resource> resource, std::shared_ptr<FileHandle> handle,
                          std::shared_ptr<DecoderSettings> requestSettings, std::shared_ptr<SourceFrameQueue> sink,
                          const std::vector<TimeRange>& requestRanges, DecodeFlags flags) {
    auto media = std::dynamic_pointer_cast<FFmpegResource>(resource);
    auto base = std::dynamic_pointer_cast<FFmpegDecoderSettings>(requestSettings);
    if (!base) base = settings;
    if (!base) {
        // Unconfigured: try the GPU first; a failure falls back to software on the spot.
        base = std::make_shared<FFmpegDecoderSettings>();
        base->hwDec = 0;
        base->graphicsMMP = false;
    }
    const bool valid = media && handle && sink && !requestRanges.empty();
    std::vector<TimeRange> ranges = requestRanges;
    if (valid && flags.reverse && flags.interrupt) {
        const double d = (flags.forceDeint || IsInterlaced(handle)) ? 200.0 : 50.0;
        const TimeRange first = ranges.front();
        if (first.first < first.second) {
            LOG_ERROR("Reverse Decoding Sequence Error.");
            throw std::runtime_error("CHECK_FATAL");
        }
        const double lo = std::min(static_cast<double>(first.first), static_cast<double>(first.second));
        const double hi = std::max(static_cast<double>(first.first), static_cast<double>(first.second));
        // A first range of exactly d gets a zero-length range behind it: 1000 to 950 with d = 50
        // becomes 1000 to 950 and 950 to 950. With d = 200, another length is set to 200 above the
        // lower end, so 1000 to 900 becomes 1100 to 900.
        if (TimeKey(hi - lo) == TimeKey(d)) {
            ranges.erase(ranges.begin());
            ranges.insert(ranges.begin(), {TimeRange{TimeKey(hi), TimeKey(hi - d)}, TimeRange{TimeKey(hi - d), TimeKey(lo)}});
        } else if (d == 200.0) {
            ranges.front() = TimeRange{TimeKey(lo + 200.0), TimeKey(lo)};
        }
    }

    Lock();
    if (!valid) {
        auto task = std::make_shared<Task>();
        // FetchWork drops the tasks queued before this marker together with it and clears the
        // current task; if nothing is left, Run stops the stages.
        task->abort = true;
        tasks.push_back(task);
    } else {
        // The tasks of one request share this copy, so changes made for it, such as Prepare's
        // switch to software, reach its later ranges but not the configured settings.
        auto copy = std::make_shared<FFmpegDecoderSettings>(*base);
        if (flags.mode == 0 || flags.mode == 2) {
            copy->maxWidth = -1;
            copy->maxHeight = -1;
        } else {
            if (copy->maxWidth >= 0) copy->maxWidth = -1;
            if (copy->maxHeight >= 0) copy->maxHeight = -1;
        }
        copy->reverse = flags.reverse;
        copy->forceDeint = flags.forceDeint;
        std::shared_ptr<VideoStream> video = handle->GetVideoStream();
        if (flags.reverse) copy->graphicsMMP = false;
        if (video && handle->IsVideo() && video->hdr && copy->hwDec != 0 && copy->hwDec != 3) copy->graphicsMMP = false;
        // One odd side is enough: 1921x1080 goes to software decoding.
        if (video && ((video->width & 1) != 0 || (video->height & 1) != 0)) {
            copy->hwDec = kSoftware;
            copy->graphicsMMP = false;
        }
        if (handle->IsStillImage()) ranges.assign(1, TimeRange{TimeKey(0.0), TimeKey(0.0)});
        const TimeKey duration = media->GetDefaultDuration();
        for (size_t i = 0; i < ranges.size(); ++i) {
            auto task = std::make_shared<Task>();
            task->first = i == 0;
            // Only the first range interrupts. If later ranges did too, the request would cut off
            // its own earlier tasks.
            task->interrupt = task->first && flags.interrupt;
            task->owner = owner;
            task->resource = media;
            task->sourceHandle = handle;
            task->workHandle = handle;
            task->uuid = media->GetUuid();
            task->settings = copy;
            task->sink = sink;
            task->reverse = flags.reverse;
            task->forceDeint = flags.forceDeint;
            const double a = static_cast<double>(ranges[i].first);
            const double b = static_cast<double>(ranges[i].second);
            // Start is the lower time in both directions and length is never negative: a reverse
            // range from 1000 to 950 is stored as start 950, length 50, with the direction in the
            // reverse flag.
            task->start = TimeKey(std::min(a, b));
            task->length = TimeKey(std::fabs(b - a));
            task->duration = duration;
            // RunTask holds back frames before the start only for exact tasks. The first range of
            // an interrupting request may therefore show an earlier frame at once, unless the
            // caller asked for exactness.
            task->exact = i != 0 || !task->interrupt || flags.exact;
            task->last = i + 1 == ranges.size();
            task->startPts = ToPts(handle, task->start);
            tasks.push_back(task);
        }
    }
    UnlockAndNotify();
    Start("MediaDecoder");
    return true;
}

void MediaDecoder::Stop() {
    // The thread has to end first, since it uses the stages reset below without a lock.
    SecureThread::Stop(true);
    stageOpen = false;
    if (demuxer) demuxer->Reset();
    if (decoder) decoder->Stop(true);
    if (processor) processor->Stop(true);
    // The tasks are swapped into locals that outlive the lock, so their handles and sinks are
    // released after the mutex is free again.
    std::deque<std::shared_ptr<Task>> removed;
    std::shared_ptr<Task> current;
    std::shared_ptr<Task> previous;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        removed.swap(tasks);
        current.swap(currentTask);
        previous.swap(previousTask);
    }
}

// Reads the queue without locking, so the caller must hold the mutex. Interrupts, retries and
// first ranges run at once; a follow-up range waits until isReady agrees, if that callback is set.
bool MediaDecoder::HasWork() {
    if (tasks.empty()) return false;
    if (std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->interrupt; })) return true;
    const std::shared_ptr<Task>& front = tasks.front();
    if (front->softwareRetry || front->retries > 0 || front->first) return true;
    if (!callbacks.isReady || callbacks.isReady()) return true;
    // A first range that delivered fewer frames than its quota lets the next range run although
    // the consumer is not ready, so the request can still produce its first picture.
    return currentTask && currentTask->first && currentTask->incomplete;
}

// Needs the mutex held and a queue that is not empty, which HasWork has checked. It may return
// true with no current task after an abort; Run takes that as the order to stop the stages.
bool MediaDecoder::FetchWork() {
    while (std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->abort; })) {
        currentTask.reset();
        previousTask.reset();
        while (!tasks.empty()) {
            const bool wasAbort = tasks.front()->abort;
            tasks.pop_front();
            if (wasAbort) break;
        }
        if (tasks.empty()) return true;
    }
    // Example: ranges A2 and A3 of an older request are queued when B1 interrupts. A2 is dropped
    // and A3, the last, is fetched; RunTask then skips its decoding but still delivers the end
    // mark of request A.
    if (std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->interrupt; })) {
        // Superseded middle ranges go; the last range of every older request stays.
        while (!tasks.empty()) {
            const auto& front = tasks.front();
            if (front->interrupt || front->softwareRetry || front->retries > 0 || front->last) break;
            tasks.pop_front();
        }
    }
    previousTask = currentTask;
    currentTask = tasks.front();
    tasks.pop_front();
    return true;
}

void MediaDecoder::StopStages() {
    // With stageOpen cleared, a later MarkEnd sends the end mark straight to the sink instead of
    // into a stopped processor.
    stageOpen = false;
    if (demuxer) demuxer->Reset();
    if (decoder) decoder->Stop(true);
    if (processor) processor->Stop(true);
}

void MediaDecoder::Run() {
    while (!IsStopRequested() && WaitForWork()) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            task = currentTask;
        }
        if (!task) {
            StopStages();
            continue;
        }
        RunTask(task);
    }
    StopStages();
    std::shared_ptr<Task> task;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        task = currentTask;
    }
    // A request cut short by the stop still gets its end mark; one that ended already has it.
    if (task && task->sink && !endMarked) task->sink->Push(task->owner, nullptr);
}

// Takes the mutex, which is not recursive, so it must not be called with the mutex held; HasWork
// and FetchWork scan the queue themselves for that reason.
bool MediaDecoder::InterruptQueued() {
    std::lock_guard<std::mutex> lock(Mutex());
    return std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->interrupt; });
}

// Runs one range: prepare, seek, then receive and push frames until the range, the stream or the
// sink ends or an interrupt comes in. Even an aborted task goes on to MarkEnd, because the
// consumer waits for the end of its request.
void MediaDecoder::RunTask(const std::shared_ptr<Task>& task) {
    fallbackPending = false;
    reseekPending = false;
    endMarked = false;
    bool aborted = !Prepare(task);
    if (!aborted && task->last && !task->first && InterruptQueued()) aborted = true;
    if (!aborted && !SeekAndStart(task)) aborted = true;
    // No end mark is sent here on a stop; Run sends it after its loop.
    if (IsStopRequested()) return;

    const std::shared_ptr<FileHandle>& work = task->workHandle;
    // An interrupt cannot cut the task before this many frames were received, so a quick series of
    // requests still yields pictures. Interlaced or force-deinterlaced video counts two.
    const int quota = (task->forceDeint || IsInterlaced(work)) ? 2 : 1;
    int n = 0;
    const int64_t startPts = ToPts(work, task->start);
    const int64_t endPts = ToPts(work, TimeKey(static_cast<double>(task->start) + static_cast<double>(task->length)));
    const int64_t startFrame = work ? work->GetStartFrame() : 0;
    std::shared_ptr<MediaFrame> held;
    bool marked = false;
    // Set once the chain took the end of the stream (not refused): it delivers the end mark after its
    // last frame, or did so already.
    bool chainEnded = false;

    while (!aborted && task->sink->IsRunning()) {
        if (n >= quota && !fallbackPending && !reseekPending && InterruptQueued()) break;
        int status = kGo;
        std::shared_ptr<MediaFrame> frame;
        if (!fallbackPending) frame = ReceiveNext(task, status);
        if (!frame && status == kFinished && !held) {
            // The stream ended: the stage runs out. A held-back frame goes first (below).
            RunOut(task, chainEnded);
            break;
        }
        // A retry status or a hardware failure ends the loop. The end of the stream does not while
        // a frame is held back, since that frame still has to go out.
        if (status != kGo && !(status == kFinished && held)) break;

        if (frame) {
            const int64_t pts = frame->GetPts();
            // A stream whose first frame has a positive pts gets an empty frame with pts 0 in
            // front of that frame.
            if (n < quota && pts > 0 && pts == startFrame) task->sink->Push(task->owner, MakeEmptyFrame(work));
            // The first frame lies after the requested start though it is not the stream's first,
            // so the seek landed too late. The frame is dropped and the task runs again from an
            // earlier point; once the retries are used up, decoding goes on with this frame.
            if (n == 0 && pts > task->startPts && pts > startFrame) {
                if (RetryEarlier(task)) {
                    reseekPending = true;
                    break;
                }
            }
            ++n;
            // Only the newest frame before the start is kept, as it is the one visible at the
            // start. With frames at 0, 40 and 80 and a start of 60, frame 40 is held and goes out
            // ahead of 80; with a start of 40, the frame at 40 replaces the held one at 0.
            if (task->exact && pts < startPts) {
                held = frame;
                continue;
            }
            if (pts == startPts) held.reset();
            if (pts > endPts) status = kFinished;
        }
        if (!MarkSeek(held ? held : frame, marked)) status = kFinished;
        // In reverse the frames go to the processor without PushFrame, and RunOut then closes the
        // segment or the whole chain.
        if (task->reverse && status == kFinished) {
            if (held) processor->Process(std::move(held));
            if (frame) processor->Process(frame);
            RunOut(task, chainEnded);
            break;
        }
        // A frame past the end ends the task without being pushed when nothing is held: for a
        // range of 0 to 40, the frame at 80 is not delivered.
        if (status != kGo && !(status == kFinished && held)) break;
        // The retries are spent and the first frame is still late, so an empty frame stands in for
        // the missing start.
        if (n == 1 && task->retries >= kMaxRetries && frame && frame->GetPts() > task->startPts) {
            task->sink->Push(task->owner, MakeEmptyFrame(work));
        }
        // A frame beyond the range still follows a held-back one, then the task ends.
        const bool refused = PushHeldAndFrame(task, held, frame);
        const bool end = status == kFinished || refused;
        if (!frame && status == kFinished) {
            RunOut(task, chainEnded);
            break;
        }
        if (end) break;
    }

    // HasWork reads this flag to let the next range run without waiting for isReady.
    if (n < quota) task->incomplete = true;
    // A task replaced by a software or earlier-start copy sends no mark here, because the copy
    // carries the request on and a mark now would end it too soon.
    if (aborted || (!fallbackPending && !reseekPending && (InterruptQueued() || task->last)))
        MarkEnd(task, chainEnded);
}

// Missing frames are sorted by the decoder's last error. A hardware failure queues the software
// copy right here; anything but that and the end of the stream becomes kRetry, which also ends the
// loop of RunTask.
std::shared_ptr<MediaFrame> MediaDecoder::ReceiveNext(const std::shared_ptr<Task>& task, int& status) {
    std::shared_ptr<MediaFrame> frame = decoder->ReceiveFrame();
    if (frame) {
        frame->NameTexture("MediaDecoder");
    } else {
        status = kRetry;
        const int32_t error = decoder->LastError();
        if (error == kHardwareFailure) {
            status = kHardwareFailure;
            RestartInSoftware(task);
        } else if (error == kFinished) {
            status = kFinished;
        }
    }
    return frame;
}

void MediaDecoder::RunOut(const std::shared_ptr<Task>& task, bool& chainEnded) {
    if (task->reverse && !task->last) {
        // The request's next, earlier range goes on through this chain (it is started for the
        // first range only): a marker closes this range's segment, the chain keeps running and
        // the last range ends it, which marks the end of the request once.
        processor->Process(MediaFrame::Create());
        return;
    }
    stageOpen = false;
    // A refused null leaves chainEnded false, so MarkEnd then sends the mark to the sink itself.
    chainEnded = processor->Process(nullptr) != kRetry;
    if (task->reverse) processor->Process(nullptr);
}

// Marks the frame that goes out next. Every marked frame tells whether this task had to seek, but
// only the first one of the task is flagged as following a seek. Having no frame to mark returns
// false, which ends the task.
bool MediaDecoder::MarkSeek(const std::shared_ptr<MediaFrame>& toMark, bool& marked) {
    if (!toMark) return false;
    toMark->SetNoSeek(!seeked);
    if (!marked && seeked) toMark->SetAfterSeek(true);
    marked = true;
    return true;
}

// The held frame goes first to keep the pts order, and if it is refused the newer frame is not
// tried. The status kHeld counts as accepted.
bool MediaDecoder::PushHeldAndFrame(const std::shared_ptr<Task>& task, std::shared_ptr<MediaFrame>& held,
                                    const std::shared_ptr<MediaFrame>& frame) {
    bool refused = false;
    if (held) {
        const int pushed = PushFrame(task, std::move(held));
        held.reset();
        refused = pushed != kGo && pushed != kHeld;
    }
    if (!refused && frame) {
        const int pushed = PushFrame(task, frame);
        refused = pushed != kGo && pushed != kHeld;
    }
    return refused;
}

// Three cases: an open chain gets the null, a chain that RunOut already ended needs nothing, and
// without either the sink gets the mark directly.
void MediaDecoder::MarkEnd(const std::shared_ptr<Task>& task, bool chainEnded) {
    endMarked = true;
    if (demuxer) demuxer->DropSavedPacket();
    // A running processing chain passes the end mark on to the sink after its last frame; without
    // one the mark goes to the sink here. Never both: a second mark would end the next request.
    if (processor && stageOpen) {
        stageOpen = false;
        processor->Process(nullptr);
    } else if (!chainEnded) {
        task->sink->Push(task->owner, nullptr);
    }
}

int MediaDecoder::PushFrame(const std::shared_ptr<Task>& task, std::shared_ptr<MediaFrame> frame) {
    int status = processor->Process(std::move(frame));
    if (status == kHardwareFailure) {
        RestartInSoftware(task);
    } else if (status == kGo && (task->workHandle->IsStillImage() || task->settings->frameMode == 0)) {
        status = kFinished;
    }
    return status;
}

// The kind is noted on the source handle so that later requests skip it in Prepare, and on the
// clone in use. It takes the mutex, so the caller must not hold it.
void MediaDecoder::RecordFailedKind(const std::shared_ptr<Task>& task, int32_t kind) {
    std::lock_guard<std::mutex> lock(Mutex());
    task->sourceHandle->AddDecoderKind(kind);
    if (task->workHandle) task->workHandle->AddDecoderKind(kind);
}

void MediaDecoder::RestartInSoftware(const std::shared_ptr<Task>& task) {
    // Stops RunTask from receiving more frames and from sending the end mark, which is left to the
    // copy queued below.
    fallbackPending = true;
    Lock();
    task->sourceHandle->AddDecoderKind(task->settings->hwDec);
    if (task->workHandle) task->workHandle->AddDecoderKind(task->settings->hwDec);
    auto copy = std::make_shared<Task>(*task);
    // The settings need a copy of their own, as the other tasks of the request share the old
    // object; those switch in Prepare through the recorded decoder kind.
    copy->settings = std::make_shared<FFmpegDecoderSettings>(*task->settings);
    copy->settings->hwDec = kSoftware;
    copy->softwareRetry = true;
    // At the front of the queue the copy runs before the remaining ranges of its request, which
    // keeps the frames in order.
    tasks.push_front(copy);
    UnlockAndNotify();
}

// SeekAndStart turns the retry count into an earlier target: a start of 12000 ms aims at 7000
// after one retry and at 0 after three. False means that the retries are used up and nothing was
// queued.
bool MediaDecoder::RetryEarlier(const std::shared_ptr<Task>& task) {
    Lock();
    auto copy = std::make_shared<Task>(*task);
    copy->retries += 1;
    const bool queued = copy->retries <= kMaxRetries;
    if (queued) tasks.push_front(copy);
    UnlockAndNotify();
    return queued;
}

// Brings the stages into a state that fits the task, reusing those of the previous task where
// possible. The settings are adjusted first because the reuse check compares them.
bool MediaDecoder::Prepare(const std::shared_ptr<Task>& task) {
    FFmpegDecoderSettings& s = *task->settings;
    if (task->sourceHandle->HasDecoderKind(s.hwDec)) {
        s.hwDec = kSoftware;
        s.graphicsMMP = false;
    }
    if (!task->sourceHandle->IsNotOpened()) s.graphicsMMP = false;

    std::shared_ptr<Task> previous;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Swapping empties previousTask, so the old task and its handles are released when this
        // method returns.
        previous.swap(previousTask);
    }
    bool reuse = previous && demuxer && decoder && previous->uuid == task->uuid && previous->workHandle &&
                 previous->workHandle->GetStreamIndex() == task->sourceHandle->GetStreamIndex() &&
                 SameSettings(*previous->settings, s);
    // A still image has just one picture to read, so the stages are reusable only if a decoded
    // frame or a packet of it is still kept.
    if (reuse && task->sourceHandle->IsStillImage()) reuse = decoder->HasCachedFrames() || demuxer->HasSavedPacket();
    if (s.hwDec == 2 && static_cast<double>(task->start) <= 100.0) reuse = false;

    bool ok = true;
    if (reuse) {
        // The demuxer and decoder are already set up on this opened handle, so the task has to
        // work on the same one.
        task->workHandle = previous->workHandle;
    } else {
        task->workHandle = task->sourceHandle->Clone();
        ok = task->workHandle && Rebuild(task);
    }
    // Later ranges continue in the chain started by the first one. Only a first range or a
    // software retry stops the processor and, if audio and video changed places, replaces it.
    if (ok && (task->first || task->softwareRetry)) {
        stageOpen = false;
        if (processor) processor->Stop(!(task->softwareRetry || task->retries > 0));
        const bool audio = task->workHandle->IsAudio();
        if (audio && !dynamic_cast<AudioProcessor*>(processor.get())) {
            processor = std::make_unique<AudioProcessor>();
        } else if (!audio && !dynamic_cast<VideoProcessor*>(processor.get())) {
            processor = std::make_unique<VideoProcessor>();
        }
    }
    ok = ok && demuxer && decoder && processor;
    if (!ok) StopStages();
    return ok;
}

// Opens the working handle and fits the demuxer and decoder to it. The old stages are stopped
// first, before the handle and demuxer they read from change. An existing object is kept when its
// class suits the new task.
bool MediaDecoder::Rebuild(const std::shared_ptr<Task>& task) {
    FFmpegDecoderSettings& s = *task->settings;
    if (demuxer) demuxer->Reset();
    if (decoder) decoder->Stop(true);
    const std::shared_ptr<FileHandle>& work = task->workHandle;
    // An MP4FileHandle that is already open returns from Open at once; closing it first makes Open
    // read the file again.
    if (work->IsStillImage()) work->Close();
    if (!work->Open()) return false;

    const bool mp4 = std::dynamic_pointer_cast<MP4FileHandle>(work) != nullptr;
    if (mp4 && !dynamic_cast<MP4Demuxer*>(demuxer.get())) {
        demuxer = std::make_unique<MP4Demuxer>();
    } else if (!mp4 && (!demuxer || dynamic_cast<MP4Demuxer*>(demuxer.get()))) {
        demuxer = std::make_unique<FFmpegDemuxer>();
    }
    if (!demuxer->setFileInfo(task->settings, task->resource, work)) return false;

    const bool audio = work->IsAudio();
    AVDecoder* current = decoder.get();
    const bool isDxva = dynamic_cast<VideoDecoderDXVA*>(current) != nullptr;
    const bool isQsv = dynamic_cast<VideoDecoderQSV*>(current) != nullptr;
    auto* cuda = dynamic_cast<VideoDecoderCUDA*>(current);
    bool replace = false;
    if (current) {
        if (audio) {
            replace = !dynamic_cast<AudioDecoder*>(current);
        } else if (!dynamic_cast<VideoDecoder*>(current)) {
            replace = true;
        } else if (s.hwDec == 1) {
            replace = !isDxva;
        } else if (s.hwDec == 2) {
            replace = !isQsv;
        } else if (s.hwDec == 0) {
            // A CUDA decoder that is no longer usable is replaced even though its class fits.
            replace = !cuda || !cuda->IsUsable();
        } else {
            replace = isDxva || cuda;
        }
    }
    if (replace) {
        decoder->Stop(true);
        decoder.reset();
    }
    if (!decoder) {
        if (audio) {
            decoder = std::make_unique<AudioDecoder>();
        } else if (s.hwDec == 1) {
            decoder = std::make_unique<VideoDecoderDXVA>(glDevice);
        } else if (s.hwDec == 2) {
            decoder = std::make_unique<VideoDecoderQSV>(glDevice);
        } else if (s.hwDec == 0) {
            decoder = std::make_unique<VideoDecoderCUDA>(glDevice);
        } else {
            decoder = std::make_unique<VideoDecoder>(glDevice);
        }
    }
    if (auto* video = dynamic_cast<VideoDecoder*>(decoder.get())) {
        std::shared_ptr<VideoStream> stream = work->GetVideoStream();
        if (stream && stream->colorParams) video->SetColorParameter(*stream->colorParams);
    }
    // The decoder's Open may clear graphicsMMP in the settings, so the value from before is kept
    // to notice the change and note it on both handles.
    const bool mmpBefore = s.graphicsMMP;
    const int32_t threads = s.threads < 1 ? 6 : s.threads;
    const bool opened = decoder->Open(task->settings, work, demuxer.get(), threads);
    if (mmpBefore && !s.graphicsMMP) {
        task->sourceHandle->SetOpened();
        work->SetOpened();
    }
    if (!opened) return false;
    // Open can succeed with a hardware kind and still end up decoding in software. Recording the
    // kind makes Prepare choose software directly next time.
    if (s.hwDec != kSoftware && !decoder->IsHardware()) {
        RecordFailedKind(task, s.hwDec);
        // Pictures of a software decoder live in host memory: there is nothing to map.
        s.graphicsMMP = false;
    }
    return true;
}

// Positions the demuxer on a clean key packet at or before the target, if the search finds one in
// its steps, and starts the processor for a first range or a software retry. False makes RunTask
// abort the task.
bool MediaDecoder::SeekAndStart(const std::shared_ptr<Task>& task) {
    seeked = false;
    const std::shared_ptr<FileHandle>& work = task->workHandle;
    const double startMs = static_cast<double>(task->start);
    const int64_t c = std::max<int64_t>(0, ToPts(work, TimeKey(std::max(0.0, startMs - task->retries * kRetryStepMs))));
    const int64_t r = ToPts(work, TimeKey(startMs + static_cast<double>(task->length)));
    const int64_t durationPts = ToPts(work, task->duration);

    bool after = false;
    const bool served = decoder->CanServe(c, after);
    // No seek is needed if the decoder can serve the target itself, or if the target lies ahead
    // and the demuxer can read on to it.
    if (!served && !(after && demuxer->CanReachWithoutSeek(c))) {
        seeked = true;
        decoder->Flush();
        if (!demuxer->SeekAndStart(task->start)) return false;
        const int64_t startFrame = work->GetStartFrame();
        const int64_t fiveSeconds = ToPts(work, TimeKey(kRetryStepMs));
        std::shared_ptr<VideoStream> video = work->GetVideoStream();
        double seekMs = static_cast<double>(ToTime(work, c));
        int steps = 0;
        bool backward = false;
        while (task->sink->IsRunning()) {
            AVPacket* packet = demuxer->Peek();
            const bool late = packet && steps < kLateSteps && packet->pts > c && packet->pts > startFrame;
            const bool early = packet && steps < kEarlySteps && packet->pts + fiveSeconds < c && !backward;
            if (packet && !late && !early) {
                // Decoding can only begin at an intact key packet. Others in the accepted window
                // are dropped one by one, without using up a seek step.
                if ((packet->flags & AV_PKT_FLAG_KEY) && !(packet->flags & AV_PKT_FLAG_CORRUPT)) break;
                AVPacket* dropped = demuxer->Pop();
                FreePacket(&dropped);
                continue;
            }
            const int64_t packetPts = packet ? packet->pts : 0;
            if (packet) {
                AVPacket* dropped = demuxer->Pop();
                FreePacket(&dropped);
            }
            if (steps >= kMaxReseeks) return false;
            double step = kRetryStepMs;
            if (video && video->HasKeytimes() && static_cast<double>(video->GetGop()) > 0) {
                // With known key times the step is the GOP length plus one pts unit, so a step
                // reaches past a whole GOP.
                step = static_cast<double>(ToTime(work, static_cast<int64_t>(static_cast<double>(video->GetGop())) + 1));
            }
            if (!packet || packetPts > c) {
                const double gap = static_cast<double>(ToTime(work, packetPts)) - static_cast<double>(ToTime(work, c));
                // Goes back by at least the distance the packet is late: with the target at 7000
                // ms, a packet at 12000 and a step of 5000, the next seek goes to 2000. No packet
                // counts as pts 0, so the plain step applies.
                step = -std::max(step, gap);
                // After one step back, early packets no longer cause a jump forward, so the search
                // cannot swing between two positions.
                backward = true;
            }
            seekMs += step;
            ++steps;
            demuxer->Stop();
            if (!demuxer->SeekAndStart(TimeKey(seekMs))) return false;
        }
        decoder->Start(c);
    }
    // A later range feeds the chain that is already running; starting it again would break up the
    // request.
    if (!task->first && !task->softwareRetry) return true;
    // An exact task delivers from its own start even when a retry made decoding begin earlier.
    const int64_t from = task->exact ? ToPts(work, task->start) : c;
    // If the start fails, stageOpen stays false and MarkEnd sends the end mark directly to the
    // sink.
    stageOpen = processor->Start(task->owner, task->settings, work, from, r, durationPts, decoder.get(), task->sink,
                                 task->interrupt && !task->exact);
    return stageOpen;
}

// Builds a frame without content at pts 0 in the stream's timebase, of the audio or video type the
// sink expects from this handle. A null handle gives a video frame without a timebase set.
std::shared_ptr<MediaFrame> MediaDecoder::MakeEmptyFrame(const std::shared_ptr<FileHandle>& handle) {
    std::shared_ptr<MediaFrame> frame;
    if (handle && handle->IsAudio()) {
        frame = std::make_shared<AudioFrame>();
    } else {
        frame = std::make_shared<FFmpegVideoFrame>();
    }
    frame->SetPts(0);
    if (handle && handle->GetStream()) frame->SetTimebase(handle->GetStream()->GetTimebase());
    return frame;
}
