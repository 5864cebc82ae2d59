/*
 * Keeps one mutex-guarded map for the whole process from control name to factory function, which
 * Register fills and Make looks up.
 */
#include "src/gl/frames/ControlMakers.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, ControlMakers::Maker> makers;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void ControlMakers::Register(const std::string& name, Maker maker) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.makers[name] = std::move(maker);
}

GLCtrlBase* ControlMakers::Make(const std::string& name) {
    Maker maker;
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.lock);
        auto found = registry.makers.find(name);
        if (found == registry.makers.end()) return nullptr;
        // The maker is copied out so that it runs after the lock is released; a maker that itself
        // called Register or Make would otherwise deadlock.
        maker = found->second;
    }
    return maker ? maker() : nullptr;
}
