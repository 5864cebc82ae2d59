#pragma once
// A two-dimensional point or size of two tolerant coordinates. Built from two values it takes only
// their numbers (both coordinates get the default tolerance); assignment copies the numbers only.

#include <utility>

#include "src/foundation/utils/ValueKey.h"

class PairF {
public:
    PairF() : x(0.0), y(0.0) {}
    PairF(const ValueKey& x, const ValueKey& y) : x(x.value), y(y.value) {}
    PairF(const PairF&) = default;
    PairF& operator=(const PairF& other) {
        x = other.x;
        y = other.y;
        return *this;
    }

    static PairF FromIntPair(const std::pair<int, int>& pair) { return PairF(pair.first, pair.second); }

    PairF operator+(const PairF& other) const;
    PairF operator-(const PairF& other) const;
    PairF operator*(const PairF& other) const;
    PairF operator/(const PairF& other) const;
    PairF operator*(const ValueKey& scalar) const;
    PairF operator/(const ValueKey& scalar) const;

    bool operator==(const PairF& other) const { return x == other.x && y == other.y; }

    bool IsInteger() const { return x.IsInteger() && y.IsInteger(); }
    // Both coordinates replaced by ValueKey::ToInt of themselves.
    PairF ToIntegral() const { return PairF(x.ToInt(), y.ToInt()); }

    ValueKey x;
    ValueKey y;
};
