/*
 * Holds the part of the settings store that does not depend on how values are kept: listeners,
 * forced replacement and once-only reports, built on the virtual setters, Peek and Remove.
 */
#include "src/foundation/utils/Configurations.h"

#include "src/foundation/utils/SettingsListeners.h"

CConfigurations::CConfigurations() : listeners(std::make_shared<SettingsListeners>()) {}

CConfigurations::~CConfigurations() = default;

SettingsSubscription CConfigurations::Subscribe(std::function<void(const std::string& key)> listener) {
    return SettingsSubscription(listeners, listeners->Add(std::move(listener)));
}

void CConfigurations::NotifyChanged(const std::string& key) {
    listeners->Notify(key);
}

bool CConfigurations::Overwrite(const std::string& key, const std::function<bool()>& set) {
    if (set()) return true;
    // With nothing stored, another kind of value cannot be the cause, so a retry would be
    // pointless.
    if (Peek(key).kind == Stored::Kind::Missing) return false;
    Remove(key);
    return set();
}

bool CConfigurations::FirstReport(const std::string& note) {
    std::lock_guard<std::mutex> lock(reportMutex);
    return reported.insert(note).second;
}
