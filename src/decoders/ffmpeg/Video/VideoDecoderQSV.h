#pragma once
// Video decoding through Intel Quick Sync by FFmpeg's "*_qsv" decoders. Without an Intel GPU the
// device creation fails and the open falls back to software in the same call.

#include "src/decoders/ffmpeg/Video/VideoDecoder.h"

class VideoDecoderQSV : public VideoDecoder {
public:
    explicit VideoDecoderQSV(GLDevice* device);
    ~VideoDecoderQSV() override;

    int GetHwPixelFormat() override;
    // The Quick Sync decoder of the stream's codec for AV_HWDEVICE_TYPE_QSV; other types as VideoDecoder.
    AVCodecContext* OpenDecoder(AVHWDeviceType deviceType) override;
    // FFmpeg's Quick Sync decoder name of a codec id, or null for a codec it has none for.
    static const char* DecoderName(int codecId);

protected:
    bool OpenCodec() override;
};
