/*
 * An effect is a node in a tree: it hangs below a media attribute or another effect and holds
 * settings, an optional mask and child effects. Questions about time and events climb the raw
 * owner and parent links to the media attribute, while copying, cutting, stretching and resetting
 * go down into the mask and the children. Edits that can be undone take a copy of the effect first
 * and return a command built from it. The mutex guards the mask and the child list; methods
 * holding it call others that lock it again, so it has to be recursive.
 */
#include "src/model/effectmodel/Effect.h"

#include <algorithm>
#include <utility>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/EffectPresetLoader.h"
#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/SettingGroup.h"
#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectPreset.h"
#include "src/model/effectmodel/Attribute/PresetRange.h"
#include "src/model/effectmodel/Attribute/SettingPreset.h"
#include "src/foundation/utils/EventManagerSender.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Gives GetResourceUuid something lasting to refer to when there is no resource.
const std::string kNoUuid;

// Null entries are skipped, and an empty list gives 0, so the first child is numbered 1.
uint64_t HighestChildIndex(const std::vector<std::shared_ptr<Effect>>& children) {
    uint64_t highest = 0;
    for (const auto& child : children) {
        if (child) highest = std::max(highest, child->GetChildIndex());
    }
    return highest;
}

}  // namespace

// The links upwards are plain pointers that do not keep their target alive. An effect is built
// with either an owner or a parent, and the attaching methods below leave an existing link alone.
Effect::Effect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : resource(std::move(resource)), owner(owner) {}

Effect::Effect(std::shared_ptr<Resource> resource, Effect* parent)
    : resource(std::move(resource)), parent(parent) {}

Effect::~Effect() {
    // Children and the mask may be held on by others; their link back must not outlive this effect.
    std::lock_guard lock(mutex);
    // A child linked to a different parent keeps that link.
    for (const auto& child : children) {
        if (child && child->parent == this) child->parent = nullptr;
    }
    if (maskEffect && maskEffect->parent == this) maskEffect->parent = nullptr;
}

// ---- persistence ----

rapidjson::Value Effect::Serialize(rapidjson::Document& document) {
    // Stores the settings by id, the children as pairs of resource uuid and effect, and the state
    // of the setting group if there is one. The order of the children in the array is their order
    // in the effect.
    auto& allocator = document.GetAllocator();
    rapidjson::Value settingsObject(rapidjson::kObjectType);
    for (const auto& setting : GetSettings()) {
        if (!setting) continue;
        const std::string settingId = setting->GetId();
        rapidjson::Value key(settingId.c_str(), static_cast<rapidjson::SizeType>(settingId.size()),
                             allocator);
        settingsObject.AddMember(key, setting->Serialize(document), allocator);
    }
    rapidjson::Value childrenArray(rapidjson::kArrayType);
    for (const auto& child : GetChildEffects()) {
        if (!child) continue;
        rapidjson::Value childValue = child->Serialize(document);
        // A child that serializes to null is left out altogether, since an entry without content
        // could not be restored.
        if (childValue.IsNull()) continue;
        const std::string& uuid = child->GetResourceUuid();
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember(
            "Resource",
            rapidjson::Value(uuid.c_str(), static_cast<rapidjson::SizeType>(uuid.size()), allocator),
            allocator);
        entry.AddMember("Effect", childValue, allocator);
        childrenArray.PushBack(entry, allocator);
    }
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("settings", settingsObject, allocator);
    object.AddMember("children", childrenArray, allocator);
    // Optional in the file, and Unserialize treats it that way.
    if (settingGroup) object.AddMember("SettingGroupValue", settingGroup->Serialize(document), allocator);
    return object;
}

// False means the outline is wrong, and then nothing has been changed yet. Past these checks,
// reading is lenient: entries that do not fit are skipped one by one and the rest is still taken.
bool Effect::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto settingsMember = value.FindMember("settings");
    auto childrenMember = value.FindMember("children");
    if (settingsMember == value.MemberEnd() || childrenMember == value.MemberEnd()) return false;
    if (!settingsMember->value.IsObject()) return false;

    for (const auto& member : settingsMember->value.GetObject()) {
        if (member.name.GetStringLength() == 0) continue;
        std::string settingId(member.name.GetString(), member.name.GetStringLength());
        // Ids this effect does not know are ignored, and settings the file does not mention keep
        // their current values.
        if (auto setting = FindSetting(settingId)) setting->Unserialize(member.value);
    }

    // The stored uuids are matched against this list, so a file can only bring in children this
    // effect permits.
    const std::vector<std::shared_ptr<Resource>> allowed = GetChildResources();
    {
        std::lock_guard lock(mutex);
        // The old children go even when no child resources are permitted; reading replaces the
        // list and does not merge into it.
        children.clear();
        if (!allowed.empty()) {
            // Without a list of children the stored group selection is not trusted either.
            if (!childrenMember->value.IsArray()) return true;
            for (const auto& element : childrenMember->value.GetArray()) {
                if (!element.IsObject()) continue;
                auto resourceMember = element.FindMember("Resource");
                auto effectMember = element.FindMember("Effect");
                if (resourceMember == element.MemberEnd() || effectMember == element.MemberEnd()) continue;
                if (!resourceMember->value.IsString()) continue;
                const std::string uuid(resourceMember->value.GetString(),
                                       resourceMember->value.GetStringLength());
                auto match = std::find_if(
                    allowed.begin(), allowed.end(),
                    [&](const std::shared_ptr<Resource>& r) { return r && r->GetUuid() == uuid; });
                if (match == allowed.end()) continue;
                // Index -1 appends, which keeps the stored order. Creating a child needs the block
                // duration reached through the media attribute, so the effect must be attached
                // before it is read, or its children are dropped.
                if (std::shared_ptr<Effect> child = CreateChildEffect(*match, -1))
                    child->Unserialize(effectMember->value);
            }
        }
    }

    auto groupMember = value.FindMember("SettingGroupValue");
    if (groupMember != value.MemberEnd() && settingGroup)
        settingGroup->UnserializeIndexes(groupMember->value);
    return true;
}

// ---- hooks ----

bool Effect::QueryChildById(const std::string&, void*) {
    return false;
}

std::string Effect::GetHookText(void*, bool& handled) {
    // Tells the caller that the empty text is not an answer.
    handled = false;
    return {};
}

// ---- mask and children ----

bool Effect::SetMaskEffect(const std::shared_ptr<Effect>& mask) {
    // Null removes the mask. A mask that already has an owner or a parent keeps it; only an
    // unattached one is linked to this effect.
    std::lock_guard lock(mutex);
    maskEffect = mask;
    if (mask) {
        if (mask->owner == nullptr && mask->parent == nullptr) mask->parent = this;
        // Must come after the link is set, because the id is built from the chain of parents. A
        // mask that already has a number keeps it.
        mask->AssignChildIndex(1);
    }
    return true;
}

std::shared_ptr<Effect> Effect::GetMaskEffect() {
    std::lock_guard lock(mutex);
    return maskEffect;
}

// Permitted resources alone are not enough: creating a child also depends on the block attribute.
// The lock is released before the climb up the tree.
bool Effect::HasChildResources() {
    {
        std::lock_guard lock(mutex);
        if (childResources.empty()) return false;
    }
    return GetBlockAttribute() != nullptr;
}

// Hands out a copy of the list, so callers can loop over it without the lock while the effect
// changes.
std::vector<std::shared_ptr<Effect>> Effect::GetChildEffects() {
    std::lock_guard lock(mutex);
    return children;
}

std::vector<std::shared_ptr<Resource>> Effect::GetChildResources() {
    std::lock_guard lock(mutex);
    return childResources;
}

// Accepts only a child whose resource uuid is among the permitted ones. An index that is negative
// or not below the current count appends: with two children, index 2 puts the new one last and
// index 0 puts it first.
bool Effect::InsertChildEffect(const std::shared_ptr<Effect>& child, int32_t index) {
    if (!child) return false;
    std::lock_guard lock(mutex);
    const std::string& uuid = child->GetResourceUuid();
    const bool allowed =
        std::any_of(childResources.begin(), childResources.end(),
                    [&](const std::shared_ptr<Resource>& r) { return r && r->GetUuid() == uuid; });
    if (!allowed) return false;
    // One above the highest number in use, not the count: children numbered 1 and 3 give 4, so the
    // new number cannot clash with a remaining child.
    const uint64_t number = HighestChildIndex(children) + 1;
    // The parent link has to exist before the number is assigned, since the id includes the
    // numbers of the ancestors.
    if (child->owner == nullptr && child->parent == nullptr) child->parent = this;
    child->AssignChildIndex(number);
    if (index < 0 || static_cast<size_t>(index) >= children.size()) {
        children.push_back(child);
    } else {
        children.insert(children.begin() + index, child);
    }
    return true;
}

// Builds a child from its resource, timed by this effect's block duration, and inserts it. Null
// comes back when the resource is not an effect resource, when no block duration can be reached,
// or when the insertion is refused.
std::shared_ptr<Effect> Effect::CreateChildEffect(const std::shared_ptr<Resource>& childResource,
                                                  int32_t index) {
    auto effectResource = std::dynamic_pointer_cast<EffectResource>(childResource);
    if (!effectResource) return nullptr;
    std::shared_ptr<BlockDuration> duration = GetBlockDuration();
    if (!duration) return nullptr;
    std::shared_ptr<Effect> child = effectResource->CreateEffect(duration);
    if (!child) return nullptr;
    if (!InsertChildEffect(child, index)) return nullptr;
    return child;
}

// Looks for the same object, not for an equal one.
bool Effect::EraseChildEffect(const std::shared_ptr<Effect>& child) {
    std::lock_guard lock(mutex);
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end()) return false;
    children.erase(found);
    return true;
}

bool Effect::ApplyChildEffectOrder(const std::vector<std::shared_ptr<Effect>>& order) {
    std::lock_guard lock(mutex);
    if (order.size() != children.size()) return false;
    // Every child exactly once: a repeated entry would otherwise drop another child.
    std::vector<std::shared_ptr<Effect>> remaining = children;
    // Ticks off each entry against a copy of the list. For children A and B, the order A, A fails
    // on the second A, because it is no longer in the copy. The real list is replaced only after
    // the whole order has matched.
    for (const auto& entry : order) {
        auto found = std::find(remaining.begin(), remaining.end(), entry);
        if (found == remaining.end()) return false;
        remaining.erase(found);
    }
    children = order;
    return true;
}

// The state an undo command goes back to; it has to be taken before the change.
std::shared_ptr<Effect> Effect::CopyForUndo() {
    return Clone(nullptr);
}

// Returns the command for an insertion that has already happened. On failure both the result and
// `child` are null. This effect must be held by a shared_ptr, because shared_from_this is used.
std::shared_ptr<EffectCopyCmd> Effect::AddChildEffect(const std::shared_ptr<Resource>& childResource,
                                                      std::shared_ptr<Effect>& child, int32_t index) {
    std::shared_ptr<Effect> saved = CopyForUndo();
    child = CreateChildEffect(childResource, index);
    if (!child) return nullptr;
    auto event = std::make_shared<AttributeEvent>();
    // Collected after the insertion, when the new child is part of the tree.
    event->CollectFromEffect(shared_from_this());
    return std::make_shared<EffectCopyCmd>(GetEventManager(), event, shared_from_this(), saved,
                                           "Effect::AddChildEffect");
}

// Here the event is collected before the change, while the child is still part of the tree. Null
// means that it was not a child of this effect.
std::shared_ptr<EffectCopyCmd> Effect::RemoveChildEffect(const std::shared_ptr<Effect>& child) {
    auto event = std::make_shared<AttributeEvent>();
    event->CollectFromEffect(shared_from_this());
    std::shared_ptr<Effect> saved = CopyForUndo();
    if (!EraseChildEffect(child)) return nullptr;
    return std::make_shared<EffectCopyCmd>(GetEventManager(), event, shared_from_this(), saved,
                                           "Effect::RemoveChildEffect");
}

std::shared_ptr<EffectCopyCmd> Effect::ReorderChildEffects(
    const std::vector<std::shared_ptr<Effect>>& order) {
    auto event = std::make_shared<AttributeEvent>();
    event->CollectFromEffect(shared_from_this());
    std::shared_ptr<Effect> saved = CopyForUndo();
    // A refused order leaves the children as they were, so there is nothing to undo and no
    // command.
    if (!ApplyChildEffectOrder(order)) return nullptr;
    return std::make_shared<EffectCopyCmd>(GetEventManager(), event, shared_from_this(), saved,
                                           "Effect::ReorderChildEffects");
}

// ---- settings ----

std::vector<std::shared_ptr<EffectSettingBase>> Effect::GetSettings() {
    // A copy of the list, but the settings in it are shared with the effect. The mutex is not
    // taken for settings here or in the methods below that look them up.
    return settings;
}

std::shared_ptr<EffectSettingBase> Effect::FindSetting(const std::string& settingId) {
    for (const auto& setting : settings) {
        if (setting && setting->GetId() == settingId) return setting;
    }
    return nullptr;
}

// The switch of an effect is either a plain bool or an AIEnable value, and the setting itself says
// whether it plays that role. The first such setting in list order is used.
std::shared_ptr<EffectSettingBase> Effect::GetEnableSetting() {
    for (const auto& setting : settings) {
        if (auto flag = std::dynamic_pointer_cast<EffectSetting<bool>>(setting)) {
            if (flag->IsEffectEnableSetting()) return setting;
        }
        if (auto ai = std::dynamic_pointer_cast<EffectSetting<AIEnable>>(setting)) {
            if (ai->IsEffectEnableSetting()) return setting;
        }
    }
    return nullptr;
}

// An effect without an enable setting counts as on: casting the null pointer yields null twice,
// and the last line answers.
bool Effect::IsSettingOn(const TimeKey& time) {
    std::shared_ptr<EffectSettingBase> setting = GetEnableSetting();
    if (auto flag = std::dynamic_pointer_cast<EffectSetting<bool>>(setting)) return flag->GetValue(time);
    if (auto ai = std::dynamic_pointer_cast<EffectSetting<AIEnable>>(setting))
        return ai->GetValue(time).enable;
    return true;
}

// False when there is no enable setting, since there is nothing to write to.
bool Effect::SetSettingOn(bool on, const TimeKey& time) {
    std::shared_ptr<EffectSettingBase> setting = GetEnableSetting();
    if (auto flag = std::dynamic_pointer_cast<EffectSetting<bool>>(setting)) return flag->SetValue(time, on);
    if (auto ai = std::dynamic_pointer_cast<EffectSetting<AIEnable>>(setting)) {
        // Reads the whole value first and changes only the flag, so the other parts of the
        // AIEnable value are kept.
        AIEnable value = ai->GetValue(time);
        value.enable = on;
        return ai->SetValue(time, value);
    }
    return false;
}

// Returns the position for use with GetSettingAt. A uint8_t can name positions 0 to 255, so the
// result is usable for up to 256 settings.
uint8_t Effect::AddSetting(const std::shared_ptr<EffectSettingBase>& setting) {
    settings.push_back(setting);
    return static_cast<uint8_t>(settings.size() - 1);
}

void Effect::ClearSettings() {
    settings.clear();
}

// Null for a position past the end, so callers must check the result.
std::shared_ptr<EffectSettingBase> Effect::GetSettingAt(uint8_t index) const {
    if (index >= settings.size()) return nullptr;
    return settings[index];
}

// Null and repeated resources are ignored; a repeat means the same object, not an equal uuid.
void Effect::AddChildResource(const std::shared_ptr<Resource>& childResource) {
    if (!childResource) return;
    if (std::find(childResources.begin(), childResources.end(), childResource) != childResources.end())
        return;
    childResources.push_back(childResource);
}

// ---- identity and links ----

const std::string& Effect::GetResourceUuid() const {
    return resource ? resource->GetUuid() : kNoUuid;
}

// Until a child number has been assigned, the resource uuid stands in for the id.
const std::string& Effect::GetId() const {
    return id.empty() ? GetResourceUuid() : id;
}

// Takes effect only on an unattached effect; a child or an effect with an owner stays where it is.
void Effect::SetOwner(MediaAttribute* mediaAttribute) {
    if (owner == nullptr && parent == nullptr) owner = mediaAttribute;
}

// Clears the link only for the attribute that really is the owner, so another attribute letting go
// of the effect does no harm.
void Effect::ReleaseOwner(const MediaAttribute* mediaAttribute) {
    if (owner == mediaAttribute) owner = nullptr;
}

// Turns the plain link into a shared one, which requires that the parent itself is held by a
// shared_ptr.
std::shared_ptr<Effect> Effect::GetParent() const {
    if (parent == nullptr) return nullptr;
    return parent->shared_from_this();
}

// Climbs from parent to parent until an effect with an owner is found. Null means the tree is not
// attached to an attribute.
std::shared_ptr<MediaAttribute> Effect::GetMediaAttribute() const {
    if (owner != nullptr) return owner->shared_from_this();
    if (parent != nullptr) return parent->GetMediaAttribute();
    return nullptr;
}

// This and the next two lookups give null for an unattached effect; their callers have to expect
// that.
std::shared_ptr<BlockAttribute> Effect::GetBlockAttribute() {
    std::shared_ptr<MediaAttribute> attribute = GetMediaAttribute();
    return attribute ? attribute->GetBlockAttribute() : nullptr;
}

std::shared_ptr<BlockDuration> Effect::GetBlockDuration() {
    std::shared_ptr<BlockAttribute> block = GetBlockAttribute();
    return block ? block->GetBlockDuration() : nullptr;
}

std::shared_ptr<EventManagerSender> Effect::GetEventManager() const {
    std::shared_ptr<MediaAttribute> attribute = GetMediaAttribute();
    return attribute ? attribute->GetEventManager() : nullptr;
}

// A number is given once and later calls do nothing, so the id stays the same when siblings are
// moved or removed.
void Effect::AssignChildIndex(uint64_t number) {
    if (childIndex != 0) return;
    childIndex = number;
    std::vector<const Effect*> ancestors;
    for (const Effect* up = parent; up != nullptr; up = up->parent) ancestors.push_back(up);
    std::string built = GetResourceUuid() + "_";
    // The ancestors were gathered from the nearest upwards and are written in reverse, topmost
    // first. For resource "blur", number 2, below a child numbered 3 of an effect without a
    // number, the id is "blur_0_3_2".
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        built += ToString((*it)->childIndex) + "_";
    built += ToString(childIndex);
    id = std::move(built);
}

// ---- edits ----

void Effect::PostChangeEvent() {
    // An effect that is not attached has no event manager, and the change goes unannounced.
    std::shared_ptr<EventManagerSender> manager = GetEventManager();
    if (!manager) return;
    auto event = std::make_shared<AttributeEvent>();
    event->CollectFromEffect(shared_from_this());
    manager->Send(event);
}

// Starts an edit made of many small steps, such as dragging a slider, that becomes a single
// command. If the previous one is still open, its older copy is kept and only the name is
// replaced, so undo goes back to the first of the two starts.
void Effect::BeginContinuousSetting(const std::string& commandName) {
    if (pendingSaved) {
        LOG_WARN("Last continous setting is not finished: %s, new: %s", pendingName.c_str(),
                 commandName.c_str());
    } else {
        pendingSaved = CopyForUndo();
    }
    pendingName = commandName;
}

// Closes what BeginContinuousSetting opened. Null is returned both when nothing was open and when
// the edit is discarded.
std::shared_ptr<EffectCopyCmd> Effect::EndContinuousSetting(bool keep) {
    // Taken out of the member right away, so the next BeginContinuousSetting starts with a fresh
    // copy.
    std::shared_ptr<Effect> saved = std::move(pendingSaved);
    pendingSaved.reset();
    if (!saved) return nullptr;
    auto event = std::make_shared<AttributeEvent>();
    event->CollectFromEffect(shared_from_this());
    auto command = std::make_shared<EffectCopyCmd>(GetEventManager(), event, shared_from_this(),
                                                   std::move(saved), std::move(pendingName));
    pendingName.clear();
    if (keep) return command;
    // Discarding uses the command's own undo to go back to the saved state, so both ways share one
    // mechanism.
    command->Undo();
    return nullptr;
}

// Makes this effect match another one of the same resource, including mask, children and preset
// name. Copying from itself succeeds without doing anything; a different resource is refused
// before a field is touched.
bool Effect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (!other) return false;
    if (other.get() == this) return true;
    if (GetResourceUuid() != other->GetResourceUuid()) return false;

    enabled = other->enabled;
    name = other->name;
    // An effect without a number takes over the other's number and id together. As
    // AssignChildIndex skips numbered effects, this identity survives a later insertion.
    if (childIndex == 0 && other->childIndex != 0) {
        childIndex = other->childIndex;
        id = other->id;
    }

    const std::vector<std::shared_ptr<EffectSettingBase>> theirs = other->GetSettings();
    // The layouts agree when both lists have the same ids at the same positions, with no null
    // among them.
    bool sameLayout = theirs.size() == settings.size();
    for (size_t i = 0; sameLayout && i < settings.size(); ++i) {
        sameLayout = settings[i] && theirs[i] && settings[i]->GetId() == theirs[i]->GetId();
    }
    if (sameLayout) {
        // Copying in place keeps the setting objects, so pointers held to them go on referring to
        // this effect's settings.
        for (size_t i = 0; i < settings.size(); ++i) settings[i]->CopyFrom(theirs[i]);
    } else {
        std::vector<std::shared_ptr<EffectSettingBase>> rebuilt;
        rebuilt.reserve(theirs.size());
        for (const auto& setting : theirs) {
            // With a different layout the list is built anew from clones that belong to this
            // effect. Holders of the old setting objects are then no longer looking at this
            // effect's settings.
            if (setting) rebuilt.push_back(setting->Clone(this));
        }
        settings = std::move(rebuilt);
    }

    std::shared_ptr<Effect> theirMask = other->GetMaskEffect();
    if (!theirMask) {
        SetMaskEffect(nullptr);
    } else if (std::shared_ptr<Effect> mine = GetMaskEffect()) {
        mine->CopyFrom(theirMask);
    } else {
        // With no mask of its own, this effect gets a clone, so the two effects never share one
        // mask object.
        SetMaskEffect(theirMask->Clone(nullptr));
    }

    // Fetched before this effect's mutex is taken, so the two effects' mutexes are not held
    // together here.
    const std::vector<std::shared_ptr<Effect>> theirChildren = other->GetChildEffects();
    {
        std::lock_guard lock(mutex);
        children.clear();
        for (const auto& child : theirChildren) {
            if (!child) continue;
            // Insertion can refuse a clone whose resource is not permitted here; the remaining
            // children are still copied.
            if (std::shared_ptr<Effect> copy = child->Clone(nullptr)) InsertChildEffect(copy, -1);
        }
    }

    if (settingGroup) settingGroup->CopyFrom(other->settingGroup);
    presetName = other->presetName;
    return true;
}

// Carries over values rather than identity: number, id, name and preset name stay as they are. The
// other block's duration goes along with the values. The result speaks only of this effect's own
// settings, not of mask or children, and copying from itself gives false.
bool Effect::CopyValuesFrom(const std::shared_ptr<Effect>& other,
                            const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!other) return false;
    if (other.get() == this) return false;
    if (GetResourceUuid() != other->GetResourceUuid()) return false;

    bool changed = false;
    for (const auto& theirs : other->GetSettings()) {
        if (!theirs) continue;
        const std::string settingId = theirs->GetId();
        for (const auto& mine : settings) {
            // Settings are matched by id, so the two lists may differ in order and length; those
            // without a partner are left alone.
            if (mine && mine->GetId() == settingId && mine->CopyValueFrom(theirs, otherDuration))
                changed = true;
        }
    }

    std::shared_ptr<Effect> theirMask = other->GetMaskEffect();
    if (!theirMask) {
        SetMaskEffect(nullptr);
    } else if (std::shared_ptr<Effect> mine = GetMaskEffect()) {
        mine->CopyValuesFrom(theirMask, otherDuration);
    } else {
        auto maskResource = std::dynamic_pointer_cast<EffectResource>(theirMask->GetResource());
        std::shared_ptr<BlockDuration> ownDuration = GetBlockDuration();
        if (maskResource && ownDuration) {
            // The mask is created for this effect's own duration instead of being cloned from the
            // other block.
            if (std::shared_ptr<Effect> created = maskResource->CreateEffect(ownDuration)) {
                // Attached before its values are copied, because the copy may have to create
                // children in the mask, and that needs the way up to the block duration.
                SetMaskEffect(created);
                created->CopyValuesFrom(theirMask, otherDuration);
            }
        }
    }

    const std::vector<std::shared_ptr<Effect>> theirChildren = other->GetChildEffects();
    {
        // Held for the whole rebuild, so other threads do not see a half-filled list through
        // GetChildEffects.
        std::lock_guard lock(mutex);
        children.clear();
        for (const auto& child : theirChildren) {
            if (!child) continue;
            // Children are created anew from their resources and then given the values. Without a
            // reachable block duration none can be created, and the list stays empty.
            if (std::shared_ptr<Effect> created = CreateChildEffect(child->GetResource(), -1))
                created->CopyValuesFrom(child, otherDuration);
        }
    }

    if (settingGroup) settingGroup->CopyFrom(other->settingGroup);
    return changed;
}

// Returns to defaults and reports whether something changed. The event may be null; its flags are
// only ever switched on, so one event can collect the results of many effects.
bool Effect::Reset(const std::shared_ptr<AttributeEvent>& event) {
    bool changed = false;
    for (const auto& setting : settings) {
        if (!setting || !setting->ResetToDefault()) continue;
        changed = true;
        if (event) {
            if (setting->IsAffectDataOrgnization()) event->affectDataOrgnization = true;
            if (setting->IsAffectTimelineBlock()) event->affectTimelineBlock = true;
        }
    }
    if (GetMaskEffect()) {
        SetMaskEffect(nullptr);
        changed = true;
    }
    // Runs before the list is shortened, so children about to be dropped still report their
    // changes to the event.
    for (const auto& child : GetChildEffects()) {
        if (child && child->Reset(event)) changed = true;
    }
    std::lock_guard lock(mutex);
    if (children.size() > 1) {
        // The first child stays, with its settings reset; the others are removed.
        children.resize(1);
        changed = true;
    }
    return changed;
}

// Picks the record by the setting's time mode: mode 0 settings follow the file's time, mode 1
// settings the block's. Settings in other modes are not affected. Mask and children get both
// records and choose in the same way.
void Effect::Cut(const CutInfo& fileRecord, const CutInfo& blockRecord) {
    for (const auto& setting : settings) {
        if (!setting) continue;
        const int mode = setting->GetTimeMode();
        if (mode == 0) {
            setting->ApplyCut(fileRecord);
        } else if (mode == 1) {
            setting->ApplyCut(blockRecord);
        }
    }
    if (std::shared_ptr<Effect> mask = GetMaskEffect()) mask->Cut(fileRecord, blockRecord);
    for (const auto& child : GetChildEffects()) {
        if (child) child->Cut(fileRecord, blockRecord);
    }
}

// Uses the same split as Cut: file duration for mode 0, source block duration for mode 1.
void Effect::ResetForDuration(const TimeKey& fileDuration, const TimeKey& sourceBlockDuration) {
    for (const auto& setting : settings) {
        if (!setting) continue;
        const int mode = setting->GetTimeMode();
        if (mode == 0) {
            setting->Reset(fileDuration);
        } else if (mode == 1) {
            setting->Reset(sourceBlockDuration);
        }
    }
    if (std::shared_ptr<Effect> mask = GetMaskEffect())
        mask->ResetForDuration(fileDuration, sourceBlockDuration);
    for (const auto& child : GetChildEffects()) {
        if (child) child->ResetForDuration(fileDuration, sourceBlockDuration);
    }
}

void Effect::Stretch(const StretchedInfoVec& fileRecord, const StretchedInfoVec& blockRecord) {
    for (const auto& setting : settings) {
        if (!setting) continue;
        const int mode = setting->GetTimeMode();
        // An empty record means there is nothing to stretch on that time line, so its settings are
        // left alone while the other time line may still be applied.
        if (mode == 0 && !fileRecord.infos.empty()) {
            setting->ApplyStretch(fileRecord);
        } else if (mode == 1 && !blockRecord.infos.empty()) {
            setting->ApplyStretch(blockRecord);
        }
    }
    if (std::shared_ptr<Effect> mask = GetMaskEffect()) mask->Stretch(fileRecord, blockRecord);
    for (const auto& child : GetChildEffects()) {
        if (child) child->Stretch(fileRecord, blockRecord);
    }
}

// Does nothing for a null group or one that is not exclusive.
void Effect::AddEmptyItemIfExclusive(const std::shared_ptr<SettingGroup>& group) {
    if (group && group->IsExclusive()) group->AddEmptyItem();
}

void Effect::AddItemFor(const std::shared_ptr<SettingGroup>& group,
                        const std::shared_ptr<EffectSettingBase>& setting) {
    if (group) group->AddItem(setting);
}

namespace {

// "<attribute id>/<resource uuid>", or "" when the effect has no attribute or resource.
std::string PresetKey(const Effect& effect) {
    auto attribute = effect.GetMediaAttribute();
    auto resource = effect.GetResource();
    if (!attribute || !resource) return {};
    return attribute->GetId() + "/" + resource->GetUuid();
}

}  // namespace

// Finds the shared loader for this effect's preset key, or makes one when the language and both
// folders are given. With empty arguments it is a pure lookup, which is how GetPresets and
// AddPreset use it. Null also means that presets are not supported or that the effect has no valid
// key.
std::shared_ptr<EffectPresetLoader> Effect::CreatePresetLoader(const std::string& language,
                                                               const std::string& folder,
                                                               const std::string& userFolder) {
    if (!presetSupported) return nullptr;
    std::string key = PresetKey(*this);
    if (key.empty() || !IsValidEffectPresetKey(key)) return nullptr;
    auto& registry = GetEffectPresetLoaderRegistry();
    if (auto loader = FindEffectPresetLoader(registry, key)) return loader;
    if (language.empty() || folder.empty() || userFolder.empty()) return nullptr;
    RegisterEffectPresetLoader(registry, key,
                               std::make_shared<EffectPresetLoader>(language, folder, userFolder, key));
    return FindEffectPresetLoader(registry, key);  // the first registration wins a race
}

// Gives null until a loader has been registered for the key. The local reference ends on return,
// so the pointer is good only while the loader is held elsewhere.
PluginItemSet* Effect::GetPresets() {
    auto loader = CreatePresetLoader({}, {}, {});
    return loader ? loader->GetItemSet() : nullptr;
}

// Stores the state of every setting under its id. The preset's name is the resource uuid, which
// ApplyPreset later compares to refuse presets of another resource.
std::shared_ptr<EffectPreset> Effect::CreatePreset(const PresetRange& range) {
    auto preset = std::make_shared<EffectPreset>();
    preset->uuid = CreateGuidString();
    if (resource) preset->name = resource->GetUuid();
    // The values must be built with the preset's own document, because its allocator owns their
    // memory.
    rapidjson::Document& document = preset->GetDocument();
    rapidjson::Value value(rapidjson::kObjectType);
    for (const auto& setting : GetSettings()) {
        if (!setting) continue;
        PresetRange copy = range;  // each setting may adjust its own copy
        rapidjson::Value entry = setting->PresetSerialize(document, copy);
        std::string id = setting->GetId();
        value.AddMember(rapidjson::Value(id.c_str(), static_cast<rapidjson::SizeType>(id.size()),
                                         document.GetAllocator()),
                        entry, document.GetAllocator());
    }
    preset->SelectPresetValue(value);
    return preset;
}

// Needs a loader that was registered earlier by CreatePresetLoader with real folders; without one
// it returns false and creates no preset.
bool Effect::AddPreset(const std::string& title, const std::string& icon, const PresetRange& range,
                       const std::string& group, const std::string& child) {
    auto loader = CreatePresetLoader({}, {}, {});
    if (!loader) return false;
    auto preset = CreatePreset(range);
    preset->title = title;
    preset->icon = icon;
    return loader->AddItem(preset, group, child);
}

// Applies a preset of the same resource to the span from start to end, both given in block time.
// True means at least one setting accepted its part; a setting that declines does not stop the
// others.
bool Effect::ApplyPreset(const std::shared_ptr<EffectPreset>& preset, const TimeKey& start,
                         const TimeKey& end, AttributeEvent* event) {
    if (!preset || !resource || preset->name != resource->GetUuid()) return false;
    auto duration = GetBlockDuration();
    if (!duration) return false;
    bool endAfterStart = end > start;
    TimeKey fileStart = duration->BlockTimeToFileTime(start);
    // An end that is not after the start is not converted but passed on as -1 for file time: start
    // 2 and end 2 give a file end of -1. Settings in block time get the end as it was given.
    TimeKey fileEnd = endAfterStart ? duration->BlockTimeToFileTime(end) : TimeKey(-1.0);
    bool applied = false;
    for (const auto& setting : GetSettings()) {
        if (!setting) continue;
        for (const auto& settingPreset : preset->GetSettingPresets()) {
            // Parts are matched to settings by id, so parts without a matching setting are passed
            // over.
            if (settingPreset->name != setting->GetId()) continue;
            bool fileTime = setting->GetTimeMode() == 0;
            if (!setting->ApplyPreset(settingPreset.get(), fileTime ? fileStart : start,
                                      fileTime ? fileEnd : end))
                continue;
            applied = true;
            // Set only for settings that took the preset, so the event does not announce effects
            // of parts that were declined.
            if (event) {
                if (setting->IsAffectDataOrgnization()) event->affectDataOrgnization = true;
                if (setting->IsAffectTimelineBlock()) event->affectTimelineBlock = true;
            }
        }
    }
    return applied;
}
