#pragma once
// A double that carries its own comparison tolerance. Two values are equal when they differ by less
// than the larger of their tolerances; every geometry, setting value and time comparison goes
// through this type. Assignment changes the number only, never the target's tolerance.

#include <cstdint>

class ValueKey {
public:
    static constexpr double kDefaultTolerance = 1e-9;

    // Implicit from a plain number, which then carries the default tolerance.
    ValueKey(double value = 0.0, double tolerance = kDefaultTolerance) : value(value), tolerance(tolerance) {}
    ValueKey(const ValueKey&) = default;
    // Copies the number only; the target keeps its own tolerance.
    ValueKey& operator=(const ValueKey& other) {
        value = other.value;
        return *this;
    }
    ValueKey& operator=(double other) {
        value = other;
        return *this;
    }

    // Explicit so that mixed expressions pick the tolerant operators below instead of plain doubles.
    explicit operator double() const { return value; }
    float ToFloat() const { return static_cast<float>(value); }
    double Tolerance() const { return tolerance; }

    bool operator==(const ValueKey& other) const;
    bool operator<(const ValueKey& other) const;
    bool operator<=(const ValueKey& other) const;
    bool operator>(const ValueKey& other) const;
    bool operator>=(const ValueKey& other) const;
    // Plain comparison of the number, without any tolerance.
    bool operator<(double other) const { return value < other; }

    ValueKey operator-() const { return ValueKey(-value); }
    ValueKey& operator+=(const ValueKey& other);
    ValueKey& operator-=(const ValueKey& other);
    ValueKey& operator*=(const ValueKey& other);
    ValueKey& operator/=(const ValueKey& other);

    ValueKey Abs() const;
    static ValueKey Max();
    static ValueKey Lowest();
    static ValueKey Select(bool flag, const ValueKey& a, const ValueKey& b) { return flag ? a : b; }

    // True when the fractional part is below the double epsilon; the tolerance plays no part.
    bool IsInteger() const;
    // False for infinities and NaN.
    bool IsFinite() const;
    // +1 for positive values and for values within the tolerance of zero, else -1.
    int Sign() const;

    // Rounds toward zero, but snaps to the next integer away from zero when within the tolerance of it.
    // NaN gives 0; values beyond the integer range saturate.
    int64_t ToInt64() const;
    int ToInt() const;

    // Shared by ValueKey::ToInt64 and TimeKey::ToMicroseconds: the rounding above applied to `number`
    // with the tolerance `tolerance` (never below the default).
    static int64_t RoundToKey(double number, double tolerance);

    double value;
    double tolerance;
};

ValueKey operator+(const ValueKey& a, const ValueKey& b);
ValueKey operator-(const ValueKey& a, const ValueKey& b);
ValueKey operator*(const ValueKey& a, const ValueKey& b);
ValueKey operator/(const ValueKey& a, const ValueKey& b);

// A plain number on the left gives a result of the default tolerance.
ValueKey operator+(double x, const ValueKey& a);
ValueKey operator-(double x, const ValueKey& a);
ValueKey operator*(double x, const ValueKey& a);
ValueKey operator/(double x, const ValueKey& a);

// A plain number compared with a ValueKey uses the default tolerance only, not the ValueKey's.
bool operator==(double x, const ValueKey& a);
bool operator<(double x, const ValueKey& a);
bool operator>(double x, const ValueKey& a);
bool operator<=(double x, const ValueKey& a);
bool operator>=(double x, const ValueKey& a);
