// Numeric edits of the transformer's placement between BeginExtraSettingsFix and EndExtraSettingsFix.
#include <cmath>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Line2D.h"
#include "src/foundation/utils/Logging.h"

// Opens a numeric edit session: it stores the canvas size, time, fitted size, start size, anchor,
// centre and both rotations in mExtraFix. The setters below return at once while mExtraFix is
// null, so this call must come first. A second call without an end in between only logs a warning,
// then replaces the stored start.
void Transformer::BeginExtraSettingsFix(const PairF& canvasSize, const TimeKey& time,
                                        const std::string& name) {
    if (mExtraFix) {
        LOG_WARN("BeginExtraSettingsFix start repeated, last: %s, new: %s", mExtraFix->name.c_str(),
                 name.c_str());
    }
    auto fix = std::make_shared<UIExtraFixInfo>();
    fix->canvasWidth = canvasSize.x;
    fix->canvasHeight = canvasSize.y;
    fix->time = time;
    const PairF fitted = SourceFitSize(canvasSize);
    fix->fittedWidth = fitted.x;
    fix->fittedHeight = fitted.y;
    auto wf = GetWidthFactorSetting();
    auto hf = GetHeightFactorSetting();
    const ValueKey w = wf ? wf->GetValue(time) : ValueKey(1.0);
    const ValueKey h = hf ? hf->GetValue(time) : ValueKey(1.0);
    ValueKey sw = fitted.x * w, sh = fitted.y * h;
    // The start size is later a divisor in SetScaledSide, so it must not be zero. With both sides
    // zero the fitted aspect ratio stands in: a fitted size of 1920 x 1080 gives 1.778 and 1, and
    // a linked width of 1920 then yields a ratio of 1080 and a height factor of 1080 / 1080 = 1.
    if (sw == ValueKey(0.0) && sh == ValueKey(0.0)) {
        sw = fitted.y.value != 0.0 ? fitted.x / fitted.y : ValueKey(1.0);
        sh = ValueKey(1.0);
    } else {
        // A single zero side becomes 1 or -1 by its sign bit, so a flipped side keeps its
        // direction.
        if (sw == ValueKey(0.0)) sw = ValueKey(std::signbit(sw.value) ? -1.0 : 1.0);
        if (sh == ValueKey(0.0)) sh = ValueKey(std::signbit(sh.value) ? -1.0 : 1.0);
    }
    fix->startWidth = sw;
    fix->startHeight = sh;
    const ValueKey ratio = canvasSize.x / canvasSize.y;
    const PairF a = AnchorPositionAt(time);
    const PairF c = AnchorCanvasPoint(time, ratio, a);
    fix->anchorX = a.x;
    fix->anchorY = a.y;
    fix->centerX = c.x;
    fix->centerY = c.y;
    // The stored angles are in radians, while the settings hold degrees.
    fix->rotation = DegreesToRadians(RotationAt(time));
    fix->centerRotation = DegreesToRadians(CenterRotationAt(time));
    fix->name = name;
    mExtraFix = fix;
    // The snapshot is taken only when none is held, so after repeated begins a cancel still goes
    // back to the state before the first one.
    if (!mExtraFixSnapshot) mExtraFixSnapshot = Clone(nullptr);
    BeginContinuousSetting(name);
}

// Closes the session. Dropping mExtraFix first turns the setters back into no-ops. With keep
// false, the snapshot is copied back after the continuous setting has ended; the command from
// EndContinuousSetting is returned in both cases.
std::shared_ptr<EffectCopyCmd> Transformer::EndExtraSettingsFix(bool keep) {
    mExtraFix.reset();
    std::shared_ptr<Effect> snapshot = std::move(mExtraFixSnapshot);
    mExtraFixSnapshot.reset();
    std::shared_ptr<EffectCopyCmd> command = EndContinuousSetting(keep);
    if (!keep && snapshot) CopyFrom(snapshot);
    return command;
}

// Computes the centre from the current settings, not from the stored start, so it follows edits
// already made in the session. It dereferences mExtraFix unchecked; callers must test it first.
PairF Transformer::ExtraFixCenter() {
    return AnchorCanvasPoint(mExtraFix->time, mExtraFix->canvasWidth / mExtraFix->canvasHeight);
}

void Transformer::MoveCenterTo(PairF& point) {
    if (!mExtraFix) return;
    // The caller's point is converted in place from pixels to canvas fractions: (960, 540) on 1920
    // x 1080 comes back as (0.5, 0.5).
    point = PairF(point.x / mExtraFix->canvasWidth, point.y / mExtraFix->canvasHeight);
    const PairF c = ExtraFixCenter();
    // The centre is moved by shifting the anchor by the same distance, leaving the offset alone.
    // With the centre at (0.6, 0.5), the anchor at (0.3, 0.5) and a target of (0.5, 0.5), the
    // anchor goes to (0.2, 0.5).
    if (auto anchor = GetAnchorPositionSetting())
        anchor->SetValue(mExtraFix->time, AnchorPositionAt(mExtraFix->time) + (point - c));
}

void Transformer::CenterOnCanvas() {
    if (!mExtraFix) return;
    PairF middle(mExtraFix->canvasWidth * ValueKey(0.5), mExtraFix->canvasHeight * ValueKey(0.5));
    MoveCenterTo(middle);
}

// Moves the anchor while the frame's centre stays where it is. Like MoveCenterTo, it overwrites
// the caller's point with canvas fractions.
void Transformer::SetAnchorPixel(PairF& point) {
    if (!mExtraFix) return;
    point = PairF(point.x / mExtraFix->canvasWidth, point.y / mExtraFix->canvasHeight);
    const ValueKey ratio = mExtraFix->canvasWidth / mExtraFix->canvasHeight;
    const PairF c = ExtraFixCenter();
    const ValueKey theta = DegreesToRadians(RotationAt(mExtraFix->time));
    // The offset is stored unrotated, so the centre is turned back by the rotation about the new
    // anchor before the difference is taken. With no rotation, a centre of (0.5, 0.5) and an
    // anchor of (0.25, 0.5) give an offset of (0.25, 0).
    const PairF q = RotatePointByRatio(point, c, -theta, ratio);
    if (auto anchor = GetAnchorPositionSetting()) anchor->SetValue(mExtraFix->time, point);
    if (auto offset = GetCenterOffsetSetting()) offset->SetValue(mExtraFix->time, q - point);
}

void Transformer::AnchorToCenter() {
    if (!mExtraFix) return;
    // The centre has to be read before the offset is cleared, because it is computed from that
    // offset.
    const PairF c = ExtraFixCenter();
    if (auto offset = GetCenterOffsetSetting()) offset->SetValue(mExtraFix->time, PairF(0.0, 0.0));
    if (auto anchor = GetAnchorPositionSetting()) anchor->SetValue(mExtraFix->time, c);
}

PairF Transformer::CenterPixelAt(const PairF& canvasSize, const TimeKey& time) {
    const PairF c = AnchorCanvasPoint(time, canvasSize.x / canvasSize.y);
    return PairF(c.x * canvasSize.x, c.y * canvasSize.y);
}

bool Transformer::IsCenteredOnCanvas(const PairF& canvasSize, const TimeKey& time) {
    return AnchorCanvasPoint(time, canvasSize.x / canvasSize.y) == PairF(0.5, 0.5);
}

bool Transformer::IsAnchorAtCenter(const PairF& canvasSize, const TimeKey& time) {
    return AnchorCanvasPoint(time, canvasSize.x / canvasSize.y) == AnchorPositionAt(time);
}

void Transformer::SetCenterRotation(const ValueKey& degrees) {
    if (!mExtraFix) return;
    const TimeKey& t = mExtraFix->time;
    auto relation = GetRotateRelationSetting();
    // With the relation on, the other angle turns by the same difference. This must run before the
    // new centre angle is written, or the difference would be zero. Centre 10, rotation 30 and a
    // new centre of 25 give a rotation of 45.
    if (relation && relation->GetValue(t)) {
        if (auto rotation = GetRotationSetting())
            rotation->SetValue(t, RotationAt(t) + (degrees - CenterRotationAt(t)));
    }
    if (auto centre = GetCenterRotationSetting()) centre->SetValue(t, degrees);
}

void Transformer::SetRotation(const ValueKey& degrees) {
    if (!mExtraFix) return;
    const TimeKey& t = mExtraFix->time;
    auto relation = GetRotateRelationSetting();
    if (relation && relation->GetValue(t)) {
        if (auto centre = GetCenterRotationSetting())
            centre->SetValue(t, CenterRotationAt(t) + (degrees - RotationAt(t)));
    }
    if (auto rotation = GetRotationSetting()) rotation->SetValue(t, degrees);
}

void Transformer::SetScaledWidth(const ValueKey& pixels) {
    SetScaledSide(pixels, true);
}

void Transformer::SetScaledHeight(const ValueKey& pixels) {
    SetScaledSide(pixels, false);
}

// Writes one side as a factor of the fitted size, then, depending on the settings, the linked side
// and the centre offset. Ratios are taken against the session's start rather than the previous
// edit, so typing several values in a row does not accumulate.
void Transformer::SetScaledSide(const ValueKey& v, bool width) {
    if (!mExtraFix) return;
    const UIExtraFixInfo& fix = *mExtraFix;
    const TimeKey& t = fix.time;
    auto wf = GetWidthFactorSetting();
    auto hf = GetHeightFactorSetting();
    if (width && wf) wf->SetValue(t, v / fix.fittedWidth);
    if (!width && hf) hf->SetValue(t, v / fix.fittedHeight);
    auto relationSetting = GetSizeRelationSetting();
    auto resizeSetting = GetResizeTypeSetting();
    const bool relation = relationSetting && relationSetting->GetValue(t);
    const int resizeType = resizeSetting ? resizeSetting->GetValue(t) : 0;
    if (!relation && resizeType == 0) return;
    ValueKey rw(1.0), rh(1.0);
    if (width)
        rw = v / fix.startWidth;
    else
        rh = v / fix.startHeight;
    if (relation) {
        if (width) {
            // The linked side gets the same ratio. From a start of 960 x 540 with a fitted size of
            // 1920 x 1080, a width of 1440 gives a ratio of 1.5 and a height factor of 540 * 1.5 /
            // 1080 = 0.75.
            rh = rw;
            if (hf) hf->SetValue(t, fix.startHeight * rh / fix.fittedHeight);
        } else {
            rw = rh;
            if (wf) wf->SetValue(t, fix.startWidth * rw / fix.fittedWidth);
        }
    }
    if (resizeType != 1) return;
    const ValueKey ratio = fix.canvasWidth / fix.canvasHeight;
    const PairF a(fix.anchorX, fix.anchorY);
    const PairF c(fix.centerX, fix.centerY);
    PairF cNew;
    // When only one side changes, the centre may move only along that side's own axis. The axis
    // runs through the centre, turned by the centre rotation, and the centre's distance from the
    // anchor's foot on it is scaled: 0.2 becomes 0.1 at a ratio of 0.5.
    if (rw == ValueKey(1.0) || rh == ValueKey(1.0)) {
        const bool vertical = rw == ValueKey(1.0);
        const ValueKey along = vertical ? rh : rw;
        // Multiplying x by the aspect ratio puts both axes in units of the canvas height, so
        // angles and distances are true. The result's x is divided by it again below.
        const PairF aC(a.x * ratio, a.y), cC(c.x * ratio, c.y);
        Line2D axis(vertical ? cC.x : cC.y, vertical);
        axis.Rotate(cC, fix.centerRotation, PairF(1.0, 1.0));
        auto foot = axis.FootOfPerpendicular(aC);
        const PairF f = foot ? *foot : aC;
        const ValueKey direction = VectorAngle(f, cC, PairF(1.0, 1.0));
        cNew = PointAtAngle(f, direction, PointDistance(f, cC) * along);
        cNew.x = cNew.x / ratio;
    } else {
        // Both ratios differ from 1 only when the sides are linked, so they are equal here and
        // this is a plain scaling about the anchor.
        cNew = a + PairF((c.x - a.x) * rw, (c.y - a.y) * rh);
    }
    const PairF q = RotatePointByRatio(a, cNew, -fix.rotation, ratio);
    if (auto offset = GetCenterOffsetSetting()) offset->SetValue(t, q - a);
}

Rect2DInfo Transformer::DisplayRectAt(const PairF& canvasSize, const TimeKey& time) {
    const CanvasInfo canvas(canvasSize.x.ToInt(), canvasSize.y.ToInt(), ValueKey(1.0));
    const PairF c = AnchorCanvasPointFor(time, canvas);
    const PairF s = ScaledSizeFor(time, canvas, true);
    // The centre stays in canvas fractions and the rotation in degrees, unlike the handle code,
    // which works in radians.
    return Rect2DInfo{c.x, c.y, ValueKey(0.0), ValueKey(0.0), ValueKey(0.0), CenterRotationAt(time),
                      s.x, s.y};
}
