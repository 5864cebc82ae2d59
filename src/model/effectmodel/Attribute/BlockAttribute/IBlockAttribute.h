#pragma once
// A timeline block as its parts see it: its duration model, its media attributes by id, the event
// manager its edits report to, its JSON form and its undoable whole-block edits.

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class AttributeEvent;
class BlockDuration;
class CopyBlockAttributeCmd;
class Effect;
class EventManagerSender;
class MediaAttribute;
class Resource;

class IBlockAttribute {
public:
    virtual ~IBlockAttribute() = default;

    // A new block with the same content, reporting to another event manager.
    virtual std::shared_ptr<IBlockAttribute> Clone(std::shared_ptr<EventManagerSender> eventManager) = 0;
    // Undoable edits; each returns an applied command, or null when nothing changed.
    virtual std::shared_ptr<CopyBlockAttributeCmd> Reset() = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> Copy(const std::shared_ptr<IBlockAttribute>& source) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> ValueCopy(
        const std::shared_ptr<IBlockAttribute>& source) = 0;
    // Brackets a run of changes (a drag) into one undoable step.
    virtual void BeginContinuousSetting(const std::string& name) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> EndContinuousSetting(bool keep) = 0;

    // The block's duration model.
    virtual std::shared_ptr<BlockDuration> GetBlockDuration() = 0;
    virtual std::vector<std::shared_ptr<MediaAttribute>> GetAttachedAttributes() = 0;
    // The first attached media attribute with the id, or empty.
    virtual std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) = 0;
    virtual bool CanDetach(const std::string& id) = 0;
    virtual bool IsDetached(const std::string& id) = 0;
    virtual bool CanAddEffect(const std::shared_ptr<Resource>& effectResource) = 0;
    virtual std::shared_ptr<Effect> CreateEffect(const std::shared_ptr<Resource>& effectResource,
                                                 const std::string& name) = 0;
    virtual std::vector<std::string> GetEffectResourceUuids() = 0;
    virtual void ReleaseAttributeCaches() = 0;

    virtual rapidjson::Value Serialize(rapidjson::Document& document) = 0;
    virtual bool Unserialize(const rapidjson::Value& value) = 0;

    // The workers of the edits above; they change the block in place and say whether it changed.
    virtual bool ResetValues(const std::shared_ptr<AttributeEvent>& event) = 0;
    virtual bool CopyFrom(const std::shared_ptr<IBlockAttribute>& source) = 0;
    virtual bool ValueCopyAttributes(const std::shared_ptr<IBlockAttribute>& source) = 0;
    // Speed curve, stills and effect values of another block or of a stored one.
    virtual std::shared_ptr<CopyBlockAttributeCmd> Replace(
        const std::shared_ptr<IBlockAttribute>& source) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> Replace(const std::shared_ptr<Resource>& resource,
                                                           const rapidjson::Value& value) = 0;
    virtual bool ReplaceFrom(const std::shared_ptr<IBlockAttribute>& source) = 0;
    virtual bool ValueCopyFromJson(const std::shared_ptr<Resource>& resource,
                                   const rapidjson::Value& value) = 0;

    // Splits the attributes with the id off into a new block; this block only hides them.
    virtual std::shared_ptr<IBlockAttribute> Detach(const std::string& id,
                                                    std::shared_ptr<EventManagerSender> eventManager) = 0;
    virtual bool Reattach(const std::string& id) = 0;

    // Where the block's commands post their change events; may be empty.
    virtual std::shared_ptr<EventManagerSender> GetEventManager() = 0;
};
