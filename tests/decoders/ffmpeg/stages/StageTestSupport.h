#pragma once
// Frames the stage tests build themselves: decoded-looking FFmpeg frames of a given format and size.

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"

namespace stagetest {

// A frame of `format` filled with a ramp, with pts and a millisecond time base.
inline std::shared_ptr<FFmpegVideoFrame> MakeFrame(AVPixelFormat format, int width, int height, int64_t pts) {
    AVFrame* picture = AllocFrame("stage test");
    picture->format = format;
    picture->width = width;
    picture->height = height;
    picture->pts = pts;
    if (av_frame_get_buffer(picture, 0) < 0) {
        FreeFrame(&picture);
        return nullptr;
    }
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture->buf[plane]; ++plane) {
        std::memset(picture->buf[plane]->data, static_cast<int>((pts * 7 + plane * 50) & 0xFF),
                    picture->buf[plane]->size);
    }
    std::shared_ptr<FFmpegVideoFrame> frame = MakeFFmpegVideoFrame(picture);
    frame->SetPts(pts);
    frame->SetTimebase(Rational{1, 1000, ValueKey(-1.0)});
    return frame;
}

// A bare frame with only a pts, for the stages that only order frames.
inline std::shared_ptr<MediaFrame> Bare(int64_t pts) {
    auto frame = std::make_shared<VideoFrame>();
    frame->SetPts(pts);
    return frame;
}

}  // namespace stagetest
