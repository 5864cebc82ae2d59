#pragma once
// A position setting whose keyframes lie on a motion path (a PositionCurve of the setting's
// duration): the anchor and centre of the transform effect and the position of text.

#include <memory>

#include "src/model/effectmodel/Attribute/CurveDynamicSetting.h"
#include "src/foundation/utils/PairF.h"

class CurveDynamicPointF : public CurveDynamicSetting<PairF> {
public:
    CurveDynamicPointF(int timeMode, const TimeKey& duration, const PairF& value, Effect* owner = nullptr);

    // A new setting (made as a shared object) with this one's base data, value and curve copied.
    std::shared_ptr<EffectSettingBase> Clone(Effect* owner) override;
    // Copies a position curve's content; any other curve gives false and changes nothing.
    bool SetCurve(AttributeCurve* other) override;
    PairF ValueToCurveValue(const TimeKey& time, const PairF& value) const override;
    void CurveValueToValue(const PairF& curveValue, PairF& target) const override;
};
