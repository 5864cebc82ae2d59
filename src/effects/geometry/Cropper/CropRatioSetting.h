#pragma once
// The crop's keyframable aspect-ratio choice: hold-only keyframes of a CropRatio, written as a plain
// JSON integer. Between two keyframes of different ratios no ratio is in force (free), so a drag
// between them never keeps a ratio that belongs to neither side.

#include <memory>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/geometry/Cropper/CropRatio.h"

class CropRatioSetting : public SimpleDynamicSetting<CropRatio> {
public:
    using Record = SimpleDynamicSetting<CropRatio>::Record;

    // Value and default Free, no bounds.
    CropRatioSetting(int timeMode, const TimeKey& duration, Effect* owner);
    // The family's full form, used by Clone.
    CropRatioSetting(int timeMode, const TimeKey& duration, CropRatio value,
                     std::shared_ptr<CropRatio> minValue, std::shared_ptr<CropRatio> maxValue,
                     std::shared_ptr<CropRatio> stepValue, Effect* owner);
    ~CropRatioSetting() override;

    // A CropRatioSetting again, so the copy keeps the JSON form and the keyframe rule.
    std::shared_ptr<EffectSettingBase> Clone(Effect* newOwner) override;
    // Only a JSON integer; anything else throws SerializationException.
    CropRatio ValueFromJson(const rapidjson::Value& json) const override;
    rapidjson::Value ValueToJson(const CropRatio& value, rapidjson::Document& document) const override;
    // The record at the (clamped) time; between two keyframes of different values and off the
    // earlier one's exact time, {0, Free, false}.
    Record GetKeyframeData(const TimeKey& time) const override;
};
