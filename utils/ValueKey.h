#pragma once

#include <cstdint>

// A double that carries its own comparison tolerance. Minimal form holding what the GL layer uses;
// the foundation's complete type keeps these names and meanings.
class ValueKey {
public:
    static constexpr double kDefaultTolerance = 1e-9;

    ValueKey(double value = 0.0, double tolerance = kDefaultTolerance) : value(value), tolerance(tolerance) {}
    ValueKey(const ValueKey&) = default;
    // Assignment keeps the target's tolerance.
    ValueKey& operator=(const ValueKey& other) {
        value = other.value;
        return *this;
    }
    ValueKey& operator=(double v) {
        value = v;
        return *this;
    }

    operator double() const { return value; }
    double Tolerance() const { return tolerance; }
    // Truncated toward zero, snapping to the next whole number away from zero within the tolerance.
    int64_t ToInt64() const;
    int ToInt() const { return static_cast<int>(ToInt64()); }

    double value;
    double tolerance;
};
