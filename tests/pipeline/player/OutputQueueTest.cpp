/*
 * Checks how pictures are handed between threads through a bounded queue, how progress is reported
 * through a replaceable callback, and what values new export resources and decoder settings start
 * with. The resources carry a null image, so identity and order are compared, not pixels.
 */
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/MakeFFmpegDecoderSettings.h"
#include "src/pipeline/player/OutputQueue.h"

namespace {

TEST(OutputQueue, HoldsTwoAndEndsWithTheEmptyMarker) {
    OutputQueue queue;
    auto a = MakeExportResource(nullptr, -1, 0, PairF(10, 10), nullptr);
    auto b = MakeExportResource(nullptr, 0, 1, PairF(20, 20), nullptr);
    auto c = MakeExportResource(nullptr, 1, 1, PairF(40, 40), nullptr);
    ASSERT_TRUE(queue.Push(a));
    ASSERT_TRUE(queue.Push(b));
    // A third picture waits for room.
    auto third = std::async(std::launch::async, [&] { return queue.Push(c); });
    // The timeout shows the push still blocked with a and b queued; popping a frees the slot that
    // lets it finish.
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(queue.Pop(), a);
    ASSERT_EQ(third.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(third.get());
    // With b and c still queued, this push must return without waiting for room, since the same
    // thread does the popping afterwards.
    queue.Push(nullptr);
    EXPECT_EQ(queue.Pop(), b);
    EXPECT_EQ(queue.Pop(), c);
    EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(OutputQueue, ProgressCallbackRunsOutsideTheLock) {
    OutputQueue queue;
    auto picture = MakeExportResource(nullptr, -1, 0, PairF(1, 1), nullptr);
    int calls = 0;
    double seen = -1;
    queue.SetProgressCallback([&](double value, std::shared_ptr<ExportResource> resource) {
        ++calls;
        seen = value;
        // The closure reads its captures again after replacing itself, so the queue must keep the
        // running callback alive until it returns.
        EXPECT_EQ(resource, picture);
        // Replacing the callback from inside it must not deadlock.
        queue.SetProgressCallback([&](double, std::shared_ptr<ExportResource>) { calls += 10; });
        EXPECT_EQ(queue.GetProgress(), 0.25);
    });
    auto run = std::async(std::launch::async, [&] {
        queue.OnProgress(0.25, picture);
        queue.OnProgress(0.5, picture);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(seen, 0.25);
    // The first report adds 1 and the replacement adds 10; seen stays 0.25 because the replacement
    // never writes it.
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(queue.GetCurrent(), picture);
}

TEST(ExportResource, StartsWithoutImageAndKeepsSizesSet) {
    auto made = MakeExportResource(nullptr, -1, 2, PairF(100, 50), nullptr);
    EXPECT_EQ(made->image, nullptr);
    EXPECT_EQ(made->step, -1);
    EXPECT_EQ(made->lastStep, 2);
    // The size given at creation does not reach inSize, which stays zero until SetSizes.
    EXPECT_TRUE(made->inSize == PairF(0, 0));
    made->SetSizes(PairF(10, 5), PairF(20, 10));
    EXPECT_TRUE(made->inSize == PairF(10, 5));
    EXPECT_TRUE(made->outSize == PairF(20, 10));
}

TEST(MakeFFmpegDecoderSettings, SoftwareDecodingWithoutLimits) {
    auto settings = MakeFFmpegDecoderSettings();
    EXPECT_EQ(settings->hwDec, 4);
    EXPECT_EQ(settings->maxWidth, -1);
    EXPECT_EQ(settings->maxHeight, -1);
    EXPECT_TRUE(settings->maxDecodeResRefProject);
    EXPECT_TRUE(settings->graphicsMMP);
    EXPECT_EQ(settings->trackVidCount, 2);
    EXPECT_EQ(settings->audioSampleRate, 44100);
}

}  // namespace
