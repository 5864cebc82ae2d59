#pragma once
// A decoded picture of the media decoders: a VideoFrame that owns its AVFrame and moves it into a
// GL texture only when someone draws it, once, without copying the pixels on the host.

#include <memory>

#include "src/decoders/ffmpeg/FFmpegFrame.h"
#include "src/gl/frames/VideoFrame.h"

class ColorParameter;
class FFmpegVideoData;

class FFmpegVideoFrame : public VideoFrame, public FFmpegFrame {
public:
    // An empty frame, for decoders that fill it themselves and for end marks.
    FFmpegVideoFrame();
    // Releases the device data and the AVFrame; the texture goes with the VideoFrame part.
    ~FFmpegVideoFrame() override;

    bool HasNativeFrame() const override { return HasFrame(); }
    void* GetNativeFrame() const override { return GetFrame(); }
    void SetNativeFrame(void* frame) override { SetFrame(static_cast<AVFrame*>(frame)); }
    // The first call (on any thread, with any device) uploads the AVFrame into a texture of the
    // device's pool and fences it; later calls return at once. A frame without an AVFrame waits for
    // the fence of a texture a hardware decoder is still filling.
    void SyncTexture(GLDevice* device) override;

    void SetVideoData(std::shared_ptr<FFmpegVideoData> data);
    std::shared_ptr<FFmpegVideoData> TakeVideoData();
    // The colour description the frame reads, kept alive with the frame.
    void KeepColorParameter(std::shared_ptr<ColorParameter> parameter);

private:
    std::shared_ptr<FFmpegVideoData> videoData;
    std::shared_ptr<ColorParameter> keptColorParameter;
};

// A frame owning `frame` (null: an empty frame). Key pictures (type I, or the key flag without a
// picture type) are marked as the start of a run after a seek; the size is the AVFrame's.
std::shared_ptr<FFmpegVideoFrame> MakeFFmpegVideoFrame(AVFrame* frame);
