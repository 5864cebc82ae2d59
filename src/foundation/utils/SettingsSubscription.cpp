/*
 * Ties one listener id to a weakly held list. An id of 0 means there is nothing to end, so a
 * moved-from or already reset object does nothing when destroyed.
 */
#include "src/foundation/utils/SettingsSubscription.h"

#include <utility>

#include "src/foundation/utils/SettingsListeners.h"

SettingsSubscription::SettingsSubscription(std::weak_ptr<SettingsListeners> listeners, uint64_t id)
    : listeners(std::move(listeners)), id(id) {}

SettingsSubscription::SettingsSubscription(SettingsSubscription&& other) noexcept
    : listeners(std::move(other.listeners)), id(std::exchange(other.id, 0)) {}

SettingsSubscription& SettingsSubscription::operator=(SettingsSubscription&& other) noexcept {
    if (this != &other) {
        // Must come first: overwriting the id would leave the old listener in its list.
        reset();
        listeners = std::move(other.listeners);
        id = std::exchange(other.id, 0);
    }
    return *this;
}

SettingsSubscription::~SettingsSubscription() {
    reset();
}

void SettingsSubscription::reset() {
    if (id == 0) return;
    if (auto list = listeners.lock()) list->Remove(id);
    listeners.reset();
    id = 0;
}
