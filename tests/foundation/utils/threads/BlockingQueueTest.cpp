/*
 * Exercises a bounded queue that hands items between threads, where a null item marks the end.
 * Push answers whether the item was taken, and Pop gives null once the queue has ended and drained
 * or was stopped. SetRunning(false) drops what is queued and releases waiting threads, and
 * SetRunning(true) opens the queue again. Tests with a blocked thread use bounded waits or a stop,
 * so that the join can return.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/foundation/utils/threads/ThreadTestSupport.h"
#include "src/foundation/utils/BlockingQueue.h"

namespace {

using IntQueue = BlockingQueue<std::shared_ptr<int>>;

std::shared_ptr<int> Item(int value) {
    return std::make_shared<int>(value);
}

TEST(BlockingQueue, EndMarkDrainsThenReportsTheEndWithoutWaiting) {
    IntQueue queue;
    ASSERT_TRUE(queue.Push(Item(1)));
    ASSERT_TRUE(queue.Push(Item(2)));
    EXPECT_TRUE(queue.Push(nullptr));
    // Finished means that the end mark was accepted, not that the queue is empty: two items are
    // still inside.
    EXPECT_TRUE(queue.IsFinished());
    EXPECT_FALSE(queue.Push(Item(3)));
    EXPECT_FALSE(queue.Push(nullptr));
    EXPECT_EQ(*queue.Pop(), 1);
    EXPECT_EQ(*queue.Pop(), 2);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(BlockingQueue, StoppingWakesAWaitingPusherAndPopperAndStartingReopens) {
    IntQueue full(1);
    ASSERT_TRUE(full.Push(Item(1)));
    std::atomic<int> pushResult{-1};
    std::thread pusher([&] { pushResult = full.Push(Item(2)) ? 1 : 0; });

    IntQueue empty;
    // Starts as a non-null item, so that the null checked below can only come from Pop.
    std::shared_ptr<int> popped = Item(0);
    std::thread popper([&] { popped = empty.Pop(); });

    // Neither thread is known to be waiting yet. A push or pop that arrives after the stop must
    // give the same answer as one that was woken by it.
    full.SetRunning(false);
    empty.SetRunning(false);
    pusher.join();
    popper.join();
    EXPECT_EQ(pushResult, 0);
    EXPECT_EQ(popped, nullptr);
    EXPECT_EQ(full.Size(), 0u);  // the queued item was dropped
    EXPECT_FALSE(full.Push(Item(3)));

    full.SetRunning(true);
    EXPECT_FALSE(full.IsFinished());
    ASSERT_TRUE(full.Push(Item(4)));
    EXPECT_EQ(*full.Pop(), 4);

    // Reopens a queue that had ended, too.
    empty.SetRunning(true);
    ASSERT_TRUE(empty.Push(nullptr));
    empty.SetRunning(true);
    EXPECT_TRUE(empty.Push(Item(5)));
}

TEST(BlockingQueue, APusherWaitingWhenTheQueueIsStoppedIsRefusedAfterItReopens) {
    IntQueue queue(1);
    ASSERT_TRUE(queue.Push(Item(1)));
    std::atomic<int> result{-1};
    std::thread pusher([&] { result = queue.Push(Item(2)) ? 1 : 0; });
    // The stop must find the pusher already blocked; otherwise its push could arrive after the
    // reopening and rightly succeed.
    ASSERT_TRUE(threadtest::Eventually([&] { return queue.WaitingPushers() == 1; }));
    queue.SetRunning(false);
    queue.SetRunning(true);
    const bool answered = threadtest::Eventually([&] { return result != -1; });
    // A pusher still waiting for room would make the join hang, so the queue is stopped once more
    // to let it go.
    if (!answered) queue.SetRunning(false);
    pusher.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(queue.Push(Item(3)));
}

TEST(BlockingQueue, BoundedHandOffKeepsOrderAndCapacity) {
    IntQueue queue(2);
    constexpr int kCount = 2000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) ASSERT_TRUE(queue.Push(Item(i)));
        queue.Push(nullptr);
    });
    int expected = 0;
    size_t largest = 0;
    // The producer's closing null makes the loop condition false, which ends the loop.
    while (std::shared_ptr<int> item = queue.Pop()) {
        EXPECT_EQ(*item, expected++);
        largest = std::max(largest, queue.Size());
    }
    producer.join();
    EXPECT_EQ(expected, kCount);
    EXPECT_LE(largest, 2u);
}

// A queue of raw pointers whose drop policy frees what the queue throws away.
struct Packet {
    explicit Packet(std::atomic<int>& live) : live(live) { ++live; }
    ~Packet() { --live; }
    std::atomic<int>& live;
};
struct FreePacket {
    // Taking the pointer by reference lets the policy clear the queue's own copy after the delete.
    // A null end mark does no harm, since deleting null does nothing.
    void operator()(Packet*& packet) const noexcept {
        delete packet;
        packet = nullptr;
    }
};
using PacketQueue = BlockingQueue<Packet*, FreePacket>;

TEST(BlockingQueue, DropPolicyFreesRefusedStoppedAndLeftOverItems) {
    std::atomic<int> live{0};
    {
        // The inner scope destroys the queue before the last check, while the counter that the
        // packets refer to is still alive.
        PacketQueue queue(30);
        ASSERT_TRUE(queue.Push(new Packet(live)));
        ASSERT_TRUE(queue.Push(new Packet(live)));
        EXPECT_EQ(live, 2);
        queue.SetRunning(false);  // frees both queued packets
        EXPECT_EQ(live, 0);
        EXPECT_FALSE(queue.Push(new Packet(live)));  // refused and freed
        EXPECT_EQ(live, 0);

        Packet* kept = new Packet(live);
        // With false as the second argument a refused item is not passed to the drop policy, so
        // the caller must delete it.
        EXPECT_FALSE(queue.Push(kept, false));  // refused, the caller keeps it
        EXPECT_EQ(live, 1);
        delete kept;

        queue.SetRunning(true);
        ASSERT_TRUE(queue.Push(new Packet(live)));
        // A popped packet belongs to the caller; the drop policy no longer applies to it.
        Packet* taken = queue.Pop();
        ASSERT_NE(taken, nullptr);
        delete taken;
        ASSERT_TRUE(queue.Push(new Packet(live)));
        ASSERT_TRUE(queue.Push(nullptr));  // end mark: a null packet
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);  // the destructor freed the packet left in the queue
}

}  // namespace
