#pragma once
// A decoded block of audio samples: an AudioFrame that owns its AVFrame. Its time always follows
// pts and time base (a cached time is ignored).

#include <memory>

#include "src/model/effectmodel/AudioFrame.h"
#include "src/decoders/ffmpeg/FFmpegFrame.h"

class FFmpegAudioFrame : public AudioFrame, public FFmpegFrame {
public:
    FFmpegAudioFrame() = default;
    ~FFmpegAudioFrame() override;

    TimeKey GetTime(bool fromPts) const override;
};

// A frame owning `frame`.
std::shared_ptr<FFmpegAudioFrame> MakeFFmpegAudioFrame(AVFrame* frame);
