/*
 * Decodes a stream on its own thread and hands the frames to a reader through queues. Run
 * alternates between receiving frames from the codec and feeding it packets from the demuxer;
 * frames go to the output queue, a null marks the end of a run, and ReceiveFrame reads them
 * through a cache that can replay them. A second thread, the mapper, takes frames from
 * QueueForMapping through mapToTex to TakeMappedFrame. Open comes before Start; Flush ends a run
 * but keeps the threads for another Start, while Stop also drops the file.
 */
#include "src/decoders/ffmpeg/AVDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "src/model/effectmodel/ColorParameter.h"
#include "src/decoders/ffmpeg/AVDemuxer.h"
#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/Audio/FFmpegAudioFrame.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/Stream.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::string ErrorText(int code, size_t length) {
    char text[256] = {};
    av_strerror(code, text, std::min(length, sizeof(text)));
    return text;
}

void NameTexture(const std::shared_ptr<MediaFrame>& frame, const char* name) {
    if (frame) frame->NameTexture(name);
}

}  // namespace

AVDecoder::MemeryMap::MemeryMap(AVDecoder* owner) : owner(owner) {}

AVDecoder::MemeryMap::~MemeryMap() {
    input.SetRunning(false);
    mapped.SetRunning(false);
    Quit(true);
}

bool AVDecoder::MemeryMap::HasWork() {
    return !mapped.IsFinished();
}

void AVDecoder::MemeryMap::Run() {
    while (!IsStopRequested() && WaitForWork()) {
        std::shared_ptr<MediaFrame> frame = input.Pop();
        if (!frame) {
            // The end marker is passed on unmapped, so the reader of the mapped queue meets it
            // after the frames before it.
            mapped.Push(nullptr);
            continue;
        }
        owner->mapToTex(frame);
        NameTexture(frame, "MemeryMap");
        mapped.Push(std::move(frame));
    }
}

AVDecoder::AVDecoder() = default;

AVDecoder::~AVDecoder() {
    // The threads use the codec context and the receive frame, so they must be gone before these
    // are freed.
    Shutdown();
    av_buffer_unref(&hwDeviceRef);
    avcodec_free_context(&codecContext);
    FreeFrame(&receiveFrame);
}

// A subclass whose own members the threads use has to call this in its destructor, as those
// members are destroyed before ~AVDecoder runs.
void AVDecoder::Shutdown() {
    mapper.input.SetRunning(false);
    mapper.mapped.SetRunning(false);
    mapper.Quit(true);
    output.SetRunning(false);
    cache.SetEnabled(false);
    Quit(true);
}

bool AVDecoder::Open(const std::shared_ptr<FFmpegDecoderSettings>& newSettings,
                     const std::shared_ptr<FileHandle>& handle, AVDemuxer* newDemuxer, int32_t threads) {
    settings = newSettings;
    fileHandle = handle;
    demuxer = newDemuxer;
    // Set before OpenCodec, which reads it. For video, 0 or less means 6 threads and 4 stays 4;
    // anything else gets one.
    threadCount = (handle && handle->IsVideo()) ? (threads < 1 ? 6 : threads) : 1;
    if (!OpenCodec()) return false;
    FlushCodec();
    return true;
}

bool AVDecoder::Start(int64_t pts) {
    // Both threads must be parked before the queues reopen, or one could carry a frame of the old
    // run into the new.
    WaitUntilIdle();
    mapper.WaitUntilIdle();
    mapper.Lock();
    mapper.input.SetRunning(true);
    mapper.mapped.SetRunning(true);
    mapper.UnlockAndNotify();
    mapper.Start("MemeryMap");

    Lock();
    // Clears the end or error code of the previous run, which LastError would otherwise still
    // report.
    status = kDone;
    output.SetRunning(true);
    cache.SetEnabled(true);
    startPts = pts;
    flushedWhileIdle = false;
    UnlockAndNotify();
    // A thread idle after an earlier run is woken above rather than started again.
    const bool started = SecureThread::Start("AVDecoder");
    return started || !IsFinished();
}

void AVDecoder::Stop(bool closeCodec) {
    mapper.input.SetRunning(false);
    mapper.mapped.SetRunning(false);
    mapper.Stop(true);
    output.SetRunning(false);
    cache.SetEnabled(false);
    SecureThread::Stop(true);
    // Comes after both threads are stopped, since the decoding thread uses the codec without a
    // lock. Even if the context stays open, receiveDecodedFrame fails until there is a file handle
    // again.
    FlushCodec();
    if (closeCodec) CloseCodec();
    fileHandle.reset();
}

// The codec is not flushed here: HasWork does that on the decoding thread once it finds the output
// closed.
void AVDecoder::Flush() {
    if (demuxer) demuxer->Stop();
    mapper.input.SetRunning(false);
    mapper.mapped.SetRunning(false);
    output.SetRunning(false);
    cache.SetEnabled(false);
    // The decoding thread may have seen the old run still open just before the queues closed and be
    // on its way to the demuxer: parked first, it cannot take a packet of the run the caller starts next.
    WaitUntilIdle();
}

// On a miss, `after` tells which way the pts lies. With an empty cache and output frames from 100
// to 200, 150 gives true; 250 gives false with `after` true, ahead of the queue; 50 gives false
// with `after` false, behind it.
bool AVDecoder::CanServe(int64_t pts, bool& after) {
    after = false;
    if (cache.SeekTo(pts)) {
        after = true;
        return true;
    }
    if (!cache.IsEmpty() && pts >= cache.FirstPts()) after = true;
    // The output queue is oldest first: a pts between its oldest and newest frame is on its way.
    // An ended queue holds no frame to compare with, so the caller seeks.
    std::shared_ptr<MediaFrame> oldest;
    std::shared_ptr<MediaFrame> newest;
    if (!output.PeekEnds(oldest, newest)) return false;
    if (!after) after = pts >= oldest->GetPts();
    return oldest->GetPts() <= pts && pts <= newest->GetPts();
}

std::shared_ptr<MediaFrame> AVDecoder::ReceiveFrame() {
    if (std::shared_ptr<MediaFrame> replayed = cache.Next()) return replayed;
    std::shared_ptr<MediaFrame> frame = output.Pop();
    cache.Insert(frame);
    return frame;
}

int32_t AVDecoder::LastError() {
    Lock();
    const int32_t value = status;
    UnlockAndNotify();
    return value;
}

void AVDecoder::SetStatus(int value) {
    Lock();
    status = value;
    UnlockAndNotify();
}

bool AVDecoder::IsDecodingThread() const {
    return decodeThreadId.load() == std::this_thread::get_id();
}

bool AVDecoder::HasWork() {
    if (!output.IsFinished()) return true;
    // Other threads must not touch the codec, hence the thread test. The flag limits this to one
    // flush per run, and Start clears it.
    if (IsDecodingThread() && !flushedWhileIdle) {
        flushedWhileIdle = true;
        FlushCodec();
    }
    return false;
}

void AVDecoder::Run() {
    decodeThreadId = std::this_thread::get_id();
    AVPacket* pending = nullptr;
    int retries = 0;
    while (!IsStopRequested() && WaitForWork()) {
        std::shared_ptr<MediaFrame> frame;
        const int rc = receiveDecodedFrame(frame);
        NameTexture(frame, "AVDecoder");
        if (rc == kAgain && !output.IsFinished()) {
            if (!pending) {
                pending = demuxer ? demuxer->Pop() : nullptr;
                retries = 0;
            }
            // A null packet, from the demuxer or for want of one, makes the codec drain: later
            // receives give its remaining frames and then kEnd.
            const int sent = SendPacket(pending);
            if (sent == kReceiveFirst) {
                continue;
            }
            // The same packet is offered again after the next receive. Once it has failed
            // kSendRetries + 1 times it is dropped and decoding goes on with the next; a
            // kReceiveFirst above does not count.
            if (sent == kAgain && retries < kSendRetries) {
                ++retries;
            } else {
                FreePacket(&pending);
                retries = 0;
            }
            continue;
        }
        if (rc >= 0 && !output.IsFinished()) {
            if (auto* video = dynamic_cast<FFmpegVideoFrame*>(frame.get())) {
                if (std::shared_ptr<ColorParameter> parameter = GetColorParameter()) {
                    video->KeepColorParameter(std::move(parameter));
                }
            }
            output.Push(std::move(frame));
            continue;
        }
        // Also reached when the output closes during a decode. The status is stored before the
        // null is pushed, so a reader that gets the null finds the reason in LastError.
        SetStatus(rc);
        // A packet held for a retry belongs to the run that just ended, not to the next one.
        FreePacket(&pending);
        retries = 0;
        output.Push(nullptr);
    }
    FreePacket(&pending);
    // An id may be reused once its thread has ended; the default id matches no running thread.
    decodeThreadId = std::thread::id();
}

bool AVDecoder::OpenCodec() {
    hardware = false;
    codecContext = CreateCodecContext();
    return codecContext != nullptr;
}

void AVDecoder::mapToTex(std::shared_ptr<MediaFrame>& frame) {
    // This base version maps nothing: the frame is dropped and the mapper passes on a null.
    frame.reset();
}

void AVDecoder::CloseCodec() {
    av_buffer_unref(&hwDeviceRef);
    avcodec_free_context(&codecContext);
    FreeFrame(&receiveFrame);
}

// A drained codec takes no more packets until its buffers are flushed, so this is needed between
// an end of stream and the next run.
void AVDecoder::FlushCodec() {
    FreeFrame(&receiveFrame);
    if (codecContext) avcodec_flush_buffers(codecContext);
}

int AVDecoder::SendPacket(AVPacket* packet) {
    if (!codecContext) return kFailure;
    const int result = avcodec_send_packet(codecContext, packet);
    if (result == 0) return kDone;
    if (result == AVERROR_EOF) return kEnd;
    // The codec wants its frames read first: the packet is kept, and this is no failed attempt.
    if (result == AVERROR(EAGAIN)) return kReceiveFirst;
    LOG_WARN("Send packet faild: %s: ", ErrorText(result, 64).c_str());
    return (fileHandle && fileHandle->IsStillImage()) ? kFailure : kAgain;
}

int AVDecoder::receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) {
    if (!codecContext || !fileHandle) return kFailure;
    const bool audio = fileHandle->IsAudio();
    EnsureFrame(&receiveFrame,
                audio ? "AVDecoder::receiveDecodedFrame audio" : "AVDecoder::receiveDecodedFrame video");
    const int result = avcodec_receive_frame(codecContext, receiveFrame);
    if (result == 0) {
        if (fileHandle->IsStillImage()) {
            receiveFrame->pts = 0;
        } else {
            // Lent to FixPts as a fallback for this one call, then cleared. A frame without pts
            // and with a best effort of 3003 gets 3003; one with pts 2000 keeps it.
            bestEffortPts = receiveFrame->best_effort_timestamp;
            FixPts(receiveFrame->pts);
            bestEffortPts = AV_NOPTS_VALUE;
        }
        std::shared_ptr<MediaFrame> made;
        if (audio) {
            made = MakeFFmpegAudioFrame(receiveFrame);
        } else {
            made = MakeFFmpegVideoFrame(receiveFrame);
        }
        made->SetPts(receiveFrame->pts);
        if (std::shared_ptr<Stream> stream = fileHandle->GetStream()) {
            const Rational base = stream->GetTimebase();
            made->SetTimebase(Rational{base.num, base.den, ValueKey(-1.0)});
        }
        // The made frame now holds the AVFrame. Clearing the pointer keeps FlushCodec from freeing
        // it and makes EnsureFrame supply another.
        receiveFrame = nullptr;
        frame = std::move(made);
        return kDone;
    }
    if (result == AVERROR(EAGAIN)) return kAgain;
    if (result == AVERROR_EOF) return kEnd;
    LOG_WARN("Decode faild: %s: ", ErrorText(result, 64).c_str());
    return kFailure;
}

AVCodecContext* AVDecoder::CreateCodecContext() {
    return CreateSoftwareContext("");
}

AVCodecContext* AVDecoder::CreateSoftwareContext(const char* logTag) {
    AVCodecParameters* parameters = GetCodecParameters(fileHandle);
    if (!parameters) return nullptr;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        LOG_WARN("%sFount none decoder %d", logTag, static_cast<int>(parameters->codec_id));
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        LOG_WARN("%sCodec context open faild for codec: %s", logTag, codec->name);
        return nullptr;
    }
    LOG_DEBUG("Use FFmpeg software decoder");
    // Thread count, parameters and packet time base must be set before avcodec_open2, which sets
    // up the decoder from them.
    if (fileHandle->GetVideoStream() && threadCount > 1) {
        context->thread_count = threadCount;
        if (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS) context->thread_type |= FF_THREAD_SLICE;
        if (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) context->thread_type |= FF_THREAD_FRAME;
    }
    const int copied = avcodec_parameters_to_context(context, parameters);
    if (copied < 0) {
        LOG_WARN("%sCopy codec parameters failed: %s", logTag, ErrorText(copied, 64).c_str());
        avcodec_free_context(&context);
        return nullptr;
    }
    if (std::shared_ptr<Stream> stream = fileHandle->GetStream()) {
        const Rational base = stream->GetTimebase();
        if (base.num > 0 && base.den > 0) context->pkt_timebase = AVRational{base.num, base.den};
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

void AVDecoder::FixPts(int64_t& pts) {
    if (pts == AV_NOPTS_VALUE && bestEffortPts != AV_NOPTS_VALUE) pts = bestEffortPts;
}

void AVDecoder::QueueForMapping(std::shared_ptr<MediaFrame> frame) {
    NameTexture(frame, "MemeryMap");
    mapper.input.Push(std::move(frame));
}

bool AVDecoder::TakeMappedFrame(std::shared_ptr<MediaFrame>& frame, bool wait) {
    if (wait) {
        frame = mapper.mapped.Pop();
        return frame != nullptr;
    }
    // With one frame in the input and none mapped the answer is false; with two waiting, the pop
    // is made although nothing is mapped yet. Here true can come with a null frame, unlike the
    // waiting branch, so the caller must test the frame.
    if (mapper.input.Size() < 2 && mapper.mapped.Empty()) return false;
    frame = mapper.mapped.Pop();
    return true;
}

std::shared_ptr<ColorParameter> AVDecoder::GetColorParameter() {
    // Null means that Run sends the video frame out without a colour parameter.
    return nullptr;
}
