/*
 * Keeps numbered callbacks and calls them with a settings key. The list mutex is held only while
 * the list is edited or copied, and each entry has its own recursive mutex held during its call. A
 * listener can therefore add or remove listeners, itself included, from inside a call.
 */
#include "utils/SettingsListeners.h"

#include <algorithm>

uint64_t SettingsListeners::Add(Listener listener) {
    auto entry = std::make_shared<Entry>();
    entry->listener = std::move(listener);
    std::lock_guard<std::mutex> lock(mutex);
    entry->id = nextId++;
    entries.push_back(entry);
    return entry->id;
}

void SettingsListeners::Remove(uint64_t id) {
    std::shared_ptr<Entry> removed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
        if (found == entries.end()) return;
        // Keeps the entry, and the mutex locked below, alive after it leaves the list.
        removed = *found;
        entries.erase(found);
    }
    // Waits for a call running on another thread to end.
    std::lock_guard<std::recursive_mutex> running(removed->running);
    // A Notify that copied the list earlier still holds this entry; the flag makes it skip the
    // call.
    removed->active = false;
}

void SettingsListeners::Notify(const std::string& key) {
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Listeners added after this copy are first called by the next Notify.
        snapshot = entries;
    }
    for (const auto& entry : snapshot) {
        std::lock_guard<std::recursive_mutex> running(entry->running);
        if (entry->active && entry->listener) entry->listener(key);
    }
}
