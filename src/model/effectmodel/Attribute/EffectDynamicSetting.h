#pragma once
// The keyframed levels of the setting family. DynamicSetting<T> marks a setting as animatable;
// SimpleDynamicSetting<T> keeps keyframes and holds each keyframe's value until the next one;
// LinearDynamicSetting<T> moves between keyframes linearly or along the easing curve that the
// earlier keyframe's code selects. With no keyframes a keyframed setting is a constant with its
// `value`. Every read or change of the value or the keyframes takes the setting's recursive lock.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/ColorValuePair.h"
#include "src/model/effectmodel/Attribute/Easing.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/KeyframeData.h"
#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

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
    } else if constexpr (std::is_same_v<T, ColorValuePair>) {
        return ColorValuePair::Interpolate(a, b, weight);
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
                         std::is_same_v<T, ColorValue> || std::is_same_v<T, ColorValuePair> ||
                         std::is_same_v<T, float>) {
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

    // Writes "constantValue" for a constant preset (true: nothing more to write), else
    // "fixed_duration" in whole milliseconds (false: the keyframes follow). The range's start is
    // moved into the valid range; an end before it becomes the valid end.
    bool SingleValuePresetSerialize(rapidjson::Document& document, PresetRange& range,
                                    rapidjson::Value& object) {
        if (range.start < this->validStart) range.start = this->validStart;
        if (range.start > this->validEnd) range.start = this->validEnd;
        auto& allocator = document.GetAllocator();
        if (!range.keyframed) {
            T copy;
            {
                std::lock_guard lock(this->Mutex());
                copy = this->value;
            }
            object.AddMember("constantValue", this->ValueToJson(copy, document), allocator);
            return true;
        }
        if (range.end < range.start) range.end = this->validEnd;
        object.AddMember("fixed_duration", static_cast<int64_t>(range.fixedDuration.ToWholeMilliseconds()),
                         allocator);
        return false;
    }

    // Applies "constantValue" at the (valid) start and returns true, or reads "fixed_duration"
    // into `duration` and returns false; a duration of 0 or less covers the whole valid range.
    bool SingleValuePresetUnserialize(const rapidjson::Value& json, TimeKey& start, TimeKey& duration) {
        const std::string function =
            this->DynamicFunctionName("DynamicSetting", "SingleValuePresetUnserialize");
        if (start < this->validStart) start = this->validStart;
        if (start > this->validEnd) start = this->validEnd;
        if (const rapidjson::Value* constant = settingjson::Find(json, "constantValue")) {
            this->SetValue(start, this->ValueFromJson(*constant));
            return true;
        }
        const rapidjson::Value* fixed = settingjson::Find(json, "fixed_duration");
        if (fixed == nullptr) throw SerializationException("value has none values", BV_ORIGIN(function));
        // Hand-written and other writers' presets may give the whole number as 4.0.
        int64_t whole = 0;
        if (!settingjson::ToIntegral(*fixed, whole)) {
            throw SerializationException("member \"fixed_duration\" is not an integer", BV_ORIGIN(function));
        }
        duration = TimeKey(static_cast<double>(whole));
        if (!(duration > TimeKey(0.0))) {
            start = this->validStart;
            duration = this->GetValidDuration();
        }
        return false;
    }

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
        BoundValues(copy);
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

    // The value passes BoundValue. Without keyframes: the constant value; false when it is already
    // that value. With keyframes: the value goes into the keyframe at the (clamped) time, made with
    // the code in effect there when none exists; true.
    bool SetValue(const TimeKey& time, T newValue) override {
        T clamped = this->BoundValue(std::move(newValue));
        {
            std::lock_guard lock(this->Mutex());
            if (store.empty()) {
                if (clamped == this->value) return false;
                this->value = std::move(clamped);
                return true;
            }
        }
        const TimeKey at = this->ClampToValidRange(time);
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

    // ---- following the time line ----
    // Keeps the animation of [start, end]. Edges that fall between keyframes get a keyframe with
    // the record there; a setting whose keyframes all lie outside takes the value at the nearer
    // edge as its constant. Without a speed curve the kept keyframes move so that start becomes
    // 0; with one they keep their times. Runs under the lock that ApplyCut holds.
    void CutKeyframes(const TimeKey& start, const TimeKey& end) override {
        std::lock_guard lock(this->Mutex());
        if (store.empty()) return;
        if (FirstTime() > end) this->value = this->GetValue(end);
        if (LastTime() < start) this->value = this->GetValue(start);
        if (FirstTime() < start && LastTime() > start) store.TryEmplace(start, GetKeyframeData(start));
        if (FirstTime() < end && LastTime() > end) store.TryEmplace(end, GetKeyframeData(end));
        if (!this->HasBlockCurveSpeed()) {
            Store kept;
            for (auto it = store.begin(); it != store.end(); ++it) {
                const TimeKey time = store.ExactTime(it);
                if (time >= start && time <= end) kept.TryEmplace(time - start, it->second);
            }
            store = std::move(kept);
            return;
        }
        while (!store.empty() && !(FirstTime() >= start)) store.Erase(store.begin());
        while (!store.empty() && !(LastTime() <= end)) store.Erase(std::prev(store.end()));
    }

    // Moves every keyframe by -start, dropping none; a block with a speed curve keeps its times.
    void CutKeyframesRebased(const TimeKey& start, const TimeKey&) override {
        std::lock_guard lock(this->Mutex());
        if (this->HasBlockCurveSpeed() || store.empty()) return;
        Store moved;
        for (auto it = store.begin(); it != store.end(); ++it)
            moved.TryEmplace(store.ExactTime(it) - start, it->second);
        store = std::move(moved);
    }

    // Re-times the keyframes span by span when spans of the time line change length. A frozen
    // frame inside the animation gets a pair of frozen hold keyframes at its two ends carrying the
    // value of the frozen moment; a span collapsing to nothing drops its keyframes but a plain one
    // at its start. The new keyframes and duration are committed only when the spans add up to
    // the record's duration; otherwise the check fails and the setting is left as it was.
    void Stretch(const StretchedInfoVec& info) override {
        std::lock_guard lock(this->Mutex());
        const bool unchanged =
            std::all_of(info.infos.begin(), info.infos.end(),
                        [](const StretchedInfo& item) { return item.end - item.start == item.newDuration; });
        if (unchanged) return;

        struct Span {
            TimeKey start;
            TimeKey end;
            TimeKey length;
            bool frozen = false;
            Store keys;
        };
        std::vector<Span> spans;
        TimeKey cursor(0.0);
        for (const StretchedInfo& item : info.infos) {
            if (!(cursor == item.start))
                spans.push_back({cursor, item.start, item.start - cursor, false, {}});
            spans.push_back({item.start, item.end, item.newDuration, item.frozen, {}});
            cursor = item.end;
        }
        if (cursor < this->duration)
            spans.push_back({cursor, this->duration, this->duration - cursor, false, {}});

        // Hand each keyframe to its span; the span position never moves back.
        std::size_t current = 0;
        for (auto it = store.begin(); it != store.end(); ++it) {
            const TimeKey time = store.ExactTime(it);
            while (current + 1 < spans.size()) {
                const Span& span = spans[current];
                if (time < span.end || time == span.start ||
                    (time == span.end && span.length == TimeKey(0.0) && it->second.frozen)) {
                    break;
                }
                ++current;
            }
            spans[current].keys.TryEmplace(time, it->second);
        }

        Store laid;
        const bool hadKeyframes = !store.empty();
        const TimeKey firstBefore = hadKeyframes ? FirstTime() : TimeKey(0.0);
        const TimeKey lastBefore = hadKeyframes ? LastTime() : TimeKey(0.0);
        TimeKey placed(0.0);
        for (const Span& span : spans) {
            if (span.start == span.end) {
                if (!span.keys.empty()) laid.TryEmplace(placed, span.keys.begin()->second);
                if (span.frozen && span.length > TimeKey(0.0) && hadKeyframes && firstBefore <= placed &&
                    lastBefore > placed) {
                    Record hold = GetKeyframeData(span.start);  // still the keyframes before the stretch
                    hold.intp = GetDefaultInterpolation();
                    hold.frozen = true;
                    if (!store.contains(placed)) laid.TryEmplace(placed, hold);
                    laid.TryEmplace(placed + span.length, hold);
                }
            } else if (span.length > TimeKey(0.0)) {
                const ValueKey ratio = span.length / (span.end - span.start);
                for (auto it = span.keys.begin(); it != span.keys.end(); ++it) {
                    laid.TryEmplace(placed + (span.keys.ExactTime(it) - span.start) * ratio, it->second);
                }
            } else if (!span.keys.empty()) {
                auto first = span.keys.begin();
                if (span.keys.ExactTime(first) == span.start && !first->second.frozen)
                    laid.TryEmplace(placed, first->second);
            }
            placed = placed + span.length;
        }

        CHECK_FATAL(placed == info.duration, "Dynmiac Stretch Duartion Error.");
        store = std::move(laid);
        this->duration = placed;
    }

    // Takes the value and, from a keyframed source, the keyframes, carried through block time: a
    // keyframe keeps its block time, only the part that both blocks play survives, and the
    // source's values at the two ends of that part become keyframes. When exactly one block plays
    // reversed, ease-in and ease-out codes swap. Both settings are locked, in address order, so
    // two copies in opposite directions cannot deadlock.
    bool CopyValueFrom(const std::shared_ptr<EffectSettingBase>& source,
                       const std::shared_ptr<BlockDuration>& sourceBlock) override {
        if (!std::dynamic_pointer_cast<EffectSetting<T>>(source)) return false;
        auto keyed = std::dynamic_pointer_cast<SimpleDynamicSetting<T>>(source);
        if (!keyed) {
            this->CopyValueOf(source);
            return false;
        }

        std::recursive_mutex& mine = this->Mutex();
        std::recursive_mutex& theirs = keyed->Mutex();
        const bool mineFirst = std::less<const void*>()(&mine, &theirs);
        std::unique_lock first(mineFirst ? mine : theirs);
        std::unique_lock second(mineFirst ? theirs : mine, std::defer_lock);
        if (&mine != &theirs) second.lock();

        this->CopyValueOf(source);
        Store copied = keyed->store;
        const TimeKey targetPlay = this->GetBlockPlayDuration();
        const TimeKey sourcePlay = keyed->GetBlockPlayDuration();
        if (!copied.empty()) {
            TimeKey firstBlock = keyed->SettingTimeToBlockTime(copied.ExactTime(copied.begin()), sourceBlock);
            TimeKey lastBlock =
                keyed->SettingTimeToBlockTime(copied.ExactTimeBefore(copied.end()), sourceBlock);
            if (firstBlock > lastBlock) std::swap(firstBlock, lastBlock);
            if (firstBlock < TimeKey(0.0)) {
                const TimeKey start = keyed->BlockTimeToSettingTime(TimeKey(0.0), sourceBlock);
                copied.TryEmplace(start, keyed->GetKeyframeData(start));
            }
            if (lastBlock > targetPlay || lastBlock > sourcePlay) {
                const TimeKey common = targetPlay < sourcePlay ? targetPlay : sourcePlay;
                const TimeKey end = keyed->BlockTimeToSettingTime(common, sourceBlock);
                copied.TryEmplace(end, keyed->GetKeyframeData(end));
            }
        }
        const bool reverse = keyed->IsBlockCurveReversed(sourceBlock) != this->IsBlockCurveReversed();
        Store retimed;
        for (auto it = copied.begin(); it != copied.end(); ++it) {
            const TimeKey block = keyed->SettingTimeToBlockTime(copied.ExactTime(it), sourceBlock);
            if (block < TimeKey(0.0) || block > targetPlay || block > sourcePlay) continue;
            Record record = it->second;
            if (reverse && record.intp >= easing::kLinear && record.intp <= easing::kLastEasing) {
                record.intp = ReverseEasingType(record.intp);
            }
            retimed.TryEmplace(this->BlockTimeToSettingTime(block), record);
        }
        BoundValues(retimed);
        store = std::move(retimed);
        return true;
    }

    // A constant preset ({"constantValue"}), or an animated one: "fixed_duration" and the
    // keyframes of [range.start, range.end], which always begins and ends with a keyframe (the
    // record there is added to a copy; the setting is not changed).
    rapidjson::Value PresetSerialize(rapidjson::Document& document, PresetRange& range) override {
        rapidjson::Value object(rapidjson::kObjectType);
        if (this->SingleValuePresetSerialize(document, range, object) || !HasKeyframes()) return object;
        Store copy = SnapshotKeyframes();
        if (!copy.contains(range.start)) copy.TryEmplace(range.start, GetKeyframeData(range.start));
        if (!copy.contains(range.end)) copy.TryEmplace(range.end, GetKeyframeData(range.end));
        auto& allocator = document.GetAllocator();
        rapidjson::Value values(rapidjson::kArrayType);
        for (auto it = copy.begin(); it != copy.end(); ++it) {
            const TimeKey time = copy.ExactTime(it);
            if (time < range.start || time > range.end) continue;
            values.PushBack(KeyframeToJson(time, it->second, document), allocator);
        }
        object.AddMember("values", values, allocator);
        return object;
    }

    // A constant preset sets the value at `start`. An animated preset replaces the keyframes of
    // the window that starts at `start` and lasts end - start (when end lies after start), else
    // "fixed_duration", else the valid range: its keyframes are spread over the window keeping
    // their proportional spacing (a single keyframe lands on `start`). The preset is read and
    // checked completely before any keyframe of the setting is touched.
    void PresetUnserialize(const rapidjson::Value& json, TimeKey start, TimeKey end) override {
        const std::string function = this->DynamicFunctionName("SimpleDynamicSetting", "PresetUnserialize");
        if (!json.IsObject())
            throw SerializationException("value is not object, id: " + this->GetId(), BV_ORIGIN(function));
        std::lock_guard lock(this->Mutex());
        TimeKey duration(0.0);
        if (this->SingleValuePresetUnserialize(json, start, duration)) return;
        if (end > start) duration = end - start;

        const rapidjson::Value* values = settingjson::Find(json, "values");
        if (values == nullptr) throw SerializationException("value has none values", BV_ORIGIN(function));
        const Store read = KeyframesFromJson(*values, function);
        if (read.empty()) throw SerializationException("value has none values", BV_ORIGIN(function));

        const TimeKey windowEnd = start + duration;
        for (auto it = store.begin(); it != store.end();) {
            const TimeKey time = store.ExactTime(it);
            if (time > windowEnd) break;
            auto next = std::next(it);
            if (!(time < start)) store.Erase(it);
            it = next;
        }
        const TimeKey first = read.ExactTime(read.begin());
        const TimeKey last = read.ExactTimeBefore(read.end());
        for (auto it = read.begin(); it != read.end(); ++it) {
            if (read.size() == 1) {
                store.TryEmplace(start, it->second);
                break;
            }
            const ValueKey share = (read.ExactTime(it) - first) / (last - first);
            store.TryEmplace(TimeKey(start + share * duration), it->second);
        }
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

    // Every keyframe value of a store taken from elsewhere through BoundValue.
    void BoundValues(Store& keys) const {
        for (auto& entry : keys) entry.second.value = this->BoundValue(std::move(entry.second.value));
    }

    // Exact times of the first and last keyframe; the store must not be empty.
    TimeKey FirstTime() const { return store.ExactTime(store.begin()); }
    TimeKey LastTime() const { return store.ExactTimeBefore(store.end()); }

    // {"time": exact time, "intp": code, "value": value}, the item of the keyframed and preset forms.
    rapidjson::Value KeyframeToJson(const TimeKey& time, const Record& record,
                                    rapidjson::Document& document) const {
        auto& allocator = document.GetAllocator();
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("time", time.value, allocator);
        item.AddMember("intp", record.intp, allocator);
        item.AddMember("value", this->ValueToJson(record.value, document), allocator);
        return item;
    }

    // The keyframes of [first, last) as the JSON array of the keyframed and preset forms.
    rapidjson::Value KeyframesToJson(const Store& from, typename Store::const_iterator first,
                                     typename Store::const_iterator last,
                                     rapidjson::Document& document) const {
        auto& allocator = document.GetAllocator();
        rapidjson::Value array(rapidjson::kArrayType);
        for (auto it = first; it != last; ++it)
            array.PushBack(KeyframeToJson(from.ExactTime(it), it->second, document), allocator);
        return array;
    }

    // The keyframe array into a new store: "intp" (0 when missing), "value" (through BoundValue),
    // "time" (any number, 0 when missing). Of two items in one microsecond the first stays.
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
            T decoded = this->BoundValue(this->ValueFromJson(valueJson != nullptr ? *valueJson : null));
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

    // Plain bounds and step, each copied into a shared value of its own: the form effects use for
    // their interpolated numbers.
    LinearDynamicSetting(int timeMode, const TimeKey& duration, const T& value, const T& minValue,
                         const T& maxValue, const T& step, Effect* owner)
        requires std::is_same_v<T, ValueKey>
        : SimpleDynamicSetting<T>(timeMode, duration, value, std::make_shared<T>(minValue),
                                  std::make_shared<T>(maxValue), std::make_shared<T>(step), owner) {}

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

    // The simple level's copy; true only when the source is linear too.
    bool CopyValueFrom(const std::shared_ptr<EffectSettingBase>& source,
                       const std::shared_ptr<BlockDuration>& sourceBlock) override {
        if (!SimpleDynamicSetting<T>::CopyValueFrom(source, sourceBlock)) return false;
        return dynamic_cast<const LinearDynamicSetting<T>*>(source.get()) != nullptr;
    }

    // Adds `offset` to every keyframe value and clamps each into the bounds; false without
    // keyframes.
    bool OffsetKeyValues(T offset) override {
        std::lock_guard lock(this->Mutex());
        if (this->store.empty()) return false;
        for (auto& entry : this->store) {
            entry.second.value = this->BoundValue(settingvalue::Offset(entry.second.value, offset));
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
        return Record(previous->second.intp, this->BoundValue(std::move(blended)));
    }

    int GetDefaultInterpolation() const override { return easing::kLinear; }
};
