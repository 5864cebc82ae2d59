#pragma once
// The concrete event registry that owners create and share (a block's change events, the resource
// list's cells).

#include "src/foundation/utils/EventManager.h"

class EventManagerSender : public EventManager {
public:
    EventManagerSender();
    ~EventManagerSender() override;
};
