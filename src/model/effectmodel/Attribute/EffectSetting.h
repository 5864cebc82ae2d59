#pragma once
// A setting holding one constant value of type T with its default and optional shared bounds and
// step: the first level of the typed setting family. Every value the setting takes in (set, read
// from JSON or a preset, copied from another setting) passes BoundValue, so a project or preset
// file cannot push a number outside the range its effect works in. The value and its default are
// guarded by the setting's lock.

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/model/effectmodel/Attribute/PresetRange.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/model/effectmodel/Attribute/SettingValueTraits.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/ValueKey.h"

namespace settingvalue {

// T's order as the bounds use it: PairF is less only when both coordinates are; a type without a
// less-than is never less, so such values are always in range and never clamped.
template <typename T>
bool Less(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, PairF>) {
        return a.x < b.x && a.y < b.y;
    } else if constexpr (requires { static_cast<bool>(a < b); }) {
        return static_cast<bool>(a < b);
    } else {
        return false;
    }
}

// Whether a number of T is NaN (any coordinate of a position); types without numbers never are.
template <typename T>
bool IsNaN(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isnan(v);
    } else if constexpr (std::is_same_v<T, ValueKey>) {
        return std::isnan(v.value);
    } else if constexpr (std::is_same_v<T, PairF>) {
        return std::isnan(v.x.value) || std::isnan(v.y.value);
    } else if constexpr (requires { v.degrees; }) {
        return std::isnan(v.degrees);
    } else {
        return false;
    }
}

}  // namespace settingvalue

template <typename T>
class EffectSetting : public EffectSettingBase {
public:
    using ValueType = T;

    // `value` becomes both the value and the default. Bounds and step may be empty; clones share them.
    EffectSetting(int timeMode, const TimeKey& duration, T value, std::shared_ptr<T> minValue = nullptr,
                  std::shared_ptr<T> maxValue = nullptr, std::shared_ptr<T> stepValue = nullptr,
                  Effect* owner = nullptr)
        : EffectSettingBase(timeMode, duration, owner),
          minValue(std::move(minValue)),
          maxValue(std::move(maxValue)),
          stepValue(std::move(stepValue)),
          value(value),
          defaultValue(std::move(value)) {}

    // {"EffectSettingBase": base object, "constantValue": value}. Takes no lock.
    rapidjson::Value Serialize(rapidjson::Document& document) override {
        auto& allocator = document.GetAllocator();
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("EffectSettingBase", EffectSettingBase::Serialize(document), allocator);
        object.AddMember("constantValue", ValueToJson(value, document), allocator);
        return object;
    }

    // Reads the constant form. Everything is checked and decoded before anything is assigned, so a
    // refused object leaves the setting as it was. The value read passes BoundValue.
    bool Unserialize(const rapidjson::Value& json) override {
        const std::string function = FunctionName("Unserialize");
        if (!json.IsObject())
            throw SerializationException("value is not object, id: " + id, BV_ORIGIN(function));
        auto base = json.FindMember("EffectSettingBase");
        if (base == json.MemberEnd())
            throw SerializationException("value lost key information", BV_ORIGIN(function));
        auto constant = json.FindMember("constantValue");
        if (constant == json.MemberEnd()) {
            throw SerializationException("value lost key information", BV_ORIGIN(function));
        }
        T read = BoundValue(ReadValue(constant->value, function));
        EffectSettingBase::Unserialize(base->value);
        std::lock_guard lock(Mutex());
        value = std::move(read);
        return true;
    }

    // A new setting of this class for `owner`: same time mode, default and shared bounds, then
    // CopyFrom this one. Throws std::bad_weak_ptr when this setting is not in a shared pointer.
    std::shared_ptr<EffectSettingBase> Clone(Effect* newOwner) override {
        std::shared_ptr<EffectSettingBase> self = shared_from_this();
        auto copy = std::make_shared<EffectSetting<T>>(timeMode, duration, defaultValue, minValue, maxValue,
                                                       stepValue, newOwner);
        copy->CopyFrom(self);
        return copy;
    }

    int GetValueType() override { return SettingValueTraits<T>::code; }

    bool IsDefault() override {
        std::lock_guard lock(Mutex());
        return !HasKeyframes() && value == GetDefaultValue();
    }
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
        std::lock_guard lock(Mutex());
        if (value == defaultValue) return false;
        value = defaultValue;
        return true;
    }

    // The base fields, then the value when the source holds the same T (at any level).
    bool CopyFrom(const std::shared_ptr<EffectSettingBase>& source) override {
        if (!EffectSettingBase::CopyFrom(source)) return false;
        return CopyValueOf(source);
    }

    bool CopyValueFrom(const std::shared_ptr<EffectSettingBase>& source,
                       const std::shared_ptr<BlockDuration>& sourceBlock) override {
        if (!EffectSettingBase::CopyValueFrom(source, sourceBlock)) return false;
        return CopyValueOf(source);
    }

    // Resets this setting, then takes the source's value at `time`. False, with nothing changed,
    // for a source of another value type. The two settings are never locked together.
    bool SetValueFromSettingAt(const std::shared_ptr<EffectSettingBase>& source,
                               const TimeKey& time) override {
        auto typed = std::dynamic_pointer_cast<EffectSetting<T>>(source);
        if (!typed) return false;
        ResetToDefault();
        T taken = typed->GetValue(time);
        SetValue(TimeKey(0.0), std::move(taken));
        return true;
    }

    // {"constantValue": value}; the range plays no part for a constant setting.
    rapidjson::Value PresetSerialize(rapidjson::Document& document, PresetRange&) override {
        T copy = GetValue(TimeKey(0.0));
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("constantValue", ValueToJson(copy, document), document.GetAllocator());
        return object;
    }

    void PresetUnserialize(const rapidjson::Value& json, TimeKey, TimeKey) override {
        const std::string function = FunctionName("PresetUnserialize");
        if (!json.IsObject())
            throw SerializationException("value is not object, id: " + GetId(), BV_ORIGIN(function));
        auto constant = json.FindMember("constantValue");
        if (constant == json.MemberEnd()) {
            throw SerializationException("value lost key information", BV_ORIGIN(function));
        }
        T read = BoundValue(ReadValue(constant->value, function));
        std::lock_guard lock(Mutex());
        value = std::move(read);
    }

    // ---- operations the typed levels add ----
    virtual const T& GetDefaultValue() const { return defaultValue; }
    // The time of the first keyframe holding `value`; a constant setting has none and gives -1.
    virtual TimeKey FindKeyTimeOfValue(const T&, const T&, int) const { return TimeKey(-1.0); }
    // The same value at every time.
    virtual T GetValue(const TimeKey&) const {
        std::lock_guard lock(Mutex());
        return value;
    }
    // Stores `newValue` after BoundValue; false when that equals the current value.
    virtual bool SetValue(const TimeKey&, T newValue) {
        newValue = BoundValue(std::move(newValue));
        std::lock_guard lock(Mutex());
        if (newValue == value) return false;
        value = std::move(newValue);
        return true;
    }
    virtual bool OffsetKeyValues(T) { return false; }
    // False when a bound is set and the value lies beyond it in T's order.
    virtual bool IsInRange(const T& candidate) const {
        if (minValue && settingvalue::Less(candidate, *minValue)) return false;
        if (maxValue && settingvalue::Less(*maxValue, candidate)) return false;
        return true;
    }
    // Raised to the minimum, then lowered to the maximum (so crossed bounds end at the maximum).
    virtual T ClampValue(T candidate) const {
        if (minValue && settingvalue::Less(candidate, *minValue)) candidate = *minValue;
        if (maxValue && settingvalue::Less(*maxValue, candidate)) candidate = *maxValue;
        return candidate;
    }
    // What the setting stores for `candidate`: ClampValue of it, except that a NaN becomes the
    // default, the default itself is always kept, and where the default lies beyond a bound (a
    // mark such as "no scale chosen yet") a value beyond that bound becomes the default.
    T BoundValue(T candidate) const {
        if (settingvalue::IsNaN(candidate)) return defaultValue;
        if (candidate == defaultValue) return candidate;
        if (minValue && settingvalue::Less(candidate, *minValue) &&
            settingvalue::Less(defaultValue, *minValue))
            return defaultValue;
        if (maxValue && settingvalue::Less(*maxValue, candidate) &&
            settingvalue::Less(*maxValue, defaultValue))
            return defaultValue;
        return ClampValue(std::move(candidate));
    }
    // One value from its JSON form; a JSON value of another kind throws SerializationException.
    virtual T ValueFromJson(const rapidjson::Value& json) const;
    // One value as JSON, allocated from `document`.
    virtual rapidjson::Value ValueToJson(const T& v, rapidjson::Document& document) const;

protected:
    // "EffectSetting<int>::Unserialize" and the like.
    static std::string FunctionName(const char* operation) {
        std::string name = "EffectSetting<";
        name += SettingValueTraits<T>::name;
        name += ">::";
        name += operation;
        return name;
    }

    // ValueFromJson for the setting readers. A value type whose own reader reports any failure
    // (a bad map key, a member of the wrong kind) has it turned into a SerializationException
    // naming the setting's reader, so the effect loader sees one kind of error.
    T ReadValue(const rapidjson::Value& json, const std::string& function) const {
        if constexpr (SettingValueReaderErrors<T>::wrapped) {
            try {
                return ValueFromJson(json);
            } catch (const std::exception& error) {
                throw SerializationException(error.what(), BV_ORIGIN(function));
            }
        } else {
            return ValueFromJson(json);
        }
    }

    bool CopyValueOf(const std::shared_ptr<EffectSettingBase>& source) {
        auto typed = std::dynamic_pointer_cast<EffectSetting<T>>(source);
        if (!typed) return false;
        if (typed.get() == this) return true;
        // The source may have other bounds (or none).
        T copied = BoundValue(typed->value);
        std::lock_guard lock(Mutex());
        value = std::move(copied);
        return true;
    }

    [[noreturn]] void ThrowWrongKind(const char* kind) const {
        throw SerializationException(std::string("value is not ") + kind + ", id: " + GetId(),
                                     BV_ORIGIN(FunctionName("ValueFromJson")));
    }

    const std::shared_ptr<T> minValue;
    const std::shared_ptr<T> maxValue;
    const std::shared_ptr<T> stepValue;  // kept for editors and clones; the family applies it nowhere
    T value;
    const T defaultValue;
};

template <typename T>
T EffectSetting<T>::ValueFromJson(const rapidjson::Value& json) const {
    if constexpr (std::is_same_v<T, bool>) {
        return json.IsTrue();  // anything but the literal true is false, by design of the format
    } else if constexpr (std::is_same_v<T, char>) {
        if (!json.IsInt()) ThrowWrongKind("an integer");
        return static_cast<char>(json.GetInt());
    } else if constexpr (std::is_same_v<T, int>) {
        if (!json.IsInt()) ThrowWrongKind("an integer");
        return json.GetInt();
    } else if constexpr (std::is_same_v<T, int64_t>) {
        if (!json.IsInt64()) ThrowWrongKind("a 64-bit integer");
        return json.GetInt64();
    } else if constexpr (std::is_same_v<T, unsigned char>) {
        if (!json.IsUint()) ThrowWrongKind("an unsigned integer");
        return static_cast<unsigned char>(json.GetUint());
    } else if constexpr (std::is_same_v<T, unsigned int>) {
        if (!json.IsUint()) ThrowWrongKind("an unsigned integer");
        return json.GetUint();
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        if (!json.IsUint64()) ThrowWrongKind("an unsigned 64-bit integer");
        return json.GetUint64();
    } else if constexpr (std::is_same_v<T, float>) {
        if (!json.IsNumber()) ThrowWrongKind("a number");
        return static_cast<float>(json.GetDouble());
    } else if constexpr (std::is_same_v<T, double>) {
        if (!json.IsNumber()) ThrowWrongKind("a number");
        return json.GetDouble();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.IsString()) ThrowWrongKind("a string");
        return std::string(json.GetString());  // up to the first zero byte
    } else if constexpr (std::is_same_v<T, ValueKey>) {
        if (!json.IsNumber()) ThrowWrongKind("a number");
        return ValueKey(json.GetDouble());
    } else if constexpr (std::is_same_v<T, PairF>) {
        if (!json.IsObject()) ThrowWrongKind("an object");
        return PairFFromJson(json);  // an object without both coordinates gives (0, 0)
    } else if constexpr (std::is_enum_v<T>) {
        if (!json.IsInt()) ThrowWrongKind("an integer");
        return static_cast<T>(json.GetInt());  // values outside the enumeration are kept as read
    } else {
        T read;
        read.Unserialize(json);  // a value type reports a partial read by its own result; kept as read
        return read;
    }
}

template <typename T>
rapidjson::Value EffectSetting<T>::ValueToJson(const T& v, rapidjson::Document& document) const {
    if constexpr (std::is_same_v<T, bool>) {
        return rapidjson::Value(v);
    } else if constexpr (std::is_same_v<T, char>) {
        return rapidjson::Value(static_cast<int>(v));
    } else if constexpr (std::is_same_v<T, unsigned char>) {
        return rapidjson::Value(static_cast<unsigned>(v));
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, unsigned int>) {
        return rapidjson::Value(v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return rapidjson::Value(static_cast<int64_t>(v));
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return rapidjson::Value(static_cast<uint64_t>(v));
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return rapidjson::Value(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return rapidjson::Value(v.c_str(), document.GetAllocator());  // up to the first zero byte
    } else if constexpr (std::is_same_v<T, ValueKey>) {
        return rapidjson::Value(v.value);
    } else if constexpr (std::is_same_v<T, PairF>) {
        return PairFToJson(v, document);
    } else if constexpr (std::is_enum_v<T>) {
        return rapidjson::Value(static_cast<int>(v));
    } else {
        return v.ToJson(document);
    }
}
