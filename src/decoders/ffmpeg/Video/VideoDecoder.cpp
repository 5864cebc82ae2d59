/*
 * Opens an FFmpeg video decoder, in software or on a device, and keeps packets and timestamps in
 * order around it. Without memory mapping, sendToBSF gives packets straight to the codec; with it,
 * they pass through an optional bitstream filter into packetQueue, where a null packet marks the
 * end. Decoded pictures go through the mapping queue before receiveDecodedFrame returns them.
 * FixPts repairs timestamps from an anchor, the last good pts. Its state, like drainSent and
 * ptsSet, belongs to one continuous run, so FlushCodec resets it.
 */
#include "src/decoders/ffmpeg/Video/VideoDecoder.h"

#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "src/model/effectmodel/ColorParameter.h"
#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::string ErrorText(int code, size_t length) {
    char text[256] = {};
    av_strerror(code, text, std::min(length, sizeof(text)));
    return text;
}

// Packed RGB texture formats have no chroma subsampling.
bool HasNoChromaShift(int pixelFormat) {
    ImagePixelFormat format;
    if (!TryTextureFormatFromPixelFormat(static_cast<AVPixelFormat>(pixelFormat), format)) return false;
    // Rests on the order of the ImagePixelFormat values: a value added among the first ones moves
    // the limit of 6.
    return static_cast<int>(format) <= 6;
}

}  // namespace

VideoDecoder::VideoDecoder(GLDevice* device) : glDevice(device) {}

VideoDecoder::~VideoDecoder() {
    Shutdown();
    ptsSet.clear();
    packetQueue.SetRunning(false);
    FreeBitstreamFilter();
}

void VideoDecoder::SetColorParameter(const ColorParameter& parameter) {
    colorParameter = std::make_shared<ColorParameter>(parameter);
}

std::shared_ptr<ColorParameter> VideoDecoder::GetColorParameter() {
    return colorParameter;
}

int VideoDecoder::GetHwPixelFormat() {
    return AV_PIX_FMT_NONE;
}

bool VideoDecoder::UsesMemoryMap() {
    // VideoProcessor leaves the video filter out when this holds, so forced deinterlacing and a
    // chosen output format, which that filter carries out, exclude it. Missing settings count as
    // no. sendToBSF follows the same answer, so a change here moves both ends of the path.
    return hardware && settings && settings->graphicsMMP && !settings->reverse && !settings->forceDeint &&
           settings->outputPixelFormat == -1;
}

std::shared_ptr<FFmpegVideoStream> VideoDecoder::GetFFmpegVideoStream() const {
    return fileHandle ? std::dynamic_pointer_cast<FFmpegVideoStream>(fileHandle->GetStream()) : nullptr;
}

bool VideoDecoder::OpenCodec() {
    hardware = false;
    codecContext = OpenDecoder(AV_HWDEVICE_TYPE_NONE);
    return codecContext != nullptr;
}

AVCodecContext* VideoDecoder::OpenDecoder(AVHWDeviceType deviceType) {
    AVCodecParameters* parameters = GetCodecParameters(fileHandle);
    std::shared_ptr<FFmpegVideoStream> stream = GetFFmpegVideoStream();
    if (!parameters) {
        LOG_WARN("Fount none decoder %d", stream ? stream->GetCodecId() : 0);
        return nullptr;
    }
    const int codecId = stream ? stream->GetCodecId() : static_cast<int>(parameters->codec_id);
    const AVCodec* decoder = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (codecId == AV_CODEC_ID_VP9 && !(stream && stream->hdr)) {
        decoder = avcodec_find_decoder_by_name("libvpx-vp9");
    }
    if (!decoder) {
        LOG_WARN("Fount none decoder %d", codecId);
        return nullptr;
    }
    bool software = deviceType == AV_HWDEVICE_TYPE_NONE;
    // Such pictures are decoded on the CPU even if a device was asked for, so a context can come
    // back without hw_device_ctx.
    if (codecId == AV_CODEC_ID_MJPEG && stream && HasNoChromaShift(stream->GetPixelFormat())) software = true;

    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context) {
        LOG_WARN("Codec context open faild for codec: %s", decoder->name);
        return nullptr;
    }
    if (software) {
        LOG_DEBUG("Use FFmpeg software decoder");
        if (threadCount > 1) {
            context->thread_count = threadCount;
            if (decoder->capabilities & AV_CODEC_CAP_SLICE_THREADS) context->thread_type |= FF_THREAD_SLICE;
            const bool still = stream && stream->isStatic;
            if ((decoder->capabilities & AV_CODEC_CAP_FRAME_THREADS) && !still)
                context->thread_type |= FF_THREAD_FRAME;
        }
    } else {
        const AVCodecHWConfig* chosen = nullptr;
        for (int i = 0;; ++i) {
            const AVCodecHWConfig* config = avcodec_get_hw_config(decoder, i);
            if (!config) break;
            if (config->device_type == deviceType &&
                (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
                chosen = config;
                break;
            }
        }
        if (!chosen) {
            const char* typeName = av_hwdevice_get_type_name(deviceType);
            LOG_WARN("decoder %s does not support device type %s", decoder->name,
                     typeName ? typeName : "unknown");
            LOG_WARN("hw decoder found none pixel format");
            avcodec_free_context(&context);
            return nullptr;
        }
        if (chosen->pix_fmt == AV_PIX_FMT_NONE) {
            LOG_WARN("hw decoder found none pixel format");
            avcodec_free_context(&context);
            return nullptr;
        }
        AVBufferRef* device = nullptr;
        const int created = av_hwdevice_ctx_create(&device, deviceType, nullptr, nullptr, 0);
        if (created < 0) {
            LOG_WARN("failed to create specified hw device(cuda): %s", ErrorText(created, 255).c_str());
            av_buffer_unref(&device);
            avcodec_free_context(&context);
            return nullptr;
        }
        // Three references exist after these lines: the local one, the member's and the context's.
        // Dropping the local one leaves two, so the device outlives the context for as long as
        // hwDeviceRef is held.
        av_buffer_unref(&hwDeviceRef);
        hwDeviceRef = av_buffer_ref(device);
        context->hw_device_ctx = av_buffer_ref(device);
        LOG_INFO("Create specified hw device context success: %s", av_hwdevice_get_type_name(deviceType));
        av_buffer_unref(&device);
    }
    const int copied = avcodec_parameters_to_context(context, parameters);
    if (copied < 0) {
        LOG_WARN("Copy codec parameters failed: %s", ErrorText(copied, 64).c_str());
        avcodec_free_context(&context);
        return nullptr;
    }
    if (std::shared_ptr<Stream> primary = fileHandle->GetStream()) {
        const Rational base = primary->GetTimebase();
        if (base.num > 0 && base.den > 0) context->pkt_timebase = AVRational{base.num, base.den};
    }
    // A picture that grows above the budget within the stream is refused by the decoder too.
    context->max_pixels = PixelBudget::kMaxPixels;
    const int opened = avcodec_open2(context, decoder, nullptr);
    if (opened < 0) {
        LOG_WARN("Decoder open failed, %d: %s", static_cast<int>(deviceType), ErrorText(opened, 256).c_str());
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

void VideoDecoder::mapToTex(std::shared_ptr<MediaFrame>& frame) {
    auto* video = dynamic_cast<FFmpegVideoFrame*>(frame.get());
    if (!video || !video->HasFrame() || !hardware) return;
    AVFrame* source = video->GetFrame();
    if (source->format != GetHwPixelFormat()) return;
    // The transfer allocates the host buffers of the empty frame and picks its format, but copies
    // picture data only, which is why pts is carried over by hand. On failure the frame keeps its
    // device picture.
    AVFrame* copy = AllocFrame("VideoDecoder::mapToTex");
    if (!copy) return;
    if (av_hwframe_transfer_data(copy, source, 0) < 0) {
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(GetHwPixelFormat()));
        LOG_WARN("Failed to copy graphics card memory to host memory, pixel format: %s!",
                 name ? name : "none");
        FreeFrame(&copy);
        return;
    }
    copy->pts = source->pts;
    FreeFrame(&source);
    video->SetFrame(copy);
}

void VideoDecoder::CloseCodec() {
    ptsSet.clear();
    FreeBitstreamFilter();
    AVDecoder::CloseCodec();
}

void VideoDecoder::FlushCodec() {
    if (bitstreamFilter) av_bsf_flush(bitstreamFilter);
    ptsSet.clear();
    drainSent = false;
    // A negative frameDuration makes FixPts work it out anew. Without the reset of lastPts and
    // anchorPts, a seek from 90000 back to 0 would look like a broken timestamp and be replaced by
    // an estimate near the old position.
    frameDuration = -1.0;
    lastPts = -1;
    anchorPts = -1;
    framesSinceAnchor = -1;
    AVDecoder::FlushCodec();
}

int VideoDecoder::receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) {
    // A null frame from the mapper is its end mark: the stream has ended.
    if (TakeMappedFrame(frame, false)) return frame ? kDone : kEnd;
    std::shared_ptr<MediaFrame> decoded;
    const int rc = AVDecoder::receiveDecodedFrame(decoded);
    if (rc == kDone) {
        QueueForMapping(std::move(decoded));
        if (TakeMappedFrame(frame, false)) return frame ? kDone : kEnd;
        // The codec gave a picture, but the mapper has none ready; the caller sees kAgain and can
        // collect it on a later call.
        return kAgain;
    }
    if (rc == kEnd) {
        QueueForMapping(nullptr);
        return TakeMappedFrame(frame, true) ? kDone : kEnd;
    }
    return rc;
}

void VideoDecoder::FixPts(int64_t& pts) {
    if (pts == AV_NOPTS_VALUE && bestEffortPts != AV_NOPTS_VALUE) pts = bestEffortPts;
    std::shared_ptr<VideoStream> stream = fileHandle ? fileHandle->GetVideoStream() : nullptr;
    if (frameDuration < 0.0) {
        frameDuration = 0.0;
        if (stream) {
            const double rate = static_cast<double>(RationalToValueKey(stream->framerate));
            const double base = static_cast<double>(RationalToValueKey(stream->timebase));
            if (rate > 0.0 && base > 0.0) frameDuration = 1.0 / (rate * base);
        }
    }
    framesSinceAnchor += 1;
    // A stream of unknown length has no end to run past.
    int64_t limit = std::numeric_limits<int64_t>::max();
    if (stream && stream->duration.value > 0.0) {
        Rational base{};
        limit = stream->TimeToPts(stream->duration, base);
    }
    // A pts that falls back or runs past the end is replaced by the anchor plus the frames counted
    // since. With anchor 7200 and a frameDuration of 3600, two pictures in a row with pts 0 become
    // 10800 and 14400.
    if (anchorPts >= 0 && (pts < lastPts || pts > limit)) {
        pts = static_cast<int64_t>(static_cast<double>(anchorPts) +
                                   static_cast<double>(framesSinceAnchor) * frameDuration);
        // With an unknown rate frameDuration is 0 and the estimate is the anchor itself; if that
        // was also the last pts, 100 becomes 101 rather than a repeat.
        if (pts == lastPts) pts += 1;
    } else {
        // Without an anchor a negative pts can't be estimated and stays negative, which
        // TakeSmallestPts reports as false. A pts past the limit is kept but doesn't become an
        // anchor.
        if (pts < 0) return;
        if (pts <= limit) {
            anchorPts = pts;
            framesSinceAnchor = 0;
        }
    }
    if (pts >= 0) lastPts = pts;
}

int VideoDecoder::sendToBSF(AVPacket* packet) {
    if (!UsesMemoryMap()) return SendPacket(packet);
    if (bitstreamFilter) {
        // A null packet tells the filter that the input has ended. One packet in may give several
        // out or none, so the loop below empties the filter before the result is judged.
        const int sent = av_bsf_send_packet(bitstreamFilter, packet);
        if (packet) av_packet_unref(packet);
        if (sent == AVERROR(EAGAIN)) return kAgain;
        if (sent < 0 && sent != AVERROR_EOF) return kFailure;
        bool gave = false;
        int received = 0;
        for (;;) {
            AVPacket* filtered = nullptr;
            EnsurePacket(&filtered, "VideoDecoder::sendToBSF");
            received = av_bsf_receive_packet(bitstreamFilter, filtered);
            if (received < 0) {
                FreePacket(&filtered);
                break;
            }
            packetQueue.Push(filtered);
            gave = true;
        }
        if (received == AVERROR(EAGAIN)) return packetQueue.Empty() ? kAgain : kDone;
        if (received == AVERROR_EOF) {
            // The null end mark is queued once per run; a second drain is answered with kEnd.
            // FlushCodec clears drainSent for the next run.
            if (drainSent) return kEnd;
            packetQueue.Push(nullptr, false);
            drainSent = true;
            return kDone;
        }
        if (gave || packet) return kDone;
        return packetQueue.Empty() ? kHardwareFailure : kDone;
    }
    if (!packet) {
        if (drainSent) return kEnd;
        packetQueue.Push(nullptr, false);
        drainSent = true;
        return kDone;
    }
    AVPacket* copy = nullptr;
    EnsurePacket(&copy, "VideoDecoder::sendToBSF");
    // The queue needs a packet of its own, because packet stays with the caller on this path,
    // unlike above where it is emptied.
    RefPacket(copy, packet);
    packetQueue.Push(copy);
    return kDone;
}

void VideoDecoder::FreeBitstreamFilter() {
    av_bsf_free(&bitstreamFilter);
}

// Returns true when packets can be sent, which does not mean that a filter exists. H.264 and HEVC
// get one that replaces the length prefixes of MP4 with Annex B start codes; for other codecs a
// filter left from before is freed. A filter already set up is reused as it is.
bool VideoDecoder::InitBitstreamFilter(int codecId) {
    AVCodecParameters* parameters = GetCodecParameters(fileHandle);
    if (dynamic_cast<MP4FileHandle*>(fileHandle.get()) && !parameters) return true;
    const char* name = nullptr;
    if (codecId == AV_CODEC_ID_H264) name = "h264_mp4toannexb";
    if (codecId == AV_CODEC_ID_HEVC) name = "hevc_mp4toannexb";
    const AVBitStreamFilter* filter = name ? av_bsf_get_by_name(name) : nullptr;
    if (!filter) {
        FreeBitstreamFilter();
        return true;
    }
    if (bitstreamFilter) return true;
    if (!parameters) return false;
    if (av_bsf_alloc(filter, &bitstreamFilter) < 0) return false;
    // par_in and time_base_in are read by av_bsf_init, so they are filled before it; it sets
    // par_out, which GetStreamHeader uses.
    if (avcodec_parameters_copy(bitstreamFilter->par_in, parameters) < 0) {
        FreeBitstreamFilter();
        return false;
    }
    if (std::shared_ptr<Stream> stream = fileHandle->GetStream()) {
        const Rational base = stream->GetTimebase();
        bitstreamFilter->time_base_in = AVRational{base.num, base.den};
    }
    if (av_bsf_init(bitstreamFilter) < 0) {
        FreeBitstreamFilter();
        return false;
    }
    return true;
}

bool VideoDecoder::GetStreamHeader(const uint8_t*& data, int& size) {
    // With a filter the header must match the converted packets, hence par_out. data points into
    // the parameters and isn't a copy, so a pointer taken from the filter is void once the filter
    // is freed.
    const AVCodecParameters* parameters =
        bitstreamFilter ? bitstreamFilter->par_out : GetCodecParameters(fileHandle);
    if (!parameters || !parameters->extradata) return false;
    data = parameters->extradata;
    size = parameters->extradata_size;
    return true;
}

void VideoDecoder::RememberPts(const AVPacket* packet) {
    if (!packet) return;
    std::shared_ptr<FFmpegVideoStream> stream = GetFFmpegVideoStream();
    if (stream && stream->GetCodecId() == AV_CODEC_ID_VP9) ptsSet.insert(packet->pts);
}

bool VideoDecoder::TakeSmallestPts(int64_t& pts) {
    if (!ptsSet.empty()) {
        // Pictures come out in display order while packets went in in decoding order, so the
        // smallest waiting pts belongs to the next picture: 0, 80, 40 are handed out as 0, 40, 80.
        // With nothing stored, the caller's pts goes to FixPts as it is.
        pts = *ptsSet.begin();
        ptsSet.erase(ptsSet.begin());
    }
    FixPts(pts);
    return pts >= 0;
}
