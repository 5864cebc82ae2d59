// The hand-off between a decoder thread and the AI thread. Blocking is checked with bounded waits: a
// call that must block is shown still waiting, then shown to return once released.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "src/model/effectmodel/MediaFrame.h"
#include "src/model/effectmodel/SourceFrameQueue.h"

namespace {

// Generous limit for calls that should return promptly. A working queue never uses it up, so it
// costs time only on failure.
constexpr auto kBound = std::chrono::seconds(10);
// How long a call that must block is watched before it is released; a queue that does not block
// returns well within it.
constexpr auto kWatch = std::chrono::milliseconds(50);

// Only the addresses matter, as three distinct keys; the values are never used.
int keyA, keyB, keyC;

// The pts doubles as the frame's identity, which lets tests check order by number.
std::shared_ptr<MediaFrame> FrameAt(int64_t pts) {
    auto frame = std::make_shared<MediaFrame>();
    frame->SetPts(pts);
    return frame;
}

// Queues frames 0 to count - 1 under keyA. The count must not exceed the free capacity, or the
// push would block the test's own thread with nobody to release it.
void Fill(SourceFrameQueue& queue, int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(queue.Push(&keyA, FrameAt(i)));
}

}  // namespace

TEST(SourceFrameQueueTest, FullQueueBlocksUntilAPop) {
    SourceFrameQueue queue(2);
    Fill(queue, 2);
    // The launch policy forces a real thread. A deferred call would run only on get, and the wait
    // below would not report a timeout.
    auto pusher = std::async(std::launch::async, [&] { return queue.Push(&keyB, FrameAt(2)); });
    EXPECT_EQ(pusher.wait_for(kWatch), std::future_status::timeout) << "a full queue took a third frame";

    void* key = nullptr;
    // Taking the oldest frame frees the slot the pusher waits for, and also returns the key it was
    // pushed under.
    auto first = queue.Pop(&key);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetPts(), 0);
    EXPECT_EQ(key, &keyA);
    ASSERT_EQ(pusher.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(pusher.get());
    EXPECT_EQ(queue.Pop(nullptr)->GetPts(), 1);
    // The delayed frame lands behind those already queued and keeps its own key.
    EXPECT_EQ(queue.Pop(&key)->GetPts(), 2);
    EXPECT_EQ(key, &keyB);
}

TEST(SourceFrameQueueTest, FullQueueBlocksUntilAStop) {
    SourceFrameQueue queue(2);
    Fill(queue, 2);
    // Watches a queued frame without keeping it alive.
    std::weak_ptr<MediaFrame> queued;
    {
        // Held only inside this block, so that afterwards the queue is the frame's last owner.
        auto frame = FrameAt(0);
        queued = frame;
        // Stopping and restarting drops the two frames from Fill. Without that the pushes below
        // would find the queue full and block.
        queue.SetRunning(false);
        queue.SetRunning(true);
        ASSERT_TRUE(queue.Push(&keyA, frame));
        ASSERT_TRUE(queue.Push(&keyA, FrameAt(1)));
    }
    auto pusher = std::async(std::launch::async, [&] { return queue.Push(&keyB, FrameAt(2)); });
    EXPECT_EQ(pusher.wait_for(kWatch), std::future_status::timeout);
    queue.SetRunning(false);
    ASSERT_EQ(pusher.wait_for(kBound), std::future_status::ready);
    EXPECT_FALSE(pusher.get());
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_TRUE(queued.expired()) << "stopping releases the queued frames";
    // A stopped queue turns away frames and end markers alike, and Pop returns null at once
    // instead of waiting.
    EXPECT_FALSE(queue.Push(&keyA, FrameAt(3)));
    EXPECT_FALSE(queue.Push(&keyA, nullptr));
    EXPECT_EQ(queue.Pop(nullptr), nullptr);
    EXPECT_EQ(queue.Size(), 0);
}

TEST(SourceFrameQueueTest, EmptyQueueBlocksPopUntilAPushOrAStop) {
    SourceFrameQueue queue(2);
    auto popper = std::async(std::launch::async, [&] { return queue.Pop(nullptr); });
    EXPECT_EQ(popper.wait_for(kWatch), std::future_status::timeout);
    ASSERT_TRUE(queue.Push(&keyA, FrameAt(7)));
    ASSERT_EQ(popper.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(popper.get()->GetPts(), 7);

    // The queue is empty again after the first pop, so the second one waits as well and is
    // released by the stop with a null frame.
    auto stopped = std::async(std::launch::async, [&] { return queue.Pop(nullptr); });
    EXPECT_EQ(stopped.wait_for(kWatch), std::future_status::timeout);
    queue.SetRunning(false);
    ASSERT_EQ(stopped.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(stopped.get(), nullptr);
}

TEST(SourceFrameQueueTest, EndMarkerNeverBlocks) {
    SourceFrameQueue queue(2);
    Fill(queue, 2);
    // A null frame stands for the end marker and ignores the capacity, bringing the size to 3 in a
    // queue of 2. A decoder can therefore finish without waiting for a pop.
    EXPECT_TRUE(queue.Push(&keyC, nullptr));
    EXPECT_EQ(queue.Size(), 3);
    queue.Pop(nullptr);
    queue.Pop(nullptr);
    void* key = nullptr;
    auto marker = queue.Pop(&key);
    // The marker comes out as a real frame after those queued before it, which keeps it distinct
    // from the null of a stopped queue.
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->IsEndMarker());
    EXPECT_EQ(key, &keyC);
}

TEST(SourceFrameQueueTest, RefusedKeysAreTurnedAway) {
    SourceFrameQueue queue(2);
    queue.RefuseKey(&keyB);
    EXPECT_TRUE(queue.IsRefused(&keyB));
    EXPECT_FALSE(queue.Push(&keyB, FrameAt(0)));
    // The marker's exemption from the capacity does not extend to refused keys.
    EXPECT_FALSE(queue.Push(&keyB, nullptr));
    EXPECT_EQ(queue.Size(), 0);

    // A pusher already waiting on a full queue is turned away when its key is refused.
    Fill(queue, 2);
    auto pusher = std::async(std::launch::async, [&] { return queue.Push(&keyC, FrameAt(9)); });
    EXPECT_EQ(pusher.wait_for(kWatch), std::future_status::timeout);
    // Refusing has to wake waiting pushers, since no pop or stop happens here to do it.
    queue.RefuseKey(&keyC);
    ASSERT_EQ(pusher.wait_for(kBound), std::future_status::ready);
    EXPECT_FALSE(pusher.get());
    // The two frames of keyA stay queued; only the waiting push fails.
    EXPECT_EQ(queue.Size(), 2);

    // Stopping empties both key lists; a restarted queue is empty.
    queue.NoteKey(&keyA);
    EXPECT_TRUE(queue.IsNoted(&keyA));
    queue.SetRunning(false);
    queue.SetRunning(true);
    EXPECT_FALSE(queue.IsRefused(&keyB));
    EXPECT_FALSE(queue.IsNoted(&keyA));
    EXPECT_EQ(queue.Size(), 0);
    EXPECT_TRUE(queue.Push(&keyB, FrameAt(1)));
}

TEST(SourceFrameQueueTest, CapacityBelowOneStillPassesFrames) {
    // With a capacity of 0 taken literally, this push would wait forever.
    SourceFrameQueue queue(0);
    EXPECT_TRUE(queue.Push(&keyA, FrameAt(1)));
    EXPECT_EQ(queue.Pop(nullptr)->GetPts(), 1);
}

TEST(SourceFrameQueueTest, DecoderAndAiThreadsKeepOrder) {
    SourceFrameQueue queue(2);
    // Far more frames than the two slots, so the decoder cannot run far ahead and the hand-off is
    // repeated many times.
    constexpr int kFrames = 2000;
    std::thread decoder([&] {
        for (int i = 0; i < kFrames; ++i) queue.Push(&keyA, FrameAt(i));
        queue.Push(&keyA, nullptr);
    });
    std::vector<int64_t> seen;
    for (;;) {
        auto frame = queue.Pop(nullptr);
        ASSERT_TRUE(frame);
        // The marker was pushed last, so every frame has been received by now and the thread can
        // be joined.
        if (frame->IsEndMarker()) break;
        seen.push_back(frame->GetPts());
    }
    decoder.join();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(seen[i], i);
}
