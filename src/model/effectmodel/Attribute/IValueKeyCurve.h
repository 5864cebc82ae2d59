#pragma once
// A curve of one value over time: x is the time, y the value.

#include "src/model/effectmodel/Attribute/IAttributeCurve.h"

class IValueKeyCurve : public AttributeCurve {
public:
    // The value while the curve has no key point is defaultValue.
    IValueKeyCurve(const TimeKey& duration, const ValueKey& defaultValue);
    ~IValueKeyCurve() override;
};
