/*
 * Keeps a frame's OpenCV image and its texture exclusive: each setter gives up the other side when
 * it receives a picture and leaves it alone when given null. The image is shared with callers, who
 * can empty it after it was stored, so every access checks again. The const getters then report
 * failure, while the others drop the empty image first.
 */
#include "Decoder/CVFrame.h"

#include <opencv2/core.hpp>

#include "pluginbase/OpenGL/Texture2D.h"
#include "utils/Logging.h"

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

void CVFrame::SetTexture(Texture2D* newTexture) {
    VideoFrame::SetTexture(newTexture);
    // A null texture keeps the image, so clearing the texture does not lose the CPU picture.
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
    // Must come before the texture is released: an empty image becomes null here and so leaves the
    // texture in place.
    if (newMat && newMat->empty()) newMat.reset();
    mat = std::move(newMat);
    if (mat) Texture2D::ReleaseHeld(texture);
}

std::shared_ptr<cv::Mat> CVFrame::TakeMat() {
    DropEmptyMat();
    // A member is not moved implicitly on return; without the move the frame would keep sharing
    // the image.
    return std::move(mat);
}

void CVFrame::FlipVertical() {
    if (!HoldsMat()) return;
    // Flip code 0 mirrors around the horizontal axis; everyone sharing this image sees the change.
    cv::flip(*mat, *mat, 0);
}
