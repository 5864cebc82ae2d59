#pragma once
// The speed curve of a timed block as other subsystems see it: whether it was edited, its base
// speed, and the position of a source-file time inside the curve's segments and back.

#include "pluginbase/Attribute/BlockAttribute/SpeedCSTime.h"
#include "utils/TimeKey.h"
#include "utils/ValueKey.h"

class IBlockCurveSpeed {
public:
    virtual ~IBlockCurveSpeed() = default;

    // False only for an untouched curve: two default points on the edges of the played range and
    // base speed 1.
    virtual bool IsModified() = 0;
    virtual ValueKey GetBaseSpeed() = 0;
    virtual SpeedCSTime ConvertToSpeedCSTime(const TimeKey& sourceFileTime) = 0;
    virtual TimeKey ConvertToSourceFileTime(const SpeedCSTime& position) = 0;
};
