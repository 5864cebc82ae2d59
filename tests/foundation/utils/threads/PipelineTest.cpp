#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "tests/foundation/utils/threads/ThreadTestSupport.h"
#include "src/foundation/utils/PipelineFrameQueue.h"
#include "src/foundation/utils/PipelineProcessor.h"

namespace {

using Pipeline::Frame;
using Pipeline::FrameQueue;
using Pipeline::Task;

constexpr int kEnd = -1;

struct NumberFrame : Frame {
    explicit NumberFrame(int value) : value(value) {}
    int value;
};

std::shared_ptr<Frame> Number(int value) {
    return std::make_shared<NumberFrame>(value);
}

int ValueOf(const std::shared_ptr<Frame>& frame) {
    auto number = std::dynamic_pointer_cast<NumberFrame>(frame);
    return number ? number->value : kEnd;
}

using threadtest::Eventually;

// What reached the end of a pipeline: (task index, frame value or kEnd), in order.
class Recorder {
public:
    void Add(uint64_t task, int value) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.emplace_back(task, value);
        added.notify_all();
    }
    // Bounded, so a lost wake-up fails the test instead of hanging it.
    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return added.wait_for(lock, std::chrono::seconds(20), [&] { return entries.size() >= count; });
    }
    std::vector<std::pair<uint64_t, int>> Entries() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    size_t Count() { return Entries().size(); }

private:
    std::mutex mutex;
    std::condition_variable added;
    std::vector<std::pair<uint64_t, int>> entries;
};

// One configurable stage: a source that makes its frames from the task, a pass-through stage, or a
// sink that records what arrives. It notes the largest frame queue it sees downstream.
class TestStage : public Pipeline::Processor {
public:
    TestStage(const char* name, uint32_t capacity) : Processor(name, capacity) {}
    ~TestStage() override { Shutdown(); }

    void Link(const std::shared_ptr<TestStage>& stage) {
        nextStage = stage;
        SetNext(stage);
    }
    void CloseGate() {
        std::lock_guard<std::mutex> lock(gateMutex);
        gateOpen = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(gateMutex);
        gateOpen = true;
        gate.notify_all();
    }

    int framesPerTask = 0;         // above 0: a source stage
    Recorder* recorder = nullptr;  // set: a sink stage
    uint64_t failingTask = UINT64_MAX;
    std::atomic<int> processed{0};
    std::atomic<int> atGate{0};  // frames held at the closed gate
    std::atomic<size_t> largestNextQueue{0};

protected:
    void RunTask(const std::shared_ptr<Task>& task) override {
        if (framesPerTask == 0) return Processor::RunTask(task);
        for (int i = 0; i < framesPerTask && !IsStopRequested(); ++i) {
            if (!Forward(Number(i))) break;
        }
        SendEnd();
    }

    std::shared_ptr<Frame> ProcessFrame(const std::shared_ptr<Task>& task,
                                        const std::shared_ptr<Frame>& frame) override {
        if (frame->IsEnd()) return nullptr;
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            ++atGate;
            gate.wait(lock, [&] { return gateOpen; });
            --atGate;
        }
        ++processed;
        if (task->index == failingTask) throw std::runtime_error("cannot process");
        return Number(ValueOf(frame));
    }

    bool Forward(std::shared_ptr<Frame> frame) override {
        if (recorder != nullptr) {
            recorder->Add(CurrentTask()->index, ValueOf(frame));
            return true;
        }
        const bool accepted = Processor::Forward(std::move(frame));
        if (nextStage) {
            const size_t size = nextStage->GetFrameQueue()->Size();
            if (size > largestNextQueue) largestNextQueue = size;
        }
        return accepted;
    }

private:
    std::shared_ptr<TestStage> nextStage;
    std::mutex gateMutex;
    std::condition_variable gate;
    bool gateOpen = true;
};

std::vector<std::pair<uint64_t, int>> Expected(std::vector<std::pair<uint64_t, int>> tasks) {
    std::vector<std::pair<uint64_t, int>> expected;
    for (const auto& [index, frames] : tasks) {
        for (int i = 0; i < frames; ++i) expected.emplace_back(index, i);
        expected.emplace_back(index, kEnd);
    }
    return expected;
}

// --- FrameQueue ---

TEST(FrameQueue, TakeAfterTheEndMarkAndTheLastFrameGivesAnEndFrame) {
    FrameQueue queue(2);
    ASSERT_TRUE(queue.Push(0, Number(7)));
    std::atomic<bool> taken{false};
    std::shared_ptr<Frame> first;
    std::thread consumer([&] {
        first = queue.Take(0);
        const std::shared_ptr<Frame> second = queue.Take(0);  // waits for the end mark
        taken = true;
        EXPECT_TRUE(second && second->IsEnd());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken);
    EXPECT_TRUE(queue.Push(0, nullptr));
    consumer.join();
    EXPECT_EQ(ValueOf(first), 7);
    EXPECT_EQ(first->index, 0u);
    const std::shared_ptr<Frame> again = queue.Take(0);  // complete and drained: at once
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEnd());
    EXPECT_EQ(again->index, 0u);
}

TEST(FrameQueue, ANewTaskCompletesTheLastAndOlderFramesAreDiscarded) {
    FrameQueue queue(4);
    ASSERT_TRUE(queue.Push(0, Number(1)));
    ASSERT_TRUE(queue.Push(0, Number(2)));
    ASSERT_TRUE(queue.Push(1, Number(10)));  // completes task 0
    EXPECT_FALSE(queue.Push(0, Number(3)));  // refused: task 0 is complete
    EXPECT_EQ(queue.Size(), 3u);

    const std::shared_ptr<Frame> frame = queue.Take(1);  // frames of task 0 are dropped
    EXPECT_EQ(ValueOf(frame), 10);
    EXPECT_EQ(frame->index, 1u);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(queue.Take(0)->IsEnd());
}

TEST(FrameQueue, AFrameOfALaterTaskIsHandedOutWhenTheAskedTaskIsOpen) {
    FrameQueue queue(2);
    ASSERT_TRUE(queue.Push(5, Number(50)));
    const std::shared_ptr<Frame> frame = queue.Take(3);
    EXPECT_EQ(ValueOf(frame), 50);
    EXPECT_EQ(frame->index, 5u);
}

TEST(FrameQueue, AStoppedQueueRefusesFramesAndEndsTakesAtOnce) {
    FrameQueue queue(2);
    ASSERT_TRUE(queue.Push(0, Number(1)));
    queue.SetRunning(false);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_FALSE(queue.Push(0, Number(2)));
    EXPECT_TRUE(queue.Take(0)->IsEnd());
    queue.SetRunning(true);
    EXPECT_TRUE(queue.Push(0, Number(3)));
    EXPECT_EQ(ValueOf(queue.Take(0)), 3);
}

TEST(FrameQueue, APushWaitingWhenTheQueueIsStoppedIsRefusedAfterItReopens) {
    FrameQueue queue(1);
    ASSERT_TRUE(queue.Push(0, Number(1)));
    std::atomic<int> result{-1};
    std::thread producer([&] { result = queue.Push(0, Number(2)) ? 1 : 0; });
    ASSERT_TRUE(Eventually([&] { return queue.WaitingPushers() == 1; }));
    queue.SetRunning(false);
    queue.Reopen();
    const bool answered = Eventually([&] { return result != -1; });
    if (!answered) queue.SetRunning(false);
    producer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(queue.Push(0, Number(3)));  // a push after the reopening belongs to the new job
}

TEST(FrameQueue, APushGivesUpWaitingOnceItsProducerIsStopping) {
    FrameQueue queue(1);
    std::atomic<bool> stopping{false};
    ASSERT_TRUE(queue.Push(0, Number(1), &stopping));
    std::atomic<int> result{-1};
    std::thread producer([&] { result = queue.Push(0, Number(2), &stopping) ? 1 : 0; });
    ASSERT_TRUE(Eventually([&] { return queue.WaitingPushers() == 1; }));
    stopping = true;
    queue.WakePushers();
    const bool answered = Eventually([&] { return result != -1; });
    if (!answered) queue.SetRunning(false);
    producer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(queue.Size(), 1u);                        // the queue itself is untouched
    EXPECT_FALSE(queue.Push(0, Number(3), &stopping));  // no room: refused without waiting
    stopping = false;
    EXPECT_EQ(ValueOf(queue.Take(0)), 1);
    EXPECT_TRUE(queue.Push(0, Number(4), &stopping));
}

// --- Processor ---

TEST(PipelineProcessor, ThreeStagesDeliverTwoTasksInOrderWithinCapacity) {
    Recorder recorder;
    auto source = std::make_shared<TestStage>("source", 2);
    auto middle = std::make_shared<TestStage>("middle", 2);
    auto sink = std::make_shared<TestStage>("sink", 2);
    source->framesPerTask = 50;
    sink->recorder = &recorder;
    source->Link(middle);
    middle->Link(sink);

    // Hold the sink at its first frame until every queue is full: the producers must then wait.
    sink->CloseGate();
    for (uint64_t index : {0u, 1u}) {
        sink->AddTask(std::make_shared<Task>(index));
        middle->AddTask(std::make_shared<Task>(index));
        source->AddTask(std::make_shared<Task>(index));
    }
    ASSERT_TRUE(Eventually(
        [&] { return middle->GetFrameQueue()->Size() == 2 && sink->GetFrameQueue()->Size() == 2; }));
    EXPECT_EQ(recorder.Count(), 0u);
    sink->OpenGate();

    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 102; }));
    EXPECT_EQ(recorder.Entries(), Expected({{0, 50}, {1, 50}}));
    EXPECT_LE(source->largestNextQueue, 2u);
    EXPECT_LE(middle->largestNextQueue, 2u);
    EXPECT_EQ(middle->processed, 100);
}

// A producer that keeps pushing frames of task 0 into a stage until it is refused.
class Producer {
public:
    explicit Producer(std::shared_ptr<TestStage> stage)
        : stage(std::move(stage)), thread([this] {
              for (int i = 0;; ++i) {
                  if (!this->stage->PushFrame(0, Number(i))) break;
                  ++pushed;
              }
              refused = true;
          }) {}
    // A test that ends early still ends the thread.
    ~Producer() {
        if (thread.joinable()) Release();
    }
    // Waits (bounded) for the refusal; on a time-out the queue is closed for good so the thread
    // can still be joined and the test fails instead of hanging.
    bool Refused() {
        const bool told = Eventually([&] { return refused.load(); });
        if (!told) {
            Release();
        } else {
            thread.join();
        }
        return told;
    }

    std::atomic<int> pushed{0};
    std::atomic<bool> refused{false};

private:
    void Release() {
        stage->GetFrameQueue()->SetRunning(false);
        thread.join();
    }

    std::shared_ptr<TestStage> stage;
    std::thread thread;
};

// Runs `action` on a helper thread; false when it has not returned within the bounded wait, after
// `release` has been called to let it finish.
bool FinishesInTime(const std::function<void()>& action, const std::function<void()>& release) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        action();
        done = true;
    });
    const bool inTime = Eventually([&] { return done.load(); });
    if (!inTime) release();
    runner.join();
    return inTime;
}

TEST(PipelineProcessor, OneStopAllRefusesAProducerWaitingOnAnIdleStage) {
    auto stage = std::make_shared<TestStage>("idle", 2);  // no task: nothing takes its frames
    const std::shared_ptr<FrameQueue> queue = stage->GetFrameQueue();
    Producer producer(stage);
    ASSERT_TRUE(Eventually([&] { return queue->WaitingPushers() == 1; }));
    ASSERT_EQ(queue->Size(), 2u);
    // The thread is not running, so StopAll reopens the queue at once: the waiting producer must
    // still learn that its job was stopped, not push into the next job's queue.
    stage->StopAll();
    EXPECT_TRUE(producer.Refused());
    EXPECT_EQ(producer.pushed, 2);
    queue->SetRunning(true);  // in case the refusal had to be forced
    EXPECT_TRUE(queue->IsRunning());
    EXPECT_EQ(queue->Size(), 0u);

    // Open for the next job, which may number its tasks from 0 again.
    Recorder recorder;
    auto sink = std::make_shared<TestStage>("sink", 2);
    sink->recorder = &recorder;
    stage->Link(sink);
    sink->AddTask(std::make_shared<Task>(0));
    stage->AddTask(std::make_shared<Task>(0));
    ASSERT_TRUE(stage->PushFrame(0, Number(4)));
    ASSERT_TRUE(stage->PushFrame(0, nullptr));
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 2; }));
    EXPECT_EQ(recorder.Entries(), (std::vector<std::pair<uint64_t, int>>{{0, 4}, {0, kEnd}}));
}

TEST(PipelineProcessor, OneStopAllRefusesAProducerWaitingOnARunningStage) {
    auto stage = std::make_shared<TestStage>("running", 2);
    const std::shared_ptr<FrameQueue> queue = stage->GetFrameQueue();
    stage->CloseGate();  // the stage holds its first frame until the gate opens
    stage->AddTask(std::make_shared<Task>(0));
    Producer producer(stage);
    // The stage holds frame 0 at the gate, frames 1 and 2 are queued, the producer waits with 3.
    ASSERT_TRUE(
        Eventually([&] { return stage->atGate == 1 && queue->WaitingPushers() == 1 && queue->Size() == 2; }));

    std::thread stopper([&] { stage->StopAll(); });
    const bool closed = Eventually([&] { return !queue->IsRunning(); });
    stage->OpenGate();
    stopper.join();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(producer.Refused());
    EXPECT_EQ(producer.pushed, 3);
    EXPECT_EQ(stage->processed, 1);
    EXPECT_FALSE(stage->IsBusy());
    EXPECT_TRUE(queue->IsRunning());
    EXPECT_EQ(queue->Size(), 0u);
}

// First to last, as owners stop: the first stage's thread is waiting for room in a next stage
// that nobody empties (it has no task).
TEST(PipelineProcessor, StopAllEndsAThreadWaitingForRoomInTheNextStage) {
    auto source = std::make_shared<TestStage>("source", 2);
    auto idle = std::make_shared<TestStage>("idle", 2);
    source->framesPerTask = 1000;
    source->Link(idle);
    source->AddTask(std::make_shared<Task>(0));
    const std::shared_ptr<FrameQueue> between = idle->GetFrameQueue();
    ASSERT_TRUE(Eventually([&] { return between->WaitingPushers() == 1; }));

    EXPECT_TRUE(FinishesInTime([&] { source->StopAll(); }, [&] { between->SetRunning(false); }));
    EXPECT_FALSE(source->IsBusy());
    idle->StopAll();
    EXPECT_EQ(between->Size(), 0u);
    EXPECT_TRUE(between->IsRunning());
}

// Last to first: the next stage's queue is reopened under the first stage, which runs its next
// task into it until it waits for room; its own StopAll must still end it.
TEST(PipelineProcessor, StoppingLastToFirstStillEndsEveryThread) {
    auto source = std::make_shared<TestStage>("source", 2);
    auto idle = std::make_shared<TestStage>("idle", 2);
    source->framesPerTask = 1000;
    source->Link(idle);
    source->AddTask(std::make_shared<Task>(0));
    const std::shared_ptr<FrameQueue> between = idle->GetFrameQueue();
    ASSERT_TRUE(Eventually([&] { return between->WaitingPushers() == 1; }));

    // The last stage first: the source's waiting push learns that its job was stopped and the
    // source ends that task.
    idle->StopAll();
    ASSERT_TRUE(Eventually([&] { return !source->IsBusy(); }));
    // The next task fills the reopened queue and waits for room that nobody makes.
    source->AddTask(std::make_shared<Task>(1));
    ASSERT_TRUE(Eventually([&] { return between->Size() == 2 && between->WaitingPushers() == 1; }));
    EXPECT_TRUE(FinishesInTime([&] { source->StopAll(); }, [&] { between->SetRunning(false); }));
    EXPECT_FALSE(source->IsBusy());
    // What reached the reopened queue before that is thrown away by stopping it again.
    idle->StopAll();
    EXPECT_EQ(between->Size(), 0u);
}

TEST(PipelineProcessor, StopAllKeepsQueuedTasksForTheNextStart) {
    Recorder recorder;
    auto stage = std::make_shared<TestStage>("waiting", 2);
    auto sink = std::make_shared<TestStage>("sink", 2);
    sink->recorder = &recorder;
    stage->Link(sink);
    for (uint64_t index : {0u, 1u, 2u}) {
        sink->AddTask(std::make_shared<Task>(index));
        stage->AddTask(std::make_shared<Task>(index));  // task 0 waits for frames that never come
    }
    ASSERT_TRUE(Eventually([&] { return stage->GetTaskQueue()->Size() == 2; }));
    stage->StopAll();
    EXPECT_EQ(stage->GetTaskQueue()->Size(), 2u);  // tasks 1 and 2 were not run through
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 1; }));

    stage->AddTask(std::make_shared<Task>(3));  // starts again: 1, 2, then 3
    for (uint64_t index : {1u, 2u}) {
        ASSERT_TRUE(stage->PushFrame(index, Number(static_cast<int>(index))));
        ASSERT_TRUE(stage->PushFrame(index, nullptr));
    }
    ASSERT_TRUE(stage->PushFrame(3, nullptr));
    sink->AddTask(std::make_shared<Task>(3));
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 6; }));
    EXPECT_EQ(recorder.Entries(), (std::vector<std::pair<uint64_t, int>>{
                                      {0, kEnd}, {1, 1}, {1, kEnd}, {2, 2}, {2, kEnd}, {3, kEnd}}));
}

TEST(PipelineProcessor, LastStageForwardDropsTheFrameAndEndsTheTask) {
    auto stage = std::make_shared<TestStage>("last", 2);  // no next stage
    ASSERT_TRUE(stage->PushFrame(0, Number(1)));
    ASSERT_TRUE(stage->PushFrame(0, Number(2)));
    stage->AddTask(std::make_shared<Task>(0));
    ASSERT_TRUE(Eventually([&] { return stage->processed == 1 && !stage->IsBusy(); }));
    EXPECT_FALSE(stage->PushFrame(0, Number(3)));  // the task is complete at this stage
    EXPECT_EQ(stage->processed, 1);
}

TEST(PipelineProcessor, AFailingTaskEndsDownstreamAndTheNextTaskRuns) {
    Recorder recorder;
    auto source = std::make_shared<TestStage>("source", 2);
    auto failing = std::make_shared<TestStage>("failing", 2);
    auto sink = std::make_shared<TestStage>("sink", 2);
    source->framesPerTask = 5;
    failing->failingTask = 0;
    sink->recorder = &recorder;
    source->Link(failing);
    failing->Link(sink);
    for (uint64_t index : {0u, 1u}) {
        sink->AddTask(std::make_shared<Task>(index));
        failing->AddTask(std::make_shared<Task>(index));
        source->AddTask(std::make_shared<Task>(index));
    }
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 7; }));
    EXPECT_EQ(recorder.Entries(), Expected({{0, 0}, {1, 5}}));
}

TEST(PipelineProcessor, AddTaskAfterShutdownDoesNotStartTheStage) {
    auto stage = std::make_shared<TestStage>("closed", 2);
    stage->Shutdown();
    stage->AddTask(std::make_shared<Task>(0));
    EXPECT_TRUE(stage->IsFinished());
    EXPECT_EQ(stage->GetTaskQueue()->Size(), 1u);
    EXPECT_FALSE(stage->Start("closed"));
}

// A task queued just as the idle stage tests for work must still wake it: each task here is only
// added once the stage is back waiting, many times over.
TEST(PipelineProcessor, EveryTaskAddedToAnIdleStageIsPickedUp) {
    Recorder recorder;
    auto sink = std::make_shared<TestStage>("sink", 2);
    sink->recorder = &recorder;
    for (uint64_t index = 0; index < 500; ++index) {
        ASSERT_TRUE(sink->PushFrame(index, nullptr));
        sink->AddTask(std::make_shared<Task>(index));
        ASSERT_TRUE(recorder.WaitForCount(index + 1)) << index;
        sink->WaitUntilIdle();
    }
}

// Starts and stops a two-stage pipeline mid-job many times; run under ThreadSanitizer.
TEST(PipelineProcessor, RepeatedStopAllMidJobStaysConsistent) {
    Recorder recorder;
    auto source = std::make_shared<TestStage>("source", 2);
    auto sink = std::make_shared<TestStage>("sink", 2);
    source->framesPerTask = 1000;
    sink->recorder = &recorder;
    source->Link(sink);
    uint64_t next = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        const uint64_t index = next++;
        sink->AddTask(std::make_shared<Task>(index));
        source->AddTask(std::make_shared<Task>(index));
        if (cycle % 2 == 0) std::this_thread::yield();
        source->StopAll();
        sink->StopAll();
    }
    // Every recorded task index only grows, and each task's frames arrive in order.
    const auto entries = recorder.Entries();
    for (size_t i = 1; i < entries.size(); ++i) {
        ASSERT_LE(entries[i - 1].first, entries[i].first);
        if (entries[i - 1].first == entries[i].first && entries[i].second != kEnd) {
            ASSERT_EQ(entries[i - 1].second + 1, entries[i].second);
        }
    }
}

}  // namespace
