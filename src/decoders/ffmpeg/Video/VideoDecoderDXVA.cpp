/*
 * Tries a DXVA2 decoder with texture mapping already switched off; if no context results, the
 * hardware flag is cleared before the base class opens the codec in its place.
 */
#include "src/decoders/ffmpeg/Video/VideoDecoderDXVA.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"

VideoDecoderDXVA::VideoDecoderDXVA(GLDevice* device) : VideoDecoder(device) {}

VideoDecoderDXVA::~VideoDecoderDXVA() = default;

int VideoDecoderDXVA::GetHwPixelFormat() {
    return AV_PIX_FMT_DXVA2_VLD;
}

bool VideoDecoderDXVA::OpenCodec() {
    if (settings) settings->graphicsMMP = false;
    hardware = true;
    codecContext = OpenDecoder(AV_HWDEVICE_TYPE_DXVA2);
    if (codecContext) return true;
    hardware = false;
    return VideoDecoder::OpenCodec();
}
