#pragma once
// The effects of one kind of media inside a timeline block, held in numbered groups (0 to 5).
// Groups 1, 2, 3 and 5 form the render chain, in that order; group 2 holds the effects added
// later. Effects of one resource are numbered 1, 2, 3... when they enter, which gives each its id.
// Attributes always live in shared pointers (make them with std::make_shared); a recursive mutex
// guards the groups in the lookups and relays.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CutInfo.h"
#include "src/model/effectmodel/Attribute/StretchedInfoVec.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"

class AttributeEvent;
class AttributePreset;
class BlockAttribute;
class BlockDuration;
class Effect;
class EventManagerSender;
class Resource;
class Stream;

class MediaAttribute : public SerializationBase, public std::enable_shared_from_this<MediaAttribute> {
public:
    using EffectList = std::vector<std::shared_ptr<Effect>>;
    using EffectGroups = std::map<int32_t, EffectList>;

    static constexpr int32_t kAddedGroup = 2;
    // "index" written for an attribute without a current stream.
    static constexpr uint32_t kNoStreamIndex = 4294967295u;

    // Numbers the effects per resource across the groups, in ascending group order.
    MediaAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream, EffectGroups groups,
                   BlockAttribute* owner);
    // Every effect of the list gets the number 1 and goes into group 1.
    MediaAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                   const EffectList& effects, BlockAttribute* owner);
    MediaAttribute(const MediaAttribute&) = delete;
    MediaAttribute& operator=(const MediaAttribute&) = delete;
    ~MediaAttribute() override;

    // {"index": current stream index (4294967295 without one), "effects": {effect id: effect}}.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Selects the stream with the stored index and fills the enabled effects found by id; never
    // creates or removes effects. Anything malformed is skipped.
    bool Unserialize(const rapidjson::Value& value) override;

    // A new attribute of the same kind and resource for the block, holding copies of the effects.
    virtual std::shared_ptr<MediaAttribute> Clone(BlockAttribute* ownerBlock) = 0;
    virtual bool CanAddEffect(const std::shared_ptr<Resource>& resource) = 0;
    // Takes the other's stream and effects: fixed groups pair by position (the other's extra
    // effects are cloned in), group 2 pairs by effect id. False, with nothing changed, for another
    // resource.
    virtual bool CopyFrom(const std::shared_ptr<MediaAttribute>& other);
    // Copies the values of effects of the same resources; true when a fixed effect changed.
    virtual bool CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                                const std::shared_ptr<BlockDuration>& otherDuration);
    // No preset applies to a whole attribute.
    virtual bool ApplyPreset(AttributePreset* preset, const TimeKey& start, const TimeKey& end,
                             const std::shared_ptr<AttributeEvent>& event);

    std::string GetId() const { return id; }
    std::shared_ptr<Resource> GetResource() const { return resource; }
    std::shared_ptr<Stream> GetStream() const { return currentStream; }
    const std::vector<std::shared_ptr<Stream>>& GetStreams() const { return streams; }
    // Makes the stream current when it is one of the attribute's streams (the same object).
    bool SelectStream(const std::shared_ptr<Stream>& stream);
    // Sets the owner block once.
    void SetOwnerBlock(BlockAttribute* block);
    BlockAttribute* GetOwnerBlock() const { return owner; }
    // Forgets the owner block when it is `block`: called as that block goes, so an attribute kept
    // longer by someone else finds no block rather than a freed one.
    void ReleaseOwnerBlock(const BlockAttribute* block);
    std::shared_ptr<BlockAttribute> GetBlockAttribute() const;
    std::shared_ptr<EventManagerSender> GetEventManager() const;
    void ReleaseCache() { cache.reset(); }

    // Groups 1, 2, 3 and 5 in this order (created empty when missing), enabled or not.
    EffectList GetRenderEffects();
    // Every enabled top-level effect, in group order.
    EffectList GetEnabledEffects();
    // Every enabled effect of the trees of all groups: the effect, its mask tree, its children's trees.
    EffectList GetEnabledEffectTree();
    std::shared_ptr<Effect> FindEffectById(const std::string& effectId);
    EffectList GetEnabledEffectsOfResource(const std::string& resourceUuid);
    std::shared_ptr<Effect> FindEnabledEffectByResource(const std::string& resourceUuid, uint64_t childIndex);
    // Every effect outside group 2, enabled or not. Takes no lock.
    EffectList GetFixedEffects();
    // A copy of the groups.
    EffectGroups GetEffectGroups();
    // Appends to group 2 with the next number of the effect's resource there.
    void AddEffect(const std::shared_ptr<Effect>& effect);
    // Leaves the attribute unchanged and gives no effect: effects are added through AddEffect.
    std::shared_ptr<Effect> CreateEffect(const std::shared_ptr<Resource>& effectResource,
                                         const std::shared_ptr<BlockDuration>& duration,
                                         const std::string& name);
    // Empties group 2 and resets every effect; true when anything changed.
    bool ResetEffects(const std::shared_ptr<AttributeEvent>& event);

    // Block edits relayed to every effect, file-time record first.
    void CutEffects(CutInfo fileRecord, CutInfo blockRecord);
    void ResetEffectsForDuration(const TimeKey& fileDuration, const TimeKey& sourceBlockDuration);
    void StretchEffects(StretchedInfoVec fileRecord, StretchedInfoVec blockRecord);

protected:
    // For the kinds' constructors and copies.
    std::shared_ptr<Resource> resource;
    std::vector<std::shared_ptr<Stream>> streams;
    std::shared_ptr<Stream> currentStream;
    std::shared_ptr<void> cache;
    BlockAttribute* owner = nullptr;
    EffectGroups effectGroups;
    std::string id;
    mutable std::recursive_mutex mutex;

private:
    template <typename Visit>
    void ForEachEffect(Visit&& visit);
};
