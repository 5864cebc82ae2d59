/*
 * Moves a frame's picture between an OpenCV image in host memory and a GL texture. ReadTexture and
 * UploadMat do the conversion, each flipping the rows because the two sides store them in opposite
 * order. SyncTexture and DownloadToMat build the new copy first and give up the old one only
 * afterwards, so a failure does not lose the picture. SetMat and SetTexture drop the other side
 * when they are given something to hold.
 */
#include "src/gl/frames/CVFrame.h"

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Logging.h"

CVFrame::~CVFrame() {
    mat.reset();
}

std::shared_ptr<CVFrame> CVFrame::Create(std::shared_ptr<cv::Mat> mat) {
    CHECK_FATAL(!mat || !mat->empty(), "CVFrame::Create Build with none mat.");
    auto frame = std::make_shared<CVFrame>();
    frame->mat = std::move(mat);
    return frame;
}

std::shared_ptr<CVFrame> CVFrame::Create() {
    return std::make_shared<CVFrame>();
}

namespace {

// Gives a texture taken for a conversion back on every way out.
class TextureHolder {
public:
    explicit TextureHolder(Texture2D* held) : texture(held) {}
    ~TextureHolder() { Texture2D::ReleaseHeld(texture); }
    // A copy would give the same texture back twice.
    TextureHolder(const TextureHolder&) = delete;
    TextureHolder& operator=(const TextureHolder&) = delete;
    // Can be filled after construction, as ReadTexture does, or set to null to pass the texture
    // on, as SyncTexture does.
    Texture2D* texture;
};

}  // namespace

std::shared_ptr<cv::Mat> CVFrame::ReadTexture(GLDevice* device, VideoFrame* frame) {
    if (!device || !frame || !frame->GetTexture() || !frame->GetTexture()->GetContentValid()) return nullptr;
    GLPainter* painter = device->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo) return nullptr;
    Texture2D* source = frame->GetTexture();
    int width = 0;
    int height = 0;
    source->GetSize(width, height);
    if (width <= 0 || height <= 0) return nullptr;
    // YUV planes are no picture by themselves: they are drawn into RGBA first.
    TextureHolder drawn(nullptr);
    if (source->IsYuv()) {
        drawn.texture = device->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
        if (!drawn.texture) return nullptr;
        drawn.texture->Resize(width, height, ImagePixelFormat::RGBA);
        if (!fbo->Bind(drawn.texture)) return nullptr;
        painter->InputTransformPlain(source, nullptr, frame->GetColorParameter());
        fbo->Unbind(true);
        // The source only borrows this texture; drawn keeps it until the function returns, after
        // the export below.
        source = drawn.texture;
    }
    // The image type follows what Export delivers for the format: three bytes for the RGB kinds
    // without alpha, four half floats for the half-float kind, four bytes otherwise.
    int type = CV_8UC4;
    if (source->GetFormat() == ImagePixelFormat::RGB24 || source->GetFormat() == ImagePixelFormat::BGR24) {
        type = CV_8UC3;
    } else if (source->IsHalfFloat()) {
        type = CV_16FC4;
    }
    // The element type fixes the buffer size before the export writes into it: 1920 by 1080 takes
    // 6220800 bytes as CV_8UC3 and 16588800 as CV_16FC4.
    cv::Mat image(height, width, type, cv::Scalar::all(0));
    if (!fbo->BindClear(source, false)) return nullptr;
    source->Export(image.data, 0, 1);
    fbo->Unbind(true);
    // GL rows start at the bottom, image rows at the top.
    auto flipped = std::make_shared<cv::Mat>();
    cv::flip(image, *flipped, 0);
    return flipped;
}

std::shared_ptr<CVFrame> CVFrame::FromVideoFrame(GLDevice* device, VideoFrame* frame) {
    std::shared_ptr<cv::Mat> picture = ReadTexture(device, frame);
    if (!picture) return nullptr;
    auto result = Create();
    result->SetMat(std::move(picture));
    return result;
}

std::shared_ptr<CVFrame> CVFrame::FromVideoFrame(GLDevice* device, const std::shared_ptr<VideoFrame>& frame) {
    return FromVideoFrame(device, frame.get());
}

void CVFrame::UploadMat(const std::shared_ptr<cv::Mat>& source, Texture2D* texture) {
    if (!source || source->empty() || !texture) return;
    cv::Mat image;
    // Flipping into a separate image leaves the caller's pixels alone and gives the conversions
    // below a private copy to replace.
    cv::flip(*source, image, 0);
    // The conversions form a chain whose order matters: half-float RGB is widened to 32 bits,
    // gains an alpha plane of 1.0, and is then narrowed to half-float RGBA by the last step. A
    // 32-bit RGBA image enters only at that last step, and 8-bit images pass through untouched.
    if (image.type() == CV_16FC3) image.convertTo(image, CV_32FC3);
    if (image.type() == CV_32FC3) {
        std::vector<cv::Mat> planes;
        cv::split(image, planes);
        planes.emplace_back(image.size(), CV_32FC1, cv::Scalar(1.0));
        cv::merge(planes, image);
    }
    if (image.type() == CV_32FC4) image.convertTo(image, CV_16FC4);
    ImagePixelFormat format = ImagePixelFormat::RGBA;
    switch (image.type()) {
        case CV_16FC4:
            format = ImagePixelFormat::RGBA16F;
            break;
        case CV_8UC3:
            format = ImagePixelFormat::RGB24;
            break;
        case CV_8UC4:
            format = ImagePixelFormat::RGBA;
            break;
        default:
            CHECK_FATAL(false, "CVFrame uploaded a invalid image, mat type: %d", image.type());
    }
    texture->Create(image.data, image.cols, image.rows, 1, format);
}

void CVFrame::SetTexture(Texture2D* newTexture) {
    VideoFrame::SetTexture(newTexture);
    // Setting a null texture keeps the image, so clearing the texture does not cost the frame its
    // picture.
    if (newTexture) mat.reset();
}

bool CVFrame::HoldsMat() const {
    return mat && !mat->empty();
}

bool CVFrame::GetMatWidth(int& outWidth) const {
    if (!HoldsMat()) return false;
    outWidth = mat->cols;
    return true;
}

bool CVFrame::GetMatHeight(int& outHeight) const {
    if (!HoldsMat()) return false;
    outHeight = mat->rows;
    return true;
}

bool CVFrame::GetMatPixelFormat(int& format) const {
    if (!HoldsMat()) return false;
    format = 0;
    return true;
}

bool CVFrame::GetMatAlpha(bool& hasAlpha) const {
    if (!HoldsMat()) return false;
    hasAlpha = false;
    return true;
}

// GetMat shares the image, so another owner can empty it after SetMat has checked it; the
// accessors that may change the frame call this before relying on the pointer.
void CVFrame::DropEmptyMat() {
    if (mat && mat->empty()) mat.reset();
}

bool CVFrame::HasMat() {
    DropEmptyMat();
    return mat != nullptr;
}

std::shared_ptr<cv::Mat> CVFrame::GetMat() {
    DropEmptyMat();
    return mat;
}

void CVFrame::SetMat(std::shared_ptr<cv::Mat> newMat) {
    if (newMat && newMat->empty()) newMat.reset();
    mat = std::move(newMat);
    // Passing null or an empty image leaves the texture in place.
    if (mat) Texture2D::ReleaseHeld(texture);
}

std::shared_ptr<cv::Mat> CVFrame::TakeMat() {
    DropEmptyMat();
    // Moving from the shared pointer leaves the member null, so the caller takes over the frame's
    // share.
    return std::move(mat);
}

void CVFrame::FlipVertical() {
    if (!HoldsMat()) return;
    // The pixels change in place, so anyone sharing the image through GetMat sees the flip too.
    cv::flip(*mat, *mat, 0);
}

void CVFrame::SyncTexture(GLDevice* device) {
    if (HasMat()) {
        if (!device) return;
        // Until the frame takes the texture over, the holder gives it back on each exit, including
        // a throw from the upload.
        TextureHolder uploaded(device->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), ""));
        if (!uploaded.texture) return;
        // A refused image throws here, before the frame has changed.
        UploadMat(mat, uploaded.texture);
        // ReadTexture refuses a texture that is not marked valid, so the mark is set once the
        // upload is done.
        uploaded.texture->SetContentValid(true);
        // The old texture is given back before its pointer is overwritten.
        Texture2D::ReleaseHeld(texture);
        texture = uploaded.texture;
        // The frame owns the texture now; without this the holder would give it back at the end of
        // the block.
        uploaded.texture = nullptr;
        mat.reset();
        return;
    }
    if (texture && !texture->GetContentValid()) texture->WaitFence();
    mat.reset();
}

bool CVFrame::DownloadToMat(GLDevice* device) {
    // A texture with content takes precedence over a held image, which the picture read back then
    // replaces.
    if (TextureHasContent() && device) {
        std::shared_ptr<cv::Mat> picture = ReadTexture(device, this);
        // A failed read keeps the texture, the frame's only picture.
        if (!picture) return false;
        mat = std::move(picture);
        Texture2D::ReleaseHeld(texture);
        return true;
    }
    // Reached without a device as well; then only an image already held counts as success.
    if (!HasMat()) return false;
    Texture2D::ReleaseHeld(texture);
    return true;
}
