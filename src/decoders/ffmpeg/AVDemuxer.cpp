/*
 * Reads one stream's packets from a libavformat context on its own thread and queues them for a
 * reader, with a null packet as the end mark. A run needs setFileInfo first and then SeekAndStart,
 * which positions the context, reopens the queue and wakes the thread. Run then calls demux until
 * it yields a packet, an end or a failure, and pushes the outcome. seek and demux share waitForKey
 * and firstKeyPts, which decide what is dropped after a jump. A still image's packet is kept, so
 * later runs need no read.
 */
#include "src/decoders/ffmpeg/AVDemuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "src/decoders/ffmpeg/NaluAnalysis.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/foundation/utils/Logging.h"

AVDemuxer::AVDemuxer() : packets(kQueueCapacity) {}

AVDemuxer::~AVDemuxer() {
    // Joined first, because the thread works on both packets freed below.
    Shutdown();
    FreePacket(&pending);
    FreePacket(&imagePacket);
}

void AVDemuxer::Shutdown() {
    // The queue closes first: a producer blocked on a full queue would never see the quit.
    packets.SetRunning(false);
    Quit(true);
}

bool AVDemuxer::setFileInfo(const std::shared_ptr<FFmpegDecoderSettings>& newSettings,
                            const std::shared_ptr<Resource>& newResource, const std::shared_ptr<FileHandle>& handle) {
    auto media = std::dynamic_pointer_cast<FFmpegResource>(newResource);
    if (!media) return false;
    // The saved image packet survives only if the new handle has the same native handle and stream
    // index and is still an image; otherwise it would show the old picture.
    if (fileHandle && (!handle || handle->GetNativeHandle() != fileHandle->GetNativeHandle() ||
                       handle->GetStreamIndex() != fileHandle->GetStreamIndex() || !handle->IsStillImage())) {
        FreePacket(&imagePacket);
    }
    settings = newSettings;
    resource = media;
    fileHandle = handle;
    // With -1, CanReachWithoutSeek refuses until the reader has popped a packet of the new file.
    lastPoppedPts = -1;
    packets.SetRunning(false);
    FreePacket(&pending);
    return true;
}

// The thread must be idle first, since seeking and reading use the same format context. A failed
// seek returns before the queue is reopened.
bool AVDemuxer::SeekAndStart(const TimeKey& time) {
    WaitUntilIdle();
    if (!seek(time)) return false;
    packets.SetRunning(true);
    // Wakes a thread that sleeps after the last run's end mark; a start while it runs is refused.
    Lock();
    UnlockAndNotify();
    Start("AVDemuxer");
    return true;
}

AVPacket* AVDemuxer::Peek() {
    return packets.Peek();
}

AVPacket* AVDemuxer::Pop() {
    AVPacket* packet = packets.Pop();
    lastPoppedPts = packet ? packet->pts : -1;
    return packet;
}

bool AVDemuxer::CanReachWithoutSeek(int64_t targetPts) {
    if (!fileHandle || !fileHandle->IsVideo()) return false;
    auto video = fileHandle->GetVideoStream();
    const int64_t last = lastPoppedPts;
    if (!video || !video->HasKeytimes() || last == -1) return false;
    int64_t next = video->GetKeytimeRange(last, 1).second;
    // With no following key time, the limit is 5000 ms past the last popped packet. The test is an
    // upper bound only, so a target behind that packet passes too.
    if (next < 0) {
        Rational base;
        next = last + video->TimeToPts(TimeKey(5000.0), base);
    }
    return next > 0 && targetPts <= next;
}

// Closing the queue first releases a blocked push. The saved image packet stays, so a still image
// can start again without reading the file.
void AVDemuxer::Stop() {
    packets.SetRunning(false);
    SecureThread::Stop(true);
    FreePacket(&pending);
}

void AVDemuxer::Reset() {
    Stop();
    FreePacket(&imagePacket);
    resource.reset();
    fileHandle.reset();
}

void AVDemuxer::DropSavedPacket() {
    FreePacket(&imagePacket);
}

bool AVDemuxer::HasWork() {
    return !packets.IsFinished();
}

bool AVDemuxer::FetchWork() {
    return true;
}

void AVDemuxer::EndOfStream() {
    packets.Push(nullptr);
    FreePacket(&pending);
}

void AVDemuxer::Run() {
    // A packet held over from an earlier run goes out first. av_packet_unref resets pts to the
    // missing value, so an emptied leftover fails this test and is reused below.
    if (pending && HasTimestamp(pending->pts)) {
        AVPacket* carried = pending;
        pending = nullptr;
        if (!packets.Push(carried)) return;
    }
    while (!IsStopRequested() && WaitForWork()) {
        const bool audio = fileHandle && fileHandle->IsAudio();
        const bool still = fileHandle && fileHandle->IsStillImage();
        EnsurePacket(&pending, audio ? "AVDemuxer::run1 audio" : "AVDemuxer::run1 video");
        if (still && imagePacket) {
            RefPacket(pending, imagePacket);
            AVPacket* copy = pending;
            // The queue owns a packet once it is pushed and frees it if refused, so the member is
            // cleared beforehand to avoid a double free.
            pending = nullptr;
            packets.Push(copy);
            packets.Push(nullptr);
            continue;
        }
        bool ended = false;
        while (true) {
            const int result = demux(pending);
            // On -1 demux has already emptied the packet, so it is reused for the next read unless
            // the queue has finished or a stop was requested.
            if (result == -1) {
                if (packets.IsFinished()) {
                    ended = true;
                    break;
                }
                if (IsStopRequested()) break;
                continue;
            }
            if (result >= 0 && !packets.IsFinished()) {
                if (still) {
                    EnsurePacket(&imagePacket, "AVDemuxer::run2 video");
                    RefPacket(imagePacket, pending);
                    AVPacket* packet = pending;
                    pending = nullptr;
                    packets.Push(packet);
                    packets.Push(nullptr);
                } else {
                    AVPacket* packet = pending;
                    pending = nullptr;
                    packets.Push(packet);
                }
                break;
            }
            // End of file, a failure and a finished queue all end here, so the reader sees the
            // same end mark for each.
            ended = true;
            break;
        }
        // The last popped pts belongs to the reader, who sets it back to -1 on popping the end mark;
        // a reset here would race the reader while packets before that mark are still queued.
        if (ended) EndOfStream();
    }
}

int AVDemuxer::demux(AVPacket* packet) {
    AVFormatContext* context = GetFormatContext(fileHandle);
    const int32_t index = fileHandle ? fileHandle->GetStreamIndex() : -1;
    if (!context || index < 0) {
        LOG_WARN("\"demux\" is not allowed while \"setFileInfo\" is not called right!");
        return -5;
    }
    if (!packet) return -5;
    const int read = av_read_frame(context, packet);
    if (read < 0) {
        av_packet_unref(packet);
        if (read == AVERROR_EOF) return -3;
        // An I/O error on the context is final (-5), while other read errors return -1 and Run
        // tries again.
        if (context->pb && context->pb->error) return -5;
        return -1;
    }
    if (packet->stream_index != index) {
        av_packet_unref(packet);
        return -1;
    }
    // Makes pts relative to the start packet: with a start of 1000, 4000 becomes 3000. seek adds
    // the offset back. A missing timestamp must stay as it is, or it would turn into a number that
    // looks real.
    if (HasTimestamp(packet->pts)) packet->pts -= fileHandle->GetStartPacket();
    if (fileHandle->IsStillImage()) {
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->pts = 0;
        firstKeyPts = 0;
        return 0;
    }
    if (waitForKey) {
        AVStream* stream = context->streams[index];
        if (stream->codecpar->codec_id == AV_CODEC_ID_H264) {
            const NaluSummary summary = AnalyzeNalus(packet);
            if (UsesByteSeek(context)) {
                if (summary.iSliceCount == 0) {
                    av_packet_unref(packet);
                    return -1;
                }
                TrimToKeyAccessUnit(summary, packet);
                packet->flags |= AV_PKT_FLAG_KEY;
            } else if (summary.idrCount > 0) {
                TrimToKeyAccessUnit(summary, packet);
                packet->flags |= AV_PKT_FLAG_KEY;
            }
        }
        if (packet->flags & AV_PKT_FLAG_KEY) {
            if (!HasTimestamp(packet->pts)) packet->pts = packet->dts;
            waitForKey = false;
            firstKeyPts = packet->pts;
        }
        return 0;
    }
    // Packets that follow the key packet but are shown before it may refer to pictures from before
    // the seek. With firstKeyPts 3000, a packet at 2000 is dropped.
    if (HasTimestamp(packet->pts) && packet->pts < firstKeyPts) {
        av_packet_unref(packet);
        return -1;
    }
    return 0;
}

bool AVDemuxer::seek(const TimeKey& time) {
    double t = time.value < 0 ? 0.0 : time.value;
    if (fileHandle && fileHandle->IsStillImage()) return true;
    AVFormatContext* context = GetFormatContext(fileHandle);
    const int32_t index = fileHandle ? fileHandle->GetStreamIndex() : -1;
    if (!context || index < 0) {
        LOG_WARN("\"seek\" is not allowed while \"setFileInfo\" is not called right!");
        return false;
    }
    // Reading simply continues from the current position, and waitForKey keeps its value.
    if (context->ctx_flags & AVFMTCTX_UNSEEKABLE) return true;
    if (UsesByteSeek(context)) {
        const double duration = resource ? resource->GetDefaultDuration().value : 0.0;
        int64_t target = 0;
        if (duration > 0 && context->bit_rate > 0) {
            const double fraction = t / duration;
            // Estimates the file size from bits per second and milliseconds: 8,000,000 over 10,000
            // ms gives 10,000,000 bytes, so a seek to 2,500 ms targets byte 2,500,000.
            const auto bytes = static_cast<int64_t>(static_cast<double>(context->bit_rate) * duration / 1000.0 / 8.0);
            target = static_cast<int64_t>(static_cast<double>(bytes) * fraction);
        } else {
            LOG_INFO("No duration or bit rate to seek by bytes; seeking to the start.");
        }
        if (av_seek_frame(context, -1, target, AVSEEK_FLAG_BYTE) < 0) {
            LOG_WARN("Seek Byte failed.");
            return false;
        }
    } else {
        const AVRational base = context->streams[index]->time_base;
        if (base.num <= 0 || base.den <= 0) return false;
        // Converts milliseconds to stream units: 2,000 ms at 1/90000 is about 180,000, plus the
        // start packet's offset. The backward flag then picks a key frame at or before that point,
        // so decoding can run up to the requested time.
        const int64_t ts = static_cast<int64_t>(t / 1000.0 / (static_cast<double>(base.num) / base.den)) +
                           fileHandle->GetStartPacket();
        const int result = av_seek_frame(context, index, ts, AVSEEK_FLAG_BACKWARD);
        if (result < 0) {
            LOG_ERROR("Seek failed: %s", context->url ? context->url : "");
            return false;
        }
    }
    waitForKey = true;
    return true;
}
