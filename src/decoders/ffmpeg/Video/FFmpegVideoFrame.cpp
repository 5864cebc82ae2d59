#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "src/model/effectmodel/ColorParameter.h"
#include "src/decoders/ffmpeg/FFmpegVideoData.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/Texture2D.h"

FFmpegVideoFrame::FFmpegVideoFrame() : VideoFrame() {
    width = 0;
    height = 0;
}

FFmpegVideoFrame::~FFmpegVideoFrame() {
    videoData.reset();
}

void FFmpegVideoFrame::SyncTexture(GLDevice* device) {
    // Without a device nothing can be uploaded; the call does not use up the one upload.
    if (HasFrame() && !device) return;
    if (MarkTextureSynced()) return;
    if (HasFrame()) {
        // The texture keeps its own reference to the AVFrame, so it stays valid without this frame.
        SetTexture(nullptr);
        Texture2D* fresh = device->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
        if (!fresh) return;
        SetTexture(fresh);
        // A converted format is read with the colour description the input transform gets for it.
        fresh->UploadAVFrame(GetFrame(), GetColorParameter());
        fresh->InsertFence();
        return;
    }
    if (texture && !texture->GetContentValid()) texture->WaitFence();
}

void FFmpegVideoFrame::SetVideoData(std::shared_ptr<FFmpegVideoData> data) {
    videoData = std::move(data);
}

std::shared_ptr<FFmpegVideoData> FFmpegVideoFrame::TakeVideoData() {
    return std::move(videoData);
}

void FFmpegVideoFrame::KeepColorParameter(std::shared_ptr<ColorParameter> parameter) {
    keptColorParameter = std::move(parameter);
    SetColorParameter(keptColorParameter.get());
}

std::shared_ptr<FFmpegVideoFrame> MakeFFmpegVideoFrame(AVFrame* frame) {
    auto result = std::make_shared<FFmpegVideoFrame>();
    if (!frame) return result;
    result->SetNativeFrame(frame);
    const bool key = frame->pict_type == AV_PICTURE_TYPE_I ||
                     (frame->pict_type == AV_PICTURE_TYPE_NONE && frame->key_frame != 0);
    result->SetAfterSeek(key);
    result->SetSize(frame->width, frame->height);
    return result;
}
