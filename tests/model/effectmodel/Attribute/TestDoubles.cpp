/*
 * Finds out whether a setting's lock is held by trying it from a second thread.
 */
#include "tests/model/effectmodel/Attribute/TestDoubles.h"

#include <thread>

namespace testdoubles {

bool ProbeSetting::LockedByOtherThreadCheck() {
    bool free = false;
    std::thread probe([this, &free] {
        if (Mutex().try_lock()) {
            free = true;
            Mutex().unlock();
        }
    });
    // The join must come before the return, since the thread writes the local `free`.
    probe.join();
    return !free;
}

}  // namespace testdoubles
