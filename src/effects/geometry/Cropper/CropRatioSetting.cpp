/*
 * Stores the crop ratio as keyframes that are held rather than interpolated, and converts it to
 * and from a JSON integer. GetKeyframeData decides which ratio applies at a given time.
 */
#include "src/effects/geometry/Cropper/CropRatioSetting.h"

#include <iterator>
#include <string>

CropRatioSetting::CropRatioSetting(int timeMode, const TimeKey& duration, Effect* owner)
    : SimpleDynamicSetting<CropRatio>(timeMode, duration, CropRatio::Free, nullptr, nullptr, nullptr, owner) {
}

CropRatioSetting::CropRatioSetting(int timeMode, const TimeKey& duration, CropRatio value,
                                   std::shared_ptr<CropRatio> minValue, std::shared_ptr<CropRatio> maxValue,
                                   std::shared_ptr<CropRatio> stepValue, Effect* owner)
    : SimpleDynamicSetting<CropRatio>(timeMode, duration, value, std::move(minValue), std::move(maxValue),
                                      std::move(stepValue), owner) {}

CropRatioSetting::~CropRatioSetting() = default;

std::shared_ptr<EffectSettingBase> CropRatioSetting::Clone(Effect* newOwner) {
    return CloneAs<CropRatioSetting>(newOwner);
}

CropRatio CropRatioSetting::ValueFromJson(const rapidjson::Value& json) const {
    if (!json.IsInt()) {
        throw SerializationException("value is not an integer, id: " + GetId(),
                                     BV_ORIGIN(FunctionName("ValueFromJson")));
    }
    // The range is not checked: 42 is kept as 42 and written back unchanged.
    return static_cast<CropRatio>(json.GetInt());
}

rapidjson::Value CropRatioSetting::ValueToJson(const CropRatio& value, rapidjson::Document&) const {
    return rapidjson::Value(static_cast<int32_t>(value));
}

CropRatioSetting::Record CropRatioSetting::GetKeyframeData(const TimeKey& time) const {
    const TimeKey at = ClampToValidRange(time);
    std::lock_guard lock(Mutex());
    if (store.empty()) return ConstantRecord();
    // First keyframe strictly after the time, so the one before it, if any, is the keyframe being
    // held.
    auto next = store.upper_bound(at);
    if (next == store.begin()) return next->second;
    auto held = std::prev(next);
    // With 1:1 at 0 and 16:9 at 10, time 0 gives 1:1 by its exact time, 4 gives Free, and 10 gives
    // 16:9 because no later keyframe follows.
    if (next == store.end() || next->second.value == held->second.value || store.ExactTime(held) == at)
        return held->second;
    return Record(0, CropRatio::Free);
}
