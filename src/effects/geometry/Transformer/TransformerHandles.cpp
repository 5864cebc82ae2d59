// Handle positions, hit tests and containment of the transformer's frame.
#include <cmath>

#include "src/model/effectmodel/Attribute/CurveDynamicSetting.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/foundation/utils/Geometry.h"

namespace {

// Hit tolerance of key points in canvas pixels at scale 1.
constexpr double kHitTolerancePixels = 5.0;

}  // namespace

// Computes one handle's place in canvas fractions. Types 0 to 3 are the edge middles, 4 to 7 the
// corners, 8 the anchor, 9 the centre, 10 a point on the ray from the anchor through the centre,
// and 11 a point beyond one edge. Sizes may be negative for a flipped frame, and the handles then
// swap sides with it.
RectPoint Transformer::HandlePosition(const PairF& anchor, const PairF& center, const PairF& size,
                                      const ValueKey& phi, const CanvasInfo& canvas, int type) {
    const ValueKey ratio = canvas.AspectRatio();
    const ValueKey hw = size.x / ValueKey(2.0), hh = size.y / ValueKey(2.0);
    auto turned = [&](const ValueKey& dx, const ValueKey& dy) {
        // The offset is applied to the upright frame and then turned about the centre. The ratio
        // keeps the rotation true on a canvas that is not square.
        return RotatePointByRatio(center, PairF(center.x + dx, center.y + dy), phi, ratio);
    };
    switch (type) {
        case 0:
            return RectPoint(0, turned(0.0, hh));
        case 1:
            return RectPoint(1, turned(0.0, -hh));
        case 2:
            return RectPoint(2, turned(-hw, 0.0));
        case 3:
            return RectPoint(3, turned(hw, 0.0));
        case 4:
            return RectPoint(4, turned(-hw, hh));
        case 5:
            return RectPoint(5, turned(-hw, -hh));
        case 6:
            return RectPoint(6, turned(hw, hh));
        case 7:
            return RectPoint(7, turned(hw, -hh));
        case 8:
            return RectPoint(8, anchor);
        case 9:
            return RectPoint(9, center);
        case 10: {
            const ValueKey alpha = VectorAngleByRatio(anchor, center, ratio);
            const ValueKey d = canvas.ScaleByHeight(ValueKey(50.0));
            // The distance is laid off with x in units of the canvas height, so the handle keeps
            // the same distance from the anchor in every direction.
            PairF p = PointAtAngle(PairF(anchor.x * ratio, anchor.y), alpha, d);
            p.x = p.x / ratio;
            return RectPoint(10, p);
        }
        case 11: {
            // The gap takes the sign of the height so that it points outwards on a flipped frame
            // too. With a gap of 0.04, a height of 0.4 gives -0.2 - 0.04 = -0.24 from the centre,
            // and a height of -0.4 gives 0.24.
            const ValueKey e =
                canvas.ScaleByHeight(ValueKey(40.0)) * ValueKey(static_cast<double>(size.y.Sign()));
            PairF h = RotatePointByRatio(center, PairF(center.x, center.y - hh - e), phi, ratio);
            const PairF m = mCanvasToView ? mCanvasToView(h) : h;
            // If the handle would fall outside the view, it goes to the inner side of the same
            // edge, at -0.16 instead of -0.24 in that example. Without a mapping the canvas itself
            // counts as the view.
            if (m.x < 0.0 || m.x > ValueKey(1.0) || m.y < 0.0 || m.y > ValueKey(1.0)) {
                h = RotatePointByRatio(center, PairF(center.x, center.y - hh + e), phi, ratio);
            }
            return RectPoint(11, h);
        }
        default:
            return RectPoint(RectPoint::kNone, PairF(0.0, 0.0));
    }
}

RectPoint Transformer::HandleAt(const TimeKey& time, const CanvasInfo& canvas, int type) {
    const PairF a = AnchorPositionAt(time);
    return HandlePosition(a, AnchorCanvasPointFor(time, canvas, a), ScaledSizeFor(time, canvas, true),
                          DegreesToRadians(CenterRotationAt(time)), canvas, type);
}

// Returns types 4 to 7 in that order. It works on the geometry passed in, which lets MoveFix ask
// for corners of a placement not yet written.
std::vector<RectPoint> Transformer::CornerHandles(const PairF& anchor, const PairF& center, const PairF& size,
                                                  const ValueKey& phi, const CanvasInfo& canvas) {
    std::vector<RectPoint> handles;
    for (int type = 4; type <= 7; ++type)
        handles.push_back(HandlePosition(anchor, center, size, phi, canvas, type));
    return handles;
}

std::vector<RectPoint> Transformer::GetHandles(const TimeKey& time, const CanvasInfo& canvas) {
    const PairF a = AnchorPositionAt(time);
    return CornerHandles(a, AnchorCanvasPointFor(time, canvas, a), ScaledSizeFor(time, canvas, true),
                         DegreesToRadians(CenterRotationAt(time)), canvas);
}

std::vector<RectPoint> Transformer::FrameHandles(const PairF& anchor, const PairF& center, const PairF& size,
                                                 const ValueKey& phi, const CanvasInfo& canvas) {
    std::vector<RectPoint> handles;
    // Corners go before edges because HitTest takes the first match; on a small frame, where they
    // overlap, the corner wins.
    if (mHitConfig.corners) handles = CornerHandles(anchor, center, size, phi, canvas);
    if (mHitConfig.edges) {
        for (int type = 0; type <= 3; ++type)
            handles.push_back(HandlePosition(anchor, center, size, phi, canvas, type));
    }
    return handles;
}

RectPoint Transformer::OppositeHandle(const PairF& anchor, const PairF& center, const PairF& size,
                                      const ValueKey& phi, const CanvasInfo& canvas, int type) {
    // Indexed by handle type, the table pairs 0 with 1, 2 with 3, 4 with 7 and 5 with 6. ScaleFix
    // uses the partner as its fixed point.
    static const int opposite[8] = {1, 0, 3, 2, 7, 6, 5, 4};
    if (type < 0 || type > 7) return RectPoint(RectPoint::kNone, PairF(0.0, 0.0));
    return HandlePosition(anchor, center, size, phi, canvas, opposite[type]);
}

// Returns the first handle under the point, or kNone. The order of the candidates is therefore
// their priority.
RectPoint Transformer::HitTest(const TimeKey& time, const CanvasInfo& canvas, const PairF& point,
                               int modifiers) {
    const PairF a = AnchorPositionAt(time);
    const PairF c = AnchorCanvasPointFor(time, canvas, a);
    const PairF s = ScaledSizeFor(time, canvas, true);
    const ValueKey phi = DegreesToRadians(CenterRotationAt(time));
    std::vector<RectPoint> candidates;
    // With the anchor on the centre, the ray for handle 10 has no direction, so that handle is
    // left out.
    const bool apart = !(a.x == c.x) || !(a.y == c.y);
    const std::vector<RectPoint> frame = FrameHandles(a, c, s, phi, canvas);
    if (modifiers & kControl) {
        // The anchor can be hit only with Control held, and it then comes before the frame, as
        // does handle 10. Without Control the frame's handles come first.
        candidates.push_back(RectPoint(8, a));
        if (apart) candidates.push_back(HandlePosition(a, c, s, phi, canvas, 10));
        candidates.insert(candidates.end(), frame.begin(), frame.end());
    } else {
        candidates = frame;
        if (apart) candidates.push_back(HandlePosition(a, c, s, phi, canvas, 10));
    }
    candidates.push_back(HandlePosition(a, c, s, phi, canvas, 11));
    for (const RectPoint& handle : candidates) {
        if (handle.HitTest(canvas, phi, point, mHitConfig)) return handle;
    }
    return RectPoint(RectPoint::kNone, PairF(0.0, 0.0));
}

bool Transformer::ContainsPoint(const TimeKey& time, const CanvasInfo& canvas, const PairF& point) {
    const ValueKey ratio = canvas.AspectRatio();
    const PairF c = AnchorCanvasPointFor(time, canvas);
    const PairF s = ScaledSizeFor(time, canvas, true);
    // Turning the point back by the centre rotation lets it be compared with an upright frame.
    const PairF p = RotatePointByRatio(c, point, -DegreesToRadians(CenterRotationAt(time)), ratio);
    // Flipped frames have negative sizes, so absolute values are needed to keep the bounds in
    // order. The comparisons are strict: a point on the edge is outside, and a side of zero
    // contains nothing.
    const ValueKey hw = s.x.Abs() / ValueKey(2.0), hh = s.y.Abs() / ValueKey(2.0);
    return c.x - hw < p.x && p.x < c.x + hw && c.y - hh < p.y && p.y < c.y + hh;
}

// Looks up the time of an anchor key whose value lies near the point. It gives -1 if the anchor
// setting is not a curve or the canvas has no area.
TimeKey Transformer::AnchorKeyTimeAt(const CanvasInfo& canvas, const PairF& point) {
    auto curve = std::dynamic_pointer_cast<CurveDynamicSetting<PairF>>(GetSettingAt(mAnchorIndex));
    if (!curve || canvas.width <= 0 || canvas.height <= 0) return TimeKey(-1.0);
    const double r = kHitTolerancePixels * canvas.scale.value;
    // The radius is converted for each axis separately: 5 pixels on a 1000 x 500 canvas at scale 1
    // are 0.005 in x and 0.01 in y.
    return curve->FindKeyTimeOfValue(point, PairF(r / canvas.width, r / canvas.height), 0);
}
