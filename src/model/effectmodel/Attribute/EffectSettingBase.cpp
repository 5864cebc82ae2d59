/*
 * Implements the parts of a setting that need no knowledge of its value: JSON, locked access,
 * copying, presets, block edits and time conversion. Value and keyframe work goes through virtual
 * calls such as PresetUnserialize, CutKeyframes, Stretch and ResetToDefault, while this level
 * updates the time range around them. Block-time questions go through ResolveBlock, which prefers
 * a block passed in and falls back to the owner effect's. The lock is recursive, so a virtual call
 * made under it may use the locking getters again.
 */
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"

#include <exception>
#include <sstream>
#include <utility>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/Attribute/AttributePreset.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

const char* const kUnserialize = "EffectSettingBase::Unserialize";

// The members of the base object, in the order they are written and checked.
const char* const kKeys[] = {"id",
                             "name",
                             "describe",
                             "uniformName",
                             "visible",
                             "effectEnableSetting",
                             "mAffectDataOrgnization",
                             "mAffectTimelineBlock",
                             "mAffectGLCtrlGraph",
                             "duration",
                             "validStart",
                             "validEnd"};

// Copies the bytes into the document's allocator, so the JSON value does not depend on the
// setting's string afterwards. The explicit size keeps a text with embedded zero characters whole.
rapidjson::Value Text(const std::string& s, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), allocator);
}

// Takes the length from JSON instead of stopping at the first zero character. The value must be a
// string, which Unserialize checks first.
std::string TextOf(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

}  // namespace

// Inside the initialisers duration means the parameter, so validEnd is filled from the argument
// and not from the member. A duration of 8 gives the valid window [0, 8]. The owner may be null;
// ResolveBlock then finds no block.
EffectSettingBase::EffectSettingBase(int timeMode, const TimeKey& duration, Effect* owner)
    : timeMode(timeMode), duration(duration.value), validStart(0.0), validEnd(duration.value), owner(owner) {}

EffectSettingBase::~EffectSettingBase() = default;

// The object lives in the document's allocator and must not outlive the document. The member names
// have to match kKeys, since Unserialize refuses an object that lacks one of them.
rapidjson::Value EffectSettingBase::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("id", Text(id, allocator), allocator);
    object.AddMember("name", Text(name, allocator), allocator);
    object.AddMember("describe", Text(describe, allocator), allocator);
    object.AddMember("uniformName", Text(uniformName, allocator), allocator);
    object.AddMember("visible", visible, allocator);
    object.AddMember("effectEnableSetting", effectEnableSetting, allocator);
    object.AddMember("mAffectDataOrgnization", mAffectDataOrgnization, allocator);
    object.AddMember("mAffectTimelineBlock", mAffectTimelineBlock, allocator);
    object.AddMember("mAffectGLCtrlGraph", mAffectGLCtrlGraph, allocator);
    object.AddMember("duration", duration.value, allocator);
    object.AddMember("validStart", validStart.value, allocator);
    object.AddMember("validEnd", validEnd.value, allocator);
    return object;
}

bool EffectSettingBase::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject())
        throw SerializationException("value is not object, id: " + id, BV_ORIGIN(kUnserialize));
    // Presence comes first because the subscripts below need an existing member: rapidjson asserts
    // on a missing one.
    for (const char* key : kKeys) {
        if (!value.HasMember(key))
            throw SerializationException("value lost key information", BV_ORIGIN(kUnserialize));
    }
    // Kinds are checked before anything is assigned, so a refused object changes nothing.
    for (int i = 0; i < 4; ++i) {
        // Indices 0 to 3 of kKeys are the four texts, so reordering that table means changing
        // these loop bounds too.
        if (!value[kKeys[i]].IsString()) {
            throw SerializationException(std::string("member is not a string: ") + kKeys[i],
                                         BV_ORIGIN(kUnserialize));
        }
    }
    for (int i = 9; i < 12; ++i) {
        // Indices 9 to 11 are duration, validStart and validEnd. The flags at 4 to 8 are skipped,
        // because IsTrue below accepts a member of another kind and yields false.
        if (!value[kKeys[i]].IsNumber()) {
            throw SerializationException(std::string("member is not a number: ") + kKeys[i],
                                         BV_ORIGIN(kUnserialize));
        }
    }
    id = TextOf(value["id"]);
    name = TextOf(value["name"]);
    describe = TextOf(value["describe"]);
    uniformName = TextOf(value["uniformName"]);
    visible = value["visible"].IsTrue();
    effectEnableSetting = value["effectEnableSetting"].IsTrue();
    mAffectDataOrgnization = value["mAffectDataOrgnization"].IsTrue();
    mAffectTimelineBlock = value["mAffectTimelineBlock"].IsTrue();
    mAffectGLCtrlGraph = value["mAffectGLCtrlGraph"].IsTrue();
    duration = value["duration"].GetDouble();
    validStart = value["validStart"].GetDouble();
    validEnd = value["validEnd"].GetDouble();
    return true;
}

bool EffectSettingBase::IsAffectDataOrgnization() {
    std::lock_guard lock(mutex);
    return mAffectDataOrgnization;
}

bool EffectSettingBase::IsAffectTimelineBlock() {
    std::lock_guard lock(mutex);
    return mAffectTimelineBlock;
}

bool EffectSettingBase::IsAffectGLCtrlGraph() {
    std::lock_guard lock(mutex);
    return mAffectGLCtrlGraph;
}

bool EffectSettingBase::CopyFrom(const std::shared_ptr<EffectSettingBase>& source) {
    if (!source) return false;
    std::lock_guard lock(mutex);
    if (source.get() != this) {
        id = source->id;
        name = source->name;
        describe = source->describe;
        uniformName = source->uniformName;
    }
    visible = source->visible;
    effectEnableSetting = source->effectEnableSetting;
    mAffectDataOrgnization = source->mAffectDataOrgnization;
    mAffectTimelineBlock = source->mAffectTimelineBlock;
    mAffectGLCtrlGraph = source->mAffectGLCtrlGraph;
    duration = source->duration;
    validStart = source->validStart;
    validEnd = source->validEnd;
    return true;
}

// There is no value at this level, so this and SetValueFromSettingAt report success without
// looking at their arguments, an empty source included.
bool EffectSettingBase::CopyValueFrom(const std::shared_ptr<EffectSettingBase>&,
                                      const std::shared_ptr<BlockDuration>&) {
    return true;
}

bool EffectSettingBase::SetValueFromSettingAt(const std::shared_ptr<EffectSettingBase>&, const TimeKey&) {
    return true;
}

// Turns an exception from fetching or reading the preset value into a logged false. The lock is
// held for the whole call, and being recursive it lets an override of PresetUnserialize lock again
// on the same thread.
bool EffectSettingBase::ApplyPreset(const AttributePreset* preset, const TimeKey& start, const TimeKey& end) {
    std::lock_guard lock(mutex);
    if (preset == nullptr) return false;
    try {
        PresetUnserialize(preset->GetPresetValue(), start, end);
    } catch (const std::exception& e) {
        LOG_WARN("Preset not applied to setting %s: %s", id.c_str(), e.what());
        return false;
    } catch (...) {
        LOG_WARN("Preset not applied to setting %s", id.c_str());
        return false;
    }
    return true;
}

// The base holds no keyframes, so the edits from here through ShiftKeyframes answer false and the
// two cuts after them do nothing. A level with keyframes has to override what it supports.
bool EffectSettingBase::AddKeyframe(const TimeKey&) {
    return false;
}
bool EffectSettingBase::MoveKeyframe(const TimeKey&, const TimeKey&) {
    return false;
}
bool EffectSettingBase::RemoveKeyframe(const TimeKey&) {
    return false;
}
bool EffectSettingBase::ClearKeyframes() {
    return false;
}
bool EffectSettingBase::SetCurve(AttributeCurve*) {
    return false;
}
bool EffectSettingBase::SetCurvePointType(const TimeKey&, int) {
    return false;
}
bool EffectSettingBase::SetKeyframeInterpolation(const TimeKey&, int) {
    return false;
}
bool EffectSettingBase::ShiftKeyframes(const TimeKey&) {
    return false;
}
void EffectSettingBase::CutKeyframes(const TimeKey&, const TimeKey&) {}
void EffectSettingBase::CutKeyframesRebased(const TimeKey&, const TimeKey&) {}

void EffectSettingBase::Stretch(const StretchedInfoVec& info) {
    duration = info.duration;
}

std::string EffectSettingBase::GetId() const {
    std::lock_guard lock(mutex);
    return id;
}

// The fallbacks run in a chain: id "blur" with an empty name and description gives "blur" for all
// three. They come before the moves, because a moved-from string no longer has a dependable
// content.
void EffectSettingBase::SetInfo(std::string newId, std::string newName, std::string newDescribe) {
    if (newName.empty()) newName = newId;
    if (newDescribe.empty()) newDescribe = newName;
    id = std::move(newId);
    name = std::move(newName);
    describe = std::move(newDescribe);
}

std::string EffectSettingBase::GetName() const {
    std::lock_guard lock(mutex);
    return name;
}

std::string EffectSettingBase::GetDescribe() const {
    std::lock_guard lock(mutex);
    return describe;
}

void EffectSettingBase::SetUniformName(std::string newUniformName) {
    std::lock_guard lock(mutex);
    uniformName = std::move(newUniformName);
}

std::string EffectSettingBase::GetUniformName() const {
    std::lock_guard lock(mutex);
    return uniformName;
}

void EffectSettingBase::SetVisible(bool flag) {
    std::lock_guard lock(mutex);
    visible = flag;
}

bool EffectSettingBase::IsVisible() const {
    std::lock_guard lock(mutex);
    return visible;
}

void EffectSettingBase::SetEffectEnableSetting(bool flag) {
    std::lock_guard lock(mutex);
    effectEnableSetting = flag;
}

bool EffectSettingBase::IsEffectEnableSetting() const {
    std::lock_guard lock(mutex);
    return effectEnableSetting;
}

void EffectSettingBase::SetAffectDataOrgnization(bool flag) {
    std::lock_guard lock(mutex);
    mAffectDataOrgnization = flag;
}

void EffectSettingBase::SetAffectTimelineBlock(bool flag) {
    std::lock_guard lock(mutex);
    mAffectTimelineBlock = flag;
}

void EffectSettingBase::SetAffectGLCtrlGraph(bool flag) {
    std::lock_guard lock(mutex);
    mAffectGLCtrlGraph = flag;
}

int EffectSettingBase::GetTimeMode() const {
    std::lock_guard lock(mutex);
    return timeMode;
}

TimeKey EffectSettingBase::GetDuration() const {
    std::lock_guard lock(mutex);
    return duration;
}

TimeKey EffectSettingBase::GetValidDuration() const {
    std::lock_guard lock(mutex);
    return validEnd - validStart;
}

// Applies the upper bound first, then the lower: in [2, 5] a time of 7 gives 5 and 1 gives 2. The
// strict comparisons are false for a time within tolerance of a bound, so the bound itself comes
// back.
TimeKey EffectSettingBase::ClampToValidRange(const TimeKey& time) const {
    TimeKey clamped = time < validEnd ? time : validEnd;
    return validStart < clamped ? clamped : validStart;
}

bool EffectSettingBase::IsInValidRange(const TimeKey& time) const {
    return time >= validStart && time <= validEnd;
}

// Looks in order at the given block, then at the owner's block attribute and its duration model.
// lookup is written on each path, so callers may pass it uninitialised; a null owner counts as
// NoBlock.
std::shared_ptr<BlockDuration> EffectSettingBase::ResolveBlock(const std::shared_ptr<BlockDuration>& block,
                                                               BlockLookup& lookup) const {
    if (block) {
        lookup = BlockLookup::Found;
        return block;
    }
    std::shared_ptr<BlockAttribute> attribute = owner != nullptr ? owner->GetBlockAttribute() : nullptr;
    if (!attribute) {
        lookup = BlockLookup::NoBlock;
        return nullptr;
    }
    std::shared_ptr<BlockDuration> found = attribute->GetBlockDuration();
    lookup = found ? BlockLookup::Found : BlockLookup::NoDuration;
    return found;
}

TimeKey EffectSettingBase::SettingTimeToBlockTime(const TimeKey& time,
                                                  const std::shared_ptr<BlockDuration>& block) {
    BlockLookup lookup;
    std::shared_ptr<BlockDuration> found = ResolveBlock(block, lookup);
    // Without a block, setting time and block time count as the same. shared_from_this is reached
    // after this check, so a setting with a block must be owned by a shared pointer.
    if (!found) return time;
    return found->SettingTimeToBlockTime(time, shared_from_this());
}

TimeKey EffectSettingBase::BlockTimeToSettingTime(const TimeKey& time,
                                                  const std::shared_ptr<BlockDuration>& block) {
    BlockLookup lookup;
    std::shared_ptr<BlockDuration> found = ResolveBlock(block, lookup);
    if (!found) return time;
    return found->BlockTimeToSettingTime(time, shared_from_this());
}

TimeKey EffectSettingBase::GetBlockPlayDuration(const std::shared_ptr<BlockDuration>& block) {
    BlockLookup lookup;
    std::shared_ptr<BlockDuration> found = ResolveBlock(block, lookup);
    if (!found) {
        // A setting with no block stays silent, while a block that lacks its duration model is
        // logged; both give 0.
        if (lookup == BlockLookup::NoDuration) LOG_ERROR("Fount none BlockDuration");
        return TimeKey(0.0);
    }
    return found->GetPlayDuration();
}

bool EffectSettingBase::HasBlockCurveSpeed(const std::shared_ptr<BlockDuration>& block) {
    BlockLookup lookup;
    std::shared_ptr<BlockDuration> found = ResolveBlock(block, lookup);
    return found && found->HasCurveSpeed();
}

bool EffectSettingBase::IsBlockCurveReversed(const std::shared_ptr<BlockDuration>& block) {
    BlockLookup lookup;
    std::shared_ptr<BlockDuration> found = ResolveBlock(block, lookup);
    return found && found->IsCurveSpeedReversed();
}

// A cut has two forms, chosen by the block's curve speed. Without it the range moves to start at
// 0: a cut [2, 5] gives duration 3 and window [0, 3]. With it the range stays on the old time
// line: window [2, 5] and an unchanged duration.
bool EffectSettingBase::ApplyCut(const CutInfo& cut) {
    std::lock_guard lock(mutex);
    if (!HasBlockCurveSpeed()) {
        if (cut.rebase) {
            // The keyframes are cut before the range changes, so an exception from an override
            // leaves the range as it was.
            CutKeyframesRebased(cut.start, cut.end);
        } else {
            CutKeyframes(cut.start, cut.end);
        }
        duration = cut.end - cut.start;
        validStart = 0.0;
        validEnd = duration;
    } else {
        // A rebasing cut leaves the keyframes alone while the block has a curve speed; just the
        // valid window changes.
        if (!cut.rebase) CutKeyframes(cut.start, cut.end);
        validStart = cut.start;
        validEnd = cut.end;
    }
    return true;
}

bool EffectSettingBase::ApplyStretch(StretchedInfoVec info) {
    {
        std::lock_guard lock(mutex);
        Stretch(info);
        validStart = info.validStart;
        validEnd = info.validEnd;
        duration = info.duration;
    }
    // The record was handed over; its span list is not needed any more.
    std::vector<StretchedInfo>().swap(info.infos);
    return true;
}

void EffectSettingBase::Reset(const TimeKey& newDuration) {
    // The result is ignored, so the time range below is set even when the value was at its default
    // already.
    ResetToDefault();
    std::lock_guard lock(mutex);
    validStart = 0.0;
    validEnd = newDuration;
    duration = newDuration;
}

std::string ToString(uint64_t number) {
    std::ostringstream stream;
    stream << number;
    return stream.str();
}
