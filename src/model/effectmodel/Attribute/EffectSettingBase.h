#pragma once
// Common base of every effect parameter ("setting"): identity and display texts, visibility, the
// hints about what a change touches, the time range (duration and valid window), the owning effect
// and one recursive lock that also guards the typed levels' value and keyframes. It declares the
// whole virtual interface that effects use through shared pointers to this base. Settings must be
// owned by a shared pointer: block-time conversions and cloning hand the setting on as one.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CutInfo.h"
#include "src/model/effectmodel/Attribute/StretchedInfoVec.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"

class AttributeCurve;
class AttributePreset;
class BlockDuration;
class Effect;
struct PresetRange;

class EffectSettingBase : public SerializationBase, public std::enable_shared_from_this<EffectSettingBase> {
public:
    // Time mode 0: times are source-file times; any other value: source-block times.
    EffectSettingBase(int timeMode, const TimeKey& duration, Effect* owner);
    EffectSettingBase(const EffectSettingBase&) = delete;
    EffectSettingBase& operator=(const EffectSettingBase&) = delete;
    ~EffectSettingBase() override;

    // The base object: "id", "name", "describe", "uniformName", the five flags, "duration",
    // "validStart", "validEnd" in this order. Takes no lock; the time mode is not written.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Reads the base object. Throws SerializationException before changing anything when the value
    // is not an object, a member is missing, or a text or time member has another JSON kind. A flag
    // is true only when its member is the literal true. Takes no lock.
    bool Unserialize(const rapidjson::Value& value) override;

    // ---- the family's virtual interface, in slot order ----
    // A copy for another effect: same class and value type, shared bounds, copied state.
    virtual std::shared_ptr<EffectSettingBase> Clone(Effect* owner) = 0;
    virtual int GetValueType() = 0;
    virtual bool IsAffectDataOrgnization();
    virtual bool IsAffectTimelineBlock();
    virtual bool IsAffectGLCtrlGraph();
    virtual bool IsDefault() = 0;
    virtual bool IsDynamic() = 0;
    virtual bool HasKeyframes() = 0;
    virtual bool IsKeyframe(const TimeKey& time) = 0;
    virtual std::vector<TimeKey> GetKeyframeTimes() = 0;
    virtual bool IsCurve() = 0;
    // A new copy of the setting's curve, or null; the caller hands it back through ReleaseObject.
    virtual AttributeCurve* GetCurve() = 0;
    virtual int GetCurvePointType(const TimeKey& time) = 0;
    // Interpolation codes an editor may offer; one shared list per value type and level.
    virtual const std::vector<int>& GetSupportedInterpolations() = 0;
    virtual int GetInterpolationAt(const TimeKey& time) = 0;
    // Deletes an object that the setting handed out; null is ignored.
    virtual void ReleaseObject(SerializationBase* object) = 0;
    // Back to the default value, keyframes dropped; true when anything changed. Never clamps.
    virtual bool ResetToDefault() = 0;
    // Copies id, texts (unless the source is this setting), flags and time range; the time mode and
    // owner stay. False only for an empty source.
    virtual bool CopyFrom(const std::shared_ptr<EffectSettingBase>& source);
    // Copies the value only (the typed levels); the base part changes nothing.
    virtual bool CopyValueFrom(const std::shared_ptr<EffectSettingBase>& source,
                               const std::shared_ptr<BlockDuration>& sourceBlock);
    // Takes the source's value at `time` as the new constant value (the typed levels).
    virtual bool SetValueFromSettingAt(const std::shared_ptr<EffectSettingBase>& source, const TimeKey& time);
    // Under the lock, lays the preset's selected value onto the setting through PresetUnserialize.
    // False for a null preset or when PresetUnserialize threw (what it changed before stays).
    virtual bool ApplyPreset(const AttributePreset* preset, const TimeKey& start, const TimeKey& end);
    virtual bool AddKeyframe(const TimeKey& time);
    virtual bool MoveKeyframe(const TimeKey& from, const TimeKey& to);
    virtual bool RemoveKeyframe(const TimeKey& time);
    virtual bool ClearKeyframes();
    virtual bool SetCurve(AttributeCurve* curve);
    virtual bool SetCurvePointType(const TimeKey& time, int type);
    virtual bool SetKeyframeInterpolation(const TimeKey& time, int code);
    virtual bool ShiftKeyframes(const TimeKey& offset);
    // The setting's preset form; keyframed levels adjust the range in place.
    virtual rapidjson::Value PresetSerialize(rapidjson::Document& document, PresetRange& range) = 0;
    // Reads the preset form over [start, end]; throws SerializationException. Runs under the lock
    // that ApplyPreset holds.
    virtual void PresetUnserialize(const rapidjson::Value& value, TimeKey start, TimeKey end) = 0;
    virtual void CutKeyframes(const TimeKey& start, const TimeKey& end);
    virtual void CutKeyframesRebased(const TimeKey& start, const TimeKey& end);
    // Follows a stretch of the time line; the base takes the new duration. Called under the lock.
    virtual void Stretch(const StretchedInfoVec& info);

    // ---- identity ----
    std::string GetId() const;
    // An empty name becomes the id, then an empty description the name. Takes no lock.
    void SetInfo(std::string id, std::string name, std::string describe);
    std::string GetName() const;
    std::string GetDescribe() const;
    void SetUniformName(std::string uniformName);
    std::string GetUniformName() const;
    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetEffectEnableSetting(bool enable);
    bool IsEffectEnableSetting() const;
    void SetAffectDataOrgnization(bool affect);
    void SetAffectTimelineBlock(bool affect);
    void SetAffectGLCtrlGraph(bool affect);
    int GetTimeMode() const;
    Effect* GetOwner() const { return owner; }

    // ---- time range ----
    TimeKey GetDuration() const;
    TimeKey GetValidStart() const { return validStart; }
    TimeKey GetValidEnd() const { return validEnd; }
    TimeKey GetValidDuration() const;
    // Clamps into [validStart, validEnd]; a time within the tolerance of a bound gives the bound.
    TimeKey ClampToValidRange(const TimeKey& time) const;
    // Both bounds inclusive, with tolerance.
    bool IsInValidRange(const TimeKey& time) const;

    // ---- block time: the given block, else the owner effect's; none of them locks ----
    TimeKey SettingTimeToBlockTime(const TimeKey& time, const std::shared_ptr<BlockDuration>& block = {});
    TimeKey BlockTimeToSettingTime(const TimeKey& time, const std::shared_ptr<BlockDuration>& block = {});
    // 0 without a block; logs an error when the owner's block has no duration model.
    TimeKey GetBlockPlayDuration(const std::shared_ptr<BlockDuration>& block = {});
    bool HasBlockCurveSpeed(const std::shared_ptr<BlockDuration>& block = {});
    bool IsBlockCurveReversed(const std::shared_ptr<BlockDuration>& block = {});

    // ---- block edits ----
    // Keeps the keyframes of [start, end] and takes the cut's time range. Always true.
    bool ApplyCut(const CutInfo& cut);
    // Stretches the keyframes, then takes the record's valid range and duration. Always true; an
    // error of Stretch passes on with the range unchanged.
    bool ApplyStretch(StretchedInfoVec info);
    // Back to the default with the valid window [0, duration].
    void Reset(const TimeKey& duration);

protected:
    // The typed levels guard their value and keyframes with this lock too.
    std::recursive_mutex& Mutex() const { return mutex; }

    // Where a missing block is told apart from a block attribute without a duration model.
    enum class BlockLookup { Found, NoBlock, NoDuration };
    std::shared_ptr<BlockDuration> ResolveBlock(const std::shared_ptr<BlockDuration>& block,
                                                BlockLookup& lookup) const;

    const int timeMode;
    std::string id;
    std::string name;
    std::string describe;
    std::string uniformName;
    bool visible = true;
    bool effectEnableSetting = false;
    bool mAffectDataOrgnization = false;
    bool mAffectTimelineBlock = false;
    bool mAffectGLCtrlGraph = false;
    TimeKey duration;
    TimeKey validStart;
    TimeKey validEnd;
    mutable std::recursive_mutex mutex;
    Effect* const owner;
};

// The number in decimal, as effects compose names with it.
std::string ToString(uint64_t number);
