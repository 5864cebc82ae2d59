#pragma once
// A handle of a rectangle: its type and position in canvas fractions. Types: 0-3 edges (+h/2, -h/2,
// -w/2, +w/2 sides), 4-7 corners, 8 anchor, 9 middle, 10 anchor rotation, 11 rotation, 12 none.

#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/HandleOptions.h"
#include "src/foundation/utils/MouseShape.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class RectPoint {
public:
    enum Type { kNone = 12 };

    RectPoint() : type(kNone) {}
    RectPoint(int type, const PairF& position) : type(type), position(position) {}

    bool IsEdge() const { return type >= 0 && type <= 3; }
    bool IsCorner() const { return type >= 4 && type <= 7; }
    bool IsXEdge() const { return type == 2 || type == 3; }
    bool IsYEdge() const { return type == 0 || type == 1; }
    bool TouchesEdge0() const { return type == 0 || type == 4 || type == 6; }
    bool TouchesEdge1() const { return type == 1 || type == 5 || type == 7; }
    bool TouchesEdge2() const { return type == 2 || type == 4 || type == 5; }
    bool TouchesEdge3() const { return type == 3 || type == 6 || type == 7; }

    // Whether `point` lies strictly inside this handle's hit box, the box turned by `angle` radians.
    bool HitTest(const CanvasInfo& canvas, const ValueKey& angle, const PairF& point,
                 const HandleOptions& options) const;
    // The cursor for hovering this handle of a rectangle with the given middle; angleOffset (radians)
    // turns the resize direction, a negative flip side mirrors it.
    MouseShape MouseShapeFor(const CanvasInfo& canvas, const PairF& middle, bool pressed,
                             const ValueKey& angleOffset, const PairF& flip) const;

    int type;
    PairF position;
};
