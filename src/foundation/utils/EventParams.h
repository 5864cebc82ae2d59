#pragma once
// Base of every event record sent through an EventManager; events travel as shared pointers.

class EventParams {
public:
    EventParams() = default;
    EventParams(const EventParams&) = default;
    EventParams& operator=(const EventParams&) = default;
    virtual ~EventParams();
};
