#pragma once
// A timeline block as its parts see it: its duration model, its media attributes by id and the
// event manager its edits report to.

#include <memory>
#include <string>

class BlockDuration;
class EventManagerSender;
class MediaAttribute;

class IBlockAttribute {
public:
    virtual ~IBlockAttribute() = default;

    // The block's duration model; may be empty.
    virtual std::shared_ptr<BlockDuration> GetBlockDuration() = 0;
    // The first attached media attribute with the id, or empty.
    virtual std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) = 0;
    // Where the block's commands post their change events; may be empty.
    virtual std::shared_ptr<EventManagerSender> GetEventManager() = 0;
};
