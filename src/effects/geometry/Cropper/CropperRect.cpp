/*
 * Keeps the crop rectangle as centre and size in fractions of the canvas, with y growing upwards,
 * and lets the pointer resize, move or turn it. UpdateFromMargins loads it, StartFix chooses the
 * kind of drag and records the starting state in started, Fix applies each pointer position, and
 * EndFix closes the drag. While started is set, refreshes from the settings are ignored. Resizes
 * and moves are computed from the recorded state, so pointer steps do not add up errors. The
 * image's own turn is kept in rotate, apart from the upright rectangle.
 */
#include "src/effects/geometry/Cropper/CropperRect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Line2D.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Handle types 0 to 3 are the top, bottom, left and right edges; 4 to 7 are the top left, bottom
// left, top right and bottom right corners. A corner answers true to two of these four tests, an
// edge to one.
bool TopSide(int type) {
    return type == 0 || type == 4 || type == 6;
}
bool BottomSide(int type) {
    return type == 1 || type == 5 || type == 7;
}
bool LeftSide(int type) {
    return type == 2 || type == 4 || type == 5;
}
bool RightSide(int type) {
    return type == 3 || type == 6 || type == 7;
}

// v inside (lo, hi), else the bound it reached (tolerant compares).
ValueKey ClampBetween(const ValueKey& v, const ValueKey& lo, const ValueKey& hi) {
    // The lower bound is tested first, so it wins when the range is empty.
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return v;
}

// Adds a single turn, so the input must not lie below -360: -90 becomes 270.
double PositiveDegrees(double degrees) {
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

}  // namespace

CropperRect::CropperRect() : Rect2D(0, 2) {}

CropperRect::~CropperRect() = default;

// Fills only the frame fields, of which HitTest uses the size and rotation for the mouse shape.
// The crop rectangle itself is not touched.
void CropperRect::Set(const TimeKey& newTime, const PairF& centre, const PairF& size,
                      const ValueKey& rotation) {
    time = newTime;
    frameCentre = centre;
    frameSize = size;
    frameRotation = rotation;
}

void CropperRect::MarginsToRect(const ValueKey& left, const ValueKey& right, const ValueKey& top,
                                const ValueKey& bottom, PairF& centre, PairF& size) {
    const double l = left.value, b = bottom.value;
    // Margins that overlap give a zero size instead of a negative one, with left and bottom
    // winning: left 0.7 and right 0.5 put both sides at 0.7.
    const double r = std::max(1.0 - right.value, l);
    const double t = std::max(1.0 - top.value, b);
    centre = PairF((l + r) / 2.0, (b + t) / 2.0);
    size = PairF(r - l, t - b);
}

// Inverse of MarginsToRect, without clamping: centre x 0.625 with width 0.75 gives left 0.25 and
// right 0. A rectangle reaching past the canvas yields a negative margin.
CropperRect::Margins CropperRect::CropMarginsFromRect(const PairF& centre, const PairF& size) {
    const double x = centre.x.value, y = centre.y.value, w = size.x.value, h = size.y.value;
    return Margins{ValueKey(x - w / 2.0), ValueKey(1.0 - (x + w / 2.0)), ValueKey(1.0 - (y + h / 2.0)),
                   ValueKey(y - h / 2.0)};
}

void CropperRect::UpdateFromMargins(const ValueKey& left, const ValueKey& right, const ValueKey& top,
                                    const ValueKey& bottom, const ValueKey& newRatio,
                                    const ValueKey& rotation, const CanvasInfo& canvasInfo) {
    if (started) return;  // a refresh must not overwrite a rectangle being dragged
    PairF centre, size;
    MarginsToRect(left, right, top, bottom, centre, size);
    // The base's Set takes the geometry, and its rotation stays 0 because the rectangle is
    // upright; the angle goes into rotate instead.
    Rect2D::Set(centre, size, ValueKey(0.0), canvasInfo);
    ratio = newRatio;
    // The sign is opposite to the setting's, which is why EndFix negates the value it hands back.
    rotate = -rotation;
}

// Answers the first handle hit in a fixed order of preference, corners before edges, or kNone with
// a shape that tells inside from outside.
RectPoint CropperRect::HitTest(const PairF& point, MouseShape& mouseShape, bool modifiers) const {
    // A rectangle at the lower left tries its top right corner (6) first, and right and top before
    // left and bottom. A centre at exactly 0.5 counts as right and upper half.
    const bool leftHalf = geometry.centreX < ValueKey(0.5);
    const bool bottomHalf = geometry.centreY < ValueKey(0.5);
    // Handles facing the middle of the canvas first: they matter when a small rectangle's boxes overlap.
    int order[8];
    if (leftHalf && bottomHalf) {
        std::copy_n((const int[]){6, 7, 4, 5}, 4, order);
    } else if (leftHalf) {
        std::copy_n((const int[]){7, 6, 5, 4}, 4, order);
    } else if (bottomHalf) {
        std::copy_n((const int[]){4, 5, 6, 7}, 4, order);
    } else {
        std::copy_n((const int[]){5, 4, 7, 6}, 4, order);
    }
    order[4] = leftHalf ? 3 : 2;
    order[5] = leftHalf ? 2 : 3;
    order[6] = bottomHalf ? 0 : 1;
    order[7] = bottomHalf ? 1 : 0;
    const ValueKey angle = DegreesToRadians(geometry.rotation);
    for (int type : order) {
        if ((type >= 4 && !options.corners) || (type < 4 && !options.edges)) continue;
        const RectPoint handle = Anchor(type);
        if (handle.type == RectPoint::kNone) continue;
        if (handle.HitTest(canvas, angle, point, options)) {
            mouseShape = handle.MouseShapeFor(canvas, PivotPoint(), modifiers, frameRotation, frameSize);
            return handle;
        }
    }
    const PairF copy = point;
    mouseShape.shape = Contains(copy) ? 15 : 14;
    return RectPoint(RectPoint::kNone, PairF(0.0, 0.0));
}

// Chooses the drag from where the press lands: a handle resizes, the inside moves, anywhere else
// rotates. It returns true in all three cases.
bool CropperRect::StartFix(const PairF& point, int modifiers, MouseShape& mouseShape) {
    // A second start without an EndFix is logged and then replaces the record, so the earlier
    // starting state is lost.
    if (started) LOG_WARN("Repeated calls for CropperRect::StartFix.");
    const RectPoint hit = HitTest(point, mouseShape, modifiers != 0);
    auto record = std::make_shared<StartedInfo>();
    record->startGeometry = GetInfo();
    record->startRotate = rotate;
    record->startPoint = point;
    record->modifiers = modifiers;
    record->mouseShape = mouseShape;
    // Pivot and size are a snapshot from the press; FixFree and FixMove build on them instead of
    // on the result of the previous step.
    record->pivot = PivotPoint();
    record->size = PairF(geometry.sizeW, geometry.sizeH);
    record->changed = false;
    started = record;
    if (hit.type != RectPoint::kNone) {  // a resize
        record->handle = std::make_shared<RectPoint>(hit);
        // The ratio resize holds this point fixed while the dragged handle moves.
        record->opposite = OppositeAnchor(hit.type).position;
        return true;
    }
    if (Contains(point)) return true;  // a move
    // A rotation of the image about the rectangle's middle.
    const ValueKey a =
        RadiansToDegrees(VectorAngle(record->pivot, point, PairF(canvas.width, canvas.height)));
    // Besides holding the angle, a non-null startAngle is what tells Fix that this drag is a
    // rotation and not a move.
    record->startAngle = std::make_shared<ValueKey>(PositiveDegrees(a.value));
    record->startRotation = ValueKey(PositiveDegrees(std::fmod(record->startRotate.value, 360.0)));
    return true;
}

// Does nothing before StartFix. The modifiers argument is not used here.
bool CropperRect::Fix(const PairF& point, MouseShape& mouseShape, int) {
    if (!started) return false;
    // Recomputed on every call from the pointer, not the rectangle, so returning to the press
    // point clears it again.
    started->changed = !(point.x == started->startPoint.x) || !(point.y == started->startPoint.y);
    if (started->handle && ratio > ValueKey(0.0)) {
        FixKeepingRatio(point);
    } else if (started->handle) {
        FixFree(point);
    } else if (started->startAngle) {
        FixRotation(point);
    } else {
        FixMove(point);
    }
    mouseShape = started->mouseShape;
    return true;
}

// The point only refreshes the mouse shape; the rectangle stays where the last Fix left it, so the
// final position must go through Fix first. The result tells whether the pointer ended away from
// the press.
bool CropperRect::EndFix(const PairF& point, MouseShape& mouseShape,
                         std::shared_ptr<Rect2DInfo>& startGeometry, ValueKey* startRotationValue) {
    if (!started) return false;
    HitTest(point, mouseShape, false);
    startGeometry = std::make_shared<Rect2DInfo>(started->startGeometry);
    // Handed back too, so that a cancel or an undo step restores a rotation made by the drag.
    if (startRotationValue) *startRotationValue = -started->startRotate;
    const bool changed = started->changed;
    started.reset();
    return changed;
}

// Pointer travel in pixels that still counts as no movement. The division is whole: 800 gives 1,
// 1920 gives 2, and 4000 and above stay at 5.
int CropperRect::DeadZone() const {
    const int t = std::max(canvas.width, canvas.height) / 1000 + 1;
    return std::clamp(t, 0, 5);
}

void CropperRect::StoreRect(const PairF& centre, const PairF& size) {
    geometry.centreX = centre.x;
    geometry.centreY = centre.y;
    geometry.sizeW = size.x;
    geometry.sizeH = size.y;
}

// Works in canvas pixels, because the ratio is one of pixels, and turns the result back into
// fractions at the end; both canvas sides must therefore be above zero.
void CropperRect::FixKeepingRatio(const PairF& point) {
    const double wc = canvas.width, hc = canvas.height;
    const double r = ratio.value;
    const int type = started->handle->type;
    double x = std::clamp(point.x.value, 0.0, 1.0) * wc;
    double y = std::clamp(point.y.value, 0.0, 1.0) * hc;
    const double ox = started->opposite.x.value * wc;
    const double oy = started->opposite.y.value * hc;
    // The pointer never crosses the opposite handle.
    x = RightSide(type) ? std::max(x, ox) : std::min(x, ox);
    y = TopSide(type) ? std::max(y, oy) : std::min(y, oy);
    double cx = 0.0, cy = 0.0, w = 0.0, h = 0.0;
    // A side handle sets the width and the height follows from the ratio. If that is taller than
    // the canvas, the height limits both: ratio 1 on 1920x1080 with a pointer 1500 from the left
    // edge ends at 1080x1080.
    if (type == 2 || type == 3) {
        w = std::fabs(x - ox);
        cy = oy;
        if (ValueKey(w) == ValueKey(0.0)) {
            cx = ox;
            w = 0.0;
            h = 0.0;
        } else {
            h = w / r;
            if (h > hc) {
                h = hc;
                w = h * r;
            }
            cx = type == 3 ? ox + w / 2.0 : ox - w / 2.0;
        }
        // The rectangle grows evenly about the opposite handle's height, then slides back inside:
        // cy 200 with h 600 would reach -100, so cy becomes 300.
        if (cy + h / 2.0 > hc) {
            cy = hc - h / 2.0;
        } else if (cy - h / 2.0 < 0.0) {
            cy = h / 2.0;
        }
    } else if (type == 0 || type == 1) {
        h = std::fabs(y - oy);
        cx = ox;
        if (ValueKey(h) == ValueKey(0.0)) {
            cy = oy;
            w = 0.0;
            h = 0.0;
        } else {
            w = h * r;
            if (w > wc) {
                w = wc;
                h = w / r;
            }
            cy = type == 0 ? oy + h / 2.0 : oy - h / 2.0;
        }
        if (cx + w / 2.0 > wc) {
            cx = wc - w / 2.0;
        } else if (cx - w / 2.0 < 0.0) {
            cx = w / 2.0;
        }
    } else {
        // A corner moves along the diagonal of the ratio through the opposite corner.
        const double dx = (type == 6 || type == 7) ? r : -r;
        const double dy = (type == 4 || type == 6) ? 1.0 : -1.0;
        const ValueKey angle = VectorAngle(PairF(0.0, 0.0), PairF(dx, dy), PairF(1.0, 1.0));
        const Line2D line(PairF(ox, oy), angle);
        // Projects the pointer onto the diagonal, so that each corner position has the wanted
        // ratio. Without a foot point the pointer is used as it is.
        if (auto foot = line.FootOfPerpendicular(PairF(x, y))) {
            x = foot->x.value;
            y = foot->y.value;
        }
        auto inRange = [](const std::shared_ptr<ValueKey>& v, double hi) {
            return v && *v >= ValueKey(0.0) && *v <= ValueKey(hi);
        };
        // Where the projected corner leaves the canvas, it slides back along the diagonal, which
        // keeps the ratio. With ratio 1, opposite corner (1000, 200) and pointer (1920, 1080), the
        // foot is (1900, 1100); on a canvas 1080 high it becomes (1880, 1080), a square of 880.
        if (y > hc) {
            auto at = line.XAt(ValueKey(hc));
            if (inRange(at, wc)) {
                x = at->value;
                y = hc;
            }
        }
        if (y < 0.0) {
            auto at = line.XAt(ValueKey(0.0));
            if (inRange(at, wc)) {
                x = at->value;
                y = 0.0;
            }
        }
        if (x > wc) {
            auto at = line.YAt(ValueKey(wc));
            if (inRange(at, hc)) {
                y = at->value;
                x = wc;
            }
        }
        if (x < 0.0) {
            auto at = line.YAt(ValueKey(0.0));
            if (inRange(at, hc)) {
                y = at->value;
                x = 0.0;
            }
        }
        // A corner dragged onto its opposite leaves w and h at the zeros set above.
        if (ValueKey(x) == ValueKey(ox) && ValueKey(y) == ValueKey(oy)) {
            cx = ox;
            cy = oy;
        } else {
            cx = (x + ox) / 2.0;
            cy = (y + oy) / 2.0;
            w = std::fabs(x - ox);
            h = std::fabs(y - oy);
        }
    }
    StoreRect(PairF(cx / wc, cy / hc), PairF(w / wc, h / hc));
}

// Moves only the sides the handle touches, starting from the margins at the press; each is held
// between the canvas border and the opposite side, so the rectangle cannot turn inside out.
void CropperRect::FixFree(const PairF& pointer) {
    const double wc = canvas.width, hc = canvas.height;
    const int t = DeadZone();
    PairF point = pointer;
    const PairF& start = started->handle->position;
    // Close to the handle's starting place the pointer is put exactly on it, so a click or a small
    // tremor leaves the rectangle as it was. Both axes must be within the limit.
    if (ValueKey((point.x.value - start.x.value) * wc).Abs() <= ValueKey(t) &&
        ValueKey((point.y.value - start.y.value) * hc).Abs() <= ValueKey(t)) {
        point = start;
    }
    const Margins m = CropMarginsFromRect(started->pivot, started->size);
    ValueKey l = m.left, r = m.right, top = m.top, b = m.bottom;
    const int type = started->handle->type;
    if (LeftSide(type)) l = ClampBetween(point.x, ValueKey(0.0), ValueKey(1.0 - r.value));
    if (RightSide(type)) r = ValueKey(1.0 - ClampBetween(point.x, l, ValueKey(1.0)).value);
    if (TopSide(type)) top = ValueKey(1.0 - ClampBetween(point.y, b, ValueKey(1.0)).value);
    if (BottomSide(type)) b = ClampBetween(point.y, ValueKey(0.0), ValueKey(1.0 - top.value));
    PairF centre, size;
    MarginsToRect(l, r, top, b, centre, size);
    StoreRect(centre, size);
}

void CropperRect::FixRotation(const PairF& point) {
    const double a = PositiveDegrees(
        RadiansToDegrees(VectorAngle(started->pivot, point, PairF(canvas.width, canvas.height))).value);
    // Both terms lie within one turn, so a single correction each way is enough. A pointer going
    // from 350 to 10 degrees gives -340, which becomes 20.
    double r = started->startRotation.value + (a - started->startAngle->value);
    if (r < 0.0) r += 360.0;
    if (r >= 360.0) r -= 360.0;
    // Right angles catch the pointer within three degrees.
    if (r > 357.0 || r < 3.0) {
        r = 0.0;
    } else if (r > 87.0 && r < 93.0) {
        r = 90.0;
    } else if (r > 177.0 && r < 183.0) {
        r = 180.0;
    } else if (r > 267.0 && r < 273.0) {
        r = 270.0;
    }
    const double c = PositiveDegrees(std::fmod(rotate.value, 360.0));
    // Takes the short way round from the present angle: from 350 to 10 is +20, not -340, so a
    // value of 710 goes on to 730.
    double d = r - c;
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    // Whole turns made earlier stay in the value.
    rotate = ValueKey(rotate.value + d);
}

// Shifts the rectangle with its size unchanged and stops it at the canvas borders.
void CropperRect::FixMove(const PairF& point) {
    const double wc = canvas.width, hc = canvas.height;
    // Types 5 and 6 are opposite corners, so their minimum and maximum give the full extent on
    // both axes.
    const PairF c5 = AnchorFrom(started->pivot, started->size, ValueKey(0.0), 5).position;
    const PairF c6 = AnchorFrom(started->pivot, started->size, ValueKey(0.0), 6).position;
    const double minX = std::min(c5.x.value, c6.x.value), maxX = std::max(c5.x.value, c6.x.value);
    const double minY = std::min(c5.y.value, c6.y.value), maxY = std::max(c5.y.value, c6.y.value);
    double dx = point.x.value - started->startPoint.x.value;
    double dy = point.y.value - started->startPoint.y.value;
    // The shift is cut to the room left: with the right side at 0.9, a dx of 0.3 becomes 0.1.
    if (dx + maxX > 1.0) dx = 1.0 - maxX;
    if (dx + minX < 0.0) dx = -minX;
    if (dy + maxY > 1.0) dy = 1.0 - maxY;
    if (dy + minY < 0.0) dy = -minY;
    const int t = DeadZone();
    if (ValueKey(dx * wc).Abs() <= ValueKey(t) && ValueKey(dy * hc).Abs() <= ValueKey(t)) {
        dx = 0.0;
        dy = 0.0;
    }
    StoreRect(PairF(started->pivot.x.value + dx, started->pivot.y.value + dy), started->size);
}

// The size, in canvas fractions, at which SourceMvp draws the image under the current turn. An
// empty canvas gives (1, 1), which also avoids dividing by zero.
PairF CropperRect::CoverSize() const {
    const double wc = canvas.width, hc = canvas.height;
    if (wc <= 0.0 || hc <= 0.0) return PairF(1.0, 1.0);
    const ValueKey degrees = rotate;
    // Whole multiples of 90 degrees are solved by plain proportion, without trigonometry.
    if (degrees.IsInteger() && degrees.ToInt64() % 90 == 0) {
        // Compared with 0 and not 1, because the remainder for -90 is -1.
        const bool odd = (degrees.ToInt64() / 90) % 2 != 0;
        double iw = wc, ih = hc;
        if (odd) std::swap(iw, ih);
        // Scales the turned image until it covers the canvas. On 1920x1080 at 90 degrees it starts
        // as 1080x1920 and grows to 1920x3413; swapped back and divided by the canvas, that is
        // 1.778 on both axes.
        if (iw / ih >= wc / hc) {
            iw = iw * hc / ih;
            ih = hc;
        } else {
            ih = ih * wc / iw;
            iw = wc;
        }
        if (odd) std::swap(iw, ih);
        return PairF(iw / wc, ih / hc);
    }
    PairF fitted(wc, hc);
    ScaleToFit(fitted, PairF(wc, hc));
    const double fw = fitted.x.value, fh = fitted.y.value;
    const ValueKey angle = DegreesToRadians(degrees);
    const PairF edges[4][2] = {{PairF(-fw / 2, -fh / 2), PairF(fw / 2, -fh / 2)},
                               {PairF(fw / 2, -fh / 2), PairF(fw / 2, fh / 2)},
                               {PairF(fw / 2, fh / 2), PairF(-fw / 2, fh / 2)},
                               {PairF(-fw / 2, fh / 2), PairF(-fw / 2, -fh / 2)}};
    ValueKey k(1.0);
    for (const PairF& corner :
         {PairF(-wc / 2, -hc / 2), PairF(wc / 2, -hc / 2), PairF(wc / 2, hc / 2), PairF(-wc / 2, hc / 2)}) {
        // Turns the canvas corners instead of the image, so the image's edges can stay parallel to
        // the axes. One k is carried through all sixteen pairs of corner and edge.
        const PairF turned = RotatePoint(PairF(0.0, 0.0), corner, angle, PairF(1.0, 1.0));
        for (const auto& edge : edges) MinRayHitRatio(turned, edge[0], edge[1], k);
    }
    return PairF(k.value * wc / fw, k.value * hc / fh);
}

// Places the whole image at the canvas middle; the crop rectangle has no part in it. Its turn
// comes from rotate, so a rotation drag shows here at once.
MvpMatrices CropperRect::SourceMvp() const {
    return ComputeMvp(canvas, PairF(0.5, 0.5), CoverSize(), DegreesToRadians(rotate), false);
}
