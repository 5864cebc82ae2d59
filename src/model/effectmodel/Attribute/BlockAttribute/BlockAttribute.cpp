/*
 * Carries a timeline block's state through copying, undoable edits, detaching and JSON. The
 * undoable edits share one path: a Clone is taken as snapshot, a worker that returns bool changes
 * the block in place through RunWorker, and a CopyBlockAttributeCmd is built from block and
 * snapshot only when the worker reports a change. CopyFrom is the common base, since it fills
 * clones, restores the block after a failed edit and takes over what Unserialize has read.
 * Continuous settings stretch the same scheme over two calls, with the snapshot waiting in
 * continuousEdit between begin and end.
 */
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"

#include <algorithm>
#include <utility>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

constexpr const char* kReader = "BlockAttribute::Unserialize";

// Marks everything as affected, because the block-wide edits do not track which attribute or
// effect they touched.
std::shared_ptr<AttributeEvent> NewBlockEvent() {
    auto event = std::make_shared<AttributeEvent>();
    event->SetAllAffected();
    return event;
}

}  // namespace

BlockAttribute::BlockAttribute(std::shared_ptr<EventManagerSender> eventManager,
                               const std::shared_ptr<IBlockDuration>& duration,
                               const AttributeList& attributes)
    : eventManager(std::move(eventManager)) {
    // Checked before Clone is called through the pointer; the other constructor also ends up here.
    if (!duration) throw std::invalid_argument("BlockAttribute: no block duration");
    // The block works on its own clone, so later edits of the duration passed in do not reach this
    // block, and Detach can hand over its blockDuration without sharing it.
    blockDuration = duration->Clone(this);
    // The relays run on the duration's edits, which end before the block does: the destructor
    // takes them out again.
    blockDuration->SetCallbacks(
        [this](const CutInfo& file, const CutInfo& block) { CutEffects(file, block); },
        [this](const StretchedInfoVec& file, const StretchedInfoVec& block) { StretchEffects(file, block); },
        [this](const TimeKey& file, const TimeKey& block) { ResetEffectsForDuration(file, block); });
    for (const auto& attribute : attributes) {
        if (!attribute) continue;
        // The attribute objects are taken over as they are, not cloned, so a caller that passes
        // attributes of another block would change their owner. Detach therefore clones first.
        attribute->SetOwnerBlock(this);
        mediaAttrVec.push_back(attribute);
    }
}

// The duration created here has no owner and is only a template: the delegated constructor clones
// it with this block as owner and installs the relays on the clone.
BlockAttribute::BlockAttribute(std::shared_ptr<EventManagerSender> eventManager,
                               const TimeKey& defaultDuration, bool withCurveSpeed,
                               const AttributeList& attributes)
    : BlockAttribute(std::move(eventManager), BlockDuration::Create(defaultDuration, withCurveSpeed, nullptr),
                     attributes) {}

BlockAttribute::~BlockAttribute() {
    // An open continuous setting is dropped without undoing it; its snapshot is a separate block
    // and goes with it.
    continuousEdit.reset();
    if (blockDuration) blockDuration->ReleaseOwner(this);
    // Attributes are shared pointers that others may still hold, so they must not keep a raw
    // pointer to a block that is gone.
    for (const auto& attribute : mediaAttrVec) {
        if (attribute) attribute->ReleaseOwnerBlock(this);
    }
}

std::shared_ptr<BlockAttribute> BlockAttribute::Create(std::shared_ptr<EventManagerSender> eventManager,
                                                       const std::shared_ptr<IBlockDuration>& duration,
                                                       const AttributeList& attributes) {
    return std::make_shared<BlockAttribute>(std::move(eventManager), duration, attributes);
}

std::shared_ptr<BlockAttribute> BlockAttribute::CreateWithDuration(
    std::shared_ptr<EventManagerSender> eventManager, const TimeKey& defaultDuration, bool withCurveSpeed,
    const AttributeList& attributes) {
    return std::make_shared<BlockAttribute>(std::move(eventManager), defaultDuration, withCurveSpeed,
                                            attributes);
}

// ---- relays ----

void BlockAttribute::CutEffects(const CutInfo& fileRecord, const CutInfo& sourceBlockRecord) {
    // Detached ids are not filtered out here or in the other two relays, so a detached attribute
    // keeps in step with the block's timing and fits it when Reattach brings it back.
    for (const auto& attribute : mediaAttrVec)
        if (attribute) attribute->CutEffects(fileRecord, sourceBlockRecord);
}

void BlockAttribute::StretchEffects(const StretchedInfoVec& fileRecord,
                                    const StretchedInfoVec& sourceBlockRecord) {
    for (const auto& attribute : mediaAttrVec)
        if (attribute) attribute->StretchEffects(fileRecord, sourceBlockRecord);
}

void BlockAttribute::ResetEffectsForDuration(const TimeKey& fileDuration,
                                             const TimeKey& sourceBlockDuration) {
    for (const auto& attribute : mediaAttrVec)
        if (attribute) attribute->ResetEffectsForDuration(fileDuration, sourceBlockDuration);
}

// ---- copies ----

std::shared_ptr<IBlockAttribute> BlockAttribute::Clone(std::shared_ptr<EventManagerSender> manager) {
    // Throws std::bad_weak_ptr when the block is not held by a shared pointer, so neither Clone
    // nor the edits built on it may run from a constructor.
    std::shared_ptr<BlockAttribute> self = shared_from_this();
    // Starts with no attributes, so CopyFrom finds nothing to reuse and clones each source
    // attribute with the new block as its owner. The default duration and the curve speed flag
    // only shape the new duration, whose values CopyFrom then fills in.
    auto clone = CreateWithDuration(std::move(manager), blockDuration->GetDefaultDuration(),
                                    blockDuration->HasCurveSpeed(), {});
    clone->CopyFrom(self);
    return clone;
}

// Takes over attributes, detached ids and duration values. The event manager and an open
// continuous setting stay as they are, so restoring a snapshot does not disturb either of them.
bool BlockAttribute::CopyFrom(const std::shared_ptr<IBlockAttribute>& sourceBlock) {
    auto source = std::dynamic_pointer_cast<BlockAttribute>(sourceBlock);
    if (!source) return false;
    // Copying a block onto itself counts as success and must stop here, before its own list is
    // rebuilt.
    if (source.get() == this) return true;
    // The new list is built beside the old one, because GetAttribute still searches mediaAttrVec
    // during the loop. Its order is the source's order.
    AttributeList list;
    for (const auto& attribute : source->mediaAttrVec) {
        if (!attribute) continue;
        // Reusing the present object keeps pointers that callers hold to it valid across undo and
        // Unserialize.
        if (std::shared_ptr<MediaAttribute> existing = GetAttribute(attribute->GetId())) {
            existing->CopyFrom(attribute);
            list.push_back(existing);
        } else {
            list.push_back(attribute->Clone(this));
        }
    }
    // Attributes the copy drops are no longer this block's, though others may keep them.
    for (const auto& attribute : mediaAttrVec) {
        if (attribute && std::find(list.begin(), list.end(), attribute) == list.end())
            attribute->ReleaseOwnerBlock(this);
    }
    mediaAttrVec = std::move(list);
    // Replaces the set instead of merging it, so undoing a Detach also makes the id attached
    // again. It must come after the loop, whose GetAttribute calls depend on this block's own set.
    detachedAttrs = source->detachedAttrs;
    // Copies values into the present duration object, which keeps its owner and the relays
    // installed by the constructor.
    blockDuration->ValueCopy(source->blockDuration);
    return true;
}

// Copies values between attributes of equal id and leaves the structure alone: ids found in only
// one of the two blocks are skipped, nothing is added or removed, and this block's duration is not
// touched. With video and audio here and only audio in the source, just audio can change.
bool BlockAttribute::ValueCopyAttributes(const std::shared_ptr<IBlockAttribute>& sourceBlock) {
    auto source = std::dynamic_pointer_cast<BlockAttribute>(sourceBlock);
    if (!source) return false;
    bool changed = false;
    for (const auto& from : source->mediaAttrVec) {
        if (!from) continue;
        for (const auto& to : mediaAttrVec) {
            // The compound assignment evaluates its right side even when changed is already true,
            // so an earlier change does not stop later attributes from being copied. The source's
            // duration goes along because the values belong to that block's timing.
            if (to && to->GetId() == from->GetId())
                changed |= to->CopyValuesFrom(from, source->blockDuration);
        }
    }
    return changed;
}

// The event may be null. Attributes come first, then the speed curve, and either of them alone
// makes the reset count as a change.
bool BlockAttribute::ResetValues(const std::shared_ptr<AttributeEvent>& event) {
    bool changed = false;
    for (const auto& attribute : mediaAttrVec)
        if (attribute) changed |= attribute->ResetEffects(event);
    if (blockDuration->ResetCurveSpeed()) {
        // Only a reset curve sets this flag here; the attributes get the event themselves and can
        // record their own effects in it.
        if (event) event->affectDataOrgnization = true;
        changed = true;
    }
    return changed;
}

// ---- undoable edits ----

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::RunEdit(
    bool (BlockAttribute::*worker)(const std::shared_ptr<IBlockAttribute>&),
    const std::shared_ptr<IBlockAttribute>& source, const char* name) {
    // The command keeps the block alive through this shared pointer for as long as it exists.
    std::shared_ptr<BlockAttribute> self = shared_from_this();
    auto event = NewBlockEvent();
    // Must be taken before the worker runs, since it is the state that undo returns to. It gets no
    // event manager because it only stores state.
    auto snapshot = std::static_pointer_cast<BlockAttribute>(Clone(nullptr));
    // A worker that returns false yields no command, so the caller has nothing to put on an undo
    // stack.
    if (!RunWorker(snapshot, [&] { return (this->*worker)(source); })) return nullptr;
    return std::make_shared<CopyBlockAttributeCmd>(eventManager, event, self, snapshot, name);
}

bool BlockAttribute::RunWorker(const std::shared_ptr<BlockAttribute>& snapshot,
                               const std::function<bool()>& worker) {
    try {
        return worker();
    } catch (...) {
        // A failed edit leaves no half-edited block and no undo entry behind.
        CopyFrom(snapshot);
        throw;
    }
}

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::Reset() {
    std::shared_ptr<BlockAttribute> self = shared_from_this();
    auto event = NewBlockEvent();
    auto snapshot = std::static_pointer_cast<BlockAttribute>(Clone(nullptr));
    // The same event goes to the worker and then into the command, so what the reset marks in it
    // reaches the command. That is why Reset does not go through RunEdit, whose workers take no
    // event.
    if (!RunWorker(snapshot, [&] { return ResetValues(event); })) return nullptr;
    return std::make_shared<CopyBlockAttributeCmd>(eventManager, event, self, snapshot,
                                                   "BlockAttribute::Reset");
}

bool BlockAttribute::ReplaceFrom(const std::shared_ptr<IBlockAttribute>& sourceBlock) {
    auto source = std::dynamic_pointer_cast<BlockAttribute>(sourceBlock);
    if (!source) return false;
    blockDuration->ApplyCurveSpeedFrom(source->blockDuration);
    // Only the media attributes count: a replace that changes just the timing is no edit.
    return ValueCopyAttributes(source);
}

// Builds a temporary block of the stored kind, reads the JSON into it and then continues as a
// replace from a block. The shape of the value is checked first, so malformed JSON throws even
// when the resource is null.
bool BlockAttribute::ValueCopyFromJson(const std::shared_ptr<Resource>& resource,
                                       const rapidjson::Value& value) {
    constexpr const char* kFunction = "BlockAttribute::Replace";
    if (!value.IsObject())
        throw SerializationException("BlockDuration ValueCopy: main is not object.", BV_ORIGIN(kFunction));
    const auto stored = value.FindMember("blockDuration");
    if (stored == value.MemberEnd())
        throw SerializationException("BlockAttribute::Unserialize: None blockduration.",
                                     BV_ORIGIN(kFunction));
    const rapidjson::Value& durationValue = stored->value;
    // The order matters: operator[] in RapidJSON asserts on a missing member, so HasMember has to
    // be tested before it.
    if (!durationValue.IsObject() || !durationValue.HasMember("defaultDuration") ||
        !durationValue["defaultDuration"].IsNumber())
        throw SerializationException("BlockDuration ValueCopy: main has none defaultDuration.",
                                     BV_ORIGIN(kFunction));
    const TimeKey duration(durationValue["defaultDuration"].GetDouble());
    // Only the presence of the member counts here; its content is read later by the temporary
    // block's Unserialize.
    const bool withCurveSpeed = durationValue.HasMember("curveSpeed");
    bool video = false;
    bool audio = false;
    bool text = false;
    bool effect = false;
    const auto kinds = value.FindMember("mediaAttrVec");
    // A missing or non-object mediaAttrVec leaves all four flags false, which ends in the plain
    // false return below instead of an exception.
    if (kinds != value.MemberEnd() && kinds->value.IsObject()) {
        video = kinds->value.HasMember("VideoAttribute");
        audio = kinds->value.HasMember("AudioAttribute");
        text = kinds->value.HasMember("TextAttribute");
        effect = kinds->value.HasMember("EffectAttribute");
    }
    if (!resource) return false;
    std::shared_ptr<BlockAttribute> stand;
    // Video wins over audio, audio over text, and text over effect. A stored block with both
    // VideoAttribute and AudioAttribute becomes a video block whose last argument is false; with
    // VideoAttribute alone that argument is true.
    if (video)
        stand = resource->CreateVideoBlock(duration, withCurveSpeed, !audio);
    else if (audio)
        stand = resource->CreateAudioBlock(duration, withCurveSpeed);
    else if (text)
        stand = resource->CreateTextBlock(duration, withCurveSpeed);
    else if (effect)
        stand = resource->CreateEffectBlock(duration, withCurveSpeed);
    else
        return false;
    if (!stand) {
        LOG_WARN("BlockAttribute::Replace: the resource makes no block of the stored kind; nothing changed.");
        return false;
    }
    // Errors thrown while reading leave this block untouched, since only the temporary block has
    // been written so far.
    stand->Unserialize(value);
    return ReplaceFrom(stand);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::Replace(
    const std::shared_ptr<IBlockAttribute>& source) {
    return RunEdit(&BlockAttribute::ReplaceFrom, source, "BlockAttribute::Replace");
}

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::Replace(const std::shared_ptr<Resource>& resource,
                                                               const rapidjson::Value& value) {
    std::shared_ptr<BlockAttribute> self = shared_from_this();
    auto event = NewBlockEvent();
    auto snapshot = std::static_pointer_cast<BlockAttribute>(Clone(nullptr));
    // The parse runs inside RunWorker as well, so an exception from the JSON still passes through
    // the restore before it reaches the caller.
    if (!RunWorker(snapshot, [&] { return ValueCopyFromJson(resource, value); })) return nullptr;
    return std::make_shared<CopyBlockAttributeCmd>(eventManager, event, self, snapshot,
                                                   "BlockAttribute::Replace");
}

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::Copy(const std::shared_ptr<IBlockAttribute>& source) {
    return RunEdit(&BlockAttribute::CopyFrom, source, "BlockAttribute::Copy");
}

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::ValueCopy(
    const std::shared_ptr<IBlockAttribute>& source) {
    return RunEdit(&BlockAttribute::ValueCopyAttributes, source, "BlockAttribute::ValueCopy");
}

void BlockAttribute::BeginContinuousSetting(const std::string& name) {
    std::shared_ptr<BlockAttribute> snapshot;
    if (continuousEdit) {
        LOG_WARN("Last continous setting is not finished: %s, new: %s", continuousEdit->name.c_str(),
                 name.c_str());
        // Keeps the older state, so one undo covers both runs. With begin A, edits, begin B,
        // edits, end, the command goes back to the state before A and carries the name B.
        snapshot = continuousEdit->snapshot;
    } else {
        snapshot = std::static_pointer_cast<BlockAttribute>(Clone(nullptr));
    }
    continuousEdit = PendingBlockEdit{name, std::move(snapshot)};
}

std::shared_ptr<CopyBlockAttributeCmd> BlockAttribute::EndContinuousSetting(bool keep) {
    if (!continuousEdit) return nullptr;
    // Moved out and cleared before the command is built, so the setting is already closed when the
    // command runs or when building it throws.
    PendingBlockEdit edit = std::move(*continuousEdit);
    continuousEdit.reset();
    // No check is made for an actual change: a kept run yields a command even if nothing was
    // edited in between.
    auto command = std::make_shared<CopyBlockAttributeCmd>(eventManager, NewBlockEvent(), shared_from_this(),
                                                           std::move(edit.snapshot), std::move(edit.name));
    if (keep) return command;
    // Discarding reuses the command's own undo, so a cancelled run and an undone one go back by
    // the same path.
    command->Undo();
    return nullptr;
}

// ---- lookups and detaching ----

BlockAttribute::AttributeList BlockAttribute::GetAttachedAttributes() {
    AttributeList attached;
    for (const auto& attribute : mediaAttrVec)
        if (attribute && !IsDetached(attribute->GetId())) attached.push_back(attribute);
    return attached;
}

std::shared_ptr<MediaAttribute> BlockAttribute::GetAttribute(const std::string& id) {
    // A detached id is treated as absent even though its attribute is still in mediaAttrVec.
    if (IsDetached(id)) return nullptr;
    for (const auto& attribute : mediaAttrVec)
        if (attribute && attribute->GetId() == id) return attribute;
    return nullptr;
}

bool BlockAttribute::CanDetach(const std::string& id) {
    // A block with a single attribute cannot be split, as nothing would remain for this block.
    if (mediaAttrVec.size() < 2 || IsDetached(id)) return false;
    for (const auto& attribute : mediaAttrVec)
        if (attribute && attribute->GetId() == id) return true;
    return false;
}

std::shared_ptr<IBlockAttribute> BlockAttribute::Detach(const std::string& id,
                                                        std::shared_ptr<EventManagerSender> manager) {
    if (mediaAttrVec.size() < 2) return nullptr;
    AttributeList clones;
    for (const auto& attribute : mediaAttrVec) {
        if (!attribute || attribute->GetId() != id) continue;
        // The attribute stays in mediaAttrVec and only its id is recorded, which is what makes
        // Reattach possible.
        detachedAttrs.insert(id);
        // Cloned without an owner, because the new block does not exist yet; its constructor sets
        // itself as owner.
        clones.push_back(attribute->Clone(nullptr));
    }
    if (clones.empty()) return nullptr;
    // The new block clones this block's duration, so both start with equal timing and then change
    // independently.
    return Create(std::move(manager), blockDuration, clones);
}

bool BlockAttribute::Reattach(const std::string& id) {
    // Only the mark is removed. The attribute kept here is used again as it is, and nothing is
    // read back from the block that was split off.
    return detachedAttrs.erase(id) != 0;
}

// ---- effect queries ----

bool BlockAttribute::CanAddEffect(const std::shared_ptr<Resource>& effectResource) {
    for (const auto& attribute : mediaAttrVec)
        if (attribute && attribute->CanAddEffect(effectResource)) return true;
    return false;
}

std::shared_ptr<Effect> BlockAttribute::CreateEffect(const std::shared_ptr<Resource>& effectResource,
                                                     const std::string& name) {
    for (const auto& attribute : mediaAttrVec) {
        // The first attribute in list order that accepts the resource creates the effect, and
        // later ones are not asked. CanAddEffect walks the same list, so when it returns false
        // this gives null.
        if (attribute && attribute->CanAddEffect(effectResource))
            return attribute->CreateEffect(effectResource, blockDuration, name);
    }
    return nullptr;
}

std::vector<std::string> BlockAttribute::GetEffectResourceUuids() {
    std::vector<std::string> uuids;
    for (const auto& attribute : mediaAttrVec) {
        if (!attribute) continue;
        // Repeated use is kept: two effects made from one resource put its uuid in the list twice.
        for (const auto& effect : attribute->GetRenderEffects())
            if (effect) uuids.push_back(effect->GetResourceUuid());
    }
    return uuids;
}

void BlockAttribute::ReleaseAttributeCaches() {
    for (const auto& attribute : mediaAttrVec)
        if (attribute) attribute->ReleaseCache();
}

// ---- JSON ----

rapidjson::Value BlockAttribute::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    rapidjson::Value detached(rapidjson::kArrayType);
    // The id is copied with the document's allocator, so the JSON does not point into this block's
    // strings and can outlive it.
    for (const std::string& id : detachedAttrs)
        detached.PushBack(rapidjson::Value(id.c_str(), allocator), allocator);
    object.AddMember("detachedAttrs", detached, allocator);
    rapidjson::Value attributes(rapidjson::kObjectType);
    for (const auto& attribute : mediaAttrVec) {
        if (!attribute) continue;
        rapidjson::Value name(attribute->GetId().c_str(), allocator);
        // AddMember moves its arguments into the object, so name is a null value afterwards and is
        // made anew for the next attribute.
        attributes.AddMember(name, attribute->Serialize(document), allocator);
    }
    object.AddMember("mediaAttrVec", attributes, allocator);
    object.AddMember("blockDuration", blockDuration->Serialize(document), allocator);
    return object;
}

// Expects an object. It covers the conditions that ReadInPlace relies on without testing them
// again, as RapidJSON asserts instead of throwing on a wrong kind.
void BlockAttribute::CheckStoredBlock(const rapidjson::Value& value) {
    if (!value.HasMember("blockDuration"))
        throw SerializationException("BlockAttribute::Unserialize: None blockduration.", kReader, __FILE__,
                                     __LINE__);
    auto attributes = value.FindMember("mediaAttrVec");
    if (attributes != value.MemberEnd() && !attributes->value.IsObject())
        throw SerializationException("BlockAttribute::Unserialize: mediaAttrVec is not an object.", kReader,
                                     __FILE__, __LINE__);
    auto detached = value.FindMember("detachedAttrs");
    // A detachedAttrs that is not an array passes and is ignored by the reader; only the elements
    // of a real array are checked.
    if (detached != value.MemberEnd() && detached->value.IsArray()) {
        for (const auto& element : detached->value.GetArray()) {
            if (!element.IsString())
                throw SerializationException("BlockAttribute::Unserialize: detached id is not a string.",
                                             kReader, __FILE__, __LINE__);
        }
    }
}

void BlockAttribute::ReadInPlace(const rapidjson::Value& value) {
    blockDuration->Unserialize(value["blockDuration"]);
    auto detached = value.FindMember("detachedAttrs");
    if (detached != value.MemberEnd() && detached->value.IsArray()) {
        // Inserting adds to the set: with "a" present and "b" stored, both ids are detached
        // afterwards.
        for (const auto& element : detached->value.GetArray()) detachedAttrs.insert(element.GetString());
    }
    auto attributes = value.FindMember("mediaAttrVec");
    if (attributes == value.MemberEnd()) return;
    for (const auto& member : attributes->value.GetObject()) {
        const std::string id = member.name.GetString();
        std::shared_ptr<MediaAttribute> last;
        // Searches mediaAttrVec directly and not through GetAttribute, which would hide detached
        // attributes and lose their stored values. If several share the id, the last one is read.
        for (const auto& attribute : mediaAttrVec)
            if (attribute && attribute->GetId() == id) last = attribute;
        if (last) last->Unserialize(member.value);
    }
}

bool BlockAttribute::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    CheckStoredBlock(value);
    // A reader that fails half-way must not leave half a block: the clone takes the reading, and
    // the block takes the clone only once everything was read.
    auto work = std::static_pointer_cast<BlockAttribute>(Clone(nullptr));
    // Errors thrown by the duration or an attribute leave through here, and the half-read clone is
    // discarded with them.
    work->ReadInPlace(value);
    CopyFrom(work);
    return true;
}
