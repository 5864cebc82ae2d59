#pragma once
// A curve of a 2-D position over time (a motion path); (0.5, 0.5) while it has no key point.

#include <memory>

#include "src/model/effectmodel/Attribute/IAttributeCurve.h"

class PositionTimeMap;

class IPositionCurve : public AttributeCurve {
public:
    explicit IPositionCurve(const TimeKey& duration);
    ~IPositionCurve() override;

    // The curve's time map, shared, not copied.
    virtual std::shared_ptr<PositionTimeMap> GetTimeMap() = 0;
};
