#pragma once
// The listeners of one settings store, told the key of each value a setter changed. They are
// called on the writer's thread, outside the store's lock and holding no lock of their own, from a
// snapshot (a listener may subscribe or unsubscribe, and writers on two threads never wait for each
// other's listeners); once an unsubscription returns its listener is neither running on another
// thread nor called again (a listener may end its own subscription).

#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
        std::mutex mutex;
        std::condition_variable idle;
        bool active = true;
        std::vector<std::thread::id> running;  // the threads inside the listener now
    };

    std::mutex mutex;
    uint64_t nextId = 1;
    std::vector<std::shared_ptr<Entry>> entries;
};
