#pragma once
// The one process-wide binding to the `extension` library, shared by reference counting.

#include <memory>

#include "src/gl/frames/NCNN/INcnnInstance.h"

// The binding: the process's NcnnInstance, made on the first call (thread-safe), unless one was
// installed before.
std::shared_ptr<INcnnInstance> GlobalINcnnInstance();
// Replaces the process-wide binding (tests install fakes; an empty pointer clears it).
void SetGlobalINcnnInstance(std::shared_ptr<INcnnInstance> instance);
