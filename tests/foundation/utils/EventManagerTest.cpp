/*
 * Checks how the event registry delivers events to plain callback functions, each registered with
 * a user pointer and a name. Send calls the listeners in the order they were added, and they find
 * their state through the user pointer, so that state has to outlive the registration. The later
 * tests use threads to show that delivery holds no lock a listener might need and that removal
 * waits for calls still running elsewhere.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/EventManagerSender.h"

namespace {

// The listeners that read the number cast to this type without a check, so no other kind of event
// may be sent to them.
struct NumberEvent : EventParams {
    explicit NumberEvent(int number) : number(number) {}
    int number;
};

struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
};

void First(void* user, std::shared_ptr<EventParams> event) {
    static_cast<Log*>(user)->Add("first " + std::to_string(static_cast<NumberEvent&>(*event).number));
}
void Second(void* user, std::shared_ptr<EventParams> event) {
    static_cast<Log*>(user)->Add("second " + std::to_string(static_cast<NumberEvent&>(*event).number));
}

TEST(EventManager, AddChecksNameFirst) {
    EventManagerSender sender;
    try {
        // Both the function and the name are invalid here, so the message tells which one is
        // tested first. A refused call must register nothing, which the count below confirms.
        sender.Add(nullptr, nullptr, "");
        FAIL();
    } catch (const BvException& e) {
        EXPECT_STREQ(e.what(), "the event name cannot be empty");
        EXPECT_EQ(e.Function(), "EventManager::Add");
        EXPECT_EQ(e.File(), "EventManager.cpp");
    }
    try {
        sender.Add(nullptr, nullptr, "x");
        FAIL();
    } catch (const BvException& e) {
        EXPECT_STREQ(e.what(), "the event function cannot be NULL");
    }
    EXPECT_EQ(sender.Count(), 0u);
    sender.Send(std::make_shared<NumberEvent>(1));  // no listeners: nothing happens
}

TEST(EventManager, EveryListenerInOrderAndRemoval) {
    EventManagerSender sender;
    Log log;
    // Two listeners may share a name; the returned id is what tells them apart, and it works for
    // one removal only.
    const auto a = sender.Add(First, &log, "same");
    sender.Add(Second, &log, "same");
    sender.Send(std::make_shared<NumberEvent>(7));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first 7", "second 7"}));

    EXPECT_TRUE(sender.Remove(a));
    EXPECT_FALSE(sender.Remove(a));
    sender.Send(std::make_shared<NumberEvent>(8));
    EXPECT_EQ(log.lines.back(), "second 8");
    EXPECT_EQ(log.lines.size(), 3u);

    Log other;
    sender.Add(First, &other, "other");
    // Only Second is still registered with this log, as First was removed by its id, so the count
    // is 1. The listener with the other log stays.
    EXPECT_EQ(sender.RemoveByUserData(&log), 1u);
    sender.Send(std::make_shared<NumberEvent>(9));
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(other.lines, (std::vector<std::string>{"first 9"}));
}

void Throwing(void*, std::shared_ptr<EventParams>) {
    throw std::runtime_error("listener failed");
}

TEST(EventManager, ListenerExceptionStopsThatEventOnly) {
    EventManagerSender sender;
    Log log;
    // The order matters: the throwing listener comes first, so the exception reaches the sender
    // before the second listener is called and the log stays empty.
    sender.Add(Throwing, nullptr, "thrower");
    sender.Add(First, &log, "later");
    EXPECT_THROW(sender.Send(std::make_shared<NumberEvent>(1)), std::runtime_error);
    EXPECT_TRUE(log.lines.empty());
    // The registry is still usable: no lock is left held.
    sender.Add(Second, &log, "added");
    EXPECT_EQ(sender.Count(), 3u);
}

// A listener that adds a listener and sends a nested event through the same registry: deadlocked
// under a registry that delivered with its lock held.
struct Reentrant {
    // Set before the first Send, since the listener uses it without a check. The counters are
    // atomic because eight threads run the listener at once.
    EventManagerSender* sender = nullptr;
    std::atomic<int> calls{0};
    std::atomic<int> nested{0};
};

void Counting(void* user, std::shared_ptr<EventParams>) {
    ++static_cast<Reentrant*>(user)->nested;
}

void AddsAndSends(void* user, std::shared_ptr<EventParams> event) {
    auto* state = static_cast<Reentrant*>(user);
    ++state->calls;
    // Only the outer events, numbered from 0, go further. The nested event is numbered -1 and
    // reaches this function again, where it is counted but sends nothing, which ends the
    // recursion.
    if (static_cast<NumberEvent&>(*event).number >= 0) {
        state->sender->Add(Counting, state, "added by listener");
        state->sender->Send(std::make_shared<NumberEvent>(-1));
    }
}

TEST(EventManager, EightThreadsSendToListenersThatAddListeners) {
    EventManagerSender sender;
    Reentrant state;
    state.sender = &sender;
    sender.Add(AddsAndSends, &state, "root");
    constexpr int kThreads = 8;
    constexpr int kEvents = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEvents; ++i) sender.Send(std::make_shared<NumberEvent>(i));
        });
    }
    for (auto& thread : threads) thread.join();
    constexpr int kOuter = kThreads * kEvents;
    // One root plus one listener for each of the 8 * 50 = 400 outer events makes 401.
    EXPECT_EQ(sender.Count(), 1u + kOuter);
    // Each outer event reaches the root once and sends one nested event, which reaches the root too.
    EXPECT_EQ(state.calls.load(), 2 * kOuter);
    // Each nested event also reaches the listeners added so far, and their number depends on how
    // the threads interleave, so only a lower bound can be checked.
    EXPECT_GT(state.nested.load(), 0);
}

// Removal waits for a call running on another thread, so the owner may be destroyed right after.
struct Slow {
    // The flags form a handshake: entered tells the test that the call is running, release lets it
    // end, and finished proves that it ran to its end.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
};

void SlowListener(void* user, std::shared_ptr<EventParams>) {
    auto* slow = static_cast<Slow*>(user);
    slow->entered = true;
    while (!slow->release) std::this_thread::yield();
    slow->finished = true;
}

void RemovesItself(void* user, std::shared_ptr<EventParams>) {
    auto* sender = static_cast<EventManagerSender*>(user);
    EXPECT_EQ(sender->RemoveByUserData(sender), 1u);  // must not wait for its own call
}

TEST(EventManager, RemoveWaitsForRunningCallsButNotForItsOwn) {
    EventManagerSender sender;
    auto slow = std::make_unique<Slow>();
    const auto id = sender.Add(SlowListener, slow.get(), "slow");
    std::thread sending([&] { sender.Send(std::make_shared<NumberEvent>(1)); });
    while (!slow->entered) std::this_thread::yield();
    // Started only after the listener was entered, so a call is in progress. Whether Remove begins
    // before or after the release below, it may return only once finished is set.
    std::thread removing([&] {
        EXPECT_TRUE(sender.Remove(id));
        EXPECT_TRUE(slow->finished.load());  // Remove returned only after the call ended
    });
    slow->release = true;
    removing.join();
    sending.join();

    sender.Add(RemovesItself, &sender, "self");
    // The listener removes itself from within its own call. Waiting for that call to end would
    // never finish, so a registry without this exception would hang here.
    sender.Send(std::make_shared<NumberEvent>(2));
    EXPECT_EQ(sender.Count(), 0u);
}

}  // namespace
