#pragma once
// The process-wide cache of unpacked models, keyed by (category, model key): up to 20 entries,
// evicted oldest-first by insertion (a lookup does not refresh an entry), and also while the
// cached bytes exceed the budget. The first model stored for a key stays.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class ModelFile;

class LoadedModelCache {
public:
    static constexpr size_t kCapacity = 20;

    static LoadedModelCache& Instance();

    std::shared_ptr<ModelFile> Get(int category, const std::string& key);
    // `bytes`: the model's size, counted against `budget`.
    void Put(int category, const std::string& key, std::shared_ptr<ModelFile> model, uint64_t bytes,
             uint64_t budget);
    void Clear();
    size_t Size();

private:
    using Key = std::pair<int, std::string>;
    struct Entry {
        std::shared_ptr<ModelFile> model;
        uint64_t bytes = 0;
    };
    std::mutex mutex;
    std::map<Key, Entry> entries;
    std::deque<Key> order;
    uint64_t totalBytes = 0;
};
