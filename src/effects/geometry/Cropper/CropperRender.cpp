// The crop's rendering: the per-frame stage, the crop pass and the composition by mode.
#include <algorithm>
#include <cmath>

#include "src/model/effectmodel/MediaFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/effects/geometry/DevicePainter.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/foundation/utils/Geometry.h"

namespace {

constexpr double kTolerance = 1e-9;

// The whole source pixels [first, first + count) that a rectangle side from `low` to `high` (fractions
// of `extent` pixels) covers: each edge goes to the pixel boundary nearest to it (halves up; the small
// allowance keeps a half that arithmetic left a hair short from going down), and a side narrower than a
// pixel keeps the one pixel at its first edge.
void SnapToPixels(double low, double high, int extent, int& first, int& count) {
    const auto boundary = [extent](double fraction) {
        const double at = std::floor(fraction * extent + 0.5 + 1e-6);
        return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(extent)));
    };
    first = boundary(low);
    count = boundary(high) - first;
    if (count < 1) {
        first = std::min(first, extent - 1);
        count = 1;
    }
}

// A frame of the render pass: from its pool, else from its frame scope.
std::shared_ptr<VideoFrame> PassFrame(const VideoUniversalInfo& info, const PairF& size) {
    if (info.framePool) return info.framePool->CreateFrame(size);
    if (info.environment) return info.environment->CreateFrame(size);
    return nullptr;
}

}  // namespace

bool Cropper::BuildFilterStage(const TimeKey& time, const PairF& sourceSize) {
    auto stage = std::make_shared<FilterStage>();
    mStage = stage;
    const double w = sourceSize.x.value, h = sourceSize.y.value;
    FillRect(mRect, time, sourceSize);
    stage->time = time;
    stage->sourceWidth = ValueKey(w, kTolerance);
    stage->sourceHeight = ValueKey(h, kTolerance);
    stage->centre = mRect.Anchor(9).position;
    const Rect2DInfo info = mRect.GetInfo();
    stage->size = PairF(info.sizeW, info.sizeH);
    stage->angle = DegreesToRadians(RotationAt(time));
    auto mode = GetModeSetting();
    stage->mode = mode ? mode->GetValue(time) : 0;
    const ValueKey half(0.5, kTolerance), one(1.0, kTolerance), zero(0.0, kTolerance);
    stage->active = !(stage->centre.x == half) || !(stage->centre.y == half) || !(stage->size.x == one) ||
                    !(stage->size.y == one) || !(stage->angle == zero);
    // The rectangle becomes whole source pixels, so an unturned crop is a copy of them and its output
    // size is exact; a collapsed side keeps the one pixel at its edge.
    const int width = static_cast<int>(std::lround(w)), height = static_cast<int>(std::lround(h));
    if (width < 1 || height < 1) {
        stage->outputWidth = one;
        stage->outputHeight = one;
        return stage->active;
    }
    const double cx = stage->centre.x.value, cy = stage->centre.y.value;
    const double sx = stage->size.x.value, sy = stage->size.y.value;
    int left = 0, columns = 1, bottom = 0, rows = 1;
    SnapToPixels(cx - sx / 2.0, cx + sx / 2.0, width, left, columns);
    SnapToPixels(cy - sy / 2.0, cy + sy / 2.0, height, bottom, rows);
    stage->centre = PairF(ValueKey((left + columns / 2.0) / width, kTolerance),
                          ValueKey((bottom + rows / 2.0) / height, kTolerance));
    stage->size = PairF(ValueKey(static_cast<double>(columns) / width, kTolerance),
                        ValueKey(static_cast<double>(rows) / height, kTolerance));
    stage->outputWidth = ValueKey(columns, kTolerance);
    stage->outputHeight = ValueKey(rows, kTolerance);
    return stage->active;
}

bool Cropper::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                     const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                     const std::shared_ptr<VideoFrame>& output) {
    auto enable = GetCropEnableSetting();
    if (!enable || !enable->GetValue(TimeKey(0.0))) return false;
    if (inputs.empty() || !inputs.front() || !output) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    Texture2D* src = inputs.front()->GetTexture();
    Texture2D* dst = output->GetTexture();
    if (!src || !dst) return false;
    int sw = 0, sh = 0;
    src->GetSize(sw, sh);
    if (sw <= 0 || sh <= 0) return false;
    // The crop is measured against the stream; without one there is nothing to measure (logged).
    ValueKey streamWidth, streamHeight;
    if (!SourceSize(streamWidth, streamHeight)) return false;
    GLPainter* painter = DevicePainter(video->device);
    if (!painter) return false;
    FrameBufferObject* fb = painter->GetFrameBuffer();
    if (!fb) return false;
    const unsigned program = painter->GetProgram("Cropper", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                 "fsrc_crop", ShaderSources::Find("fsrc_crop"));
    if (!program) return false;

    const TimeKey time = FrameTimeForSetting(info, GetLeftSetting());
    const PairF source(sw, sh);
    if (!BuildFilterStage(time, source)) return false;
    const std::shared_ptr<FilterStage> stage = mStage;
    bool editing = false;
    {
        std::lock_guard lock(mMutex);
        editing = mEditing;
    }
    const ValueKey degrees(RadiansToDegrees(stage->angle).value, kTolerance);
    const bool axisAligned = degrees.IsInteger() && degrees.ToInt64() % 90 == 0;
    const bool plain = stage->mode == 0 && axisAligned;
    const bool scaled = stage->mode == 2 && axisAligned;
    const CanvasInfo canvas(source, ValueKey(1.0));

    if (editing || plain || scaled) {
        auto frame = PassFrame(*video, PairF(0.0, 0.0));
        Texture2D* texture = frame ? frame->GetTexture() : nullptr;
        if (!texture) {
            stage->active = false;
            return false;
        }
        frame->SetSizeFromPair(source);
        texture->ResizeMultisample(sw, sh, 0);
        if (!fb->Bind(texture)) {
            stage->active = false;
            return false;
        }
        if (editing) {
            // The whole turned source at 70 % brightness: the view the controller drags over.
            painter->RenderTextureMatrix(src, PairF(0.5, 0.5), mRect.CoverSize(), -degrees, canvas,
                                         ValueKey(1.0), true);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            painter->RenderPureColor(ColorRGBA{0.0f, 0.0f, 0.0f, 0.3f});
            glDisable(GL_BLEND);
        } else if (plain) {
            painter->RenderTransparent(src->GetTextureId(4), 0.0f);
        } else {
            const double x = stage->centre.x.value, y = stage->centre.y.value;
            painter->RenderTextureMatrix(src, PairF(1.0 - x, 1.0 - y), PairF(1.0 / x, 1.0 / y), ValueKey(0.0),
                                         canvas, ValueKey(0.0), true);
        }
        fb->Unbind(true);
        stage->intermediate = frame;
    }

    const int ow = static_cast<int>(std::lround(stage->outputWidth.value));
    const int oh = static_cast<int>(std::lround(stage->outputHeight.value));
    output->SetSize(ow, oh);
    dst->ResizeMultisample(ow, oh, 0);
    const MvpMatrices a = ComputeMvp(canvas, stage->centre, stage->size, ValueKey(0.0), false);
    const MvpMatrices b = mRect.SourceMvp();
    if (!a.valid || !b.valid) {
        fb->Fill(dst, {0.0f, 0.0f, 0.0f, 0.0f});
        return true;
    }
    if (!fb->Bind(dst)) {
        stage->active = false;
        return false;
    }
    // Quad coordinates of the output -> canvas (A) -> source quad coordinates (inverse of the source
    // placement B): the output shows the part of the editing view that lies under the rectangle.
    const Mat4 matrix = Mat4Multiply(Mat4Inverse(b.GetTransform()), a.GetTransform());
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "iMatrix"), 1, GL_FALSE, matrix.data());
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src->GetTextureId(4));
    // When the turned source lies on the pixel grid (no turn, half a turn, a quarter turn of a square),
    // every output pixel centre lands on a source texel centre: the nearest texel is the exact copy,
    // where a linear filter would blend in a neighbour at the slightest rounding of the matrix.
    const PairF cover = mRect.CoverSize();
    const bool onGrid =
        axisAligned && cover.x == ValueKey(1.0, kTolerance) && cover.y == ValueKey(1.0, kTolerance);
    const GLint sampling = onGrid ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindVertexArray(0);
    glUseProgram(0);
    fb->Unbind(true);
    return true;
}

std::shared_ptr<MediaFrame> Cropper::ApplyCropMode(const std::shared_ptr<UniversalInfo>& info,
                                                   const std::shared_ptr<MediaFrame>& frame) {
    auto enable = GetCropEnableSetting();
    if (!enable || !enable->GetValue(TimeKey(0.0))) return frame;
    auto video = std::dynamic_pointer_cast<VideoFrame>(frame);
    auto videoInfo = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !videoInfo || !videoInfo->device) return frame;
    Texture2D* texture = video->GetTexture();
    if (!texture) return frame;
    int zw = 0, zh = 0;
    texture->GetSize(zw, zh);
    std::shared_ptr<FilterStage> stage = std::move(mStage);
    mStage.reset();
    if (!stage || !stage->active) return frame;
    GLPainter* painter = DevicePainter(videoInfo->device);
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fb) return frame;

    std::shared_ptr<VideoFrame> target;
    bool blend = false;
    if (stage->intermediate) {
        target = std::move(stage->intermediate);
        stage->intermediate.reset();
        blend = true;
    } else {
        target = PassFrame(*videoInfo, PairF(0.0, 0.0));
        if (!target || !target->GetTexture()) return frame;
        target->GetTexture()->ResizeMultisample(static_cast<int>(std::lround(stage->outputWidth.value)),
                                                static_cast<int>(std::lround(stage->outputHeight.value)), 0);
    }
    // The frame says what its texture holds (the source-size editing view, or the crop's size).
    int gw = 0, gh = 0;
    target->GetTexture()->GetSize(gw, gh);
    target->SetSize(gw, gh);
    if (!fb->BindClear(target->GetTexture(), !blend)) return frame;
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const CanvasInfo canvas(PairF(stage->sourceWidth, stage->sourceHeight), ValueKey(1.0));
    bool composed = true;
    switch (stage->mode) {
        case 0:
            painter->RenderTextureMatrix(texture, stage->centre, stage->size, ValueKey(0.0), canvas,
                                         ValueKey(1.0), true);
            break;
        case 1:
            painter->InputTransformDefault(texture, nullptr, nullptr);
            break;
        case 2: {
            PairF fitted(zw, zh);
            ScaleToFit(fitted, PairF(stage->sourceWidth, stage->sourceHeight));
            painter->RenderTextureMatrix(
                texture, PairF(0.5, 0.5),
                PairF(fitted.x.value / stage->sourceWidth.value, fitted.y.value / stage->sourceHeight.value),
                ValueKey(0.0), canvas, ValueKey(1.0), true);
            break;
        }
        default:
            composed = false;
            break;
    }
    fb->Unbind(true);
    glDisable(GL_BLEND);
    if (!composed) return frame;
    return target;
}
