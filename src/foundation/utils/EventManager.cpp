/*
 * Calls listeners outside the lock, yet lets a remover wait until its listener is idle. Send
 * copies the list, then checks the removed flag and raises the running count under the mutex
 * before each call. Detach sets that flag and sleeps until the count has fallen far enough. A
 * per-thread list of running calls keeps a listener that removes itself from waiting for its own
 * end.
 */
#include "src/foundation/utils/EventManager.h"

#include <algorithm>

#include "src/foundation/utils/BvException.h"

struct EventManager::Listener {
    Callback callback = nullptr;
    void* userData = nullptr;
    std::string name;
    ListenerId id = 0;
    bool removed = false;
    int running = 0;  // calls in progress, on any thread
};

namespace {

// The listeners whose callbacks are running on this thread (innermost last). Removing one of them
// from inside its own call must not wait for that call to end.
thread_local std::vector<const void*> callsOnThisThread;

}  // namespace

EventManager::~EventManager() = default;

EventManager::ListenerId EventManager::Add(Callback callback, void* userData, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    if (name.empty()) throw BvException("the event name cannot be empty", BV_ORIGIN("EventManager::Add"));
    if (callback == nullptr)
        throw BvException("the event function cannot be NULL", BV_ORIGIN("EventManager::Add"));
    auto listener = std::make_shared<Listener>();
    listener->callback = callback;
    listener->userData = userData;
    listener->name = name;
    // Ids start at 1 and are not handed out again on removal, so an old id finds nothing.
    listener->id = nextId++;
    listeners.push_back(std::move(listener));
    return listeners.back()->id;
}

void EventManager::Detach(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Listener>& listener) {
    listener->removed = true;
    // Calls of this listener on this thread cannot end before Detach returns, so they are left out
    // of the wait. With two calls running, one of them here, own is 1 and the wait ends once
    // running drops to 1.
    const auto own = std::count(callsOnThisThread.begin(), callsOnThisThread.end(), listener.get());
    idle.wait(lock, [&] { return listener->running <= own; });
}

bool EventManager::Remove(ListenerId id) {
    std::unique_lock<std::mutex> lock(mutex);
    const auto found = std::find_if(listeners.begin(), listeners.end(),
                                    [id](const auto& listener) { return listener->id == id; });
    if (found == listeners.end()) return false;
    // Keeps the listener alive during the wait, since the erase drops the registry's reference.
    const std::shared_ptr<Listener> listener = *found;
    listeners.erase(found);
    Detach(lock, listener);
    return true;
}

size_t EventManager::RemoveByUserData(const void* userData) {
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<std::shared_ptr<Listener>> removed;
    std::erase_if(listeners, [&](const std::shared_ptr<Listener>& listener) {
        if (listener->userData != userData) return false;
        removed.push_back(listener);
        return true;
    });
    // Works from the separate vector because each wait releases the mutex, and the registry may
    // change meanwhile.
    for (const auto& listener : removed) Detach(lock, listener);
    return removed.size();
}

void EventManager::Send(const std::shared_ptr<EventParams>& event) {
    std::vector<std::shared_ptr<Listener>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        snapshot = listeners;
    }
    for (const auto& listener : snapshot) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (listener->removed) continue;
            // Raised under the same lock as the check, so a remover either prevents this call or
            // sees it and waits.
            ++listener->running;
        }
        // Ends the call's bookkeeping also when the callback throws.
        struct CallScope {
            EventManager& owner;
            Listener& listener;
            CallScope(EventManager& owner, Listener& listener) : owner(owner), listener(listener) {
                callsOnThisThread.push_back(&listener);
            }
            ~CallScope() {
                callsOnThisThread.pop_back();
                std::lock_guard<std::mutex> lock(owner.mutex);
                --listener.running;
                // Wakes all waiters, since they may be waiting for different listeners or
                // different counts.
                owner.idle.notify_all();
            }
        } scope(*this, *listener);
        listener->callback(listener->userData, event);
    }
}

size_t EventManager::Count() const {
    std::lock_guard<std::mutex> lock(mutex);
    return listeners.size();
}
