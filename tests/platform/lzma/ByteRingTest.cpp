#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/platform/lzma/ByteRing.h"

// A producer writing odd-sized pieces (some larger than the ring) and a consumer reading odd-sized
// pieces see the same byte sequence, across many wrap-arounds.
TEST(ByteRingTest, CarriesEveryByteInOrderBetweenTwoThreads) {
    ByteRing ring("test", 64);
    std::vector<uint8_t> sent(50000);
    std::mt19937 rng(11);
    for (auto& b : sent) b = static_cast<uint8_t>(rng());

    std::thread producer([&] {
        size_t offset = 0, step = 1;
        while (offset < sent.size()) {
            const size_t n = std::min(sent.size() - offset, step);
            EXPECT_TRUE(ring.Write(sent.data() + offset, n));
            offset += n;
            step = step % 150 + 7;
        }
        ring.Finish();
    });
    std::vector<uint8_t> received;
    uint8_t buffer[100];
    size_t want = 3;
    while (size_t n = ring.Read(buffer, want)) {
        received.insert(received.end(), buffer, buffer + n);
        want = want % 97 + 5;
    }
    producer.join();
    EXPECT_EQ(received, sent);
}

TEST(ByteRingTest, FinishDrainsWhatIsLeftThenEnds) {
    ByteRing ring("test", 16);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(ring.Write(bytes, 5));
    ring.Finish();
    EXPECT_FALSE(ring.Write(bytes, 5));  // dropped
    uint8_t out[16];
    EXPECT_EQ(ring.Read(out, 16), 5u);
    EXPECT_EQ(out[4], 5);
    EXPECT_EQ(ring.Read(out, 16), 0u);
}

// Finishing from the consumer side wakes a producer blocked on a full ring.
TEST(ByteRingTest, FinishWakesABlockedWriterAndABlockedReader) {
    ByteRing full("full", 8);
    std::vector<uint8_t> bytes(8, 1);
    ASSERT_TRUE(full.Write(bytes.data(), 8));
    std::thread writer([&] { EXPECT_FALSE(full.Write(bytes.data(), 8)); });
    ByteRing empty("empty", 8);
    std::thread reader([&] {
        uint8_t out[8];
        EXPECT_EQ(empty.Read(out, 8), 0u);
    });
    full.Finish();
    empty.Finish();
    writer.join();
    reader.join();
}
