/*
 * Holds a crop as eight settings, looked up by index, and turns edits given in source pixels into
 * margins stored as fractions of the source. An edge edit fills a temporary CropperRect from the
 * settings, replays the change on it as a drag and writes back all four margins; a ratio edit
 * refits the rectangle itself about its centre. Both measure the video stream first and change
 * nothing without one. When the edited setting already has keyframes, keys are added at the edited
 * time before the values are written.
 */
#include "src/effects/geometry/Cropper/Cropper.h"

#include "src/gl/frames/ControlMakers.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/effects/geometry/Cropper/CropRatioSetting.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Indices of the settings in the order the constructor adds them.
enum : uint8_t { kEnable, kLeft, kRight, kTop, kBottom, kRatio, kMode, kRotate };

// Passed along with each ValueKey built by Key, so that sums of fractions which miss 0 or 1 by
// rounding still compare as equal to the bound.
constexpr double kTolerance = 1e-9;

ValueKey Key(double value) {
    return ValueKey(value, kTolerance);
}

// The size of the attribute's video stream, turned by a quarter when it is; false without one.
bool StreamDisplaySize(const Effect& effect, PairF& size) {
    // A missing attribute and a stream of another kind both end in a null stream, and size is then
    // left untouched. A rotate of 270 leaves 90 after the modulo, so a 1920x1080 stream reads as
    // 1080x1920; 180 leaves 0 and keeps the order.
    auto attribute = effect.GetMediaAttribute();
    auto stream = attribute ? std::dynamic_pointer_cast<VideoStream>(attribute->GetStream()) : nullptr;
    if (!stream) return false;
    if (stream->rotate % 180 != 0) {
        size = PairF(Key(stream->height), Key(stream->width));
    } else {
        size = PairF(Key(stream->width), Key(stream->height));
    }
    return true;
}

}  // namespace

Cropper::Cropper(const TimeKey& fileDuration, const TimeKey& blockDuration,
                 std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : ICropper(std::move(resource), owner), mFileDuration(fileDuration), mBlockDuration(blockDuration) {
    Init();
}

Cropper::Cropper(const TimeKey& fileDuration, const TimeKey& blockDuration,
                 std::shared_ptr<Resource> resource, Effect* parent)
    : ICropper(std::move(resource), parent), mFileDuration(fileDuration), mBlockDuration(blockDuration) {
    Init();
}

// Runs from both constructors. The adding order must match the index enum, because the getters
// fetch by position: a setting inserted in one place but not the other shifts those after it.
void Cropper::Init() {
    // A file duration of 0 selects mode 1 and the block's duration; otherwise the settings get
    // mode 0 and the file's duration. Every setting shares the pair, so keys set at one time line
    // up across them.
    const bool blockTime = mFileDuration == TimeKey(0.0);
    const int mode = blockTime ? 1 : 0;
    const TimeKey duration = blockTime ? mBlockDuration : mFileDuration;
    auto add = [this](const std::shared_ptr<EffectSettingBase>& setting, const char* id) {
        setting->SetInfo(id, id, "");
        setting->SetAffectGLCtrlGraph(true);
        AddSetting(setting);
    };
    auto enable =
        std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this);
    enable->SetEffectEnableSetting(true);
    add(enable, "Crop_Enable");
    // The four margins get identical arguments, which is what lets ClampMargin ask the left one on
    // behalf of all.
    for (const char* id : {"Crop_Left", "Crop_Right", "Crop_Top", "Crop_Bottom"}) {
        add(std::make_shared<LinearDynamicSetting<ValueKey>>(
                mode, duration, Key(0.0), std::make_shared<ValueKey>(Key(0.0)),
                std::make_shared<ValueKey>(Key(1.0)), std::make_shared<ValueKey>(Key(0.0001)), this),
            id);
    }
    add(std::make_shared<CropRatioSetting>(mode, duration, this), "Crop_Ratio");
    add(std::make_shared<SimpleDynamicSetting<int>>(mode, duration, 0, nullptr, nullptr, nullptr, this),
        "Crop_Mode");
    add(std::make_shared<LinearDynamicSetting<Angle>>(mode, duration, Angle(0.0f), nullptr, nullptr, nullptr,
                                                      this),
        "Crop_Rotate");
    SetBuiltIn(true);
}

Cropper::~Cropper() = default;

// The constructor runs Init, so the copy already has its own eight settings when CopyFrom is
// called on it.
std::shared_ptr<Effect> Cropper::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<Cropper>(mFileDuration, mBlockDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

// The requested name is ignored; the control is made from GetCtrlName.
GLCtrlBase* Cropper::CreateCtrl(const std::string&) {
    return ControlMakers::Make(GetCtrlName());
}

// This getter and the seven after it pair an index with the value type Init used there; change
// both together. Callers test the result for null before using it.
std::shared_ptr<EffectSetting<bool>> Cropper::GetCropEnableSetting() {
    return GetSetting<bool>(kEnable);
}
std::shared_ptr<EffectSetting<ValueKey>> Cropper::GetLeftSetting() {
    return GetSetting<ValueKey>(kLeft);
}
std::shared_ptr<EffectSetting<ValueKey>> Cropper::GetRightSetting() {
    return GetSetting<ValueKey>(kRight);
}
std::shared_ptr<EffectSetting<ValueKey>> Cropper::GetTopSetting() {
    return GetSetting<ValueKey>(kTop);
}
std::shared_ptr<EffectSetting<ValueKey>> Cropper::GetBottomSetting() {
    return GetSetting<ValueKey>(kBottom);
}
std::shared_ptr<EffectSetting<CropRatio>> Cropper::GetRatioSetting() {
    return GetSetting<CropRatio>(kRatio);
}
std::shared_ptr<EffectSetting<int>> Cropper::GetModeSetting() {
    return GetSetting<int>(kMode);
}
std::shared_ptr<EffectSetting<Angle>> Cropper::GetRotateSetting() {
    return GetSetting<Angle>(kRotate);
}

// Init puts a CropRatioSetting at this index, so the cast finds it; a missing setting gives null.
std::shared_ptr<CropRatioSetting> Cropper::GetCropRatioSetting() {
    return std::dynamic_pointer_cast<CropRatioSetting>(GetRatioSetting());
}

// Keys the margins and the ratio together, so the rectangle and its ratio have keys at the same
// times. Enable, mode and rotation are left out and keep their own keys.
void Cropper::AddCropKeyframe(const TimeKey& time) {
    for (uint8_t index : {kLeft, kRight, kTop, kBottom, kRatio}) {
        if (auto setting = GetSettingAt(index)) setting->AddKeyframe(time);
    }
}

bool Cropper::RemoveCropKeyframe(const TimeKey& time) {
    auto left = GetLeftSetting();
    // The left margin stands for the group: without a key on it at this time nothing is removed,
    // even if another of the five has one.
    if (!left || !left->IsKeyframe(time)) return false;
    for (uint8_t index : {kLeft, kRight, kTop, kBottom, kRatio}) {
        if (auto setting = GetSettingAt(index)) setting->RemoveKeyframe(time);
    }
    return true;
}

// Looks at the margins and the ratio only, so a crop that merely rotates still counts as default.
// A missing setting does not count against it.
bool Cropper::IsCropDefault() {
    for (uint8_t index : {kLeft, kRight, kTop, kBottom, kRatio}) {
        auto setting = GetSettingAt(index);
        if (setting && !setting->IsDefault()) return false;
    }
    return true;
}

// False means there was nothing to reset. The angle, the mode and the switch keep their values,
// matching what IsCropDefault looks at.
bool Cropper::ResetCrop() {
    if (IsCropDefault()) return false;
    for (uint8_t index : {kRatio, kBottom, kTop, kRight, kLeft}) {
        if (auto setting = GetSettingAt(index)) setting->ResetToDefault();
    }
    return true;
}

PairF Cropper::SourceDisplaySize() {
    PairF size;
    if (!StreamDisplaySize(*this, size)) {
        LOG_ERROR("Cropper has none stream.s");
        return PairF(0.0, 0.0);
    }
    return size;
}

// On failure width and height are not written, so callers must test the result before reading
// them.
bool Cropper::SourceSize(ValueKey& width, ValueKey& height) {
    PairF size;
    if (!StreamDisplaySize(*this, size)) {
        LOG_ERROR("None Source Size");
        return false;
    }
    width = size.x;
    height = size.y;
    return true;
}

ValueKey Cropper::CropRatioToAspect(CropRatio ratio, const ValueKey& sourceAspect) {
    switch (ratio) {
        case CropRatio::Source:
            return sourceAspect;
        case CropRatio::Ratio16x9:
            return Key(16.0 / 9.0);
        case CropRatio::Ratio4x3:
            return Key(4.0 / 3.0);
        case CropRatio::Ratio1x1:
            return Key(1.0);
        case CropRatio::Ratio3x4:
            return Key(0.75);
        case CropRatio::Ratio9x16:
            return Key(0.5625);
        case CropRatio::Ratio185x100:
            return Key(1.85);
        case CropRatio::Ratio235x100:
            return Key(2.35);
        case CropRatio::Ratio3x5:
            return Key(0.6);
        // Free and any value not listed give 0, which RatioSizeAt and EditRatio treat as no fixed
        // ratio.
        default:
            return Key(0.0);
    }
}

ValueKey Cropper::RatioSizeAt(const TimeKey& time) {
    auto setting = GetRatioSetting();
    const CropRatio ratio = setting ? setting->GetValue(time) : CropRatio::Free;
    ValueKey width, height;
    // Without a source only the fixed ratios have a meaning; the source's own reads as free.
    if (!SourceSize(width, height) || height.value == 0.0) return CropRatioToAspect(ratio, Key(0.0));
    return CropRatioToAspect(ratio, Key(width.value / height.value));
}

// mEditing is written under mMutex, so code reading it from another thread has to hold the same
// lock.
void Cropper::SetFilterStage(bool editing) {
    std::lock_guard lock(mMutex);
    mEditing = editing;
}

ValueKey Cropper::ClampMargin(const ValueKey& value) {
    auto left = GetLeftSetting();
    return left ? left->ClampValue(value) : value;
}

// Compares in fractions of the source, so the tolerance scales with its size. On a 1920x1080
// source a centred 1920x1920 rectangle has h of 1.778 and a lower edge at 0.5 - 0.889, below 0, so
// it does not fit; a centred 1080x1080 one does. A source with a zero side fits nothing.
bool Cropper::RectFitsSource(const PairF& centre, const PairF& size, const PairF& source) {
    if (source.x.value == 0.0 || source.y.value == 0.0) return false;
    const double x = centre.x.value / source.x.value, y = centre.y.value / source.y.value;
    const double w = size.x.value / source.x.value, h = size.y.value / source.y.value;
    return Key(x - w / 2.0) >= Key(0.0) && Key(x + w / 2.0) <= Key(1.0) && Key(y - h / 2.0) >= Key(0.0) &&
           Key(y + h / 2.0) <= Key(1.0);
}

ValueKey Cropper::RotationAt(const TimeKey& time) {
    auto rotate = GetRotateSetting();
    return Key(rotate ? rotate->GetValue(time).degrees : 0.0);
}

// Reads all margins, the ratio and the angle at one time, with the source's pixel size as the
// canvas. Missing margins count as 0. The rectangle must not be in a drag, or UpdateFromMargins
// ignores the values.
void Cropper::FillRect(CropperRect& rect, const TimeKey& time, const PairF& source) {
    auto value = [&time](const std::shared_ptr<EffectSetting<ValueKey>>& setting) {
        return setting ? setting->GetValue(time) : Key(0.0);
    };
    rect.UpdateFromMargins(value(GetLeftSetting()), value(GetRightSetting()), value(GetTopSetting()),
                           value(GetBottomSetting()), RatioSizeAt(time), RotationAt(time),
                           CanvasInfo(source.x.ToInt(), source.y.ToInt(), Key(1.0), Key(-1.0)));
}

// Dereferences the four settings unchecked, so they must exist before the call.
void Cropper::WriteMargins(const TimeKey& time, const CropperRect::Margins& margins) {
    GetLeftSetting()->SetValue(time, margins.left);
    GetRightSetting()->SetValue(time, margins.right);
    GetTopSetting()->SetValue(time, margins.top);
    GetBottomSetting()->SetValue(time, margins.bottom);
}

bool Cropper::EditLeft(const TimeKey& time, ValueKey& value) {
    return EditEdge(0, time, value);
}
bool Cropper::EditRight(const TimeKey& time, ValueKey& value) {
    return EditEdge(1, time, value);
}
bool Cropper::EditTop(const TimeKey& time, ValueKey& value) {
    return EditEdge(2, time, value);
}
bool Cropper::EditBottom(const TimeKey& time, ValueKey& value) {
    return EditEdge(3, time, value);
}

// Returns false when there is no source size, a margin setting is missing or the margin already
// has this value. In that last case value has still been replaced by the clamped fraction.
bool Cropper::EditEdge(int edge, const TimeKey& time, ValueKey& value) {
    const PairF source = SourceDisplaySize();
    const double extent = edge < 2 ? source.x.value : source.y.value;
    if (extent <= 0.0) return false;
    std::shared_ptr<EffectSetting<ValueKey>> settings[4] = {GetLeftSetting(), GetRightSetting(),
                                                            GetTopSetting(), GetBottomSetting()};
    for (const auto& setting : settings) {
        if (!setting) return false;
    }
    // Pixels become a fraction of the side the edge moves along: 480 on a 1920 wide source gives
    // 0.25.
    value = ClampMargin(Key(value.value / extent));
    const auto& edited = settings[edge];
    if (value == edited->GetValue(time)) return false;
    // Must come before the write: an animated margin without a key here first gets one, together
    // with the other margins and the ratio.
    if (edited->HasKeyframes() && !edited->IsKeyframe(time)) AddCropKeyframe(time);

    // The edit is a drag of the edge's middle, so the ratio and the canvas rules hold as on screen.
    CropperRect rect;
    FillRect(rect, time, source);
    const Rect2DInfo info = rect.GetInfo();
    const double x = info.centreX.value, y = info.centreY.value, w = info.sizeW.value, h = info.sizeH.value;
    const double v = value.value;
    // Indexed by edge, not by the handle types of CropperRect. Y grows upwards, so the top edge is
    // at y + h / 2 and a top margin v puts it at 1 - v, while a bottom margin is its own y.
    const PairF starts[4] = {PairF(x - w / 2, y), PairF(x + w / 2, y), PairF(x, y + h / 2),
                             PairF(x, y - h / 2)};
    const PairF targets[4] = {PairF(v, y), PairF(1.0 - v, y), PairF(x, 1.0 - v), PairF(x, v)};
    MouseShape shape;
    shape.shape = 1;
    shape.scale = 1.0;
    // The three calls must run in this order: StartFix picks the handle under the point, Fix moves
    // it, and EndFix only closes the drag without moving anything.
    rect.StartFix(starts[edge], 0, shape);
    rect.Fix(targets[edge], shape, 0);
    std::shared_ptr<Rect2DInfo> startGeometry;
    rect.EndFix(targets[edge], shape, startGeometry);
    const Rect2DInfo after = rect.GetInfo();
    // All four margins are written because a fixed ratio moves more than the edited edge. With
    // 16:9 on a full 1920x1080 frame, a left margin of 480 leaves a width of 1440 and a height of
    // 810, so top and bottom become 0.125 each.
    WriteMargins(time, CropperRect::CropMarginsFromRect(PairF(after.centreX, after.centreY),
                                                        PairF(after.sizeW, after.sizeH)));
    return true;
}

// Returns true as soon as the ratio is stored, even when the rectangle has no size to refit.
bool Cropper::EditRatio(const TimeKey& time, CropRatio ratio) {
    auto ratioSetting = GetCropRatioSetting();
    if (!ratioSetting) return false;
    if (ratioSetting->GetValue(time) == ratio) return false;
    ValueKey width, height;
    if (!SourceSize(width, height) || width.value <= 0.0 || height.value <= 0.0) return false;
    if (ratioSetting->HasKeyframes() && !ratioSetting->IsKeyframe(time)) AddCropKeyframe(time);
    // Stored before FillRect, which reads the ratio back through RatioSizeAt.
    ratioSetting->SetValue(time, ratio);
    const ValueKey aspect = CropRatioToAspect(ratio, Key(width.value / height.value));
    if (aspect <= Key(0.0)) return true;  // free: only the ratio changes

    const PairF source(width, height);
    CropperRect rect;
    FillRect(rect, time, source);
    const Rect2DInfo info = rect.GetInfo();
    // Works in pixels, since the aspect is one of pixels while the rectangle is kept in fractions
    // of two different sides.
    const PairF centre(info.centreX.value * width.value, info.centreY.value * height.value);
    double a = info.sizeW.value * width.value, b = info.sizeH.value * height.value;
    if (a == 0.0 && b == 0.0) return true;
    const double e = aspect.value;
    auto fits = [&](double wa, double hb) { return RectFitsSource(centre, PairF(wa, hb), source); };
    // With one side at zero there is no present aspect to compare, so the side is derived from the
    // other one; if the result leaves the source, the rectangle collapses to a point.
    if (a == 0.0) {
        a = b * e;
        if (!fits(a, b)) a = b = 0.0;
    } else if (b == 0.0) {
        b = a / e;
        if (!fits(a, b)) a = b = 0.0;
    } else {
        const double r = a / b;
        const double oldA = a, oldB = b;
        // First tries to grow one side and keep the other. A full 1920x1080 rectangle set to 1:1
        // has r of 1.778, so b grows to 1920 and does not fit; the fallback then narrows a to
        // 1080, giving left and right margins of 0.21875.
        if (e > r) {
            a = b * e;
        } else {
            b = a / e;
        }
        if (!fits(a, b)) {
            // Grow the other way: shrink the dimension that made it too large.
            a = oldA;
            b = oldB;
            if (e > r) {
                b = a / e;
            } else {
                a = b * e;
            }
        }
    }
    WriteMargins(time, CropperRect::CropMarginsFromRect(
                           PairF(centre.x.value / width.value, centre.y.value / height.value),
                           PairF(a / width.value, b / height.value)));
    return true;
}

// Inverse of the division in EditEdge: 0.25 of a 1920 wide source reads as 480. Without a stream
// the size is 0 and so is the result.
ValueKey Cropper::PixelsAt(const std::shared_ptr<EffectSetting<ValueKey>>& setting, const TimeKey& time,
                           bool width) {
    const PairF source = SourceDisplaySize();
    if (!setting) return Key(0.0);
    return setting->GetValue(time) * (width ? source.x : source.y);
}

ValueKey Cropper::LeftPixelsAt(const TimeKey& time) {
    return PixelsAt(GetLeftSetting(), time, true);
}
ValueKey Cropper::RightPixelsAt(const TimeKey& time) {
    return PixelsAt(GetRightSetting(), time, true);
}
ValueKey Cropper::TopPixelsAt(const TimeKey& time) {
    return PixelsAt(GetTopSetting(), time, false);
}
ValueKey Cropper::BottomPixelsAt(const TimeKey& time) {
    return PixelsAt(GetBottomSetting(), time, false);
}
