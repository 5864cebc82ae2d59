/*
 * Passes bytes between two threads through a circular array guarded by one mutex. Write adds at
 * writePos and Read takes at readPos; length tells a full ring from an empty one, since the
 * positions are equal in both cases. Two condition variables carry the waits, and Finish ends
 * them.
 */
#include "src/platform/lzma/ByteRing.h"

#include <algorithm>
#include <cstring>

#include "src/foundation/utils/Logging.h"

ByteRing::ByteRing(std::string name, size_t capacity)
    : data(std::make_unique<uint8_t[]>(capacity)), capacity(capacity), name(std::move(name)) {}

bool ByteRing::Write(const uint8_t* bytes, size_t n) {
    while (n > 0) {
        // A part is never larger than the ring, so the wait below can be met once the reader has
        // drained it.
        const size_t part = std::min(n, capacity);
        {
            std::unique_lock lock(mutex);
            roomFree.wait(lock, [&] { return capacity - length >= part || finished.load(); });
            if (finished.load()) {
                dataReady.notify_one();
                return false;
            }
            // The copy may wrap: with capacity 8192, writePos 8000 and part 500, 192 bytes go to
            // the end, 308 to the start, and writePos becomes 308.
            const size_t first = std::min(part, capacity - writePos);
            std::memcpy(data.get() + writePos, bytes, first);
            std::memcpy(data.get(), bytes + first, part - first);
            writePos = (writePos + part) % capacity;
            length += part;
        }
        dataReady.notify_one();
        bytes += part;
        n -= part;
    }
    return !finished.load();
}

size_t ByteRing::Read(uint8_t* bytes, size_t n) {
    size_t taken = 0;
    {
        std::unique_lock lock(mutex);
        dataReady.wait(lock, [&] { return length > 0 || finished.load(); });
        // Empty after the wait means finished.
        if (length == 0) {
            LOG_INFO("dequeue finished!!!!!!!!!!!");
        } else {
            taken = std::min(n, length);
            const size_t first = std::min(taken, capacity - readPos);
            std::memcpy(bytes, data.get() + readPos, first);
            std::memcpy(bytes + first, data.get(), taken - first);
            readPos = (readPos + taken) % capacity;
            length -= taken;
        }
    }
    roomFree.notify_one();
    return taken;
}

void ByteRing::Finish() {
    {
        // Set under the lock so that a thread between its test and its wait cannot miss it.
        std::lock_guard lock(mutex);
        finished = true;
    }
    dataReady.notify_all();
    roomFree.notify_all();
    LOG_DEBUG("=== %s finished ===", name.c_str());
}
