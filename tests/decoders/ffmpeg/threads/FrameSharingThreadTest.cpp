// The frame registry and the frame stack used from several threads at once (also run under
// ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FrameStack.h"
#include "src/model/effectmodel/MediaFrame.h"

TEST(FrameSharingThreads, RegistryCountsStayExact) {
    // The counts cover the whole process, so the test compares against their state at the start
    // and does not expect zero.
    const AVFramePoolCounts before = GetAVFramePoolCounts();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                AVFrame* frame = AllocFrame("thread frame");
                AVPacket* packet = AllocPacket("thread packet");
                // The frame already exists, so this call must not add another: a single FreeFrame
                // follows, and an extra frame would show up in the final counts.
                EnsureFrame(&frame, "again");
                FreePacket(&packet);
                FreeFrame(&frame);
            }
        });
    }
    // The counts are read only after all 4 * 500 rounds are over; before that, frames in use would
    // be counted too.
    for (auto& thread : threads) thread.join();
    const AVFramePoolCounts after = GetAVFramePoolCounts();
    EXPECT_EQ(after.liveFrames, before.liveFrames);
    EXPECT_EQ(after.livePackets, before.livePackets);
    EXPECT_EQ(after.frameEntries, before.frameEntries);
    EXPECT_EQ(after.packetEntries, before.packetEntries);
}

TEST(FrameSharingThreads, StackFilledAndEmptiedConcurrently) {
    FrameStack stack(64);
    std::atomic<bool> done{false};
    std::atomic<int> popped{0};
    std::thread consumer([&] {
        // done is set only after the producers are joined, so the consumer cannot leave while
        // frames may still come, and it then empties the rest.
        while (!done.load() || !stack.IsEmpty()) {
            if (stack.Pop()) ++popped;
            stack.Top();
            stack.Bottom();
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) stack.Push(MediaFrame::Create());
        });
    }
    for (auto& producer : producers) producer.join();
    done = true;
    consumer.join();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_GT(popped.load(), 0);
    // Three producers push 1000 frames each, so 3000 is the upper bound. The exact number depends
    // on how the threads interleave.
    EXPECT_LE(popped.load(), 3000);
}
