#pragma once
// One unit of work handed down a pipeline; every frame made for it carries its index.

#include <cstdint>

namespace Pipeline {

struct Task {
    explicit Task(uint64_t index = 0) : index(index) {}
    virtual ~Task() = default;

    // Position of the task in its owner's sequence (0, 1, 2, ...).
    uint64_t index = 0;
};

}  // namespace Pipeline
