#pragma once
// Base of the undoable edits of a block's attributes: binds an edit to the event manager that must
// hear about it, the event that describes it, and a name. Commands are not stored: they write a
// JSON null and read nothing.

#include <memory>
#include <string>

#include "src/foundation/utils/CBaseCommand.h"

class AttributeEvent;
class EventManagerSender;

class AttributeCommand : public CBaseCommand {
public:
    AttributeCommand(std::shared_ptr<EventManagerSender> eventManager, std::shared_ptr<AttributeEvent> event,
                     std::string name);
    ~AttributeCommand() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    bool Unserialize(const rapidjson::Value& value) override;

    const std::string& GetCommandName() const { return name; }
    const std::shared_ptr<AttributeEvent>& GetEvent() const { return event; }

protected:
    // Sends the event when both the manager and the event are there.
    void SendEvent();

    std::shared_ptr<EventManagerSender> eventManager;
    std::shared_ptr<AttributeEvent> event;
    std::string name;
};
