#pragma once
// A keyframable setting whose keyframes are the key points of an attribute curve: between key
// points the value travels along the curve's Bezier segments, timed by the earlier key point's
// easing. With no key points the setting is a constant with its `value`. The curve is owned by the
// setting, made once by the concrete class and never replaced (other curves are copied into it).
// The setting's recursive lock guards the value and every use of the curve; the curve's own mutex
// is always taken after it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/IAttributeCurve.h"
#include "src/foundation/utils/SerializationException.h"

template <typename T>
class CurveDynamicSetting : public DynamicSetting<T> {
public:
    CurveDynamicSetting(int timeMode, const TimeKey& duration, T value, std::shared_ptr<T> minValue = nullptr,
                        std::shared_ptr<T> maxValue = nullptr, std::shared_ptr<T> stepValue = nullptr,
                        Effect* owner = nullptr)
        : DynamicSetting<T>(timeMode, duration, value, std::move(minValue), std::move(maxValue),
                            std::move(stepValue), owner) {}

    // {"EffectSetting": constant form, "curve": the curve's JSON}. Takes no lock.
    rapidjson::Value Serialize(rapidjson::Document& document) override {
        auto& allocator = document.GetAllocator();
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("EffectSetting", EffectSetting<T>::Serialize(document), allocator);
        object.AddMember("curve", curve->Serialize(document), allocator);
        return object;
    }

    // The curve is read into a copy first, so a refused object changes nothing.
    bool Unserialize(const rapidjson::Value& json) override {
        const std::string function = CurveFunctionName("Unserialize");
        if (!json.IsObject())
            throw SerializationException("value is not object, id: " + this->GetId(), BV_ORIGIN(function));
        auto constant = json.FindMember("EffectSetting");
        auto curveJson = json.FindMember("curve");
        if (constant == json.MemberEnd() || curveJson == json.MemberEnd())
            throw SerializationException("value lost key information", BV_ORIGIN(function));
        std::unique_ptr<AttributeCurve> read = curve->Clone();
        read->Unserialize(curveJson->value);
        EffectSetting<T>::Unserialize(constant->value);
        std::lock_guard lock(this->Mutex());
        curve->CopyFrom(*read);
        return true;
    }

    bool HasKeyframes() override {
        std::lock_guard lock(this->Mutex());
        return curve->GetKeyPointCount() != 0;
    }
    bool IsKeyframe(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        return curve->GetKeyPointAt(time) != nullptr;
    }
    std::vector<TimeKey> GetKeyframeTimes() override {
        std::lock_guard lock(this->Mutex());
        return curve->GetKeyTimes();
    }
    bool IsCurve() override { return true; }
    // A new copy; the caller hands it back through ReleaseObject.
    AttributeCurve* GetCurve() override {
        std::lock_guard lock(this->Mutex());
        return curve->Clone().release();
    }
    int GetCurvePointType(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        auto point = curve->GetKeyPointAt(time);
        return point ? point->GetCurveType() : 0;
    }
    int GetInterpolationAt(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        auto point = curve->GetKeyPointAt(time);
        return point ? point->GetIntpType() : easing::kLinear;
    }

    bool ResetToDefault() override {
        bool changed = false;
        {
            std::lock_guard lock(this->Mutex());
            if (!(this->value == this->defaultValue)) {
                this->value = this->defaultValue;
                changed = true;
            }
        }
        std::lock_guard lock(this->Mutex());
        if (curve->GetKeyPointCount() != 0 || changed) {
            curve->ClearKeyPoints();
            changed = true;
        }
        return changed;
    }

    // Base data and value from any setting of T; the curve only from a curve-valued one.
    bool CopyFrom(const std::shared_ptr<EffectSettingBase>& source) override {
        if (!EffectSettingBase::CopyFrom(source)) return false;
        if (!this->CopyValueOf(source)) return false;
        auto other = std::dynamic_pointer_cast<CurveDynamicSetting<T>>(source);
        if (!other) return false;
        if (other.get() == this) return true;
        // The source's curve is copied under its own lock, then taken under ours: never both at once.
        std::unique_ptr<AttributeCurve> copy = other->CopyOfCurve();
        std::lock_guard lock(this->Mutex());
        curve->CopyFrom(*copy);
        return true;
    }

    // The value, and the source's key points re-timed through the two blocks. The re-timing asks
    // the source for its curve and block times while this setting is locked, so both settings are
    // locked, in address order: two copies in opposite directions cannot deadlock.
    bool CopyValueFrom(const std::shared_ptr<EffectSettingBase>& source,
                       const std::shared_ptr<BlockDuration>& sourceBlock) override {
        if (!this->CopyValueOf(source)) return false;
        auto other = std::dynamic_pointer_cast<CurveDynamicSetting<T>>(source);
        if (!other) return false;
        if (other.get() == this) return true;
        std::recursive_mutex& mine = this->Mutex();
        std::recursive_mutex& theirs = other->Mutex();
        const bool mineFirst = std::less<const void*>()(&mine, &theirs);
        std::scoped_lock lock(mineFirst ? mine : theirs, mineFirst ? theirs : mine);
        curve->CopyFrom(*other->curve);
        curve->CopyValueRange(this->duration, Self(), source, sourceBlock);
        return true;
    }

    bool AddKeyframe(const TimeKey& time) override {
        const TimeKey at = this->ClampToValidRange(time);
        std::lock_guard lock(this->Mutex());
        if (curve->GetKeyPointCount() != 0) return curve->AddKeyPointAt(at) != nullptr;
        PairF point = ValueToCurveValue(at, this->value);
        return curve->AddKeyPoint(at, point, 0) != nullptr;
    }

    bool MoveKeyframe(const TimeKey& from, const TimeKey& to) override {
        if (!this->IsInValidRange(from)) return false;
        std::lock_guard lock(this->Mutex());
        auto point = curve->GetKeyPointAt(from);
        if (!point) return false;
        curve->BeginEdit(point, false);
        curve->MoveEditPointX(ValueKey(to.value), 0);
        return curve->EndEdit(true);
    }

    bool RemoveKeyframe(const TimeKey& time) override {
        std::lock_guard lock(this->Mutex());
        auto point = curve->GetKeyPointAt(time);
        if (!point) return false;
        curve->RemoveKeyPoint(point);
        return true;
    }

    bool ClearKeyframes() override {
        std::lock_guard lock(this->Mutex());
        if (curve->GetKeyPointCount() == 0) return false;
        curve->ClearKeyPoints();
        return true;
    }

    bool SetCurvePointType(const TimeKey& time, int type) override {
        std::lock_guard lock(this->Mutex());
        auto point = curve->GetKeyPointAt(time);
        return point && curve->SetKeyPointCurveType(point, type);
    }

    bool SetKeyframeInterpolation(const TimeKey& time, int code) override {
        std::lock_guard lock(this->Mutex());
        auto point = curve->GetKeyPointAt(time);
        if (!point) return false;
        curve->SetKeyPointInterpolation(point, code);
        return true;
    }

    bool ShiftKeyframes(const TimeKey& offset) override {
        std::lock_guard lock(this->Mutex());
        return curve->ShiftKeyPoints(Self(), offset);
    }

    // A constant preset ({"constantValue"}) or an animated one: "fixed_duration" and "Values", the
    // curve's key points between the range's start and end.
    rapidjson::Value PresetSerialize(rapidjson::Document& document, PresetRange& range) override {
        rapidjson::Value object(rapidjson::kObjectType);
        if (this->SingleValuePresetSerialize(document, range, object)) return object;
        std::lock_guard lock(this->Mutex());
        object.AddMember("Values", curve->PresetSerialize(document, range.start, range.end, Self()),
                         document.GetAllocator());
        return object;
    }

    // Lays an animated preset's key points over [start, end] when end lies after start, else over
    // "fixed_duration" from start.
    void PresetUnserialize(const rapidjson::Value& json, TimeKey start, TimeKey end) override {
        const std::string function = CurveFunctionName("PresetUnserialize");
        if (!json.IsObject())
            throw SerializationException("value is not object, id: " + this->GetId(), BV_ORIGIN(function));
        std::lock_guard lock(this->Mutex());
        TimeKey duration(0.0);
        if (this->SingleValuePresetUnserialize(json, start, duration)) return;
        auto values = json.FindMember("Values");
        if (values == json.MemberEnd())
            throw SerializationException("Curve Setting PresetUnserialize failed", BV_ORIGIN(function));
        if (end > start) duration = end - start;
        curve->PresetUnserialize(values->value, start, start + duration);
    }

    void CutKeyframes(const TimeKey& start, const TimeKey& end) override {
        TakeValueOutsideKeys(start, end);
        curve->Cut(start, end, Self());
    }

    void CutKeyframesRebased(const TimeKey& start, const TimeKey& end) override {
        if (this->HasBlockCurveSpeed()) return;
        TakeValueOutsideKeys(start, end);
        curve->CutRebased(start, end, Self());
    }

    void Stretch(const StretchedInfoVec& info) override { curve->Stretch(info); }

    TimeKey FindKeyTimeOfValue(const T& target, const T& tolerance, int skip) const override {
        std::lock_guard lock(this->Mutex());
        const PairF position = ValueToCurveValue(TimeKey(0.0), target);
        const PairF within = ValueToCurveValue(TimeKey(0.0), tolerance);
        auto point = curve->FindKeyPointNear(position, within.y, skip);
        return point ? point->GetTime() : TimeKey(-1.0);
    }

    T GetValue(const TimeKey& time) const override {
        const TimeKey at = this->ClampToValidRange(time);
        std::lock_guard lock(this->Mutex());
        if (curve->GetKeyPointCount() == 0) return this->value;
        T result = this->value;
        CurveValueToValue(curve->ValueAt(at, false), result);
        // Key points read from a file are not bounded one by one; the value on the path is.
        return this->BoundValue(std::move(result));
    }

    // Constant: the value becomes `newValue` (clamped), always true. Keyframed: a key point at the
    // (clamped) time is made or moved to the value.
    bool SetValue(const TimeKey& time, T newValue) override {
        const T clamped = this->BoundValue(std::move(newValue));
        std::lock_guard lock(this->Mutex());
        if (curve->GetKeyPointCount() == 0) {
            this->value = clamped;
            return true;
        }
        const TimeKey at = this->ClampToValidRange(time);
        PairF point = ValueToCurveValue(at, clamped);
        return curve->AddKeyPoint(at, point, 0) != nullptr;
    }

    bool OffsetKeyValues(T offset) override {
        std::lock_guard lock(this->Mutex());
        if (curve->GetKeyPointCount() == 0) return false;
        return curve->OffsetValues(ValueToCurveValue(TimeKey(0.0), offset));
    }

    // ---- operations this level adds ----
    virtual PairF ValueToCurveValue(const TimeKey& time, const T& value) const = 0;
    virtual void CurveValueToValue(const PairF& curveValue, T& target) const = 0;
    // A hook for levels that keep something derived from the curve; nothing here.
    virtual void OnCurveChanged() {}

protected:
    static std::string CurveFunctionName(const char* operation) {
        return std::string("CurveDynamicSetting<") + SettingValueTraits<T>::name + ">::" + operation;
    }

    std::shared_ptr<EffectSettingBase> Self() { return this->shared_from_this(); }

    std::unique_ptr<AttributeCurve> CopyOfCurve() {
        std::lock_guard lock(this->Mutex());
        return curve->Clone();
    }

    // When a cut leaves no key point, the constant value is the curve's value at the cut.
    void TakeValueOutsideKeys(const TimeKey& start, const TimeKey& end) {
        if (curve->GetKeyPointCount() == 0) return;
        if (start > curve->GetLastKeyTime()) CurveValueToValue(curve->ValueAt(start, false), this->value);
        if (end < curve->GetFirstKeyTime()) CurveValueToValue(curve->ValueAt(end, false), this->value);
    }

    std::shared_ptr<AttributeCurve> curve;
};
