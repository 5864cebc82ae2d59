#pragma once
// A time in milliseconds: a ValueKey whose tolerance is always 0.001 ms (one microsecond), so times
// closer than a microsecond compare equal. ToMicroseconds is the integer key of every time-ordered map.

#include <cstdint>

#include "src/foundation/utils/ValueKey.h"

class TimeKey : public ValueKey {
public:
    static constexpr double kTimeTolerance = 0.001;

    TimeKey(double milliseconds = 0.0) : ValueKey(milliseconds, kTimeTolerance) {}
    // Takes the value only; the other key's tolerance is not kept.
    TimeKey(const ValueKey& other) : ValueKey(other.value, kTimeTolerance) {}
    TimeKey(const TimeKey& other) = default;
    TimeKey& operator=(const TimeKey& other) = default;
    using ValueKey::operator=;

    // The time in whole microseconds: value / 0.001 truncated toward zero, but taken to the next
    // whole number away from zero when within this key's tolerance of it (1.0004 -> 1000,
    // 0.0019996 -> 2, -0.0015 -> -1). NaN gives 0; values beyond the range saturate.
    int64_t ToMicroseconds() const;
    // ToMicroseconds divided by 1000, truncated toward zero.
    int64_t ToWholeMilliseconds() const;
};
