#pragma once
// The read interface of one point of a keyframed Bezier chain (a key point or one of its control
// points), shared by the curves and the curve editors of other subsystems.

#include <memory>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class BezierPoint;

class IBezierPoint : public SerializationBase {
public:
    ~IBezierPoint() override;

    // The effective time: PosX for points whose horizontal axis is time, else the stored time.
    virtual TimeKey GetTime() const = 0;
    virtual ValueKey GetPosX() const = 0;
    virtual ValueKey GetPosY() const = 0;
    virtual PairF GetPos() const = 0;
    virtual int GetCurveType() const = 0;
    virtual int GetIntpType() const = 0;
    // The key point owning a control point; empty for a key point.
    virtual std::shared_ptr<BezierPoint> GetParent() const = 0;
};
