// Processing stages as threads: frames flowing through a chain into a consumer on its own thread,
// a stop while they flow, and the audio reverse stage between producer and consumer. Also built
// with ThreadSanitizer (scripts/tsan-tests.sh).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "src/decoders/ffmpeg/AVProcessor.h"
#include "src/decoders/ffmpeg/Audio/AudioReverseProcessor.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "src/model/effectmodel/SourceFrameQueue.h"

namespace {

using namespace std::chrono_literals;

std::shared_ptr<MediaFrame> Frame(int64_t pts) {
    auto frame = std::make_shared<MediaFrame>();
    frame->SetPts(pts);
    return frame;
}

// Pops until the end marker (or a stop) on its own thread; the sink is stopped after the time-out.
std::future<std::vector<int64_t>> Consume(const std::shared_ptr<SourceFrameQueue>& sink) {
    return std::async(std::launch::async, [sink] {
        std::vector<int64_t> pts;
        while (std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr)) {
            if (frame->IsEndMarker()) break;
            pts.push_back(frame->GetPts());
        }
        return pts;
    });
}

// A pass-through stage that lets the test see its input's end.
class WatchedStage : public AVProcessor {
public:
    WatchedStage() : AVProcessor("watched") {}
    ~WatchedStage() override { Shutdown(); }
    bool InputEnded() { return input.IsFinished(); }
};

bool WaitUntil(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

template <typename T>
bool Within(std::future<T>& future, std::chrono::seconds timeout = 20s) {
    return future.wait_for(timeout) == std::future_status::ready;
}

}  // namespace

TEST(StageThreads, FramesCrossTwoStagesInOrderToAConsumer) {
    auto sink = std::make_shared<SourceFrameQueue>(2);
    StageLink output;
    int owner = 0;
    output.SetSink(&owner, sink);
    AVProcessor second("second");
    AVProcessor first("first");
    second.Start(nullptr, 0, 0, 0, &output);
    first.Start(nullptr, 0, 0, 0, &second.GetInputLink());
    auto consumer = Consume(sink);
    auto producer = std::async(std::launch::async, [&first] {
        StageLink head = first.GetInputLink();
        for (int64_t pts = 0; pts < 300; ++pts) {
            if (head.Push(Frame(pts)) != 0) return false;
        }
        return head.Push(nullptr) == -3;
    });
    const bool produced = Within(producer);
    const bool consumed = Within(consumer);
    if (!produced || !consumed) {
        ADD_FAILURE() << "the chain did not run out";
        sink->SetRunning(false);
        first.Stop(true);
    }
    EXPECT_TRUE(producer.get());
    std::vector<int64_t> expected;
    for (int64_t pts = 0; pts < 300; ++pts) expected.push_back(pts);
    EXPECT_EQ(consumer.get(), expected);
    EXPECT_TRUE(first.IsFinished());
    EXPECT_TRUE(second.IsFinished());
}

TEST(StageThreads, StopAllWhileFramesFlowEndsEveryThread) {
    auto sink = std::make_shared<SourceFrameQueue>(2);
    StageLink output;
    int owner = 0;
    output.SetSink(&owner, sink);
    AVProcessor second("second");
    AVProcessor first("first");
    second.Start(nullptr, 0, 0, 0, &output);
    first.Start(nullptr, 0, 0, 0, &second.GetInputLink());
    std::atomic<int> popped{0};
    auto consumer = std::async(std::launch::async, [&] {
        while (std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr)) {
            if (frame->IsEndMarker()) break;
            ++popped;
        }
    });
    auto producer = std::async(std::launch::async, [&first] {
        StageLink head = first.GetInputLink();
        int64_t pts = 0;
        while (head.Push(Frame(pts++)) == 0) {
        }
        return pts;
    });
    // Bounded, and the stop below runs either way, so the producer never outlives the test.
    if (!WaitUntil([&] { return popped >= 20; })) ADD_FAILURE() << "frames did not flow through the chain";
    first.Stop(true);
    auto joined = std::async(std::launch::async, [&first] { first.StopAndJoinChain(); });
    const bool ended = Within(producer) && Within(joined);
    if (!ended) ADD_FAILURE() << "a stage did not stop";
    sink->SetRunning(false);
    ASSERT_TRUE(Within(consumer));
    EXPECT_GT(producer.get(), 20);
    second.Join();
    EXPECT_TRUE(first.IsFinished());
    EXPECT_TRUE(second.IsFinished());
    // A stopped stage refuses further frames with the end.
    EXPECT_EQ(first.Push(Frame(1)), -3);
}

TEST(StageThreads, AudioReverseBetweenProducerAndConsumer) {
    auto sink = std::make_shared<SourceFrameQueue>(4);
    StageLink output;
    int owner = 0;
    output.SetSink(&owner, sink);
    AudioReverseProcessor stage;
    stage.Start(nullptr, 0, 0, 0, &output);
    // The frames, then the end mark: the stage ends the chain, so the sink learns the end from it.
    auto consumer = std::async(std::launch::async, [sink] {
        std::vector<int64_t> pts;
        for (;;) {
            std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
            if (!frame) break;
            if (frame->IsEndMarker()) {
                pts.push_back(-1);
                break;
            }
            pts.push_back(frame->GetPts());
        }
        return pts;
    });
    auto producer = std::async(std::launch::async, [&stage] {
        StageLink head = stage.GetInputLink();
        for (int64_t pts : {100, 200, 300, 50, 60, 70}) head.Push(Frame(pts));
        return head.Push(nullptr);
    });
    if (!Within(producer) || !Within(consumer)) {
        ADD_FAILURE() << "the reverse stage did not run out";
        sink->SetRunning(false);
        stage.Stop(true);
    }
    EXPECT_EQ(producer.get(), -3);
    EXPECT_EQ(consumer.get(), (std::vector<int64_t>{300, 200, 100, 70, 60, 50, -1}));
}

TEST(StageThreads, AnEndMarkArrivingWhileTheLastFrameIsDeliveredStillReachesTheSink) {
    auto sink = std::make_shared<SourceFrameQueue>(1);
    StageLink output;
    int owner = 0;
    output.SetSink(&owner, sink);
    WatchedStage stage;
    stage.Start(nullptr, 0, 0, 0, &output);
    ASSERT_EQ(stage.Push(Frame(0)), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink->Size() == 1; }));
    // The stage takes frame 1, finds its input still open and blocks delivering it (sink full).
    ASSERT_EQ(stage.Push(Frame(1)), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink->WaitingPushers() == 1; }));
    // Only now the end mark comes.
    auto ending = std::async(std::launch::async, [&stage] { return stage.Push(nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return stage.InputEnded(); }));
    auto popped = std::async(std::launch::async, [sink] {
        std::vector<int64_t> pts;
        for (int i = 0; i < 3; ++i) {
            std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
            if (!frame) break;
            pts.push_back(frame->IsEndMarker() ? -1 : frame->GetPts());
        }
        return pts;
    });
    if (!Within(popped, 10s) || !Within(ending, 10s)) {
        ADD_FAILURE() << "the end mark was lost";
        sink->SetRunning(false);
    }
    EXPECT_EQ(popped.get(), (std::vector<int64_t>{0, 1, -1}));
    EXPECT_EQ(ending.get(), -3);
}
