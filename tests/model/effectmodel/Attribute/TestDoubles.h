#pragma once
// Small stand-ins for the effect and the timeline block that settings reach through their owner,
// and a setting that records which keyframe operations the base called.

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/model/effectmodel/Attribute/PresetRange.h"
#include "src/foundation/utils/SerializationException.h"

namespace testdoubles {

// A real static block of 5 ms whose reported play duration, kind and setting-time shift the tests
// set freely; it records the time mode of the setting that asked.
class FakeBlockDuration : public BlockDuration {
public:
    FakeBlockDuration() : BlockDuration(TimeKey(5.0), false, nullptr) {}

    TimeKey playDuration = 5.0;
    bool curveSpeed = false;
    bool reversed = false;
    double offset = 0.0;
    int lastTimeMode = -1;

    TimeKey GetPlayDuration() override { return playDuration; }
    bool HasCurveSpeed() override { return curveSpeed; }
    bool IsCurveSpeedReversed() override { return curveSpeed && reversed; }
    TimeKey SettingTimeToBlockTime(const TimeKey& time,
                                   const std::shared_ptr<EffectSettingBase>& setting) override {
        if (!setting) return time;
        lastTimeMode = setting->GetTimeMode();
        return TimeKey(time.value - offset);
    }
    TimeKey BlockTimeToSettingTime(const TimeKey& time,
                                   const std::shared_ptr<EffectSettingBase>& setting) override {
        if (!setting) return time;
        lastTimeMode = setting->GetTimeMode();
        return TimeKey(time.value + offset);
    }
};

// A real block without media attributes whose duration the settings tests swap freely (a fake
// duration, or none at all).
class FakeBlockAttribute : public BlockAttribute {
public:
    FakeBlockAttribute() : BlockAttribute(nullptr, TimeKey(5.0), false, {}) {}
    std::shared_ptr<BlockDuration> duration;
    std::shared_ptr<BlockDuration> GetBlockDuration() override { return duration; }
};

class FakeEffect : public Effect {
public:
    FakeEffect() : Effect(nullptr, static_cast<MediaAttribute*>(nullptr)) {}
    std::shared_ptr<BlockAttribute> attribute;
    std::shared_ptr<BlockAttribute> GetBlockAttribute() override { return attribute; }
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return false;
    }
};

// A setting without a value of its own: it records the keyframe operations the base calls and
// reads a preset form {"level": int}.
class ProbeSetting : public EffectSettingBase {
public:
    using EffectSettingBase::EffectSettingBase;

    std::vector<std::string> calls;
    int level = 0;
    int resets = 0;
    bool stretchThrows = false;
    bool lockHeldInCall = false;

    // Whether the calling thread holds the setting's lock (recursive, so try_lock succeeds
    // only for the owner or when nobody holds it; another thread tells them apart).
    bool LockedByOtherThreadCheck();

    std::shared_ptr<EffectSettingBase> Clone(Effect*) override { return nullptr; }
    int GetValueType() override { return 32; }
    bool IsDefault() override { return level == 0; }
    bool IsDynamic() override { return false; }
    bool HasKeyframes() override { return false; }
    bool IsKeyframe(const TimeKey&) override { return false; }
    std::vector<TimeKey> GetKeyframeTimes() override { return {}; }
    bool IsCurve() override { return false; }
    AttributeCurve* GetCurve() override { return nullptr; }
    int GetCurvePointType(const TimeKey&) override { return 0; }
    const std::vector<int>& GetSupportedInterpolations() override {
        static const std::vector<int> none;
        return none;
    }
    int GetInterpolationAt(const TimeKey&) override { return 0; }
    void ReleaseObject(SerializationBase* object) override { delete object; }
    bool ResetToDefault() override {
        ++resets;
        bool changed = level != 0;
        level = 0;
        return changed;
    }
    rapidjson::Value PresetSerialize(rapidjson::Document& document, PresetRange&) override {
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("level", level, document.GetAllocator());
        return object;
    }
    void PresetUnserialize(const rapidjson::Value& value, TimeKey, TimeKey) override {
        lockHeldInCall = LockedByOtherThreadCheck();
        if (!value.IsObject() || !value.HasMember("level") || !value["level"].IsInt()) {
            throw SerializationException("bad preset", "ProbeSetting::PresetUnserialize", __FILE__, __LINE__);
        }
        level = value["level"].GetInt();
    }
    void CutKeyframes(const TimeKey& start, const TimeKey& end) override {
        calls.push_back("cut " + std::to_string(start.value) + " " + std::to_string(end.value));
    }
    void CutKeyframesRebased(const TimeKey& start, const TimeKey& end) override {
        calls.push_back("rebased " + std::to_string(start.value) + " " + std::to_string(end.value));
    }
    void Stretch(const StretchedInfoVec& info) override {
        lockHeldInCall = LockedByOtherThreadCheck();
        calls.push_back("stretch " + std::to_string(info.infos.size()));
        if (stretchThrows) throw std::runtime_error("stretch failed");
        EffectSettingBase::Stretch(info);
    }
};

}  // namespace testdoubles
