/*
 * Draws the marks, handles and frames of on-screen controls through the owner's painter. Begin
 * opens a Skia frame and records the target's size and the scale; the Draw methods follow, and End
 * closes the frame and sets both values to -1, after which CanDraw turns drawing away until the
 * next Begin. Points come in with y counted from the bottom. Skia flips them for the Skia calls,
 * while Normal turns them into fractions of the target for the other render calls, so each shape
 * must use the conversion that fits its call.
 */
#include "src/effects/controls/CtrlPainter.h"

#include <algorithm>
#include <cmath>

#include "src/gl/opengl/FrameBufferObject.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/foundation/utils/Geometry.h"

namespace {

PairF Pt(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

PairF Turn(PairF centre, PairF point, double angle) {
    return RotatePoint(centre, point, ValueKey(angle), Pt(1.0, 1.0));
}

// Zero counts as positive, so the result can be used as a factor without wiping out a length.
double SignOf(double v) {
    return v < 0.0 ? -1.0 : 1.0;
}

}  // namespace

CtrlPainter::CtrlPainter(GLCtrlBase* owner)
    : owner(owner),
      glPainter(owner ? owner->GetGLContext() : nullptr),
      viewport(Pt(1920, 1080)),
      scale(1.0) {}

void CtrlPainter::Begin(ValueKey passScale) {
    // The context may not have been there at construction, so it is asked for again. If it is
    // still missing, no frame is opened, and End skips closing one.
    if (!glPainter && owner) glPainter = owner->GetGLContext();
    if (!glPainter) return;
    glPainter->SkiaBeginFrame(nullptr);
    FrameBufferObject* target = glPainter->GetFrameBuffer();
    // Without a frame buffer the size becomes -1 by -1, which makes CanDraw fail; the Skia frame
    // is open all the same and still needs End.
    viewport = target ? Pt(target->GetWidth(), target->GetHeight()) : Pt(-1, -1);
    scale = passScale;
}

void CtrlPainter::End() {
    viewport = Pt(-1, -1);
    scale = ValueKey(-1.0);
    if (glPainter) glPainter->SkiaEndFrame();
}

bool CtrlPainter::CanDraw() const {
    if (!glPainter) return false;
    // The target is refused when both sides are at most 1; a strip of 1 by 500 passes.
    if (viewport.x <= ValueKey(1.0) && viewport.y <= ValueKey(1.0)) return false;
    return ValueKey(0.0) < scale;
}

// With a target 1080 high, y 100 becomes 980. The same step undoes itself, so a point must go
// through it exactly once.
PairF CtrlPainter::Skia(PairF p) const {
    return Pt(p.x.value, viewport.y.value - p.y.value);
}

// In a target 1920 wide, x 960 becomes 0.5. The y axis keeps its direction here, unlike in Skia.
PairF CtrlPainter::Normal(PairF p) const {
    return Pt(p.x.value / viewport.x.value, p.y.value / viewport.y.value);
}

void CtrlPainter::DrawCenterMark(PairF point) {
    if (!CanDraw()) return;
    glPainter->SkiaRenderCircleStroke(Skia(point), ValueKey(S(50)), kCentreMark, kNone);
}

void CtrlPainter::DrawAnchorMark(PairF point) {
    if (!CanDraw()) return;
    const PairF p = Skia(point);
    const double arm = S(11.5);
    // The cross goes first because the discs cover its middle: arms of 11.5 remain visible outside
    // the disc of 8.5. The disc of 7.5 then leaves a ring of the outer colour.
    glPainter->SkiaRenderLine(Pt(p.x.value - arm, p.y.value), Pt(p.x.value + arm, p.y.value), ValueKey(1.0),
                              kAnchorCross, kNone);
    glPainter->SkiaRenderLine(Pt(p.x.value, p.y.value - arm), Pt(p.x.value, p.y.value + arm), ValueKey(1.0),
                              kAnchorCross, kNone);
    glPainter->SkiaRenderCircle(p, ValueKey(S(8.5)), kAnchorOuter, kNone);
    glPainter->SkiaRenderCircle(p, ValueKey(S(7.5)), kAnchorInner, kNone);
    glPainter->SkiaRenderCircle(p, ValueKey(S(1.5)), kWhite, kNone);
}

void CtrlPainter::DrawRoundHandle(PairF point) {
    if (!CanDraw()) return;
    glPainter->SkiaRenderCircle(Skia(point), ValueKey(S(4.5)), kRoundHandle, kNone);
    glPainter->SkiaRenderCircle(Skia(point), ValueKey(S(2.5)), kBlack, kNone);
}

void CtrlPainter::DrawCross(PairF point) {
    if (!CanDraw()) return;
    const double x = point.x.value, y = point.y.value;
    // The black pass is wider and longer and has to come first, so that the thin white cross drawn
    // over it keeps a dark border.
    for (const auto& [arm, width, colour] : {std::tuple{8.5, 3.0, kBlack}, std::tuple{7.5, 1.0, kWhite}}) {
        const double a = S(arm);
        glPainter->RenderLine(Normal(Pt(x - a, y)), Normal(Pt(x + a, y)), ValueKey(width), ValueKey(0.0),
                              colour, viewport);
        glPainter->RenderLine(Normal(Pt(x, y - a)), Normal(Pt(x, y + a)), ValueKey(width), ValueKey(0.0),
                              colour, viewport);
    }
}

void CtrlPainter::DrawRotateHandle(PairF centre, ValueKey angle) {
    if (!CanDraw()) return;
    const double t = angle.value;
    const PairF c = Skia(centre);
    glPainter->SkiaRenderCircle(c, ValueKey(S(11.5)), kWhite, kNone);
    // The small dot is placed in flipped coordinates, where a larger y lies lower, so at angle 0
    // it sits below the centre. The flip also reverses the sense of rotation, hence -t here and +t
    // for the shapes below, which are turned before Normal.
    glPainter->SkiaRenderCircle(Turn(c, Pt(c.x.value, c.y.value + S(3)), -t), ValueKey(S(1)), kBlack, kNone);
    const double x = centre.x.value, y = centre.y.value;
    glPainter->RenderRectColorSeparation(Normal(Turn(centre, Pt(x - S(6.5), y + S(0.5)), t)),
                                         ValueKey(S(4.6)), ValueKey(S(4.6)), ValueKey(t), ValueKey(0.0),
                                         kBlack, kClearWhite, viewport);
    // The right-hand piece mirrors the left one's place and is turned a quarter turn further back.
    glPainter->RenderRectColorSeparation(Normal(Turn(centre, Pt(x + S(6.5), y + S(0.5)), t)),
                                         ValueKey(S(4.6)), ValueKey(S(4.6)), ValueKey(t - kPi / 2),
                                         ValueKey(0.0), kBlack, kClearWhite, viewport);
    glPainter->RenderArc(Normal(Turn(centre, Pt(x - S(6), y - S(0.5)), t)), ValueKey(S(6)), ValueKey(S(6)),
                         Pt(S(9), S(9)), ValueKey(S(8.5)), ValueKey(t), kBlack, viewport);
    glPainter->RenderArc(Normal(Turn(centre, Pt(x + S(6), y - S(0.5)), t)), ValueKey(S(6)), ValueKey(S(6)),
                         Pt(-S(3), S(9)), ValueKey(S(8.5)), ValueKey(t), kBlack, viewport);
}

void CtrlPainter::DrawControlHandle(PairF point) {
    if (!CanDraw()) return;
    // These radii do not go through S, so the handle keeps its size whatever scale Begin was
    // given.
    glPainter->SkiaRenderCircle(Skia(point), ValueKey(4.0), kBlack, kNone);
    glPainter->SkiaRenderCircle(Skia(point), ValueKey(3.0), kWhite, kNone);
}

void CtrlPainter::DrawKeyPoint(PairF point, bool selected) {
    if (!CanDraw()) return;
    const PairF p = Skia(point);
    // The rectangle is given by its corner, so half the side is taken off the centre: 4.5 for a
    // side of 9. An eighth of a full turn stands it on its tip as a diamond, and the smaller one
    // on top shows the selection.
    glPainter->SkiaRenderRect(ValueKey(p.x.value - S(4.5)), ValueKey(p.y.value - S(4.5)), ValueKey(S(9)),
                              ValueKey(S(9)), ValueKey(kPi / 4), kWhite, kNone);
    glPainter->SkiaRenderRect(ValueKey(p.x.value - S(3)), ValueKey(p.y.value - S(3)), ValueKey(S(6)),
                              ValueKey(S(6)), ValueKey(kPi / 4), selected ? kKeySelected : kKeyUnselected,
                              kNone);
}

void CtrlPainter::DrawCircle(PairF centre, ValueKey radius, ColorRGBA fill, ColorRGBA outline) {
    if (!CanDraw()) return;
    glPainter->SkiaRenderCircle(Skia(centre), radius, fill, outline);
}

void CtrlPainter::DrawLine(PairF from, PairF to, int width, ColorRGBA colour) {
    if (!CanDraw()) return;
    glPainter->SkiaRenderLine(Skia(from), Skia(to), ValueKey(width), colour, kNone);
}

void CtrlPainter::DrawThinLine(PairF from, PairF to, ColorRGBA colour) {
    if (!CanDraw()) return;
    glPainter->SkiaRenderLine(Skia(from), Skia(to), ValueKey(1.0), colour, kNone);
}

void CtrlPainter::DrawOutlinedLine(PairF from, PairF to) {
    if (!CanDraw()) return;
    glPainter->SkiaRenderLine(Skia(from), Skia(to), ValueKey(1.0), kBlack, kWhite);
}

void CtrlPainter::DrawPolylines(std::vector<std::vector<PairF>> lists) {
    DrawColoredPolylines(std::move(lists), kPath);
}

void CtrlPainter::DrawColoredPolylines(std::vector<std::vector<PairF>> lists, ColorRGBA colour) {
    if (!CanDraw()) return;
    // The lists were passed by value, so flipping the points in place leaves the caller's points
    // as they were.
    for (auto& list : lists)
        for (PairF& p : list) p = Skia(p);
    glPainter->SkiaRenderPolylines(lists, ValueKey(1.0), colour, kNone);
}

void CtrlPainter::DrawBezierPaths(std::vector<std::vector<PairF>> lists) {
    if (!CanDraw()) return;
    for (auto& list : lists)
        for (PairF& p : list) p = Skia(p);
    glPainter->SkiaRenderBezier(lists, kPath, kNone);
}

void CtrlPainter::DrawRectOutline(PairF centre, PairF size, ValueKey angle, ColorRGBA colour) {
    if (!CanDraw()) return;
    const PairF c = Skia(centre);
    // Size and colour are used as given; the angle is negated because the flipped y axis reverses
    // the turn.
    glPainter->SkiaRenderRectStroke(ValueKey(c.x.value - size.x.value / 2),
                                    ValueKey(c.y.value - size.y.value / 2), size.x, size.y,
                                    ValueKey(-angle.value), colour, kNone);
}

void CtrlPainter::DrawFrame(PairF centre, PairF size, ValueKey angle, bool edges, bool corners) {
    if (!CanDraw()) return;
    const PairF c = Skia(centre);
    const double cx = c.x.value, cy = c.y.value, w = size.x.value, h = size.y.value, t = angle.value;
    // The size may be negative. With centre 100 and width -40, L is 120 and R is 80, so L lies to
    // the right of R.
    const double L = cx - w / 2, R = L + w, T = cy - h / 2, B = T + h;
    // The mark length carries the sign of the side, so L + u still points inwards on a mirrored
    // frame. It is also capped by the side itself: a width of 10 gives marks of 10, which do not
    // run past the opposite corner.
    const double u = SignOf(w) * std::min(S(18), std::fabs(w));
    const double v = SignOf(h) * std::min(S(18), std::fabs(h));
    // Corner points are laid out unrotated and turned here about the centre by the same negated
    // angle as the rectangle, which keeps the marks on its outline.
    auto q = [&](double x, double y) { return Turn(c, Pt(x, y), -t); };
    glPainter->SkiaRenderRectStroke(ValueKey(L), ValueKey(T), ValueKey(w), ValueKey(h), ValueKey(-t), kBlack,
                                    kWhite);
    if (edges) {
        // Each mark is centred on its side, reaching half its length either way.
        glPainter->SkiaRenderPolylines({{q(L, cy - v / 2), q(L, cy + v / 2)},
                                        {q(R, cy - v / 2), q(R, cy + v / 2)},
                                        {q(cx - u / 2, T), q(cx + u / 2, T)},
                                        {q(cx - u / 2, B), q(cx + u / 2, B)}},
                                       ValueKey(S(3)), kWhite, kNone);
    }
    if (corners) {
        glPainter->SkiaRenderPolylines({{q(L + u, T), q(L, T), q(L, T + v)},
                                        {q(R - u, T), q(R, T), q(R, T + v)},
                                        {q(R - u, B), q(R, B), q(R, B - v)}},
                                       ValueKey(S(3)), kCorner, kNone);
        // The corner at L, B is drawn separately and gets a disc that the other three lack; the
        // disc comes last so that it lies over the strokes.
        glPainter->SkiaRenderPathStroke({q(L + u, B), q(L, B), q(L, B - v)}, ValueKey(S(3)), kCorner, kNone);
        glPainter->SkiaRenderCircle(q(L, B), ValueKey(S(2.5)), kOrigin, kNone);
    }
}

void CtrlPainter::DrawTransformFrame(PairF centre, PairF size, ValueKey angle, const HandleOptions& config) {
    // Of the options, edges and corners are the two that are read here.
    DrawFrame(centre, size, angle, config.edges, config.corners);
}

void CtrlPainter::DrawTextFrame(PairF centre, PairF size, ValueKey angle) {
    DrawFrame(centre, size, angle, false, true);
}

void CtrlPainter::DrawSplitLine(PairF point) {
    if (!CanDraw()) return;
    // The side is cut to a whole number and made odd: 24 becomes 25, with k 12. For 23, k is 11
    // and the box runs from x - 12 to x + 11.
    int f = static_cast<int>(S(23));
    if (f % 2 == 0) ++f;
    const int k = f / 2;
    const PairF p = Skia(point);
    const double x = p.x.value, y = p.y.value;
    glPainter->SkiaRenderRoundRect(ValueKey(x - (k + 1)), ValueKey(y - (k + 1)), ValueKey(f), ValueKey(f),
                                   kWhite, kNone);
    glPainter->SkiaRenderLine(Pt(x, y - S(6)), Pt(x, y + S(6)), ValueKey(1.0), kSplit, kNone);
    // The two triangles point away from the centre line, with their bases 4 and their tips 8 from
    // it before S is applied.
    glPainter->SkiaRenderPolygon({Pt(x - S(4), y - S(4)), Pt(x - S(4), y + S(4)), Pt(x - S(8), y)}, kSplit,
                                 kNone);
    glPainter->SkiaRenderPolygon({Pt(x + S(4), y - S(4)), Pt(x + S(4), y + S(4)), Pt(x + S(8), y)}, kSplit,
                                 kNone);
}
