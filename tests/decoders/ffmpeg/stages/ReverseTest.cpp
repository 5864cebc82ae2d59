// The reverse stages' segment rules, fed frame by frame.

#include <gtest/gtest.h>

#include <vector>

#include "src/decoders/ffmpeg/Audio/AudioReverseProcessor.h"
#include "src/decoders/ffmpeg/Video/Processors/VideoReverse.h"
#include "src/gl/frames/VideoFrame.h"
#include "StageTestSupport.h"

using namespace stagetest;

namespace {

class TestVideoReverse : public VideoReverse {
public:
    using VideoReverse::OnStart;
    using VideoReverse::Process;
};

class TestAudioReverse : public AudioReverseProcessor {
public:
    using AudioReverseProcessor::Process;
};

std::vector<int64_t> PtsOf(const FrameList& list) {
    std::vector<int64_t> pts;
    for (const auto& frame : list) pts.push_back(frame ? frame->GetPts() : -999);
    return pts;
}

bool Reversed(const std::shared_ptr<MediaFrame>& frame) {
    auto* video = dynamic_cast<VideoFrame*>(frame.get());
    return video && video->GetReverseFlag();
}

}  // namespace

TEST(ReverseTest, VideoSegmentsComeNewestFirstWithoutRepeats) {
    TestVideoReverse stage;
    stage.OnStart();
    FrameList list;
    for (int64_t pts : {10, 11, 12}) EXPECT_EQ(stage.Process(Bare(pts), list), -1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(stage.Process(Bare(7), list), 0);  // the earlier segment begins
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{12, 11, 10}));
    EXPECT_EQ(stage.GetLimitPts(), 10);
    EXPECT_FALSE(stage.IsFirstSegment());

    list.clear();
    for (int64_t pts : {8, 9}) EXPECT_EQ(stage.Process(Bare(pts), list), -1);
    EXPECT_EQ(stage.Process(MediaFrame::Create(), list), 0);  // the task's marker
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{9, 8, 7}));
    EXPECT_TRUE(Reversed(list.front()));
    EXPECT_FALSE(Reversed(list.back()));
    EXPECT_EQ(stage.GetLimitPts(), 7);

    // At or after the oldest frame emitted: dropped, nothing emitted again.
    list.clear();
    EXPECT_EQ(stage.Process(Bare(8), list), -1);
    EXPECT_TRUE(list.empty());
    // The end of the input: the stage is the last of its chain, so the end mark goes on to the sink.
    EXPECT_EQ(stage.Process(nullptr, list), -3);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{-999}));
}

TEST(ReverseTest, TheFrameOpeningASegmentMeetsTheNewLimit) {
    TestVideoReverse stage;
    stage.OnStart();
    FrameList list;
    for (int64_t pts : {4, 5, 6}) stage.Process(Bare(pts), list);
    EXPECT_EQ(stage.Process(Bare(1), list), 0);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{6, 5, 4}));
    list.clear();
    for (int64_t pts : {2, 3}) EXPECT_EQ(stage.Process(Bare(pts), list), -1);
    // 2 ends the segment (below 3); against the limit before this batch (4) it would be kept and
    // emitted a second time.
    EXPECT_EQ(stage.Process(Bare(2), list), 0);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_EQ(stage.GetLimitPts(), 1);
    // The end of the input flushes what was collected, then the end mark follows.
    list.clear();
    EXPECT_EQ(stage.Process(Bare(0), list), -1);
    EXPECT_EQ(stage.Process(nullptr, list), -3);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{0, -999}));
}

TEST(ReverseTest, FastRequestsSeeTheFirstSegmentAtOnceAndAgainReversed) {
    TestVideoReverse stage;
    stage.SetFastFlag(true);
    stage.OnStart();
    FrameList list;
    EXPECT_EQ(stage.Process(Bare(10), list), 0);
    EXPECT_EQ(stage.Process(Bare(11), list), 0);
    EXPECT_EQ(stage.Process(Bare(3), list), 0);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{10, 11, 11, 10}));
    // Later segments are only reversed.
    list.clear();
    EXPECT_EQ(stage.Process(Bare(4), list), -1);
    EXPECT_TRUE(list.empty());
}

TEST(ReverseTest, AudioBatchesFlushNewestFirstBelowTheLimit) {
    TestAudioReverse stage;
    FrameList list;
    for (int64_t pts : {100, 200, 300}) EXPECT_EQ(stage.Process(Bare(pts), list), -1);
    for (int64_t pts : {50, 60, 70}) EXPECT_EQ(stage.Process(Bare(pts), list), -1);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{300, 200, 100}));
    EXPECT_EQ(stage.GetLimitPts(), 100);
    list.clear();
    EXPECT_EQ(stage.Process(nullptr, list), -3);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{70, 60, 50, -999}));  // then the end mark
    EXPECT_EQ(stage.GetLimitPts(), 50);

    TestAudioReverse limited;
    for (int64_t pts : {100, 200, 90}) limited.Process(Bare(pts), list);
    ASSERT_EQ(limited.GetLimitPts(), 100);
    list.clear();
    for (int64_t pts : {110, 120}) limited.Process(Bare(pts), list);
    EXPECT_EQ(limited.Process(MediaFrame::Create(), list), -1);
    EXPECT_EQ(PtsOf(list), (std::vector<int64_t>{90}));
    EXPECT_EQ(limited.GetLimitPts(), 90);
}
