/*
 * Keeps a list of callbacks and calls them from a copy of that list. The list's mutex guards
 * entries and nextId; an entry's own mutex guards its active flag and running threads. Shared
 * ownership keeps an entry alive for a Notify whose snapshot outlasts its removal.
 */
#include "src/foundation/utils/SettingsListeners.h"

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
        auto found =
            std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
        if (found == entries.end()) return;
        removed = *found;
        entries.erase(found);
    }
    // Waits for calls running on other threads; a call on this one is the caller's own.
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(removed->mutex);
    // Cleared before the wait, so a Notify still holding an older snapshot skips this entry and no
    // new call starts.
    removed->active = false;
    removed->idle.wait(lock, [&] {
        return std::all_of(removed->running.begin(), removed->running.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

void SettingsListeners::Notify(const std::string& key) {
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        snapshot = entries;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& entry : snapshot) {
        {
            std::lock_guard<std::mutex> lock(entry->mutex);
            if (!entry->active || !entry->listener) continue;
            // A listener that triggers another Notify puts its thread here twice; Leave takes out
            // one occurrence per call.
            entry->running.push_back(self);
        }
        struct Leave {
            Entry& entry;
            std::thread::id self;
            // Runs even if the listener throws; a thread left in running would make Remove wait
            // forever.
            ~Leave() {
                std::lock_guard<std::mutex> lock(entry.mutex);
                entry.running.erase(std::find(entry.running.begin(), entry.running.end(), self));
                entry.idle.notify_all();
            }
        } leave{*entry, self};
        entry->listener(key);
    }
}
