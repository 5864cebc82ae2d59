/*
 * Keeps the event manager, event and name of an attribute edit, and gives derived commands
 * SendEvent to announce it.
 */
#include "src/model/effectmodel/AttributeCommand.h"

#include <utility>

#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/foundation/utils/EventManagerSender.h"

AttributeCommand::AttributeCommand(std::shared_ptr<EventManagerSender> eventManager,
                                   std::shared_ptr<AttributeEvent> event, std::string name)
    : eventManager(std::move(eventManager)), event(std::move(event)), name(std::move(name)) {}

AttributeCommand::~AttributeCommand() = default;

rapidjson::Value AttributeCommand::Serialize(rapidjson::Document&) {
    // A default-constructed rapidjson value is null.
    return rapidjson::Value();
}

bool AttributeCommand::Unserialize(const rapidjson::Value&) {
    return true;
}

void AttributeCommand::SendEvent() {
    // The command keeps its pointer, so repeated calls send the same event object.
    if (eventManager && event) eventManager->Send(event);
}
