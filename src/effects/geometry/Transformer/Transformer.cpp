/*
 * Turns a set of timed settings into the centre, size and angle of a frame on the canvas, and
 * draws the frame there. Init registers the settings and stores their indices; the getters fetch
 * by index, so the rest depends on the constructor having run Init. AnchorCanvasPoint, ScaledSize
 * and CenterRotationAt derive the placement, which filter hands to DrawPlacedFrame and
 * ComputeMvpAt turns into matrices. The source's size comes from the override first and then from
 * the video stream.
 */
#include "src/effects/geometry/Transformer/Transformer.h"

#include <cmath>

#include "src/gl/frames/ControlMakers.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/model/effectmodel/Attribute/CurveDynamicPointF.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/effects/geometry/Transformer/PlacedFrameDraw.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/HostServices.h"

// Init reads both durations, so it is called in the body, after the initialisers have stored them.
Transformer::Transformer(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                         std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : ITransformer(std::move(resource), owner),
      mCurveDefaultDuration(curveDefaultDuration),
      mPlayDuration(playDuration) {
    Init();
}

// Clone uses this overload, which takes a parent effect in place of a media attribute.
Transformer::Transformer(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                         std::shared_ptr<Resource> resource, Effect* parent)
    : ITransformer(std::move(resource), parent),
      mCurveDefaultDuration(curveDefaultDuration),
      mPlayDuration(playDuration) {
    Init();
}

Transformer::~Transformer() = default;

void Transformer::Init() {
    // Mode and duration are chosen as a pair, and each setting below gets both: a curve default of
    // 0 with a play duration of 5 gives mode 1 over 5, while a curve default of 8 gives mode 0
    // over 8.
    const bool fileTime = mCurveDefaultDuration != TimeKey(0.0);
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mCurveDefaultDuration : mPlayDuration;
    // Only the two relation settings pass gl as false; no placement computation below reads them.
    auto add = [this](const std::shared_ptr<EffectSettingBase>& setting, const char* id, bool gl) {
        setting->SetInfo(id, "", "");
        if (gl) setting->SetAffectGLCtrlGraph(true);
        return AddSetting(setting);
    };
    // The defaults work together: a central anchor, no offset, no rotation and factors of 1 leave
    // the source centred and fitted to the canvas.
    mAnchorIndex = add(std::make_shared<CurveDynamicPointF>(mode, duration, PairF(0.5, 0.5), this),
                       "TransformAnchorPosition", true);
    mRotationIndex = add(std::make_shared<LinearDynamicSetting<ValueKey>>(mode, duration, ValueKey(0.0),
                                                                          nullptr, nullptr, nullptr, this),
                         "TransformRotation", true);
    mOffsetIndex = add(std::make_shared<CurveDynamicPointF>(mode, duration, PairF(0.0, 0.0), this),
                       "TransformCenterOffset", true);
    mCenterRotationIndex = add(std::make_shared<LinearDynamicSetting<ValueKey>>(
                                   mode, duration, ValueKey(0.0), nullptr, nullptr, nullptr, this),
                               "TransformCenterRotation", true);
    mWidthIndex = add(std::make_shared<LinearDynamicSetting<ValueKey>>(mode, duration, ValueKey(1.0), nullptr,
                                                                       nullptr, nullptr, this),
                      "TransformWidthFactor", true);
    mHeightIndex = add(std::make_shared<LinearDynamicSetting<ValueKey>>(mode, duration, ValueKey(1.0),
                                                                        nullptr, nullptr, nullptr, this),
                       "TransformHeightFactor", true);
    mHFlipIndex = add(
        std::make_shared<SimpleDynamicSetting<bool>>(mode, duration, false, nullptr, nullptr, nullptr, this),
        "TransformHFlip", true);
    mVFlipIndex = add(
        std::make_shared<SimpleDynamicSetting<bool>>(mode, duration, false, nullptr, nullptr, nullptr, this),
        "TransformVFlip", true);
    mSizeRelationIndex =
        add(std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this),
            "TransformSizeRelation", false);
    mRotateRelationIndex =
        add(std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this),
            "TransformRotateRelation", false);
    mResizeTypeIndex =
        add(std::make_shared<EffectSetting<int>>(mode, duration, 0, nullptr, nullptr, nullptr, this),
            "TransformResizeType", true);
    SetBuiltIn(true);
    // Comes last because it writes through the getters, which need the indices stored above; until
    // then the indices are all 0.
    ApplyHostConfiguration();
}

void Transformer::ApplyHostConfiguration() {
    CConfigurations* store = nullptr;
    // Without a host store the defaults from Init stay: resize type 0 and both relations true.
    if (QueryHost("GetConfiguration", &store) < 0 || !store) return;
    const int zoomMode = store->GetInt("ZoomMode", 0);
    const bool sizeRelation = store->GetBool("DefLineWH", true);
    const bool rotateRelation = store->GetBool("DefPointLine", false);
    const TimeKey start(0.0);
    // Any non-zero zoom mode is folded to 1, so a stored 3 is written as 1.
    if (auto s = GetResizeTypeSetting()) s->SetValue(start, zoomMode != 0 ? 1 : 0);
    if (auto s = GetSizeRelationSetting()) s->SetValue(start, sizeRelation);
    if (auto s = GetRotateRelationSetting()) s->SetValue(start, rotateRelation);
}

std::shared_ptr<Effect> Transformer::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<Transformer>(mCurveDefaultDuration, mPlayDuration, GetResource(), parent);
    // Must follow construction, which adds the settings and writes the host's configuration, so
    // that what is copied is not overwritten by either.
    copy->CopyFrom(self);
    return copy;
}

// The requested name is ignored; the control is picked by GetCtrlName alone.
GLCtrlBase* Transformer::CreateCtrl(const std::string&) {
    return ControlMakers::Make(GetCtrlName());
}

// In these getters the type argument has to match the type Init registered at that index. Code
// that reads a value treats a null result as the setting's default.
std::shared_ptr<EffectSetting<PairF>> Transformer::GetAnchorPositionSetting() {
    return GetSetting<PairF>(mAnchorIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> Transformer::GetRotationSetting() {
    return GetSetting<ValueKey>(mRotationIndex);
}
std::shared_ptr<EffectSetting<PairF>> Transformer::GetCenterOffsetSetting() {
    return GetSetting<PairF>(mOffsetIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> Transformer::GetCenterRotationSetting() {
    return GetSetting<ValueKey>(mCenterRotationIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> Transformer::GetWidthFactorSetting() {
    return GetSetting<ValueKey>(mWidthIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> Transformer::GetHeightFactorSetting() {
    return GetSetting<ValueKey>(mHeightIndex);
}
std::shared_ptr<EffectSetting<bool>> Transformer::GetHFlipSetting() {
    return GetSetting<bool>(mHFlipIndex);
}
std::shared_ptr<EffectSetting<bool>> Transformer::GetVFlipSetting() {
    return GetSetting<bool>(mVFlipIndex);
}
std::shared_ptr<EffectSetting<bool>> Transformer::GetSizeRelationSetting() {
    return GetSetting<bool>(mSizeRelationIndex);
}
std::shared_ptr<EffectSetting<bool>> Transformer::GetRotateRelationSetting() {
    return GetSetting<bool>(mRotateRelationIndex);
}
std::shared_ptr<EffectSetting<int>> Transformer::GetResizeTypeSetting() {
    return GetSetting<int>(mResizeTypeIndex);
}

PairF Transformer::AnchorPositionAt(const TimeKey& time) {
    auto s = GetAnchorPositionSetting();
    return s ? s->GetValue(time) : PairF(0.5, 0.5);
}

PairF Transformer::AnchorPositionScaledAt(const PairF& size, const TimeKey& time) {
    const PairF a = AnchorPositionAt(time);
    return PairF(a.x * size.x, a.y * size.y);
}

// Degrees of the picture's turn about its own centre; this does not move the centre.
ValueKey Transformer::CenterRotationAt(const TimeKey& time) {
    auto s = GetCenterRotationSetting();
    return s ? s->GetValue(time) : ValueKey(0.0);
}

// Degrees of the centre's swing about the anchor. It does not turn the picture, as filter draws
// with CenterRotationAt only.
ValueKey Transformer::RotationAt(const TimeKey& time) {
    auto s = GetRotationSetting();
    return s ? s->GetValue(time) : ValueKey(0.0);
}

// The ratio makes the swing a true circle in pixels. With a ratio of 2, an anchor of (0.5, 0.5)
// and an offset of (0.25, 0), the offset is 0.5 canvas heights long, so after a quarter turn the
// centre lies 0.5 in y from the anchor.
PairF Transformer::AnchorCanvasPoint(const TimeKey& time, const ValueKey& ratio,
                                     const std::optional<PairF>& anchor) {
    // An override replaces only the anchor; the offset and rotation still come from the settings,
    // so the centre shifts along with the anchor.
    const PairF a = anchor ? *anchor : AnchorPositionAt(time);
    auto offsetSetting = GetCenterOffsetSetting();
    const PairF offset = offsetSetting ? offsetSetting->GetValue(time) : PairF(0.0, 0.0);
    return RotatePointByRatio(a, a + offset, DegreesToRadians(RotationAt(time)), ratio);
}

PairF Transformer::AnchorCanvasPointFor(const TimeKey& time, const CanvasInfo& canvas,
                                        const std::optional<PairF>& anchor) {
    return AnchorCanvasPoint(time, canvas.AspectRatio(), anchor);
}

PairF Transformer::ScaledSize(const TimeKey& time, const ValueKey& ratio, bool withFlips) {
    const ValueKey s = SourceAspect(ratio);
    // The source touches the canvas on one axis and is reduced on the other. With a canvas ratio
    // of 2, a source aspect of 1 gives (0.5, 1) and an aspect of 4 gives (1, 0.5); a width factor
    // of 1.5 then makes the first 0.75 wide.
    PairF size = s < ratio ? PairF(s / ratio, ValueKey(1.0)) : PairF(ValueKey(1.0), ratio / s);
    auto w = GetWidthFactorSetting();
    auto h = GetHeightFactorSetting();
    if (w) size.x = size.x * w->GetValue(time);
    if (h) size.y = size.y * h->GetValue(time);
    // A flip travels as a negated side, so drawing and matrix code need no separate flag. Pass
    // false to leave the sign as the factors give it.
    if (withFlips) {
        auto hf = GetHFlipSetting();
        auto vf = GetVFlipSetting();
        if (hf && hf->GetValue(time)) size.x = -size.x;
        if (vf && vf->GetValue(time)) size.y = -size.y;
    }
    return size;
}

PairF Transformer::ScaledSizeFor(const TimeKey& time, const CanvasInfo& canvas, bool withFlips) {
    return ScaledSize(time, canvas.AspectRatio(), withFlips);
}

// In pixels of canvasSize and without flips. A 2160 by 2160 source on a 1920 by 1080 canvas fits
// at 1080 wide, and a factor of 0.5 makes that 540.
ValueKey Transformer::ScaledWidthAt(const PairF& canvasSize, const TimeKey& time) {
    auto w = GetWidthFactorSetting();
    return SourceFitSize(canvasSize).x * (w ? w->GetValue(time) : ValueKey(1.0));
}

ValueKey Transformer::ScaledHeightAt(const PairF& canvasSize, const TimeKey& time) {
    auto h = GetHeightFactorSetting();
    return SourceFitSize(canvasSize).y * (h ? h->GetValue(time) : ValueKey(1.0));
}

MvpMatrices Transformer::ComputeMvpAt(const TimeKey& time, const PairF& targetSize, const PairF& canvasSize) {
    const CanvasInfo canvas(canvasSize.x.ToInt(), canvasSize.y.ToInt(), ValueKey(1.0));
    const ValueKey ratio = canvas.AspectRatio();
    const PairF c = AnchorCanvasPoint(time, ratio);
    const PairF s = ScaledSize(time, ratio, true);
    // Takes the pixel size of the surface drawn on but the ratio of the canvas, because the centre
    // and size are fractions of the canvas.
    const CanvasInfo target(targetSize.x.ToInt(), targetSize.y.ToInt(), ValueKey(1.0),
                            canvasSize.x / canvasSize.y);
    return ComputeMvp(target, c, s, DegreesToRadians(CenterRotationAt(time)), false);
}

// An empty optional removes the override, so SourceAspect and SourceFitSize go back to the
// stream's size.
void Transformer::SetSourceSizeOverride(std::optional<PairF> size) {
    mSourceSizeOverride = size ? std::make_shared<PairF>(*size) : nullptr;
}

namespace {

// Null when there is no media attribute or its stream is not a video stream, which lets callers
// fall back to another size.
std::shared_ptr<VideoStream> StreamOf(const Effect& effect) {
    auto attribute = effect.GetMediaAttribute();
    if (!attribute) return nullptr;
    return std::dynamic_pointer_cast<VideoStream>(attribute->GetStream());
}

}  // namespace

ValueKey Transformer::SourceAspect(const ValueKey& defaultRatio) {
    if (mSourceSizeOverride) return mSourceSizeOverride->x / mSourceSizeOverride->y;
    if (auto stream = StreamOf(*this)) {
        const PairF size = stream->GetDisplaySize();
        return size.x / size.y;
    }
    // ScaledSize passes the canvas ratio here, so an unknown source gets a size of (1, 1) before
    // the factors and fills the canvas.
    return defaultRatio;
}

PairF Transformer::SourceFitSize(const PairF& bound) {
    // Starting from the bound makes it the answer when no source size is known. The stored width
    // and height count only when both are present.
    PairF size = bound;
    if (mSourceSizeOverride) {
        size = *mSourceSizeOverride;
    } else if (auto stream = StreamOf(*this)) {
        size = stream->GetDisplaySize();
    } else if (mSourceWidth && mSourceHeight) {
        size = PairF::FromIntPair({*mSourceWidth, *mSourceHeight});
    }
    ScaleToFit(size, bound);
    return size;
}

// Either function may be empty; HasFixCallbacks is true as soon as one is set, and passing two
// empty ones clears it.
void Transformer::SetFixCallbacks(std::function<PairF(const PairF&)> canvasToView,
                                  std::function<PairF(const PairF&)> viewToCanvas) {
    mCanvasToView = std::move(canvasToView);
    mViewToCanvas = std::move(viewToCanvas);
}

// The list is changed under mGuideMutex, so other code that touches mGuides needs the same lock.
void Transformer::AddGuideItem(const RefLine& line) {
    std::lock_guard<std::mutex> lock(mGuideMutex);
    mGuides.push_back(line);
}

bool Transformer::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                         const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                         const std::shared_ptr<VideoFrame>& output) {
    // The checks down to the sizes come before output is changed, so a false from them leaves it
    // as it was.
    if (inputs.empty() || !inputs.front() || !output) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    Texture2D* source = inputs.front()->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!source || !target) return false;
    int tw = 0, th = 0;
    source->GetSize(tw, th);
    const int w = video->renderSize.first, h = video->renderSize.second;
    if (tw <= 0 || th <= 0 || w <= 0 || h <= 0 || video->canvasSize.first <= 0 ||
        video->canvasSize.second <= 0)
        return false;
    // Uses the canvas and not the render size, so a render at another size keeps the same
    // placement in canvas fractions.
    const ValueKey ratio = ValueKey(video->canvasSize.first) / ValueKey(video->canvasSize.second);
    output->SetSize(w, h);
    // The anchor setting supplies the time for all the settings, which works because Init gave
    // them one mode and duration.
    const TimeKey t = FrameTimeForSetting(info, GetSettingAt(mAnchorIndex));
    const PairF c = AnchorCanvasPoint(t, ratio);
    const PairF s = ScaledSize(t, ratio, true);
    const ValueKey phi = CenterRotationAt(t);
    // Filled only when the info is also an EffectRenderInfo, and before the draw, so the record is
    // set even if drawing fails. Its width and height are negative on a flipped axis when the
    // factors are positive.
    if (auto record = std::dynamic_pointer_cast<EffectRenderInfo>(info)) {
        record->currentFrame = inputs.front();
        record->displayRect =
            Rect2DInfo{c.x, c.y, ValueKey(0.0), ValueKey(0.0), ValueKey(0.0), phi, s.x, s.y};
    }
    const bool drawn = DrawPlacedFrame(video->device, source, target, w, h, c, s, phi, ratio);
    return drawn;
}
