#pragma once
// Bytes from the kernel's random source (getrandom), for keys, GUIDs and unguessable temporary
// names. Blocks only until the source is seeded at boot; never falls back to weaker bytes.

#include <cstddef>
#include <cstdint>

class SecureRandom {
public:
    // Fills `length` bytes; throws ErrnoException when the source fails.
    static void Fill(void* bytes, size_t length);
    static uint64_t Next64();
};
