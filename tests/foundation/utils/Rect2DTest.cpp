/*
 * Checks rectangle geometry against positions worked out by hand: where handles lie, in which
 * order they are listed, which points are inside, and what a handle answers to a hit test or a
 * cursor request. Positions are fractions of the canvas with y growing downward, while handle
 * distances are in pixels, so expected values divide by 1920 or 1080. MakeRect builds the usual
 * rectangle about the middle, from 0.25 to 0.75 in x and from 0.3 to 0.7 in y. Rect2D hands out
 * RectPoint values, which then do the hit and cursor work themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Rect2D.h"

namespace {

// The default tolerance lets only rounding pass: 1e-9 of a 1920-pixel width is about two
// millionths of a pixel.
void ExpectPoint(const PairF& actual, double x, double y, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x.value, x, tolerance);
    EXPECT_NEAR(actual.y.value, y, tolerance);
}

Rect2D MakeRect(double rotationDegrees, const PairF& size = PairF(0.5, 0.4),
                const CanvasInfo& canvas = CanvasInfo(1920, 1080, 1.0)) {
    Rect2D rect(1, 0);
    rect.Set(PairF(0.5, 0.5), size, rotationDegrees, canvas);
    return rect;
}

TEST(Rect2D, DefaultAndCropRectangles) {
    const Rect2D rect(1, 0);
    // Before Set the sides coincide at the origin, so handles 0 to 7 all lie there and no point is
    // inside, not even the origin itself.
    for (int type = 0; type <= 7; ++type) ExpectPoint(rect.Anchor(type).position, 0, 0);
    EXPECT_EQ(rect.Anchor(8).type, 8);
    EXPECT_FALSE(rect.Contains(PairF(0, 0)));
    EXPECT_FALSE(rect.Contains(PairF(0.001, 0.001)));

    Rect2D crop(0, 2);
    crop.Set(PairF(0.5, 0.5), PairF(0.5, 0.5), 0.0, CanvasInfo(1920, 1080, 1.0));
    // All these requests end in type 12 at the origin. It acts as "no handle": HitTest refuses it
    // even at its exact position, as the hit box case checks.
    for (int type : {8, 10, 11, 12, 13, -1}) {
        const RectPoint handle = crop.Anchor(type);
        EXPECT_EQ(handle.type, 12) << type;
        ExpectPoint(handle.position, 0, 0);
    }
    EXPECT_EQ(crop.OppositeAnchor(9).type, 12);
    // A canvas of width 0 leads to type 12 as well, here for a handle that otherwise lies at
    // (0.75, 0.5).
    EXPECT_EQ(MakeRect(0, PairF(0.5, 0.4), CanvasInfo(0, 1080, 1.0)).Anchor(3).type, 12);
}

TEST(Rect2D, HandlePositionsUnrotated) {
    const Rect2D rect = MakeRect(0);
    // Types 0 to 3 are the middles of the bottom, top, left and right edges, 4 to 7 the corners.
    // Type 11 floats 40 pixels above the top edge: 0.3 - 40 / 1080 is about 0.263.
    const struct {
        int type;
        double x, y;
    } expected[] = {
        {0, 0.5, 0.7},
        {1, 0.5, 0.3},
        {2, 0.25, 0.5},
        {3, 0.75, 0.5},
        {4, 0.25, 0.7},
        {5, 0.25, 0.3},
        {6, 0.75, 0.7},
        {7, 0.75, 0.3},
        {8, 0.5, 0.5},
        {9, 0.5, 0.5},
        {11, 0.5, 0.3 - 40.0 / 1080},
    };
    for (const auto& e : expected) {
        const RectPoint handle = rect.Anchor(e.type);
        EXPECT_EQ(handle.type, e.type);
        ExpectPoint(handle.position, e.x, e.y);
    }
    // The opposite handle lies across the middle: the bottom left corner gives the top right one,
    // the left edge gives the right edge.
    ExpectPoint(rect.OppositeAnchor(4).position, 0.75, 0.3);
    ExpectPoint(rect.OppositeAnchor(2).position, 0.75, 0.5);
    // A mirrored height puts the rotation handle on the other side.
    ExpectPoint(MakeRect(0, PairF(0.5, -0.4)).Anchor(11).position, 0.5, 0.7 + 40.0 / 1080);
    // On a canvas of scale 2 the handle distances double.
    ExpectPoint(MakeRect(0, PairF(0.5, 0.4), CanvasInfo(1920, 1080, 2.0)).Anchor(11).position, 0.5,
                0.3 - 80.0 / 1080);

    // The anchor-rotation handle: 50 pixels from the anchor toward the middle.
    Rect2D offsetRect = MakeRect(0);
    // The offset leaves the anchor at 0.5 and moves the pivot point to 0.7. The handle lies
    // between them, at 0.5 + 50 / 1080, about 0.546.
    offsetRect.geometry.offsetY = 0.2;
    ExpectPoint(offsetRect.PivotPoint(), 0.5, 0.7);
    ExpectPoint(offsetRect.Anchor(10).position, 0.5, 0.5 + 50.0 / 1080);
}

TEST(Rect2D, HandlePositionsRotated) {
    // The aspect ratio, about 1.778. Turning happens in pixels, so a length along x grows by e
    // when it becomes a fraction of the height, and a length along y shrinks by e when it becomes
    // a fraction of the width.
    const double e = 1920.0 / 1080.0;
    const Rect2D rect = MakeRect(90);
    // A quarter turn on the 16:9 canvas: 0.25 of the width becomes 0.25 * e of the height.
    ExpectPoint(rect.Anchor(3).position, 0.5, 0.5 + 0.25 * e);
    // The bottom edge turns to the left side: 0.2 of the height is 216 pixels, which is 0.1125 of
    // the width, so x is 0.3875.
    ExpectPoint(rect.Anchor(0).position, 0.5 - 0.2 / e, 0.5);
    ExpectPoint(rect.Anchor(11).position, 0.5 + (0.2 + 40.0 / 1080) / e, 0.5);
    EXPECT_TRUE(rect.Contains(PairF(0.5, 0.5 + 0.25 * e - 0.01)));
    EXPECT_FALSE(rect.Contains(PairF(0.74, 0.5)));  // inside the unturned box only

    // Anchor offset turned about the anchor.
    Rect2D turned = MakeRect(0);
    // Written after Set, so PivotPoint has to work from the current angle. The offset of 0.1 is
    // 192 pixels in width, about 0.178 of the height.
    turned.geometry.angle = 90;
    turned.geometry.offsetX = 0.1;
    ExpectPoint(turned.PivotPoint(), 0.5, 0.5 + 0.1 * e);
}

TEST(Rect2D, RotationHandleKeptInView) {
    Rect2D rect(1, 1);
    rect.Set(PairF(0.5, 0.5), PairF(0.5, 0.4), 0.0, CanvasInfo(1920, 1080, 1.0));
    // Points map to the view unchanged: the handle above the top edge is visible.
    rect.SetMapCallback([](const PairF& p) { return p; });
    ExpectPoint(rect.Anchor(11).position, 0.5, 0.3 - 40.0 / 1080);
    // A view that shows only y > 0.29: the handle moves to the inner side of the edge.
    rect.SetMapCallback([](const PairF& p) { return PairF(p.x, p.y - 0.29); });
    // The outer place at about 0.263 maps to -0.027, outside the view; the inner one at about
    // 0.337 maps to 0.047 and is visible.
    ExpectPoint(rect.Anchor(11).position, 0.5, 0.3 + 40.0 / 1080);
    // The plain function wins over the function object.
    rect.SetMapFunction([](const PairF& p) { return p; });
    ExpectPoint(rect.Anchor(11).position, 0.5, 0.3 - 40.0 / 1080);
}

TEST(Rect2D, HandleOrder) {
    Rect2D rect = MakeRect(0);
    auto types = [&](bool mx, bool my) {
        std::vector<int> result;
        for (const RectPoint& handle : rect.GetHandles(mx, my)) result.push_back(handle.type);
        return result;
    };
    // Corners come before edges. The first flag swaps left and right within each group, the second
    // swaps top and bottom, so 5, 4, 7, 6 becomes 7, 6, 5, 4 or 4, 5, 6, 7.
    EXPECT_EQ(types(false, false), (std::vector<int>{5, 4, 7, 6, 2, 3, 1, 0}));
    EXPECT_EQ(types(true, false), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(types(false, true), (std::vector<int>{4, 5, 6, 7, 2, 3, 0, 1}));
    EXPECT_EQ(types(true, true), (std::vector<int>{6, 7, 4, 5, 3, 2, 0, 1}));
    rect.options.corners = false;
    EXPECT_EQ(types(false, false), (std::vector<int>{2, 3, 1, 0}));
}

TEST(Rect2D, ContainsIsStrict) {
    const Rect2D rect = MakeRect(0);
    EXPECT_TRUE(rect.Contains(PairF(0.3, 0.4)));
    EXPECT_FALSE(rect.Contains(PairF(0.25, 0.4)));                          // on the left edge
    EXPECT_FALSE(rect.Contains(PairF(0.5, 0.7)));                           // on the bottom edge
    EXPECT_TRUE(MakeRect(0, PairF(-0.5, -0.4)).Contains(PairF(0.3, 0.4)));  // mirrored sides
}

TEST(RectPoint, HitBoxes) {
    const CanvasInfo canvas(1000, 1000, 1.0);
    const HandleOptions options;
    const RectPoint corner(4, PairF(0.5, 0.5));
    // A corner box reaches 11 pixels to each side at scale 1 and 22 at scale 2, so 21 pixels hit
    // only at the larger scale.
    const struct {
        double dxPixels, dyPixels;
        double scale;
        bool hit;
    } cases[] = {
        {10, 10, 1, true},
        {11, 0, 1, false},  // 22-pixel box: the border does not hit
        {21, 0, 2, true},
        {22, 0, 2, false},
    };
    for (const auto& c : cases) {
        const CanvasInfo scaled(1000, 1000, c.scale);
        const PairF point(0.5 + c.dxPixels / 1000, 0.5 + c.dyPixels / 1000);
        EXPECT_EQ(corner.HitTest(scaled, 0.0, point, options), c.hit) << c.dxPixels << " " << c.scale;
    }
    const RectPoint edge(0, PairF(0.5, 0.5));  // a 20 x 8 box
    // On this canvas 0.001 is one pixel: 9 and 3 are within the half sizes 10 and 4, while 5 down
    // is not.
    EXPECT_TRUE(edge.HitTest(canvas, 0.0, PairF(0.509, 0.503), options));
    EXPECT_FALSE(edge.HitTest(canvas, 0.0, PairF(0.5, 0.505), options));
    // Turned a quarter: the box is now 8 wide and 20 high.
    EXPECT_TRUE(edge.HitTest(canvas, kPi / 2, PairF(0.5, 0.509), options));
    EXPECT_FALSE(edge.HitTest(canvas, kPi / 2, PairF(0.509, 0.5), options));
    // The remaining checks all aim at the exact middle of the handle, so only the switched-off
    // kind, type 12 or the canvas without width can be the cause of a miss.
    HandleOptions noEdges;
    noEdges.edges = false;
    EXPECT_FALSE(edge.HitTest(canvas, 0.0, PairF(0.5, 0.5), noEdges));
    EXPECT_FALSE(RectPoint(12, PairF(0.5, 0.5)).HitTest(canvas, 0.0, PairF(0.5, 0.5), options));
    EXPECT_FALSE(corner.HitTest(CanvasInfo(0, 1000, 1.0), 0.0, PairF(0.5, 0.5), options));
}

TEST(RectPoint, CursorShapes) {
    const CanvasInfo canvas(1000, 1000, 1.0);
    const auto shapeOf = [&](const Rect2D& rect, int type, double offset = 0.0, PairF flip = PairF(1, 1)) {
        return rect.Anchor(type).MouseShapeFor(canvas, rect.PivotPoint(), false, offset, flip).shape;
    };
    Rect2D flat(1, 0);
    // With half sizes 0.2 and 0.1 the corners lie about 27 degrees off the horizontal, and they
    // still give the diagonal shapes 5 and 6.
    flat.Set(PairF(0.5, 0.5), PairF(0.4, 0.2), 0.0, canvas);
    EXPECT_EQ(shapeOf(flat, 0), 3);
    EXPECT_EQ(shapeOf(flat, 1), 3);
    EXPECT_EQ(shapeOf(flat, 2), 4);
    EXPECT_EQ(shapeOf(flat, 3), 4);
    EXPECT_EQ(shapeOf(flat, 6), 5);                     // down-right corner
    EXPECT_EQ(shapeOf(flat, 7), 6);                     // up-right corner
    EXPECT_EQ(shapeOf(flat, 7, 0.0, PairF(1, -1)), 5);  // mirrored in y

    Rect2D turned(1, 0);
    turned.Set(PairF(0.5, 0.5), PairF(0.4, 0.2), 45.0, canvas);
    // Turned by 45 degrees, the right edge points down and right and takes that corner's shape;
    // the left edge lies on the same line and shares it.
    EXPECT_EQ(shapeOf(turned, 3), 5);
    EXPECT_EQ(shapeOf(turned, 2), 5);
    EXPECT_EQ(shapeOf(turned, 0), 6);
    EXPECT_EQ(shapeOf(flat, 3, kPi / 4), 5);  // the same through the angle offset

    const RectPoint anchor(8, PairF(0.5, 0.5));
    EXPECT_EQ(anchor.MouseShapeFor(canvas, PairF(0.5, 0.5), false, 0.0, PairF(1, 1)).shape, 11);
    EXPECT_EQ(anchor.MouseShapeFor(canvas, PairF(0.5, 0.5), true, 0.0, PairF(1, 1)).shape, 12);
    EXPECT_EQ(RectPoint(9, PairF()).MouseShapeFor(canvas, PairF(), false, 0.0, PairF(1, 1)).shape, 15);
    EXPECT_EQ(RectPoint(10, PairF()).MouseShapeFor(canvas, PairF(), false, 0.0, PairF(1, 1)).shape, 13);
    const MouseShape rotate = RectPoint(11, PairF()).MouseShapeFor(canvas, PairF(), false, 0.0, PairF(1, 1));
    EXPECT_EQ(rotate.shape, 14);
    EXPECT_DOUBLE_EQ(rotate.scale.value, 1.0);
    EXPECT_EQ(RectPoint(3, PairF()).MouseShapeFor(CanvasInfo(), PairF(), false, 0.0, PairF(1, 1)).shape, 1);
}

}  // namespace
