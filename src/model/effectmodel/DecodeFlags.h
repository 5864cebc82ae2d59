#pragma once
// How one decoding request runs, passed by value with the request.

#include <cstdint>

struct DecodeFlags {
    int32_t mode = 0;
    // The request supersedes what is queued before it (its first range).
    bool interrupt = false;
    bool reverse = false;
    // Deliver the frame at or before each range's start as well as the frames inside.
    bool exact = false;
    bool forceDeint = false;
};
