#pragma once
// The keyframed levels of the setting family. DynamicSetting<T> marks a setting as animatable;
// SimpleDynamicSetting<T> keeps keyframes and holds each keyframe's value until the next one;
// LinearDynamicSetting<T> moves between keyframes linearly or along the easing curve that the
// earlier keyframe's code selects. With no keyframes a keyframed setting is a constant with its
// `value`. Every read or change of the value or the keyframes takes the setting's recursive lock.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "pluginbase/Attribute/Angle.h"
#include "pluginbase/Attribute/ColorValue.h"
#include "pluginbase/Attribute/Easing.h"
#include "pluginbase/Attribute/EffectSetting.h"
#include "pluginbase/Attribute/KeyframeData.h"
#include "pluginbase/Attribute/KeyframeMap.h"
#include "pluginbase/Attribute/PixPos.h"
#include "pluginbase/Attribute/SettingValueJson.h"
#include "utils/Logging.h"
#include "utils/SerializationException.h"

namespace settingvalue {

template <typename>
inline constexpr bool kNoArithmetic = false;

// A float to int truncated toward zero; NaN gives 0 and values beyond the range saturate.
inline int TruncateToInt(float number) {
    if (std::isnan(number)) return 0;
    if (number >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (number < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

// The value `weight` of the way from `a` to `b` (weights outside [0, 1] extrapolate), in each
// type's own precision: int and positions in single precision, tolerant numbers in double.
template <typename T>
T Interpolate(const T& a, const T& b, float weight) {
    if constexpr (std::is_same_v<T, int>) {
        const float difference = static_cast<float>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
        return TruncateToInt(difference * weight + static_cast<float>(a));
    } else if constexpr (std::is_same_v<T, float>) {
        return (b - a) * weight + a;
    } else if constexpr (std::is_same_v<T, Angle>) {
        // No wrap-around: angles are unbounded, so 0 to 720 is two turns and 350 to 10 turns back.
        return a + (b - a) * static_cast<double>(weight);
    } else if constexpr (std::is_same_v<T, ValueKey>) {
        return (b - a) * ValueKey(weight, ValueKey::kDefaultTolerance) + a;
    } else if constexpr (std::is_same_v<T, PairF>) {
        return PairF(Interpolate(a.x, b.x, weight), Interpolate(a.y, b.y, weight));
    } else if constexpr (std::is_same_v<T, PixPos>) {
        return a + (b - a) * static_cast<double>(weight);
    } else if constexpr (std::is_same_v<T, ColorValue>) {
        return ColorValue(a, b, weight);
    } else {
        static_assert(kNoArithmetic<T>, "no interpolation for this value type");
    }
}

// `value` moved by `offset` with the type's own addition (colours saturate per channel, integers
// at the ends of their range).
template <typename T>
T Offset(const T& value, const T& offset) {
    if constexpr (std::is_same_v<T, int>) {
        const int64_t sum = static_cast<int64_t>(value) + offset;
        return static_cast<int>(
            std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    } else if constexpr (std::is_same_v<T, ValueKey>) {
        return ValueKey(value.value + offset.value);
    } else if constexpr (std::is_same_v<T, Angle> || std::is_same_v<T, PairF> || std::is_same_v<T, PixPos> ||
                         std::is_same_v<T, ColorValue> || std::is_same_v<T, float>) {
        return value + offset;
    } else {
        static_assert(kNoArithmetic<T>, "no offset for this value type");
    }
}

// 0 (hold), then 240 (linear) and the easing codes 241-270.
inline const std::vector<int>& AllInterpolationCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> list{easing::kHold};
        for (int code = easing::kLinear; code <= easing::kLastEasing; ++code) list.push_back(code);
        return list;
    }();
    return codes;
}

inline const std::vector<int>& HoldOnlyCodes() {
    static const std::vector<int> codes{easing::kHold};
    return codes;
}

}  // namespace settingvalue

// Base of every animatable setting (also of the curve-valued ones). Never a complete object: the
// concrete levels say how their keyframes follow a shift of the time line.
template <typename T>
class DynamicSetting : public EffectSetting<T> {
public:
    using EffectSetting<T>::EffectSetting;

    bool IsDynamic() override { return true; }
    const std::vector<int>& GetSupportedInterpolations() override {
        return settingvalue::AllInterpolationCodes();
    }
    bool ShiftKeyframes(const TimeKey& offset) override = 0;

protected:
    static std::string DynamicFunctionName(const char* level, const char* operation) {
        return std::string(level) + "<" + SettingValueTraits<T>::name + ">::" + operation;
    }
};

// Keeps keyframes; between two keyframes the earlier one's value holds, whatever its code.
template <typename T>
class SimpleDynamicSetting : public DynamicSetting<T> {
public:
    using Record = KeyframeData<T>;
    using Store = KeyframeMap<Record>;

    using DynamicSetting<T>::DynamicSetting;

    // {"EffectSetting": constant form, "values": [{"time", "intp", "value"}, ...]}; "values" only
    // when there are keyframes. Times are the exact times; `frozen` is not written.
    rapidjson::Value Serialize(rapidjson::Document& document) override {
        auto& allocator = document.GetAllocator();
        std::lock_guard lock(this->Mutex());
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("EffectSetting", EffectSetting<T>::Serialize(document), allocator);
        if (store.empty()) return object;
        object.AddMember("values", KeyframesToJson(store, store.begin(), store.end(), document), allocator);
        return object;
    }

    // Reads the keyframed form. Keyframes read are added to those held (a held keyframe wins its
    // key). Everything is checked and decoded first, so a refused object changes nothing.
    bool Unserialize(const rapidjson::Value& json) override {
        const std::string function = this->DynamicFunctionName("SimpleDynamicSetting", "Unserialize");
        const std::string currentId = this->GetId();
        if (!json.IsObject())
            throw SerializationException("value is not object, id: " + currentId, BV_ORIGIN(function));
        auto constant = json.FindMember("EffectSetting");
        if (constant == json.MemberEnd())
            throw SerializationException("value lost key information id: " + currentId, BV_ORIGIN(function));
        auto values = json.FindMember("values");
        Store read;
        if (values != json.MemberEnd()) read = KeyframesFromJson(values->value, function);
        EffectSetting<T>::Unserialize(constant->value);
        std::lock_guard lock(this->Mutex());
        for (auto it = read.begin(); it != read.end(); ++it) store.TryEmplace(read.ExactTime(it), it->second);
        return true;
    }

    std::shared_ptr<EffectSettingBase> Clone(Effect* newOwner) override {
        return CloneAs<SimpleDynamicSetting<T>>(newOwner);
    }

    bool HasKeyframes() override {
        std::lock_guard lock(this->Mutex());
        return !store.empty();
    }

    bool IsKeyframe(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        return store.contains(time);
    }

    std::vector<TimeKey> GetKeyframeTimes() override {
        std::lock_guard lock(this->Mutex());
        std::vector<TimeKey> times;
        times.reserve(store.size());
        for (const auto& entry : store.keyTimes) times.push_back(entry.second);
        return times;
    }

    const std::vector<int>& GetSupportedInterpolations() override { return settingvalue::HoldOnlyCodes(); }

    // The code of the keyframe at or before the time (not clamped); the default code before the
    // first keyframe or without keyframes.
    int GetInterpolationAt(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        auto next = store.upper_bound(time);
        if (next == store.begin()) return GetDefaultInterpolation();
        return std::prev(next)->second.intp;
    }

    // The value becomes the default and every keyframe goes; true when anything changed.
    bool ResetToDefault() override {
        bool changed = false;
        {
            std::lock_guard lock(this->Mutex());
            if (!(this->value == this->GetDefaultValue())) {
                this->value = this->GetDefaultValue();
                changed = true;
            }
        }
        std::lock_guard lock(this->Mutex());
        if (!store.empty() || changed) {
            store.clear();
            changed = true;
        }
        return changed;
    }

    // Base fields and value, then the keyframes when the source keeps keyframes of the same T.
    // The source's keyframes are copied under its lock, then stored under this setting's: the two
    // locks are never held together.
    bool CopyFrom(const std::shared_ptr<EffectSettingBase>& source) override {
        if (!EffectSettingBase::CopyFrom(source)) return false;
        if (!this->CopyValueOf(source)) return false;
        auto typed = std::dynamic_pointer_cast<SimpleDynamicSetting<T>>(source);
        if (!typed) return false;
        if (typed.get() == this) return true;
        Store copy = typed->SnapshotKeyframes();
        std::lock_guard lock(this->Mutex());
        store = std::move(copy);
        return true;
    }

    // Makes a keyframe at the (clamped) time holding the value read there; a keyframe already in
    // that microsecond takes the record read and keeps its exact time. Always true.
    bool AddKeyframe(const TimeKey& time) override {
        const TimeKey at = this->ClampToValidRange(time);
        const Record record = GetKeyframeData(at);
        std::lock_guard lock(this->Mutex());
        auto existing = store.find(at);
        if (existing != store.end()) {
            existing->second = record;
        } else {
            store.TryEmplace(at, record);
        }
        return true;
    }

    // Moves the keyframe at `from` to `to`. A taken target steps one microsecond short of its
    // occupant, back toward where the keyframe came from. Should the steps end on a taken key
    // anyway (the target lies within the tolerance of the old time), the keyframe stays where it
    // was and the result is false: a keyframe is never lost.
    bool MoveKeyframe(const TimeKey& from, const TimeKey& to) override {
        std::lock_guard lock(this->Mutex());
        auto moving = store.find(from);
        if (moving == store.end()) return false;
        const TimeKey old = store.ExactTime(moving);
        const Record record = moving->second;
        store.Erase(moving);
        TimeKey target(to.value);
        for (auto occupant = store.find(target); occupant != store.end(); occupant = store.find(target)) {
            const TimeKey occupied = store.ExactTime(occupant);
            if (target > old) {
                target = TimeKey(occupied.value - TimeKey::kTimeTolerance);
            } else if (target < old) {
                target = TimeKey(occupied.value + TimeKey::kTimeTolerance);
            } else {
                break;
            }
        }
        if (store.contains(target)) {
            store.TryEmplace(old, record);
            return false;
        }
        store.TryEmplace(target, record);
        return true;
    }

    bool RemoveKeyframe(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        auto found = store.find(time);
        if (found == store.end()) return false;
        store.Erase(found);
        return true;
    }

    // Drops every keyframe; the constant value stays.
    bool ClearKeyframes() override {
        std::lock_guard lock(this->Mutex());
        if (store.empty()) return false;
        store.clear();
        return true;
    }

    // Any code is stored; only a change reports true.
    bool SetKeyframeInterpolation(const TimeKey& time, int code) override {
        std::lock_guard lock(this->Mutex());
        auto found = store.find(time);
        if (found == store.end() || found->second.intp == code) return false;
        found->second.intp = code;
        return true;
    }

    // Moves every keyframe by `offset` in block time; keyframes that leave the valid range go, and
    // of two landing on one key the earlier stays. False only for a zero offset.
    bool ShiftKeyframes(const TimeKey& offset) override {
        std::lock_guard lock(this->Mutex());
        if (offset == TimeKey(0.0)) return false;
        Store shifted;
        for (auto it = store.begin(); it != store.end(); ++it) {
            const TimeKey block = this->SettingTimeToBlockTime(store.ExactTime(it)) + offset;
            const TimeKey time = this->BlockTimeToSettingTime(block);
            if (time >= this->validStart && time <= this->validEnd) shifted.TryEmplace(time, it->second);
        }
        store = std::move(shifted);
        return true;
    }

    // The exact time of the earliest keyframe holding `target` (T's equality); -1 when none does.
    TimeKey FindKeyTimeOfValue(const T& target, const T&, int) const override {
        std::lock_guard lock(this->Mutex());
        for (auto it = store.begin(); it != store.end(); ++it) {
            if (it->second.value == target) return store.ExactTime(it);
        }
        return TimeKey(-1.0);
    }

    T GetValue(const TimeKey& time) const override { return GetKeyframeData(time).value; }

    // Without keyframes: the constant value, unclamped; false when it is already that value. With
    // keyframes: the clamped value goes into the keyframe at the (clamped) time, made with the code
    // in effect there when none exists; true.
    bool SetValue(const TimeKey& time, T newValue) override {
        {
            std::lock_guard lock(this->Mutex());
            if (store.empty()) {
                if (newValue == this->value) return false;
                this->value = std::move(newValue);
                return true;
            }
        }
        const TimeKey at = this->ClampToValidRange(time);
        T clamped = this->ClampValue(std::move(newValue));
        std::lock_guard lock(this->Mutex());
        if (store.empty()) {
            this->value = std::move(clamped);
            return true;
        }
        auto existing = store.find(at);
        if (existing != store.end()) {
            existing->second.value = clamped;
        } else {
            store.TryEmplace(at, Record(GetInterpolationAt(at), clamped));
        }
        return true;
    }

    // ---- operations this level adds ----
    // The record in effect at the (clamped) time: the last keyframe at or before its microsecond,
    // the first keyframe before all of them, the constant value with the default code without
    // keyframes.
    virtual Record GetKeyframeData(const TimeKey& time) const {
        const TimeKey at = this->ClampToValidRange(time);
        std::lock_guard lock(this->Mutex());
        if (store.empty()) return ConstantRecord();
        auto next = store.upper_bound(at);
        if (next == store.begin()) return next->second;
        return std::prev(next)->second;
    }

    // The code new keyframes get when nothing else decides.
    virtual int GetDefaultInterpolation() const { return easing::kHold; }

    // A copy of the keyframes, taken under the lock.
    Store SnapshotKeyframes() const {
        std::lock_guard lock(this->Mutex());
        return store;
    }

protected:
    template <typename Level>
    std::shared_ptr<EffectSettingBase> CloneAs(Effect* newOwner) {
        std::shared_ptr<EffectSettingBase> self = this->shared_from_this();
        auto copy = std::make_shared<Level>(this->timeMode, this->duration, this->GetDefaultValue(),
                                            this->minValue, this->maxValue, this->stepValue, newOwner);
        copy->CopyFrom(self);
        return copy;
    }

    Record ConstantRecord() const { return Record(GetDefaultInterpolation(), this->value); }

    // The keyframes of [first, last) as the JSON array of the keyframed and preset forms.
    rapidjson::Value KeyframesToJson(const Store& from, typename Store::const_iterator first,
                                     typename Store::const_iterator last,
                                     rapidjson::Document& document) const {
        auto& allocator = document.GetAllocator();
        rapidjson::Value array(rapidjson::kArrayType);
        for (auto it = first; it != last; ++it) {
            rapidjson::Value item(rapidjson::kObjectType);
            item.AddMember("time", from.ExactTime(it).value, allocator);
            item.AddMember("intp", it->second.intp, allocator);
            item.AddMember("value", this->ValueToJson(it->second.value, document), allocator);
            array.PushBack(item, allocator);
        }
        return array;
    }

    // The keyframe array into a new store: "intp" (0 when missing), "value", "time" (any number,
    // 0 when missing). Of two items in one microsecond the first stays.
    Store KeyframesFromJson(const rapidjson::Value& array, const std::string& function) const {
        if (!array.IsArray()) throw SerializationException("points is not array", BV_ORIGIN(function));
        Store read;
        const rapidjson::Value null;
        for (const auto& item : array.GetArray()) {
            if (!item.IsObject()) throw SerializationException("value is not obj", BV_ORIGIN(function));
            const rapidjson::Value* code = settingjson::Find(item, "intp");
            const rapidjson::Value* valueJson = settingjson::Find(item, "value");
            const rapidjson::Value* time = settingjson::Find(item, "time");
            const int intp = code != nullptr ? settingjson::ToInt(*code, "intp", function.c_str()) : 0;
            T decoded = this->ValueFromJson(valueJson != nullptr ? *valueJson : null);
            const double at = time != nullptr ? settingjson::ToNumber(*time, "time", function.c_str()) : 0.0;
            read.TryEmplace(TimeKey(at), Record(intp, decoded));
        }
        return read;
    }

    Store store;
};

// Keyframes joined linearly or along the easing curve of the earlier keyframe's code.
template <typename T>
class LinearDynamicSetting : public SimpleDynamicSetting<T> {
public:
    using Record = typename SimpleDynamicSetting<T>::Record;

    using SimpleDynamicSetting<T>::SimpleDynamicSetting;

    std::shared_ptr<EffectSettingBase> Clone(Effect* newOwner) override {
        return this->template CloneAs<LinearDynamicSetting<T>>(newOwner);
    }

    const std::vector<int>& GetSupportedInterpolations() override {
        return settingvalue::AllInterpolationCodes();
    }

    // The simple level's copy; true only when the source is linear too (all is copied either way).
    bool CopyFrom(const std::shared_ptr<EffectSettingBase>& source) override {
        if (!SimpleDynamicSetting<T>::CopyFrom(source)) return false;
        return dynamic_cast<const LinearDynamicSetting<T>*>(source.get()) != nullptr;
    }

    // Adds `offset` to every keyframe value and clamps each into the bounds; false without
    // keyframes.
    bool OffsetKeyValues(T offset) override {
        std::lock_guard lock(this->Mutex());
        if (this->store.empty()) return false;
        for (auto& entry : this->store) {
            entry.second.value = this->ClampValue(settingvalue::Offset(entry.second.value, offset));
        }
        return true;
    }

    // Between two keyframes the earlier one's code decides: 0 holds, any other code blends the two
    // values by the eased fraction of the exact times (linear for codes outside the easings). The
    // result carries the earlier code and is never frozen. Only the microsecond key picks the
    // neighbours, so a time just before its keyframe's exact time extrapolates slightly.
    Record GetKeyframeData(const TimeKey& time) const override {
        const TimeKey at = this->ClampToValidRange(time);
        std::lock_guard lock(this->Mutex());
        const auto& keys = this->store;
        if (keys.empty()) return this->ConstantRecord();
        auto next = keys.upper_bound(at);
        if (next == keys.begin()) return next->second;
        auto previous = std::prev(next);
        if (next == keys.end() || previous->second.intp == easing::kHold) return previous->second;
        const TimeKey earlier = keys.ExactTime(previous);
        const TimeKey later = keys.ExactTime(next);
        const ValueKey fraction = (at - earlier) / (later - earlier);
        const float weight = Ease(fraction, previous->second.intp).ToFloat();
        T blended = settingvalue::Interpolate(previous->second.value, next->second.value, weight);
        return Record(previous->second.intp, this->ClampValue(std::move(blended)));
    }

    int GetDefaultInterpolation() const override { return easing::kLinear; }
};
