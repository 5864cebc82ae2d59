/*
 * Opens a Quick Sync decoder chosen by name from the stream's codec id, and falls back to the base
 * class when any step yields no context. OpenCodec turns texture mapping off, sets the hardware
 * flag and calls OpenDecoder, which builds the codec context and attaches a device to it before
 * opening. Failures are logged and reported as null, with a context allocated by then already
 * freed.
 */
#include "src/decoders/ffmpeg/Video/VideoDecoderQSV.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::string ErrorText(int code, size_t size) {
    std::string text(size, '\0');
    av_strerror(code, text.data(), size);
    // Cuts the buffer at the first terminator, so a 20-character message in a 64-byte buffer gives
    // a string of length 20 without trailing zero bytes.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

}  // namespace

VideoDecoderQSV::VideoDecoderQSV(GLDevice* device) : VideoDecoder(device) {}

VideoDecoderQSV::~VideoDecoderQSV() = default;

int VideoDecoderQSV::GetHwPixelFormat() {
    return AV_PIX_FMT_QSV;
}

const char* VideoDecoderQSV::DecoderName(int codecId) {
    switch (codecId) {
    case AV_CODEC_ID_MPEG2VIDEO: return "mpeg2_qsv";
    case AV_CODEC_ID_MJPEG: return "mjpeg_qsv";
    case AV_CODEC_ID_H264: return "h264_qsv";
    case AV_CODEC_ID_VC1: return "vc1_qsv";
    case AV_CODEC_ID_VP8: return "vp8_qsv";
    case AV_CODEC_ID_VP9: return "vp9_qsv";
    case AV_CODEC_ID_HEVC: return "hevc_qsv";
    case AV_CODEC_ID_AV1: return "av1_qsv";
    default: return nullptr;
    }
}

bool VideoDecoderQSV::OpenCodec() {
    if (settings) settings->graphicsMMP = false;
    hardware = true;
    codecContext = OpenDecoder(AV_HWDEVICE_TYPE_QSV);
    if (codecContext) return true;
    hardware = false;
    return VideoDecoder::OpenCodec();
}

AVCodecContext* VideoDecoderQSV::OpenDecoder(AVHWDeviceType deviceType) {
    if (deviceType != AV_HWDEVICE_TYPE_QSV) return VideoDecoder::OpenDecoder(deviceType);
    std::shared_ptr<FFmpegVideoStream> stream = GetFFmpegVideoStream();
    // Without a stream the id is 0, which has no name in DecoderName, so the open ends at the
    // warning below.
    const int codecId = stream ? stream->GetCodecId() : 0;
    const char* name = DecoderName(codecId);
    const AVCodec* decoder = name ? avcodec_find_decoder_by_name(name) : nullptr;
    if (!decoder) {
        LOG_WARN("Fount none decoder %d", codecId);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context) {
        LOG_WARN("Codec context open faild for codec: %s", decoder->name);
        return nullptr;
    }
    const int copied = avcodec_parameters_to_context(context, GetCodecParameters(fileHandle));
    if (copied < 0) {
        LOG_WARN("Copy codec parameters failed: %s", ErrorText(copied, 64).c_str());
        avcodec_free_context(&context);
        return nullptr;
    }
    AVBufferRef* device = nullptr;
    const int created = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_QSV, "auto", nullptr, 0);
    if (created < 0) {
        LOG_WARN("Failed to create specified hw device: %s", ErrorText(created, 255).c_str());
        av_buffer_unref(&device);
        // Freed here, so the software open that follows starts from a clean slate.
        avcodec_free_context(&context);
        return nullptr;
    }
    // The reference from an earlier open is dropped before the member is overwritten, or it would
    // leak. The member and the context then each take a reference of their own, so releasing the
    // local one leaves the device alive, and freeing the context later does not invalidate the
    // member.
    av_buffer_unref(&hwDeviceRef);
    hwDeviceRef = av_buffer_ref(device);
    context->hw_device_ctx = av_buffer_ref(device);
    av_buffer_unref(&device);
    const int opened = avcodec_open2(context, decoder, nullptr);
    if (opened < 0) {
        LOG_WARN("Decoder open failed, %d: %s", static_cast<int>(AV_HWDEVICE_TYPE_QSV), ErrorText(opened, 256).c_str());
        avcodec_free_context(&context);
        return nullptr;
    }
    LOG_INFO("QSV codec open success.");
    return context;
}
