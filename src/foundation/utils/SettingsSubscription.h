#pragma once
// A listener's place among a settings store's listeners: it ends the subscription when it is
// reset or destroyed, whether or not the store still exists.

#include <cstdint>
#include <memory>

class SettingsListeners;

class SettingsSubscription {
public:
    SettingsSubscription() = default;
    SettingsSubscription(std::weak_ptr<SettingsListeners> listeners, uint64_t id);
    SettingsSubscription(SettingsSubscription&& other) noexcept;
    SettingsSubscription& operator=(SettingsSubscription&& other) noexcept;
    SettingsSubscription(const SettingsSubscription&) = delete;
    SettingsSubscription& operator=(const SettingsSubscription&) = delete;
    ~SettingsSubscription();

    void reset();
    bool active() const { return id != 0; }

private:
    std::weak_ptr<SettingsListeners> listeners;
    uint64_t id = 0;
};
