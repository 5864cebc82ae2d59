#pragma once

// A point, guide or offset of the guide snapping, in the caller's coordinate space. A vertical guide
// x = a is (a, -1), a horizontal guide y = b is (-1, b), (-1, -1) is no guide.
struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};
