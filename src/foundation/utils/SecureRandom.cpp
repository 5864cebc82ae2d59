/*
 * Fills memory from the kernel's random source, looping until every byte is written or an error is
 * thrown.
 */
#include "src/foundation/utils/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

#include "src/foundation/utils/ErrnoException.h"

void SecureRandom::Fill(void* bytes, size_t length) {
    auto* at = static_cast<uint8_t*>(bytes);
    while (length > 0) {
        // Requests above 256 bytes may return short; an interrupted one is repeated.
        const ssize_t got = ::getrandom(at, length, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ErrnoException(errno, BV_ORIGIN("SecureRandom::Fill"));
        }
        // After a short read only the remaining bytes are requested; a later failure leaves the
        // buffer partly filled.
        at += got;
        length -= static_cast<size_t>(got);
    }
}

uint64_t SecureRandom::Next64() {
    uint64_t value = 0;
    Fill(&value, sizeof value);
    return value;
}
