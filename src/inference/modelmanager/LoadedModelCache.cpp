/*
 * Shares loaded models across the process, with one mutex around the map, the insertion order and
 * the byte total. Those three must change together, because eviction walks the order and subtracts
 * each entry's bytes. Evicted models live on while a caller holds them.
 */
#include "src/inference/modelmanager/LoadedModelCache.h"

#include "src/inference/modelmanager/ModelFile.h"

LoadedModelCache& LoadedModelCache::Instance() {
    static LoadedModelCache cache;
    return cache;
}

std::shared_ptr<ModelFile> LoadedModelCache::Get(int category, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = entries.find({category, key});
    return found == entries.end() ? nullptr : found->second.model;
}

void LoadedModelCache::Put(int category, const std::string& key, std::shared_ptr<ModelFile> model,
                           uint64_t bytes, uint64_t budget) {
    std::lock_guard<std::mutex> lock(mutex);
    const Key id{category, key};
    if (entries.count(id)) return;
    // Oldest first while a slot is missing or the new model would pass the budget.
    while (!order.empty() && (order.size() >= kCapacity || totalBytes + bytes > budget)) {
        // With a budget of 100, entries of 60 and 30 and a new model of 50, dropping the 60 is
        // enough: 30 + 50 fits.
        auto oldest = entries.find(order.front());
        if (oldest != entries.end()) {
            totalBytes -= oldest->second.bytes;
            entries.erase(oldest);
        }
        order.pop_front();
    }
    // A model larger than the whole budget empties the cache and is still stored, alone.
    order.push_back(id);
    entries[id] = Entry{std::move(model), bytes};
    totalBytes += bytes;
}

void LoadedModelCache::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
    order.clear();
    totalBytes = 0;
}

size_t LoadedModelCache::Size() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}
