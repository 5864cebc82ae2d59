/*
 * Ties a picture's description to the pooled texture that holds it. The size getters ask the
 * texture first when its content is marked valid, then the CPU picture through the GetMat calls,
 * and otherwise return the cached members, which successful answers overwrite. The frame holds at
 * most one texture, which leaves it through SetTexture, ReleaseTexture, TakeTexture or the
 * destructor.
 */
#include "src/gl/frames/VideoFrame.h"

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/DebugImage.h"

#include <opencv2/core.hpp>

#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/Texture2D.h"

VideoFrame::~VideoFrame() {
    if (texture) texture->Release();
}

std::shared_ptr<VideoFrame> VideoFrame::FromCVFrame(GLDevice* device, CVFrame* frame) {
    if (!device || !frame || !frame->HasMat()) return nullptr;
    auto result = std::make_shared<VideoFrame>();
    Texture2D* texture = device->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
    result->SetTexture(texture);
    CVFrame::UploadMat(frame->GetMat(), texture);
    // From here on the size getters trust the texture, since TextureHasContent tests this mark.
    texture->SetContentValid(true);
    return result;
}

std::shared_ptr<VideoFrame> VideoFrame::FromCVFrame(GLDevice* device, const std::shared_ptr<CVFrame>& frame) {
    return FromCVFrame(device, frame.get());
}

void VideoFrame::NameTexture(const char* name) {
    if (texture) texture->SetName(name);
}

void VideoFrame::SetTexture(Texture2D* newTexture) {
    // Setting the held texture again must stop here: going on would give it back to its pool while
    // the frame still points at it.
    if (texture == newTexture) return;
    Texture2D::ReleaseHeld(texture);
    texture = newTexture;
}

bool VideoFrame::TextureHasContent() const {
    return texture && texture->GetContentValid();
}

int VideoFrame::GetWidth() {
    if (TextureHasContent()) {
        int h = 0;
        texture->GetSize(width, h);
    } else {
        // A local takes the answer, so the cached width changes only when GetMatWidth reports
        // success.
        int w = 0;
        if (GetMatWidth(w)) width = w;
    }
    return width;
}

int VideoFrame::GetHeight() {
    if (TextureHasContent()) {
        int w = 0;
        texture->GetSize(w, height);
    } else {
        int h = 0;
        if (GetMatHeight(h)) height = h;
    }
    return height;
}

PairF VideoFrame::GetSize() {
    const int w = GetWidth();
    const int h = GetHeight();
    return PairF(w, h);
}

// A 1920 x 1080 picture gives about 1.78. This reads the sizes into locals, so the cached width
// and height stay as they were.
double VideoFrame::GetAspectRatio() {
    int w = 0, h = 0;
    if (TextureHasContent()) {
        texture->GetSize(w, h);
    } else if (!GetMatWidth(w) || !GetMatHeight(h)) {
        return aspectRatio;
    }
    // An empty picture has no ratio; the cached one stays.
    if (h > 0) aspectRatio = static_cast<double>(w) / h;
    return aspectRatio;
}

int VideoFrame::GetPixelFormat() {
    int format = 0;
    if (GetMatPixelFormat(format)) pixelFormat = format;
    return pixelFormat;
}

bool VideoFrame::GetAlphaFlag() {
    bool hasAlpha = false;
    if (GetMatAlpha(hasAlpha)) alpha = hasAlpha;
    return alpha;
}

void VideoFrame::SetPixelFormat(int format, bool hasAlpha) {
    pixelFormat = format;
    alpha = hasAlpha;
}

void VideoFrame::SetSize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
}

void VideoFrame::SetSizeFromPair(const PairF& size) {
    SetSize(size.x.ToInt(), size.y.ToInt());
}

// Clearing the member keeps the destructor from releasing a texture that now belongs to the
// caller.
Texture2D* VideoFrame::TakeTexture() {
    Texture2D* taken = texture;
    texture = nullptr;
    return taken;
}

void VideoFrame::ReleaseTexture() {
    Texture2D::ReleaseHeld(texture);
}

void VideoFrame::SyncTexture(GLDevice*) {
    if (!texture) return;
    // Earlier work is waited for before the new fence goes in, so the fence marks a point after
    // it.
    texture->WaitFence();
    texture->InsertFence();
}

void VideoFrame::WaitTexture() {
    if (texture) texture->WaitFence();
}

bool VideoFrame::SaveImage(GLDevice* device, const std::string& name, const std::string& folder) {
    std::shared_ptr<cv::Mat> picture;
    // A held host image is used directly, which spares the read back from the texture; the cast
    // gives null for a frame that is not a CVFrame.
    if (auto* self = dynamic_cast<CVFrame*>(this); self && self->HasMat()) picture = self->GetMat();
    if (!picture) {
        std::shared_ptr<CVFrame> read = CVFrame::FromVideoFrame(device, this);
        if (read) picture = read->GetMat();
    }
    if (!picture) return false;
    return SaveMatImage(*picture, name, folder);
}
