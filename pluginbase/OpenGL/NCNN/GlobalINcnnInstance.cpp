/*
 * Keeps one process-wide shared pointer behind a mutex; readers get their own copy, so an instance
 * in use survives its replacement.
 */
#include "pluginbase/OpenGL/NCNN/GlobalINcnnInstance.h"

#include <mutex>

namespace {

// Built on first call, so it is ready even during static initialisation.
std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<INcnnInstance>& InstanceSlot() {
    static std::shared_ptr<INcnnInstance> instance;
    return instance;
}

}  // namespace

std::shared_ptr<INcnnInstance> GlobalINcnnInstance() {
    std::lock_guard lock(InstanceMutex());
    return InstanceSlot();
}

void SetGlobalINcnnInstance(std::shared_ptr<INcnnInstance> instance) {
    std::lock_guard lock(InstanceMutex());
    InstanceSlot() = std::move(instance);
}
