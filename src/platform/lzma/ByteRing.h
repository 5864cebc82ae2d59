#pragma once
// A bounded byte buffer between one producer thread and one consumer thread of a package job.
// Either side may finish it: then writers stop waiting (their bytes are dropped) and the reader
// gets what is left, then 0 bytes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ByteRing {
public:
    static constexpr size_t kDefaultCapacity = 8192;

    explicit ByteRing(std::string name, size_t capacity = kDefaultCapacity);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    // Copies all n bytes in, waiting for room (more than the capacity goes in several turns).
    // Returns false when the buffer is finished: the bytes not yet in are dropped.
    bool Write(const uint8_t* bytes, size_t n);
    // Takes up to n bytes, waiting while the buffer is empty; 0 once it is finished and empty.
    size_t Read(uint8_t* bytes, size_t n);
    // No more bytes will be written, or nobody reads any more; wakes every waiter.
    void Finish();

    bool IsFinished() const { return finished.load(); }
    size_t Capacity() const { return capacity; }
    const std::string& Name() const { return name; }

private:
    std::unique_ptr<uint8_t[]> data;
    size_t capacity;
    size_t readPos = 0;
    size_t writePos = 0;
    size_t length = 0;
    std::atomic<bool> finished{false};
    std::string name;
    std::mutex mutex;
    std::condition_variable dataReady;
    std::condition_variable roomFree;
};
