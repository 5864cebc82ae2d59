/*
 * Ties the curve-based setting to two-dimensional positions. The constructor supplies the
 * PositionCurve that the inherited methods use without a null check, and since the setting's
 * values are already PairF like the curve's, both conversions pass the coordinates through
 * unchanged.
 */
#include "src/model/effectmodel/Attribute/CurveDynamicPointF.h"

#include "src/model/effectmodel/Attribute/PositionCurve.h"

template class CurveDynamicSetting<PairF>;

CurveDynamicPointF::CurveDynamicPointF(int timeMode, const TimeKey& duration, const PairF& value,
                                       Effect* owner)
    : CurveDynamicSetting<PairF>(timeMode, duration, value, nullptr, nullptr, nullptr, owner) {
    curve = std::make_shared<PositionCurve>(duration);
}

std::shared_ptr<EffectSettingBase> CurveDynamicPointF::Clone(Effect* owner) {
    // Needs a setting already owned by a shared_ptr; otherwise shared_from_this throws.
    std::shared_ptr<EffectSettingBase> self = shared_from_this();
    auto copy = std::make_shared<CurveDynamicPointF>(timeMode, duration, defaultValue, owner);
    // The constructor received only the default value; the current value and the key points arrive
    // here.
    copy->CopyFrom(self);
    return copy;
}

bool CurveDynamicPointF::SetCurve(AttributeCurve* other) {
    auto* position = dynamic_cast<PositionCurve*>(other);
    if (position == nullptr) return false;
    std::lock_guard lock(Mutex());
    return curve->CopyFrom(*position);
}

PairF CurveDynamicPointF::ValueToCurveValue(const TimeKey&, const PairF& value) const {
    return value;
}

void CurveDynamicPointF::CurveValueToValue(const PairF& curveValue, PairF& target) const {
    target.x = curveValue.x;
    target.y = curveValue.y;
}
