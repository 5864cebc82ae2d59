#pragma once
// Video decoding through DirectX Video Acceleration 2 by FFmpeg's hardware decoding; decoded
// pictures are copied to host memory like any hardware frame. Where FFmpeg offers no DXVA2 device
// (every platform but Windows) the open falls back to software in the same call.

#include "src/decoders/ffmpeg/Video/VideoDecoder.h"

class VideoDecoderDXVA : public VideoDecoder {
public:
    explicit VideoDecoderDXVA(GLDevice* device);
    ~VideoDecoderDXVA() override;

    int GetHwPixelFormat() override;

protected:
    // Never maps into textures: clears graphicsMMP, tries DXVA2, else opens in software.
    bool OpenCodec() override;
};
