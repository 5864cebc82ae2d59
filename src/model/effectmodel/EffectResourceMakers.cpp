/*
 * Maps names to factory functions so that a caller can create an effect resource without linking
 * its class. One registry and one mutex serve the whole process. Make and MakeSubtitle copy the
 * factory under the lock and run it after releasing it; Make then locks again to note a name that
 * produced nothing.
 */
#include "src/model/effectmodel/EffectResourceMakers.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "src/model/effectmodel/EffectResource.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The registry of the process: makers are registered at start-up and by tests.
struct Registry {
    std::mutex mutex;
    std::map<std::string, EffectResourceMakers::Maker> makers;
    EffectResourceMakers::SubtitleMaker subtitle;
    std::vector<std::string> missed;  // in the order first asked for
};

Registry& TheRegistry() {
    // Built on first use, so a registration made during static initialization in another source
    // file still finds a constructed registry.
    static Registry registry;
    return registry;
}

}  // namespace

void EffectResourceMakers::Register(const std::string& name, Maker maker) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (maker) {
        // Assignment, not emplace, is what lets a later registration replace an earlier one.
        registry.makers[name] = std::move(maker);
    } else {
        registry.makers.erase(name);
    }
}

void EffectResourceMakers::RegisterSubtitle(SubtitleMaker maker) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.subtitle = std::move(maker);
}

bool EffectResourceMakers::Has(const std::string& name) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.makers.count(name) != 0;
}

std::vector<std::string> EffectResourceMakers::Names() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<std::string> names;
    names.reserve(registry.makers.size());
    for (const auto& entry : registry.makers) names.push_back(entry.first);
    return names;
}

std::shared_ptr<EffectResource> EffectResourceMakers::Make(const std::string& name) {
    // Holds a copy, so the factory stays valid while it runs even if another thread replaces or
    // removes the registered one.
    Maker maker;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto found = registry.makers.find(name);
        if (found != registry.makers.end()) maker = found->second;
    }
    // Made outside the lock: a resource's constructor may register or ask for others.
    std::shared_ptr<EffectResource> resource = maker ? maker() : nullptr;
    // Covers both a missing maker and one that returned null. An exception from the maker passes
    // through instead and records nothing.
    if (!resource) {
        LOG_WARN("No effect resource maker for %s: the effect is left out", name.c_str());
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // Asking for A, B, A without makers leaves A, B. A name stays listed even if a maker
        // registered later succeeds.
        if (std::find(registry.missed.begin(), registry.missed.end(), name) == registry.missed.end())
            registry.missed.push_back(name);
    }
    return resource;
}

std::vector<std::string> EffectResourceMakers::Missed() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.missed;
}

std::shared_ptr<Effect> EffectResourceMakers::MakeSubtitle(std::shared_ptr<Resource> media, const TimeKey& playLength) {
    SubtitleMaker maker;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        maker = registry.subtitle;
    }
    // Runs unlocked for the same reason as in Make. A failure here is only logged and does not
    // show up in Missed.
    std::shared_ptr<Effect> effect = maker ? maker(std::move(media), playLength) : nullptr;
    if (!effect) LOG_WARN("No effect resource maker for %s: the effect is left out", "SubtitleEffect");
    return effect;
}
