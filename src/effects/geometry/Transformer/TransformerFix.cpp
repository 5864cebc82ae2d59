// The drag steps of the transformer: rotate about the anchor or the centre, move the anchor or the
// frame, scale by a frame handle; each recomputes the settings from the drag's start and the pointer.
#include <algorithm>
#include <cmath>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/model/effectmodel/Attribute/CurveDynamicSetting.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Line2D.h"

namespace {

// Snap distance in canvas pixels at scale 1.
constexpr double kHandleSizePixels = 10.0;

// Adds at most one turn, which is enough for angles down to -360 degrees: -90 becomes 270.
ValueKey Degrees0To360(const ValueKey& radians) {
    double d = RadiansToDegrees(radians).value;
    if (d < 0.0) d += 360.0;
    return ValueKey(d);
}

ValueKey Mod360(const ValueKey& degrees) {
    // fmod keeps the sign of its first operand, so -30 stays -30 and needs the extra turn to
    // become 330, while 725 gives 5 directly.
    double d = std::fmod(degrees.value, 360.0);
    if (d < 0.0) d += 360.0;
    return ValueKey(d);
}

}  // namespace

void Transformer::ClearGuides() {
    // mGuides is shared with CopyGuideItems, which takes the same mutex.
    std::lock_guard<std::mutex> lock(mGuideMutex);
    mGuides.clear();
}

// Stores the reference lines for the coming drag. MoveFix and ScaleFix snap to them only while
// mPlayerFix is set, which lasts until EndFix.
void Transformer::StartPlayerFix(const std::vector<RefLine>& horizontal,
                                 const std::vector<RefLine>& vertical) {
    auto info = std::make_shared<PlayerFixStartedInfo>();
    info->horizontal = horizontal;
    info->vertical = vertical;
    mPlayerFix = info;
}

// Snaps an angle in degrees to the nearest quarter turn when it is less than 3 degrees away,
// writes it, and returns the change applied to the setting. Without a setting nothing is written
// and the change is 0.
ValueKey Transformer::SnapAndWriteRotation(const std::shared_ptr<EffectSetting<ValueKey>>& setting,
                                           const TimeKey& time, ValueKey v) {
    if (!setting) return ValueKey(0.0);
    // Only one turn is corrected in each direction, so v should lie between -360 and 720. A start
    // angle below 360 plus a difference of less than one turn stays within that.
    if (v < ValueKey(0.0)) v = v + ValueKey(360.0);
    if (v >= ValueKey(360.0)) v = v - ValueKey(360.0);
    if (v > ValueKey(357.0) || v < ValueKey(3.0))
        v = ValueKey(0.0);
    else if (v > ValueKey(87.0) && v < ValueKey(93.0))
        v = ValueKey(90.0);
    else if (v > ValueKey(177.0) && v < ValueKey(183.0))
        v = ValueKey(180.0);
    else if (v > ValueKey(267.0) && v < ValueKey(273.0))
        v = ValueKey(270.0);
    const ValueKey cur = setting->GetValue(time);
    // The setting may hold several turns, and they are preserved: the difference is taken within
    // one turn, brought into the range above -180 up to 180, and added to the raw value. A current
    // 710 counts as 350; a target of 5 gives -345, then 15, so 725 is written instead of a jump
    // back to 5.
    const ValueKey c = Mod360(cur);
    double d = v.value - c.value;
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    setting->SetValue(time, ValueKey(cur.value + d));
    return ValueKey(d);
}

// Turns the frame's centre about the anchor by the angle the pointer has swept since the press.
// The first call stores the start angle and rotation, and later calls measure against them until
// EndFix, so press matters only once.
void Transformer::AnchorRotateFix(const TimeKey& time, const CanvasInfo& canvas, const PairF& pointer,
                                  const PairF& press, int modifiers) {
    const ValueKey ratio = canvas.AspectRatio();
    if (!mAnchorRotateStart) {
        auto offset = GetCenterOffsetSetting();
        // With a zero offset the centre lies on the anchor and there is nothing to swing around
        // it, so no drag is started and no event is posted.
        if (!offset || offset->GetValue(time) == PairF(0.0, 0.0)) return;
        auto start = std::make_shared<AnchorRotateStartedInfo>();
        const PairF a = AnchorPositionAt(time);
        start->anchorX = a.x;
        start->anchorY = a.y;
        start->startAngle = Degrees0To360(VectorAngleByRatio(a, press, ratio));
        start->startRotation = Mod360(RotationAt(time));
        mAnchorRotateStart = start;
    }
    const PairF anchor(mAnchorRotateStart->anchorX, mAnchorRotateStart->anchorY);
    const ValueKey a = Degrees0To360(VectorAngleByRatio(anchor, pointer, ratio));
    const ValueKey d = SnapAndWriteRotation(
        GetRotationSetting(), time, mAnchorRotateStart->startRotation + (a - mAnchorRotateStart->startAngle));
    if (modifiers & kControl) {
        // With Control the frame also turns about its own centre by the same amount. The value
        // added is this step's change, not the total since the press, because it goes on top of
        // the centre rotation as it is now.
        if (auto centre = GetCenterRotationSetting()) centre->SetValue(time, centre->GetValue(time) + d);
    }
    PostChangeEvent();
}

// Turns the frame about its own centre. The centre can be recomputed on each call, since only the
// centre rotation is written here; the start angles must be kept, as in AnchorRotateFix.
void Transformer::CenterRotateFix(const TimeKey& time, const CanvasInfo& canvas, const PairF& pointer,
                                  const PairF& press) {
    const ValueKey ratio = canvas.AspectRatio();
    const PairF c = AnchorCanvasPoint(time, ratio);
    if (!mCenterRotateStart) {
        auto start = std::make_shared<CenterRotateStartedInfo>();
        start->startAngle = Degrees0To360(VectorAngleByRatio(c, press, ratio));
        start->startCenterRotation = Mod360(CenterRotationAt(time));
        mCenterRotateStart = start;
    }
    const ValueKey a = Degrees0To360(VectorAngleByRatio(c, pointer, ratio));
    SnapAndWriteRotation(GetCenterRotationSetting(), time,
                         mCenterRotateStart->startCenterRotation + (a - mCenterRotateStart->startAngle));
    PostChangeEvent();
}

// Moves the anchor to p and rewrites the offset so that the frame's centre stays in place. The
// anchor snaps to the centre's horizontal and vertical lines independently of each other.
void Transformer::AnchorMoveFix(const TimeKey& time, const CanvasInfo& canvas, PairF p) {
    ClearGuides();
    if (canvas.width <= 0 || canvas.height <= 0) return;
    const ValueKey ratio = canvas.AspectRatio();
    const PairF a = AnchorPositionAt(time);
    const PairF c = AnchorCanvasPoint(time, ratio, a);
    const ValueKey theta = DegreesToRadians(RotationAt(time));
    // The snap distance becomes a fraction of each canvas side: at scale 1 and a width of 1000 it
    // is 10 / 1000 = 0.01.
    const double tolX = kHandleSizePixels * canvas.scale.value / canvas.width;
    const double tolY = kHandleSizePixels * canvas.scale.value / canvas.height;
    if (std::abs(p.y.value - c.y.value) <= tolY) {
        AddGuideItem(RefLine{0, 0, 0, RefLine::kHorizontal, c.y});
        p.y = c.y;
    }
    if (std::abs(p.x.value - c.x.value) <= tolX) {
        AddGuideItem(RefLine{0, 0, 0, RefLine::kVertical, c.x});
        p.x = c.x;
    }
    if (auto anchor = GetAnchorPositionSetting()) anchor->SetValue(time, p);
    // This uses p after snapping. The centre is turned back about the new anchor because the
    // offset is stored before rotation; when both axes have snapped, p equals the centre and the
    // offset is zero.
    const PairF q = RotatePointByRatio(p, c, -theta, ratio);
    if (auto offset = GetCenterOffsetSetting()) offset->SetValue(time, q - p);
    PostChangeEvent();
}

// Returns the shift that brings a candidate coordinate onto a reference line, or 0 if none is
// close enough. The first match in the set's order wins, not the nearest one, and only that line
// is shown as a guide. A candidate at 0.497 and a line at 0.5 give 0.003.
ValueKey Transformer::SnapToRefLines(int dimension, const ValueKey& scale, const std::vector<RefLine>& lines,
                                     const std::set<ValueKey>& candidates) {
    if (dimension <= 0) return ValueKey(0.0);
    const double tolerance = kHandleSizePixels * scale.value / dimension;
    for (const ValueKey& v : candidates) {
        for (const RefLine& line : lines) {
            if (std::abs(v.value - line.position.value) <= tolerance) {
                AddGuideItem(line);
                return ValueKey(line.position.value - v.value);
            }
        }
    }
    return ValueKey(0.0);
}

// Moves the frame so that its centre lands on p. The snap candidates are the coordinates of the
// corners as they would be at the new place, plus the centre itself when mSnapToOwnLines is set.
void Transformer::MoveFix(const TimeKey& time, const CanvasInfo& canvas, PairF p, int modifiers) {
    ClearGuides();
    const ValueKey ratio = canvas.AspectRatio();
    const PairF a = AnchorPositionAt(time);
    const PairF c = AnchorCanvasPoint(time, ratio, a);
    const PairF s = ScaledSize(time, ratio, true);
    const ValueKey theta = DegreesToRadians(RotationAt(time));
    const ValueKey phi = DegreesToRadians(CenterRotationAt(time));
    std::set<ValueKey> xs, ys;
    if (mSnapToOwnLines) {
        xs.insert(p.x);
        ys.insert(p.y);
    }
    // The anchor is shifted along with the centre so that the handles describe the frame after the
    // move, not before it.
    for (const RectPoint& corner : CornerHandles(a + (p - c), p, s, phi, canvas)) {
        xs.insert(corner.position.x);
        ys.insert(corner.position.y);
    }
    if (mPlayerFix) {
        const ValueKey sx = SnapToRefLines(canvas.width, canvas.scale, mPlayerFix->vertical, xs);
        const ValueKey sy = SnapToRefLines(canvas.height, canvas.scale, mPlayerFix->horizontal, ys);
        // Each axis snaps on its own. The shift is applied to p before the difference d is taken,
        // so all three ways of writing below include it.
        p = p + PairF(sx, sy);
    }
    const PairF d = p - c;
    if (modifiers & kControl) {
        // With Control the anchor stays and only the offset changes, turned back by the rotation
        // as in AnchorMoveFix.
        const PairF q = RotatePointByRatio(a, p, -theta, ratio);
        if (auto offset = GetCenterOffsetSetting()) offset->SetValue(time, q - a);
    } else if (modifiers & kAlt) {
        // With Alt the shift goes to the key values of the anchor curve instead of the value at
        // this time. If the setting is not such a curve, nothing is written.
        auto curve = std::dynamic_pointer_cast<CurveDynamicSetting<PairF>>(GetSettingAt(mAnchorIndex));
        if (curve) curve->OffsetKeyValues(d);
    } else {
        if (auto anchor = GetAnchorPositionSetting()) anchor->SetValue(time, a + d);
    }
    PostChangeEvent();
}

// Finds where the segment from the fixed point to the pointer crosses a reference line close to
// the pointer. Staying on the segment keeps the drag direction unchanged. Both points, and the
// result, have x multiplied by the aspect ratio, which is why one tolerance based on the height
// serves both axes.
std::optional<PairF> Transformer::SnapAlongSegment(const CanvasInfo& canvas, const PairF& fixed,
                                                   const PairF& pointer,
                                                   const std::vector<RefLine>& horizontal,
                                                   const std::vector<RefLine>& vertical) {
    if (canvas.height <= 0) return std::nullopt;
    const ValueKey ratio = canvas.AspectRatio();
    const double tolerance = kHandleSizePixels * canvas.scale.value / canvas.height;
    const Line2D segment(fixed, pointer, true);
    auto tryLines = [&](const std::vector<RefLine>& lines, bool vertical) -> std::optional<PairF> {
        for (const RefLine& line : lines) {
            const ValueKey at = vertical ? line.position * ratio : line.position;
            const Line2D axis(at, vertical);
            auto hit = segment.Intersection(axis, true);
            if (hit && PointDistance(*hit, pointer).value < tolerance) {
                AddGuideItem(line);
                return *hit;
            }
        }
        return std::nullopt;
    };
    // Vertical lines come first, so a horizontal one counts only if no vertical line is hit.
    if (auto hit = tryLines(vertical, true)) return hit;
    return tryLines(horizontal, false);
}

// Scales the frame by dragging one of the handles 0 to 7. The first call stores the geometry,
// factors and mode; later calls compute the ratio of the pointer's to the handle's distance from a
// fixed point, then write the factors and the placement that keeps that point still.
void Transformer::ScaleFix(const TimeKey& time, const CanvasInfo& canvas, const PairF&, int handleType,
                           PairF pointer, bool keepAspect, int modifiers) {
    ClearGuides();
    if (handleType < 0 || handleType > 7 || canvas.width <= 0 || canvas.height <= 0) return;
    const ValueKey ratio = canvas.AspectRatio();
    // From here on x is in units of the canvas height like y, so distances and angles are not
    // distorted. It is divided by the ratio again before settings are written.
    pointer.x = pointer.x * ratio;
    if (!mScaleStart) {
        const PairF a = AnchorPositionAt(time);
        const PairF c = AnchorCanvasPoint(time, ratio, a);
        const PairF s = ScaledSize(time, ratio, true);
        const ValueKey theta = DegreesToRadians(RotationAt(time));
        const ValueKey phi = DegreesToRadians(CenterRotationAt(time));
        auto start = std::make_shared<ScaleStartedInfo>();
        start->anchorX = a.x * ratio;
        start->anchorY = a.y;
        start->centerX = c.x * ratio;
        start->centerY = c.y;
        start->rotation = theta;
        start->centerRotation = phi;
        start->keepAspect = keepAspect;
        const PairF handle = HandlePosition(a, c, s, phi, canvas, handleType).position;
        start->handleX = handle.x * ratio;
        start->handleY = handle.y;
        const PairF anchorC(start->anchorX, start->anchorY);
        const PairF centerC(start->centerX, start->centerY);
        // The mode names the point that stays put: 0 the centre, 1 the anchor, 2 the opposite
        // handle. Control on a frame whose anchor is its centre falls back to 0. The modifiers are
        // read only at the start, so changing them during the drag has no effect.
        if (modifiers & kControl)
            start->mode = anchorC == centerC ? 0 : 1;
        else if (modifiers & kAlt)
            start->mode = 0;
        else
            start->mode = 2;
        PairF fixed = centerC;
        if (start->mode == 1) {
            fixed = anchorC;
            // An edge handle without kept aspect changes one side only, so the anchor's position
            // across that direction does not matter. Its foot on the line between the two opposite
            // edges serves as the fixed point.
            if (handleType <= 3 && !keepAspect) {
                PairF opposite = OppositeHandle(a, c, s, phi, canvas, handleType).position;
                opposite.x = opposite.x * ratio;
                const Line2D line(PairF(start->handleX, start->handleY), opposite, false);
                if (auto foot = line.FootOfPerpendicular(anchorC)) fixed = *foot;
            }
        } else if (start->mode == 2) {
            fixed = OppositeHandle(a, c, s, phi, canvas, handleType).position;
            fixed.x = fixed.x * ratio;
        }
        start->fixedX = fixed.x;
        start->fixedY = fixed.y;
        auto w = GetWidthFactorSetting();
        auto h = GetHeightFactorSetting();
        start->startWidthFactor = w ? w->GetValue(time) : ValueKey(1.0);
        start->startHeightFactor = h ? h->GetValue(time) : ValueKey(1.0);
        mScaleStart = start;
    }
    const ScaleStartedInfo& st = *mScaleStart;
    const PairF fixed(st.fixedX, st.fixedY);
    const PairF handle(st.handleX, st.handleY);
    if (mPlayerFix) {
        // With reference lines the pointer is first projected onto the line through the fixed
        // point and the handle, so a snapped point gives a ratio along the handle's own direction.
        const Line2D line(fixed, handle, false);
        if (auto foot = line.FootOfPerpendicular(pointer)) pointer = *foot;
        if (auto hit = SnapAlongSegment(canvas, fixed, pointer, mPlayerFix->horizontal, mPlayerFix->vertical))
            pointer = *hit;
    }
    const ValueKey d0 = PointDistance(fixed, handle);
    // A handle lying on the fixed point gives no length to divide by, so the step is dropped
    // without an event.
    if (d0 == ValueKey(0.0)) return;
    const PairF unit(1.0, 1.0);
    const double a0 = Degrees0To360(VectorAngle(fixed, handle, unit)).value;
    const double a1 = Degrees0To360(VectorAngle(fixed, pointer, unit)).value;
    double r = PointDistance(fixed, pointer).value / d0.value;
    const double diff = std::abs(a1 - a0);
    // A pointer more than 90 degrees off the handle's direction is behind the fixed point, and the
    // ratio turns negative to flip the frame. Taking the smaller of the two arcs handles the wrap:
    // 350 and 10 differ by 340, which counts as 20.
    if (std::min(diff, 360.0 - diff) > 90.0) r = -r;
    double rx = r, ry = r;
    if (!st.keepAspect) {
        // Without kept aspect, handles 0 and 1 leave the width alone and handles 2 and 3 leave the
        // height alone.
        if (handleType == 0 || handleType == 1) rx = 1.0;
        if (handleType == 2 || handleType == 3) ry = 1.0;
    }
    // A displayed side never shrinks below one canvas pixel: a zero factor would make the frame's
    // matrix singular. The sign is kept, so a side dragged over the fixed point still flips.
    const PairF fitted = ScaledSize(time, ratio, false);
    const auto wf = GetWidthFactorSetting();
    const auto hf = GetHeightFactorSetting();
    // This is the side's length in pixels at factor 1. A current factor of zero makes it infinite
    // or not a number, and limited then passes the new factor through unchanged.
    const double baseW = std::abs(fitted.x.value / (wf ? wf->GetValue(time).value : 1.0)) * canvas.width;
    const double baseH = std::abs(fitted.y.value / (hf ? hf->GetValue(time).value : 1.0)) * canvas.height;
    auto limited = [](double factor, double basePixels) {
        if (!std::isfinite(basePixels) || basePixels <= 0.0) return factor;
        // For a base of 400 pixels the least factor is 1 / 400 = 0.0025, so -0.001 becomes
        // -0.0025.
        const double least = 1.0 / basePixels;
        if (std::abs(factor) >= least) return factor;
        return std::signbit(factor) ? -least : least;
    };
    const double newW = limited(st.startWidthFactor.value * rx, baseW);
    const double newH = limited(st.startHeightFactor.value * ry, baseH);
    if (wf) wf->SetValue(time, ValueKey(newW));
    if (hf) hf->SetValue(time, ValueKey(newH));
    // The placement follows the ratio actually written along the dragged direction.
    if (st.startWidthFactor.value != 0.0 && rx != 1.0)
        r = newW / st.startWidthFactor.value;
    else if (st.startHeightFactor.value != 0.0 && ry != 1.0)
        r = newH / st.startHeightFactor.value;
    const PairF anchor(st.anchorX, st.anchorY);
    const PairF center(st.centerX, st.centerY);
    if (st.mode == 2) {
        const PairF moved = PointAtAngle(fixed, DegreesToRadians(ValueKey(a0)), ValueKey(d0.value * r));
        // The fixed point and the moved handle are opposite ends of the frame, so the new centre
        // is halfway between them. With the fixed point at x 0.2, the handle at 0.6 and a ratio of
        // 1.5, the handle moves to 0.8 and the centre to 0.5.
        const PairF cNew = (moved + fixed) / ValueKey(2.0);
        if (anchor == center) {
            // An anchor that sat on the centre moves along with it, so the offset stays zero.
            // Otherwise the anchor stays and the offset takes up the move.
            if (auto a = GetAnchorPositionSetting()) a->SetValue(time, PairF(cNew.x / ratio, cNew.y));
        } else {
            // The points already carry the aspect ratio in x, hence the ratio of 1 here.
            const PairF q = RotatePointByRatio(anchor, cNew, -st.rotation, ValueKey(1.0));
            if (auto o = GetCenterOffsetSetting())
                o->SetValue(time, PairF((q.x - st.anchorX) / ratio, q.y - st.anchorY));
        }
    } else if (st.mode == 1) {
        const ValueKey beta = VectorAngle(fixed, center, unit);
        // The centre's distance from the fixed point scales by the same ratio as the frame. Mode 0
        // needs no such step, because the centre itself is fixed.
        const PairF cNew = PointAtAngle(fixed, beta, ValueKey(PointDistance(fixed, center).value * r));
        const PairF q = RotatePointByRatio(anchor, cNew, -st.rotation, ValueKey(1.0));
        if (auto o = GetCenterOffsetSetting())
            o->SetValue(time, PairF((q.x - st.anchorX) / ratio, q.y - st.anchorY));
    }
    PostChangeEvent();
}

// Ends any drag. The stored starts must be dropped here, since the drag steps create a new one
// only when none is held, and the next drag would otherwise continue from the old geometry.
void Transformer::EndFix() {
    ClearGuides();
    mPlayerFix.reset();
    mScaleStart.reset();
    mAnchorRotateStart.reset();
    mCenterRotateStart.reset();
}

std::vector<RefLine> Transformer::CopyGuideItems() {
    // A copy is returned so that the caller can go through the guides without holding the mutex.
    std::lock_guard<std::mutex> lock(mGuideMutex);
    return mGuides;
}

// Writes default placement values at the given time. With nativeSize the factors are chosen so
// that the source appears at its display size; they stay 1 if there is no video stream or the
// fitted size is not positive.
void Transformer::ResetTransform(const TimeKey& time, const CanvasInfo& canvas, bool nativeSize) {
    ValueKey fw(1.0), fh(1.0);
    if (nativeSize) {
        auto attribute = GetMediaAttribute();
        auto stream = attribute ? std::dynamic_pointer_cast<VideoStream>(attribute->GetStream()) : nullptr;
        if (stream) {
            const PairF f = SourceFitSize(PairF(ValueKey(canvas.width), ValueKey(canvas.height)));
            const PairF n = stream->GetDisplaySize();
            if (f.x.value > 0.0 && f.y.value > 0.0) {
                // The factors are relative to the fitted size: a display width of 960 in a fitted
                // width of 1920 gives 0.5.
                fw = n.x / f.x;
                fh = n.y / f.y;
            }
        }
    }
    if (auto s = GetWidthFactorSetting()) s->SetValue(time, fw);
    if (auto s = GetHeightFactorSetting()) s->SetValue(time, fh);
    if (auto s = GetAnchorPositionSetting()) s->SetValue(time, PairF(0.5, 0.5));
    if (auto s = GetCenterOffsetSetting()) s->SetValue(time, PairF(0.0, 0.0));
    if (auto s = GetCenterRotationSetting()) s->SetValue(time, ValueKey(0.0));
    if (auto s = GetHFlipSetting()) s->SetValue(time, false);
    if (auto s = GetVFlipSetting()) s->SetValue(time, false);
    PostChangeEvent();
}
