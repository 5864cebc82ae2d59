#pragma once
// The listeners of one settings store, told the key of each value a setter changed. They are
// called on the writer's thread, outside the store's lock, from a snapshot (a listener may
// subscribe or unsubscribe); once an unsubscription returns its listener is neither running on
// another thread nor called again.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SettingsListeners {
public:
    using Listener = std::function<void(const std::string& key)>;

    uint64_t Add(Listener listener);
    void Remove(uint64_t id);
    void Notify(const std::string& key);

private:
    struct Entry {
        uint64_t id = 0;
        Listener listener;
        // Held while the listener runs; recursive, so a listener may unsubscribe itself.
        std::recursive_mutex running;
        bool active = true;
    };

    std::mutex mutex;
    uint64_t nextId = 1;
    std::vector<std::shared_ptr<Entry>> entries;
};
