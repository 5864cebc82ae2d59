#pragma once
// One value over time whose key points use their x as time. Every segment stays a single-valued
// function of time: handles reach at most 99 % of the way to the neighbouring key point, and a key
// point dragged onto another stops a thousandth of a millisecond short of it.

#include <memory>

#include "src/model/effectmodel/Attribute/IValueKeyCurve.h"

class ValueKeyCurve : public IValueKeyCurve {
public:
    ValueKeyCurve(const TimeKey& duration, const ValueKey& defaultValue);
    ~ValueKeyCurve() override;

    std::unique_ptr<AttributeCurve> Clone() const override;
    // Accepts any value curve.
    bool CopyFrom(const AttributeCurve& other) override;
    // The first key point (after passing over `skip`) whose value is within the tolerance of y.
    PointPtr FindKeyPointNear(const PairF& value, const ValueKey& tolerance, int skip) override;
    PointPtr AddKeyPoint(const TimeKey& time, PairF& value, int mode) override;
    bool RemoveKeyPoint(const PointPtr& point) override;
    PointPtr MoveEditPoint(PairF& position, int mode) override;

protected:
    void InsertKeyPoint(const PointPtr& point, bool keepControls);
    void EraseKeyPoint(const PointPtr& point);
    void FitControl(const PointPtr& control, const PairF& chord);
    void LimitControls(const PointPtr& self, const PointPtr& previous, const PointPtr& next);

    ValueKey controlSpanRatio;
};
