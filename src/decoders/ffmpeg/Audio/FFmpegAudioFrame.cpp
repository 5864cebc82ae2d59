/*
 * Makes frame objects that take over the given AVFrame, so the caller must not free it afterwards.
 */
#include "src/decoders/ffmpeg/Audio/FFmpegAudioFrame.h"

FFmpegAudioFrame::~FFmpegAudioFrame() = default;

TimeKey FFmpegAudioFrame::GetTime(bool /*fromPts*/) const {
    return MediaFrame::GetTime(true);
}

std::shared_ptr<FFmpegAudioFrame> MakeFFmpegAudioFrame(AVFrame* frame) {
    auto result = std::make_shared<FFmpegAudioFrame>();
    result->SetFrame(frame);
    return result;
}
