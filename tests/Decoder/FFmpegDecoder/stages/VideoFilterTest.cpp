// The video filter stage on frames the test builds, and the stage thread's end and refusal rules.

#include <gtest/gtest.h>

#include <thread>

#include "../PipelineTestSupport.h"
#include "Decoder/FFmpegDecoder/Video/Processors/FFmpegVideoFilter.h"
#include "Decoder/SourceFrameQueue.h"
#include "StageTestSupport.h"

using namespace pipelinetest;
using namespace stagetest;

namespace {

// The public using-declaration lets a test call the transform directly on its own thread and read
// its status and output list, with no Start, queue or sink involved.
class TestVideoFilter : public FFmpegVideoFilter {
public:
    using FFmpegVideoFilter::ffmpegVideoTransform;
};

// Gives null for a null wrapper as well as for one that is not a VideoFrame, since dynamic_cast of
// a null pointer yields null.
AVFrame* Picture(const std::shared_ptr<MediaFrame>& frame) {
    auto* video = dynamic_cast<VideoFrame*>(frame.get());
    return video ? static_cast<AVFrame*>(video->GetNativeFrame()) : nullptr;
}

// Polls with a ten second limit, so a stage that never ends fails the test instead of hanging it.
bool WaitFinished(SecureThread& thread) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!thread.IsFinished()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(VideoFilterTest, PlainYuvPassesThroughWithoutAGraph) {
    TestVideoFilter filter;
    filter.Configure(-1, -1, false, false, -1, "");
    auto frame = MakeFrame(AV_PIX_FMT_YUV420P, 64, 48, 0);
    // Kept from before the call: the wrapper alone could stay the same while its picture was
    // replaced, so both are compared.
    AVFrame* before = Picture(frame);
    FrameList list;
    EXPECT_EQ(filter.ffmpegVideoTransform(frame, list), 0);
    EXPECT_FALSE(filter.HasGraph());
    EXPECT_EQ(filter.GetFilterText(), "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), frame);
    EXPECT_EQ(Picture(list.front()), before);
}

TEST(VideoFilterTest, GrayIsScaledToItsOwnSizeIntoRgba) {
    TestVideoFilter filter;
    filter.Configure(-1, -1, false, false, -1, "");
    auto frame = MakeFrame(AV_PIX_FMT_GRAY8, 64, 48, 40);
    FrameList list;
    EXPECT_EQ(filter.ffmpegVideoTransform(frame, list), 0);
    // Configured with -1 for both sides, the scale step takes the frame's own 64x48.
    EXPECT_EQ(filter.GetFilterText(), "scale=64:48");
    EXPECT_TRUE(filter.HasGraph());
    EXPECT_EQ(filter.GetGraphOutputFormat(), AV_PIX_FMT_RGBA);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), frame);  // the input's wrapper carries the output
    const AVFrame* out = Picture(list.front());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, AV_PIX_FMT_RGBA);
    EXPECT_EQ(out->width, 64);
    EXPECT_EQ(out->height, 48);
    EXPECT_EQ(list.front()->GetPts(), 40);
    // Gray 40*7 & 0xFF = 24 everywhere becomes an opaque gray RGBA pixel.
    EXPECT_EQ(out->data[0][3], 255);
    // Only red and green are compared; the gray level itself is left unchecked.
    EXPECT_EQ(out->data[0][0], out->data[0][1]);
}

TEST(VideoFilterTest, LargeFramesAreDeinterlacedAndScaledAndYadifHoldsTheFirstFrame) {
    TestVideoFilter filter;
    filter.Configure(1920, 1080, true, false, -1, "");
    auto first = MakeFrame(AV_PIX_FMT_YUV420P, 3840, 2160, 0);
    auto second = MakeFrame(AV_PIX_FMT_YUV420P, 3840, 2160, 40);
    ASSERT_TRUE(first && second);
    FrameList list;
    // yadif needs the following frame before it can output one, so -1 with an empty list means
    // nothing is ready yet, not a failure.
    EXPECT_EQ(filter.ffmpegVideoTransform(first, list), -1);
    // Deinterlacing has to come before scaling, because scaling would blend lines of the two
    // fields.
    EXPECT_EQ(filter.GetFilterText(), "yadif=mode=0:parity=-1:deint=0,scale=1920:1080");
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(filter.ffmpegVideoTransform(second, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), first);  // delivered in the held frame's wrapper
    const AVFrame* out = Picture(list.front());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 1920);
    EXPECT_EQ(out->height, 1080);
    EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(list.front()->GetPts(), 0);
    // The end mark drains what yadif still holds, then travels on.
    FrameList rest;
    // A null frame is the end mark. The status is -3 even though pictures may come out with it, so
    // the list must still be read.
    EXPECT_EQ(filter.ffmpegVideoTransform(nullptr, rest), -3);
    ASSERT_FALSE(rest.empty());
    // The null comes last, behind the drained pictures, so they are not cut off by the end.
    EXPECT_EQ(rest.back(), nullptr);
}

TEST(VideoFilterTest, MarkersPassAndFramesWithoutPictureFail) {
    TestVideoFilter filter;
    FrameList list;
    auto marker = MediaFrame::Create();
    // The status is -1 here too, but the marker is in the list: -1 alone does not tell whether
    // there is output.
    EXPECT_EQ(filter.ffmpegVideoTransform(marker, list), -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), marker);
    list.clear();
    EXPECT_EQ(filter.ffmpegVideoTransform(Bare(3), list), -5);
    EXPECT_TRUE(list.empty());
}

TEST(VideoFilterTest, PushIntoAFinishedStageIsRefusedWithTheEnd) {
    auto sink = std::make_shared<SourceFrameQueue>(8);
    StageLink link;
    // Only the address of this variable matters: it is the key the sink hands back with each frame
    // from this link.
    int owner = 0;
    link.SetSink(&owner, sink);
    FFmpegVideoFilter filter;
    filter.Start(nullptr, 0, 0, 0, &link);
    EXPECT_EQ(filter.Push(MakeFrame(AV_PIX_FMT_YUV420P, 16, 16, 0)), 0);
    EXPECT_EQ(WithTimeout<int>([&filter] { return filter.Push(nullptr); },
                               [&] {
                                   sink->SetRunning(false);
                                   filter.Stop(true);
                               }),
              -3);
    // Without this wait the next Push could meet a stage still winding down, and -3 would not
    // prove that a finished one refuses.
    ASSERT_TRUE(WaitFinished(filter));
    EXPECT_EQ(filter.Push(MakeFrame(AV_PIX_FMT_YUV420P, 16, 16, 40)), -3);
    void* key = nullptr;
    // The frame at 40 was refused, so the sink holds just the frame at 0 and then the end marker.
    EXPECT_EQ(sink->Pop(&key)->GetPts(), 0);
    EXPECT_EQ(key, &owner);
    EXPECT_TRUE(sink->Pop(nullptr)->IsEndMarker());
    EXPECT_EQ(sink->Size(), 0);
}

TEST(VideoFilterTest, AnEndMarkRunsThroughTwoStagesAndEndsBoth) {
    auto sink = std::make_shared<SourceFrameQueue>(16);
    StageLink link;
    int owner = 0;
    link.SetSink(&owner, sink);
    // Declared before the first stage, so destroyed after it: the first stage was given a pointer
    // to this one's input link.
    FFmpegVideoFilter second;
    FFmpegVideoFilter first;
    // Started from the sink backwards, so the receiving stage is already running when the first
    // one begins to push.
    second.Start(nullptr, 0, 0, 0, &link);
    first.Start(nullptr, 0, 0, 0, &second.GetInputLink());
    StageLink head = first.GetInputLink();
    for (int64_t pts : {0, 40, 80}) EXPECT_EQ(head.Push(MakeFrame(AV_PIX_FMT_GRAY8, 32, 16, pts)), 0);
    const int status = WithTimeout<int>([&head] { return head.Push(nullptr); },
                                        [&] {
                                            first.Stop(true);
                                            sink->SetRunning(false);
                                        });
    EXPECT_EQ(status, -3);
    // Unless the timeout strikes, no Stop is called, so the end mark alone has to finish both
    // threads.
    EXPECT_TRUE(WaitFinished(first));
    EXPECT_TRUE(WaitFinished(second));
    std::vector<int64_t> pts;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
        // Stops the test before a null or end marker is read as a picture.
        ASSERT_TRUE(frame && !frame->IsEndMarker());
        pts.push_back(frame->GetPts());
        EXPECT_EQ(Picture(frame)->format, AV_PIX_FMT_RGBA);
    }
    EXPECT_EQ(pts, (std::vector<int64_t>{0, 40, 80}));
    EXPECT_TRUE(sink->Pop(nullptr)->IsEndMarker());
    EXPECT_EQ(sink->Size(), 0);
}
