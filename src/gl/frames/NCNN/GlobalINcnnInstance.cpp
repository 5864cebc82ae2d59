/*
 * Guards one shared binding with a mutex: the getter builds it on first use and the setter swaps
 * in another.
 */
#include "src/gl/frames/NCNN/GlobalINcnnInstance.h"

#include <mutex>

#include "src/gl/frames/NCNN/NcnnInstance.h"

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<INcnnInstance> instance;
    // Set once an instance was made or installed: an installed empty binding stays empty.
    bool filled = false;
};

Slot& InstanceSlot() {
    static Slot slot;
    return slot;
}

}  // namespace

std::shared_ptr<INcnnInstance> GlobalINcnnInstance() {
    Slot& slot = InstanceSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.filled) {
        // Built under the lock, so concurrent first callers wait and then get the same object.
        slot.instance = std::make_shared<NcnnInstance>();
        slot.filled = true;
    }
    return slot.instance;
}

void SetGlobalINcnnInstance(std::shared_ptr<INcnnInstance> instance) {
    Slot& slot = InstanceSlot();
    std::lock_guard lock(slot.mutex);
    // Callers that still hold the previous instance keep it alive through their own pointer.
    slot.instance = std::move(instance);
    slot.filled = true;
}
