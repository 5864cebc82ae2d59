#pragma once
// The stored neighbours of a time in a speed curve's point map; null where there is none.

#include <memory>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeedPoint.h"

struct AdjacentPoints {
    std::shared_ptr<BlockCurveSpeedPoint> previous;
    std::shared_ptr<BlockCurveSpeedPoint> next;
};
