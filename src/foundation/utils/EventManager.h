#pragma once
// A registry of listeners to which an owner sends events. Every listener receives every event, in the
// order the listeners were added, on the sending thread. Delivery works on a snapshot taken under the
// lock, so a listener may add listeners or send events itself; once Remove returns, the removed
// listener is no longer running on another thread and will not be called again.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/foundation/utils/EventParams.h"

class EventManager {
public:
    using Callback = void (*)(void* userData, std::shared_ptr<EventParams> event);
    using ListenerId = uint64_t;

    EventManager() = default;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;
    virtual ~EventManager();

    // Appends a listener. Throws BvException for an empty name (checked first) or a null callback.
    // The returned id removes exactly this listener; the name only labels it.
    ListenerId Add(Callback callback, void* userData, const std::string& name);
    // Removes the listener; waits for calls of it running on other threads to end. False when unknown.
    bool Remove(ListenerId id);
    // Removes every listener added with this user data (an owner calls it before it goes away).
    size_t RemoveByUserData(const void* userData);
    // Calls every listener present when delivery began and not removed since. A listener's exception
    // ends the delivery of this event and passes to the caller.
    void Send(const std::shared_ptr<EventParams>& event);

    size_t Count() const;

private:
    struct Listener;

    void Detach(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Listener>& listener);

    mutable std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::shared_ptr<Listener>> listeners;
    ListenerId nextId = 1;
};
