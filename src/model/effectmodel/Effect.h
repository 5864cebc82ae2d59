#pragma once
// Base of every effect: its typed settings in the order its constructor added them, a tree of
// child effects limited to registered child resources, at most one mask effect, an optional root
// setting group and the links back to the media attribute or parent effect that holds it. Effects
// always live in shared pointers (make them with std::make_shared). Children, child resources and
// the mask link are guarded by one recursive mutex, taken parent before child.
//
// For an effect author (docs/adding-an-effect.md): two entry points are REQUIRED, `Clone` and
// `filter`; every other virtual is OPTIONAL and its default, named in its comment, is right for an
// effect whose state is its settings list. Settings are added in the constructor with AddSetting.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CutInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/model/effectmodel/Attribute/StretchedInfoVec.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"

class AttributeEvent;
class EffectPreset;
class EffectPresetLoader;
class PluginItemSet;
struct PresetRange;

class AttributeEvent;
class BlockAttribute;
class BlockDuration;
class EffectCopyCmd;
class EventManagerSender;
class MediaAttribute;
class Resource;
class SettingGroup;
class UniversalInfo;
class VideoFrame;

class Effect : public SerializationBase, public std::enable_shared_from_this<Effect> {
public:
    // A top-level effect; the media attribute that takes it in sets the owner when it is null.
    Effect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    // A child or mask effect of `parent` (may be null: the parent is set when it is inserted).
    Effect(std::shared_ptr<Resource> resource, Effect* parent);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    ~Effect() override;

    // Optional; default: {"settings": {id: value...}, "children": [{"Resource", "Effect"}...],
    // "SettingGroupValue"}.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Optional; default: fills the existing settings and rebuilds the children through their
    // resources. Malformed members are skipped; only a setting's own reader may throw.
    bool Unserialize(const rapidjson::Value& value) override;

    std::string GetPresetName() const { return presetName; }
    void SetPresetName(const std::string& name) { presetName = name; }

    // ---- presets ----
    // The preset loader of this effect kind in its media attribute (key "<attribute id>/<resource
    // uuid>"): the registered one, else a new one registered when all three texts are non-empty.
    // Null for an effect without presets, without attribute or resource, or with a bad key.
    std::shared_ptr<EffectPresetLoader> CreatePresetLoader(const std::string& language,
                                                           const std::string& folder,
                                                           const std::string& userFolder);
    // The registered loader's item set, or null.
    PluginItemSet* GetPresets();
    // A new preset of the current settings (a fresh uuid, the resource's uuid as name).
    std::shared_ptr<EffectPreset> CreatePreset(const PresetRange& range);
    // Saves the current settings as a user preset through the registered loader.
    bool AddPreset(const std::string& title, const std::string& icon, const PresetRange& range,
                   const std::string& group, const std::string& child);
    // Lays a preset of this effect kind onto the settings over [start, end] (block time); false,
    // nothing changed, for another kind's preset or an effect without a block duration.
    bool ApplyPreset(const std::shared_ptr<EffectPreset>& preset, const TimeKey& start, const TimeKey& end,
                     AttributeEvent* event);

    // Optional; routes a request to the child with the id. Default: no routing, false.
    virtual bool QueryChildById(const std::string& id, void* argument);
    // REQUIRED: a new effect of the same kind and resource with the given parent, holding a copy of
    // this one (make it with the class's constructor, then CopyFrom).
    virtual std::shared_ptr<Effect> Clone(Effect* parent) = 0;
    // Optional; default: applies a block cut to every setting (by its time mode), the mask and the
    // children.
    virtual void Cut(const CutInfo& fileRecord, const CutInfo& blockRecord);

    // ---- mask and children ----
    // All optional; the defaults keep at most one mask and the registered child resources' effects.
    // Attaches the mask (empty detaches it), giving it this effect as parent and the number 1.
    virtual bool SetMaskEffect(const std::shared_ptr<Effect>& mask);
    virtual std::shared_ptr<Effect> GetMaskEffect();
    // Child resources are registered and the effect plays in a block.
    virtual bool HasChildResources();
    virtual std::vector<std::shared_ptr<Effect>> GetChildEffects();
    virtual std::vector<std::shared_ptr<Resource>> GetChildResources();
    // Undoable child edits: each returns the command of an edit already made, or empty when
    // nothing changed.
    virtual std::shared_ptr<EffectCopyCmd> AddChildEffect(const std::shared_ptr<Resource>& resource,
                                                          std::shared_ptr<Effect>& child, int32_t index);
    virtual std::shared_ptr<EffectCopyCmd> RemoveChildEffect(const std::shared_ptr<Effect>& child);
    virtual std::shared_ptr<EffectCopyCmd> ReorderChildEffects(
        const std::vector<std::shared_ptr<Effect>>& order);

    // ---- settings ----
    // All optional; the defaults work on the list AddSetting filled.
    virtual std::vector<std::shared_ptr<EffectSettingBase>> GetSettings();
    virtual std::shared_ptr<EffectSettingBase> FindSetting(const std::string& id);
    // The first bool or AIEnable setting marked as the effect's enable switch, or empty.
    virtual std::shared_ptr<EffectSettingBase> GetEnableSetting();
    // The enable switch at the time; true without one.
    virtual bool IsSettingOn(const TimeKey& time);
    // Sets the enable switch at the time; false without one or when nothing changed.
    virtual bool SetSettingOn(bool on, const TimeKey& time);

    // ---- rendering and hooks ----
    // Optional; default 0 (no hook).
    virtual int32_t GetHookValue() { return 0; }
    // REQUIRED: renders one frame of the effect from `inputs` into the output frame's texture, on the
    // render thread with the device's context current. False when nothing was drawn (an effect that
    // is off or at a neutral value answers false): a block's chain then goes on with the input.
    virtual bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                        const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                        const std::shared_ptr<VideoFrame>& output) = 0;
    // Optional; default false.
    virtual bool HookCheck() { return false; }
    // Optional; default: empty, `handled` false.
    virtual std::string GetHookText(void* argument, bool& handled);
    // Optional; default: nothing.
    virtual void HookNotifyFirst() {}
    virtual void HookNotifySecond() {}

    // ---- whole-effect edits ----
    // All optional; override only to carry state that is not in the settings list.
    // Settings back to default, mask detached, children reset and all but the first removed.
    virtual bool Reset(const std::shared_ptr<AttributeEvent>& event);
    // Takes over everything of another effect of the same resource (false and no change else).
    virtual bool CopyFrom(const std::shared_ptr<Effect>& other);
    // Takes over the values of another effect of the same resource; true when a setting changed.
    virtual bool CopyValuesFrom(const std::shared_ptr<Effect>& other,
                                const std::shared_ptr<BlockDuration>& otherDuration);

    // ---- non-undoable child edits ----
    // All optional; the defaults keep the children list under the mutex.
    // Inserts before `index` (negative or past the end appends); false for a resource that is not
    // a registered child resource.
    virtual bool InsertChildEffect(const std::shared_ptr<Effect>& child, int32_t index);
    // A new child made by the resource with the block's time model; empty outside a block.
    virtual std::shared_ptr<Effect> CreateChildEffect(const std::shared_ptr<Resource>& resource,
                                                      int32_t index);
    virtual bool EraseChildEffect(const std::shared_ptr<Effect>& child);
    // The same children in a new order; anything else changes nothing and gives false.
    virtual bool ApplyChildEffectOrder(const std::vector<std::shared_ptr<Effect>>& order);

    // Optional; default: the block that plays the effect (through its media attribute); empty when
    // detached.
    virtual std::shared_ptr<BlockAttribute> GetBlockAttribute();

    // ---- settings list ----
    // Appends and returns the new index; the index is 8 bits wide and wraps after 256 settings.
    uint8_t AddSetting(const std::shared_ptr<EffectSettingBase>& setting);
    // Empties the settings list (effects whose builders run again start from nothing).
    void ClearSettings();
    // Empty for an index past the end.
    std::shared_ptr<EffectSettingBase> GetSettingAt(uint8_t index) const;
    template <typename T>
    std::shared_ptr<EffectSetting<T>> GetSetting(uint8_t index) const {
        return std::dynamic_pointer_cast<EffectSetting<T>>(GetSettingAt(index));
    }
    // Registers a resource whose effects may become children; the same object only once.
    void AddChildResource(const std::shared_ptr<Resource>& resource);

    // ---- identity and flags ----
    std::shared_ptr<Resource> GetResource() const { return resource; }
    const std::string& GetResourceUuid() const;
    // The id once the effect is numbered, else its resource's uuid.
    const std::string& GetId() const;
    std::string GetName() const { return name; }
    void SetName(const std::string& text) { name = text; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool flag) { enabled = flag; }
    bool IsBuiltIn() const { return builtIn; }
    void SetBuiltIn(bool flag) { builtIn = flag; }
    bool IsPresetSupported() const { return presetSupported; }
    void SetPresetSupported(bool flag) { presetSupported = flag; }
    void MarkChanged() { changed = true; }
    bool IsChanged() const { return changed; }
    const uint64_t& GetChildIndex() const { return childIndex; }
    std::shared_ptr<SettingGroup> GetSettingGroup() const { return settingGroup; }
    void SetSettingGroup(const std::shared_ptr<SettingGroup>& group) { settingGroup = group; }

    // ---- links ----
    // Sets the owner only when the effect has neither owner nor parent.
    void SetOwner(MediaAttribute* mediaAttribute);
    // Forgets the owner when it is `mediaAttribute`: called as that attribute goes, so an effect kept
    // longer by someone else finds no owner rather than a freed one.
    void ReleaseOwner(const MediaAttribute* mediaAttribute);
    std::shared_ptr<Effect> GetParent() const;
    // The owner, else the parent's media attribute, else empty.
    std::shared_ptr<MediaAttribute> GetMediaAttribute() const;
    std::shared_ptr<BlockDuration> GetBlockDuration();
    std::shared_ptr<EventManagerSender> GetEventManager() const;
    // Numbers the effect once (a numbered effect keeps its number and id) and builds its id from
    // its resource uuid and the numbers of its ancestors.
    void AssignChildIndex(uint64_t number);

    // ---- edits reported to the block ----
    // Sends a change event for this effect to the block's event manager, when there is one.
    void PostChangeEvent();
    // Brackets a drag that changes settings many times: one command for the whole edit.
    void BeginContinuousSetting(const std::string& commandName);
    // keep: the command of the edit; otherwise the edit is rolled back and nothing is returned.
    std::shared_ptr<EffectCopyCmd> EndContinuousSetting(bool keep);
    void ResetForDuration(const TimeKey& fileDuration, const TimeKey& sourceBlockDuration);
    void Stretch(const StretchedInfoVec& fileRecord, const StretchedInfoVec& blockRecord);

    // ---- helpers for effect constructors that build setting groups ----
    static void AddEmptyItemIfExclusive(const std::shared_ptr<SettingGroup>& group);
    static void AddItemFor(const std::shared_ptr<SettingGroup>& group,
                           const std::shared_ptr<EffectSettingBase>& setting);

protected:
    std::recursive_mutex& Mutex() const { return mutex; }

private:
    std::shared_ptr<Effect> CopyForUndo();

    std::shared_ptr<Resource> resource;
    bool enabled = true;
    bool builtIn = false;
    std::string name;
    std::vector<std::shared_ptr<EffectSettingBase>> settings;
    mutable std::recursive_mutex mutex;
    std::shared_ptr<Effect> maskEffect;
    std::vector<std::shared_ptr<Resource>> childResources;
    std::vector<std::shared_ptr<Effect>> children;
    std::shared_ptr<SettingGroup> settingGroup;
    MediaAttribute* owner = nullptr;
    Effect* parent = nullptr;
    uint64_t childIndex = 0;
    std::string id;
    // The open continuous edit: its name and the copy from before it began (null when none is open).
    // Its command is made when it ends: a command holds the block, which holds this effect.
    std::string pendingName;
    std::shared_ptr<Effect> pendingSaved;
    bool presetSupported = false;
    bool changed = false;
    std::string presetName;
};
