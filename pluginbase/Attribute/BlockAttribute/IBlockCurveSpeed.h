#pragma once
// The speed curve of a timed block as other subsystems see it: whether it was edited, its base
// speed, and the position of a source-file time inside the curve's segments and back.

#include <memory>
#include <string>

#include "pluginbase/Attribute/BlockAttribute/SpeedCSTime.h"
#include "utils/TimeKey.h"
#include "utils/ValueKey.h"

class CopyBlockAttributeCmd;

class IBlockCurveSpeed {
public:
    virtual ~IBlockCurveSpeed() = default;

    // Generic queries of the curve interface that a speed curve answers with nothing: 0, an empty
    // reference, false. They never change the curve.
    virtual int ZeroQuery() = 0;
    virtual std::shared_ptr<void> EmptyQuery() = 0;
    virtual bool TextQuery(std::string first, std::string second, const void* value, std::string third,
                           std::string fourth) = 0;

    // False only for an untouched curve: two default points on the edges of the played range and
    // base speed 1.
    virtual bool IsModified() = 0;
    virtual ValueKey GetBaseSpeed() = 0;
    virtual SpeedCSTime ConvertToSpeedCSTime(const TimeKey& sourceFileTime) = 0;
    virtual TimeKey ConvertToSourceFileTime(const SpeedCSTime& position) = 0;
    // Constant speed 1 over the played source range as one undoable "Speed Change" edit of the
    // owning block; empty when the curve is already that or the played range is empty.
    virtual std::shared_ptr<CopyBlockAttributeCmd> Reset() = 0;
};
