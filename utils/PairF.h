#pragma once

#include "utils/ValueKey.h"

// A point or size of two tolerance-compared coordinates: x (width) then y (height). Minimal form
// holding what the GL layer uses; the foundation's complete type keeps these names and meanings.
class PairF {
public:
    PairF() = default;
    PairF(const ValueKey& x, const ValueKey& y) : x(x.value), y(y.value) {}
    PairF(const PairF&) = default;
    PairF& operator=(const PairF& other) {
        x = other.x;
        y = other.y;
        return *this;
    }

    PairF ToIntegral() const { return PairF(ValueKey(x.ToInt()), ValueKey(y.ToInt())); }

    ValueKey x;
    ValueKey y;
};
