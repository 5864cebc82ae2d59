#pragma once
// One timeline block: its time model (a clone of the duration its creator passed, owned here), the
// media attributes that carry its effects, the ids split off into blocks of their own, and the event
// manager its edits report to. The block relays every cut, stretch and duration change of its
// duration to each media attribute. Undoable edits snapshot the whole block and swap it back
// (CopyBlockAttributeCmd). Always held by a shared pointer; no lock, so callers serialise the edits
// of one block.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/PendingBlockEdit.h"
#include "src/model/effectmodel/Attribute/CutInfo.h"
#include "src/model/effectmodel/Attribute/StretchedInfoVec.h"
#include "src/foundation/utils/TimeKey.h"

class IBlockDuration;

class BlockAttribute : public IBlockAttribute, public std::enable_shared_from_this<BlockAttribute> {
public:
    using AttributeList = std::vector<std::shared_ptr<MediaAttribute>>;

    // Clones the duration (this block becomes the clone's owner) and takes the attributes, which get
    // this block as owner; empty entries are skipped.
    BlockAttribute(std::shared_ptr<EventManagerSender> eventManager,
                   const std::shared_ptr<IBlockDuration>& duration, const AttributeList& attributes);
    BlockAttribute(std::shared_ptr<EventManagerSender> eventManager, const TimeKey& defaultDuration,
                   bool withCurveSpeed, const AttributeList& attributes);
    BlockAttribute(const BlockAttribute&) = delete;
    BlockAttribute& operator=(const BlockAttribute&) = delete;
    // Leaves the duration, which a caller may still hold, without owner and relays.
    ~BlockAttribute() override;

    static std::shared_ptr<BlockAttribute> Create(std::shared_ptr<EventManagerSender> eventManager,
                                                  const std::shared_ptr<IBlockDuration>& duration,
                                                  const AttributeList& attributes);
    static std::shared_ptr<BlockAttribute> CreateWithDuration(
        std::shared_ptr<EventManagerSender> eventManager, const TimeKey& defaultDuration, bool withCurveSpeed,
        const AttributeList& attributes);

    std::shared_ptr<IBlockAttribute> Clone(std::shared_ptr<EventManagerSender> eventManager) override;
    std::shared_ptr<CopyBlockAttributeCmd> Reset() override;
    // A source that is not a BlockAttribute gives null and changes nothing.
    std::shared_ptr<CopyBlockAttributeCmd> Copy(const std::shared_ptr<IBlockAttribute>& source) override;
    std::shared_ptr<CopyBlockAttributeCmd> ValueCopy(const std::shared_ptr<IBlockAttribute>& source) override;
    // Speed curve, stills and effect values of another block, or of a stored block read through the
    // resource's block factory; null when no media attribute changed. A stored block without
    // "blockDuration" or "defaultDuration" throws SerializationException and changes nothing.
    std::shared_ptr<CopyBlockAttributeCmd> Replace(const std::shared_ptr<IBlockAttribute>& source) override;
    std::shared_ptr<CopyBlockAttributeCmd> Replace(const std::shared_ptr<Resource>& resource,
                                                   const rapidjson::Value& value) override;
    // The workers of both forms.
    bool ReplaceFrom(const std::shared_ptr<IBlockAttribute>& source) override;
    bool ValueCopyFromJson(const std::shared_ptr<Resource>& resource, const rapidjson::Value& value) override;
    // A second begin while one is open warns and keeps the first snapshot under the new name.
    void BeginContinuousSetting(const std::string& name) override;
    // keep: the command of the whole run; otherwise the block goes back to the snapshot, null.
    std::shared_ptr<CopyBlockAttributeCmd> EndContinuousSetting(bool keep) override;

    std::shared_ptr<BlockDuration> GetBlockDuration() override { return blockDuration; }
    AttributeList GetAttachedAttributes() override;
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) override;
    bool CanDetach(const std::string& id) override;
    bool IsDetached(const std::string& id) override { return detachedAttrs.count(id) != 0; }
    bool CanAddEffect(const std::shared_ptr<Resource>& effectResource) override;
    std::shared_ptr<Effect> CreateEffect(const std::shared_ptr<Resource>& effectResource,
                                         const std::string& name) override;
    std::vector<std::string> GetEffectResourceUuids() override;
    void ReleaseAttributeCaches() override;

    // {"detachedAttrs": [ids], "mediaAttrVec": {id: attribute}, "blockDuration": duration}.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // All or nothing: reads into a clone and takes it over only when every part was read. A value
    // that is not an object is ignored; a missing "blockDuration", a "mediaAttrVec" that is not an
    // object or a "detachedAttrs" element that is not a string throw SerializationException. Ids the
    // block lacks are skipped; stored detached ids add to the present ones.
    bool Unserialize(const rapidjson::Value& value) override;

    bool ResetValues(const std::shared_ptr<AttributeEvent>& event) override;
    // Structure and values of another block; attributes of the same id keep their objects.
    bool CopyFrom(const std::shared_ptr<IBlockAttribute>& source) override;
    bool ValueCopyAttributes(const std::shared_ptr<IBlockAttribute>& source) override;

    std::shared_ptr<IBlockAttribute> Detach(const std::string& id,
                                            std::shared_ptr<EventManagerSender> eventManager) override;
    bool Reattach(const std::string& id) override;

    std::shared_ptr<EventManagerSender> GetEventManager() override { return eventManager; }
    const AttributeList& GetMediaAttributes() const { return mediaAttrVec; }
    const std::set<std::string>& GetDetachedIds() const { return detachedAttrs; }

    // The relays installed on the block duration; every attribute, detached ones included.
    void CutEffects(const CutInfo& fileRecord, const CutInfo& sourceBlockRecord);
    void StretchEffects(const StretchedInfoVec& fileRecord, const StretchedInfoVec& sourceBlockRecord);
    void ResetEffectsForDuration(const TimeKey& fileDuration, const TimeKey& sourceBlockDuration);

private:
    std::shared_ptr<CopyBlockAttributeCmd> RunEdit(
        bool (BlockAttribute::*worker)(const std::shared_ptr<IBlockAttribute>&),
        const std::shared_ptr<IBlockAttribute>& source, const char* name);
    // Runs an edit's worker; when it throws, the block takes the snapshot back and the error goes on.
    bool RunWorker(const std::shared_ptr<BlockAttribute>& snapshot, const std::function<bool()>& worker);
    // Throws SerializationException for the malformed parts the reader refuses.
    static void CheckStoredBlock(const rapidjson::Value& value);
    // The reader's steps on this block, without the all-or-nothing frame.
    void ReadInPlace(const rapidjson::Value& value);

    std::shared_ptr<EventManagerSender> eventManager;
    std::shared_ptr<BlockDuration> blockDuration;
    AttributeList mediaAttrVec;
    std::set<std::string> detachedAttrs;
    std::optional<PendingBlockEdit> continuousEdit;
};
