/*
 * Plays a Lottie animation as a title: filter loads it on demand, works out which frame belongs to
 * the block time, rasterises that frame with rlottie and paints it, rotated and scaled, into the
 * output texture. Every render stores the target, preview and canvas sizes in the shared state,
 * and GetTransform and SetTransform later use them to convert between scale settings and on-canvas
 * fractions. A negative scale marks a sticker not yet fitted, which the next render replaces with
 * a fitted one. Renders run one at a time under the mutex.
 */
#include "src/effects/titles/sticker/TextStickerEffect.h"

#include "src/effects/titles/controls/TextTransformCtrl.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <rlottie.h>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/canvas/SkiaGLSurface.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The largest edge a sticker frame is rendered at; larger placements are drawn scaled up.
constexpr int kMaxRenderEdge = 8192;

std::shared_ptr<ValueKey> Limit(float value) {
    return std::make_shared<ValueKey>(static_cast<double>(value));
}

}  // namespace

// The parent is not used: the base class receives nullptr. The settings are built here so that
// lookups by index work from the start, while the animation is left for the first filter call to
// load.
TextStickerEffect::TextStickerEffect(std::shared_ptr<Resource> resource, Effect*, const TimeKey& duration)
    : TextEffectBase(std::move(resource), nullptr),
      storedDuration(duration),
      surface(std::make_unique<SkiaGLSurface>()) {
    BuildSettings();
}

// Defined here because the header only forward-declares SkiaGLSurface, and the unique_ptr needs
// the complete type to destroy it.
TextStickerEffect::~TextStickerEffect() = default;

// The order of the add calls must match kPosition to kLoop (0 to 6) in the header, since other
// methods fetch the settings by those indexes.
void TextStickerEffect::BuildSettings() {
    const TimeKey& d = storedDuration;
    auto add = [this](std::shared_ptr<EffectSettingBase> setting, const char* id, const char* label,
                      bool graph) {
        setting->SetInfo(id, GetTextPluginLabel("text_sticker", label), "");
        setting->SetAffectGLCtrlGraph(graph);
        AddSetting(setting);
    };
    add(std::make_shared<LinearDynamicSetting<PixPos>>(
            1, d, PixPos(0.5f, 0.5f), std::make_shared<PixPos>(0.0f, 0.0f),
            std::make_shared<PixPos>(1.0f, 1.0f), std::make_shared<PixPos>(0.01f, 0.01f)),
        "sticker-position-option", "Position", true);
    // The start value -1 lies outside the 0.0001 to 10 limits on purpose: filter reads a negative
    // scale as "not fitted yet". Each call makes a separate setting, so width and height can
    // differ.
    auto scale = [&]() {
        return std::make_shared<LinearDynamicSetting<ValueKey>>(1, d, ValueKey(-1.0), Limit(0.0001f),
                                                                Limit(10.0f), Limit(0.01f));
    };
    add(scale(), "sticker-hscale-option", "Width Scale", true);
    add(scale(), "sticker-vscale-option", "Height Scale", true);
    add(std::make_shared<EffectSetting<bool>>(1, d, true), "sticker-scale-keepaspect-option", "Keep Aspect",
        false);
    add(std::make_shared<LinearDynamicSetting<Angle>>(1, d, Angle(0.0f), std::make_shared<Angle>(-3600.0f),
                                                      std::make_shared<Angle>(3600.0f),
                                                      std::make_shared<Angle>(0.01f)),
        "sticker-angle-option", "Angle", true);
    add(std::make_shared<EffectSetting<ValueKey>>(1, d, ValueKey(1.0), Limit(0.1f), Limit(10.0f),
                                                  Limit(0.01f)),
        "sticker-speed-option", "Speed Up", true);
    add(std::make_shared<EffectSetting<bool>>(1, d, false), "sticker-loop-option", "Loop", false);
}

// Drops the old animation first, so a failure leaves none behind. filter then tries again on its
// next call, and reportedPaths keeps those retries from repeating the warning.
bool TextStickerEffect::LoadAnimation() {
    state.animation.reset();
    auto text = std::dynamic_pointer_cast<TextResource>(GetResource());
    const std::string path = text ? text->GetStyleFilePath() : std::string();
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    if (file) bytes << file.rdbuf();
    // The last argument turns off rlottie's model cache, so the bytes just read are parsed rather
    // than a model remembered under the same path.
    std::unique_ptr<rlottie::Animation> animation =
        file ? rlottie::Animation::loadFromData(bytes.str(), path, "", false) : nullptr;
    if (!animation) {
        if (reportedPaths.insert(path).second)
            LOG_WARN("[TextStickerEffect]Cannot read the sticker %s", path.c_str());
        return false;
    }
    size_t width = 0;
    size_t height = 0;
    animation->size(width, height);
    state.frameRate = animation->frameRate();
    // rlottie's own duration ends at the last frame; the animation lasts (out - in) frames.
    state.duration = state.frameRate > 0.0 ? static_cast<double>(animation->totalFrame()) / state.frameRate
                                           : animation->duration();
    state.width = static_cast<float>(width);
    state.height = static_cast<float>(height);
    state.animation = std::move(animation);
    return true;
}

// When target and preview sizes match, filter shrinks the drawing by preview / canvas, so dividing
// by the canvas gives the same fraction: 512 px on a 1920 canvas shown in a 960 preview is drawn
// 256 px wide, and 256 / 960 = 512 / 1920. Before any load or render every size is -1 and both
// fractions come out as 1.
PairF TextStickerEffect::NaturalSize() const {
    if (state.targetWidth != state.previewWidth || state.targetHeight != state.previewHeight)
        return PairF(state.width / state.targetWidth, state.height / state.targetHeight);
    return PairF(state.width / state.canvasWidth, state.height / state.canvasHeight);
}

float TextStickerEffect::ResetFitScale(float canvasWidth, float canvasHeight) {
    if (GetSettings().size() < 5 || !state.animation || state.width <= 0.0f || state.height <= 0.0f)
        return 1.0f;
    const float m = canvasHeight * 0.8f / state.height;
    const float o = canvasWidth * 0.8f / state.width;
    // Takes the factor that changes the sticker least. For 512 x 512 on 1920 x 1080, m = 864 / 512
    // = 1.6875 and o = 1536 / 512 = 3, so m is used.
    const float f = std::fabs(m - 1.0f) > std::fabs(o - 1.0f) ? o : m;
    // The same setting objects keep the fitted value: the panel may hold them while this runs.
    for (uint8_t index : {kWidthScale, kHeightScale})
        if (auto setting = GetSetting<ValueKey>(index)) setting->SetValue(TimeKey(0.0), ValueKey(f));
    return f;
}

double TextStickerEffect::PlayPosition(double blockTimeMs, double speed, bool loop, double duration) {
    if (speed <= 0.0 || duration <= 0.0) return 0.0;
    // Elapsed seconds over the play time at this speed. At 3000 ms, speed 2 and duration 4 s, one
    // pass takes 2 s and e is 1.5: looping shows position 0.5, otherwise the animation holds at 1.
    const double e = (blockTimeMs / 1000.0) / ((1.0 / speed) * duration);
    return loop ? std::fmod(e, 1.0) : std::min(1.0, e);
}

bool TextStickerEffect::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                               const std::vector<std::shared_ptr<VideoFrame>>&,
                               const std::shared_ptr<VideoFrame>& output) {
    // Renders share the state, the drawing surface and the set of reported paths, so only one may
    // run at a time.
    std::lock_guard<std::mutex> lock(mutex);
    if (!state.animation && !LoadAnimation()) return false;
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!render || !output || !output->GetTexture() || !render->device) return false;
    GLPainter* painter = render->device->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo) return false;

    const TimeKey t = render->BlockTime();
    const int W = render->outputSize.first;
    const int H = render->outputSize.second;
    // Checked before the sizes are stored, so the target size that NaturalSize divides by is never
    // 0.
    if (W <= 0 || H <= 0) return false;
    state.targetWidth = static_cast<float>(W);
    state.targetHeight = static_cast<float>(H);
    state.previewWidth = static_cast<float>(render->renderSize.first);
    state.previewHeight = static_cast<float>(render->renderSize.second);
    state.canvasWidth = static_cast<float>(render->canvasSize.first);
    state.canvasHeight = static_cast<float>(render->canvasSize.second);

    const double speed = GetSetting<ValueKey>(kSpeed)->GetValue(t).value;
    const bool loop = GetSetting<bool>(kLoop)->GetValue(t);
    const PixPos position = GetSetting<PixPos>(kPosition)->GetValue(t);
    const float angle = GetSetting<Angle>(kAngle)->GetValue(t).degrees;
    double hs = GetSetting<ValueKey>(kWidthScale)->GetValue(t).value;
    double vs = GetSetting<ValueKey>(kHeightScale)->GetValue(t).value;
    // One negative scale is enough to refit both. The fitted value is written to the settings, so
    // later frames normally skip this.
    if (hs < 0.0 || vs < 0.0) hs = vs = ResetFitScale(state.canvasWidth, state.canvasHeight);
    double rx = 1.0;
    double ry = 1.0;
    // Scales are relative to canvas pixels. A preview of 960 x 540 for a 1920 x 1080 canvas halves
    // the drawing; for other targets the factors stay 1.
    if (state.targetWidth == state.previewWidth && state.targetHeight == state.previewHeight) {
        rx = state.previewWidth / state.canvasWidth;
        ry = state.previewHeight / state.canvasHeight;
    }
    QTransform placement;
    // Position y counts from the bottom while the painter's y runs down: y = 0.25 on a height of
    // 1080 gives 810. Translating before rotating makes the sticker turn about its own centre,
    // because the image is drawn centred on the origin.
    placement.translate(W * position.x, H * (1.0 - position.y));
    placement.rotate(angle);
    const float drawWidth = static_cast<float>(state.width * hs * rx);
    const float drawHeight = static_cast<float>(state.height * vs * ry);

    Texture2D* target = output->GetTexture();
    const bool hdr = DefaultTextureIsHalfFloat();
    Texture2D* drawn = target;
    // With half-float textures the sticker is first painted into a pooled RGBA texture and
    // converted into the real target afterwards.
    if (hdr) {
        if (!render->framePool) return false;
        drawn = render->framePool->NewTexture(PairF(W, H), ImagePixelFormat::RGBA);
        if (!drawn) return false;
        drawn->Resize(W, H, ImagePixelFormat::RGBA);
    } else {
        target->Resize(W, H, ImagePixelFormat::RGBA);
    }
    output->SetSize(W, H);
    if (!fbo->BindColor(drawn, {0.0f, 0.0f, 0.0f, 0.0f})) return false;
    const bool ok = RenderStickerFrame(fbo, t.value, speed, loop, placement, drawWidth, drawHeight);
    // Unbound before the result is checked, so a failed draw does not leave the framebuffer bound.
    fbo->Unbind(true);
    if (!ok) return false;
    if (hdr) {
        target->Resize(W, H, ImagePixelFormat::RGBA16F);
        if (!fbo->BindClear(target, false)) return false;
        painter->InputTransformDefault(drawn, nullptr, nullptr);
        fbo->Unbind(true);
    }
    return true;
}

// Expects the target texture to be bound to fbo already. A size that rounds to 0, such as 0.4 px,
// draws nothing and still succeeds, leaving the cleared target.
bool TextStickerEffect::RenderStickerFrame(FrameBufferObject* fbo, double blockTimeMs, double speed,
                                           bool loop, const QTransform& placement, float drawWidth,
                                           float drawHeight) {
    const bool begun = surface->Begin(fbo->GetFramebuffer(), fbo->GetWidth(), fbo->GetHeight(), 0);
    if (!begun) {
        // The surface is ended even when Begin failed, as it is reused for the next frame.
        surface->End();
        LOG_WARN("[TextStickerEffect]The sticker frame cannot be drawn on the target");
        return false;
    }
    // Only the raster size is capped; the image is still stretched over the full draw size below.
    const int renderWidth = std::min(kMaxRenderEdge, static_cast<int>(std::lround(std::fabs(drawWidth))));
    const int renderHeight = std::min(kMaxRenderEdge, static_cast<int>(std::lround(std::fabs(drawHeight))));
    if (renderWidth > 0 && renderHeight > 0) {
        const double p = PlayPosition(blockTimeMs, speed, loop, state.duration);
        const size_t total = state.animation->totalFrame();
        size_t frame = static_cast<size_t>(static_cast<float>(p) * state.duration * state.frameRate);
        // Position 1 gives one past the last index: 60 frames at 30 fps last 2 s, so 1 * 2 * 30 =
        // 60 is lowered to 59.
        if (total > 0) frame = std::min(frame, total - 1);
        QImage image(renderWidth, renderHeight, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before rlottie draws into its
        // memory.
        image.fill(Qt::transparent);
        rlottie::Surface target(reinterpret_cast<uint32_t*>(image.bits()), renderWidth, renderHeight,
                                static_cast<size_t>(image.bytesPerLine()));
        state.animation->renderSync(frame, target);
        QPainter* canvas = surface->Canvas();
        canvas->save();
        canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
        canvas->setTransform(placement);
        canvas->drawImage(QRectF(-drawWidth * 0.5, -drawHeight * 0.5, drawWidth, drawHeight), image);
        canvas->restore();
    }
    surface->End();
    return true;
}

bool TextStickerEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (!Effect::CopyFrom(other)) return false;
    // Takes over the sizes but not the animation, so two effects never share one rlottie object
    // through a copy. A fresh clone loads its own on its first render.
    if (auto sticker = std::dynamic_pointer_cast<TextStickerEffect>(other))
        state.CopySizesFrom(sticker->state);
    return true;
}

std::shared_ptr<Effect> TextStickerEffect::Clone(Effect* parent) {
    auto first = GetSettingAt(0);
    // The first setting's duration is preferred over the one given at construction. CopyFrom then
    // brings over the rest, using shared_from_this, so this effect must be owned by a shared_ptr.
    const TimeKey duration = first ? first->GetDuration() : storedDuration;
    auto copy = std::make_shared<TextStickerEffect>(GetResource(), parent, duration);
    copy->CopyFrom(shared_from_this());
    return copy;
}

// Opens the continuous change that EndControl closes, so the two calls must be paired.
void TextStickerEffect::BeginControl() {
    BeginContinuousSetting("__sticker_control__");
}

std::shared_ptr<EffectCopyCmd> TextStickerEffect::EndControl(bool keep) {
    return EndContinuousSetting(keep);
}

// Width and height are fractions: scale 1.6875 on a natural width of 512 / 1920 gives 0.45. The
// anchor is the sticker's position, with no angle of its own.
void TextStickerEffect::GetTransform(TextGeometry& geometry, const TimeKey& time) {
    const PairF natural = NaturalSize();
    const PixPos position = GetSetting<PixPos>(kPosition)->GetValue(time);
    geometry.angle = GetSetting<Angle>(kAngle)->GetValue(time).degrees;
    geometry.x = position.x;
    geometry.y = position.y;
    geometry.width =
        static_cast<float>(GetSetting<ValueKey>(kWidthScale)->GetValue(time).value * natural.x.value);
    geometry.height =
        static_cast<float>(GetSetting<ValueKey>(kHeightScale)->GetValue(time).value * natural.y.value);
    geometry.anchorAngle = 0.0f;
    geometry.anchorX = position.x;
    geometry.anchorY = position.y;
}

// The inverse of GetTransform: width 0.45 over a natural 512 / 1920 returns scale 1.6875. The
// geometry's anchor fields are ignored, and a natural size of 0 leaves that scale unchanged
// instead of dividing by it.
void TextStickerEffect::SetTransform(const TextGeometry& geometry, const TimeKey& time) {
    const PairF natural = NaturalSize();
    GetSetting<PixPos>(kPosition)->SetValue(time, PixPos(geometry.x, geometry.y));
    GetSetting<Angle>(kAngle)->SetValue(time, Angle(geometry.angle));
    if (natural.x.value != 0.0)
        GetSetting<ValueKey>(kWidthScale)->SetValue(time, ValueKey(geometry.width / natural.x.value));
    if (natural.y.value != 0.0)
        GetSetting<ValueKey>(kHeightScale)->SetValue(time, ValueKey(geometry.height / natural.y.value));
}

GLCtrlBase* TextStickerEffect::CreateCtrl(const std::string&) {
    return new TextTransformCtrl();
}
