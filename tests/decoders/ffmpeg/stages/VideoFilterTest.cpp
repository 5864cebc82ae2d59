// The video filter stage on frames the test builds, and the stage thread's end and refusal rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "../PipelineTestSupport.h"
#include "src/decoders/ffmpeg/Video/Processors/FFmpegVideoFilter.h"
#include "src/model/effectmodel/SourceFrameQueue.h"
#include "StageTestSupport.h"

using namespace pipelinetest;
using namespace stagetest;

namespace {

// Makes the transform callable from the tests, so the picture tests run it on their own thread,
// without Start, a StageLink or a sink.
class TestVideoFilter : public FFmpegVideoFilter {
public:
    using FFmpegVideoFilter::ffmpegVideoTransform;
};

// Gives null for a null frame, for a frame that is not a VideoFrame and for one without a native
// picture. The pointer is borrowed: the tests read through it while they hold the wrapper and do
// not free it.
AVFrame* Picture(const std::shared_ptr<MediaFrame>& frame) {
    auto* video = dynamic_cast<VideoFrame*>(frame.get());
    return video ? static_cast<AVFrame*>(video->GetNativeFrame()) : nullptr;
}

// The thread ends on its own time, so its state is polled every millisecond. After 10 seconds the
// result is false, which fails the test where a plain join could hang.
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
    // With -1 for both sizes there is no size limit and the output keeps the input's dimensions.
    filter.Configure(-1, -1, false, false, -1, "");
    auto frame = MakeFrame(AV_PIX_FMT_YUV420P, 64, 48, 0);
    // The picture's address is taken before the call, so the last check proves that the wrapper
    // still carries the same AVFrame and not a converted one.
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
    EXPECT_EQ(out->data[0][0], out->data[0][1]);
}

// YUV the texture layer does not take becomes RGBA read by the shader's rule: BT.601 and BT.2020 only
// when tagged, BT.709 for anything else (untagged, FCC and SMPTE 240M included), the range as tagged
// and limited when untagged. Checked against the ITU formulas with each matrix's Kr and Kb.
TEST(VideoFilterTest, YuvBecomesRgbaByTheMatrixTheShaderUses) {
    // Only Kr and Kb are stored, since the three weights add up to 1. For BT.709 the green weight
    // is 1 - 0.2126 - 0.0722 = 0.7152.
    struct Matrix {
        double kr, kb;
    };
    const Matrix bt601{0.299, 0.114}, bt709{0.2126, 0.0722}, bt2020{0.2627, 0.0593};
    const struct Case {
        AVColorSpace space;
        AVColorRange range;
        Matrix matrix;
        const char* option;
    } cases[] = {
        {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, bt709, "bt709"},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, bt709, "bt709"},
        {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, bt709, "bt709"},
        {AVCOL_SPC_FCC, AVCOL_RANGE_UNSPECIFIED, bt709, "bt709"},
        {AVCOL_SPC_SMPTE240M, AVCOL_RANGE_UNSPECIFIED, bt709, "bt709"},
        {AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED, bt601, "bt601"},
        {AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG, bt601, "bt601"},
        {AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, bt2020, "bt2020"},
    };
    // Both chroma values are well away from the neutral 128, so the matrices give clearly
    // different colours. In limited range red comes to about 250 for BT.709, 236 for BT.601 and
    // 242 for BT.2020, further apart than the tolerance of 3 used below.
    const int y = 120, u = 90, v = 200;
    for (const Case& c : cases) {
        std::string name = av_color_space_name(c.space);
        name += ' ';
        name += av_color_range_name(c.range);
        TestVideoFilter filter;
        filter.Configure(-1, -1, false, false, -1, "");
        // Plain YUV420P would pass through without a graph, so the format with an alpha plane is
        // used to force the conversion.
        auto frame = MakeFrame(AV_PIX_FMT_YUVA420P, 64, 48, 0);
        AVFrame* in = Picture(frame);
        ASSERT_NE(in, nullptr);
        // The tags must be on the picture before the transform runs, because the in_color_matrix
        // option is chosen from them.
        in->colorspace = c.space;
        in->color_range = c.range;
        const int values[] = {y, u, v, 200};
        // In 4:2:0 the two chroma planes have half the rows, 24 of 48, while luma and alpha have
        // all of them. Filling 48 chroma rows would write past their planes.
        const int rows[] = {48, 24, 24, 48};
        for (int plane = 0; plane < 4; ++plane)
            std::memset(in->data[plane], values[plane],
                        static_cast<size_t>(in->linesize[plane] * rows[plane]));
        FrameList list;
        ASSERT_EQ(filter.ffmpegVideoTransform(frame, list), 0) << name;
        std::string text = "scale=64:48:in_color_matrix=";
        text += c.option;
        EXPECT_EQ(filter.GetFilterText(), text) << name;
        ASSERT_EQ(list.size(), 1u) << name;
        const AVFrame* out = Picture(list.front());
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->format, AV_PIX_FMT_RGBA) << name;

        // Only the JPEG tag counts as full range. Limited luma runs from 16 over 219 steps, so 120
        // becomes 104 / 219, about 0.475; limited chroma is divided by 224.
        const bool full = c.range == AVCOL_RANGE_JPEG;
        const double luma = full ? y / 255.0 : (y - 16) / 219.0;
        const double cb = (u - 128) / (full ? 255.0 : 224.0), cr = (v - 128) / (full ? 255.0 : 224.0);
        const double r = luma + 2.0 * (1.0 - c.matrix.kr) * cr;
        const double b = luma + 2.0 * (1.0 - c.matrix.kb) * cb;
        // Solves luma = Kr * r + Kg * g + Kb * b for green, so red and blue have to be computed
        // first.
        const double g = (luma - c.matrix.kr * r - c.matrix.kb * b) / (1.0 - c.matrix.kr - c.matrix.kb);
        const double expected[] = {r, g, b};
        // Row 20, column 30, at 4 bytes per RGBA pixel. Rows are stepped by linesize because a row
        // may be padded beyond its 64 pixels.
        const uint8_t* pixel = out->data[0] + 20 * out->linesize[0] + 30 * 4;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], std::clamp(expected[channel], 0.0, 1.0) * 255.0, 3.0)
                << name << " channel " << channel;
        // Alpha takes no part in the matrix and keeps the 200 written into the fourth plane.
        EXPECT_EQ(pixel[3], 200) << name;
    }
}

TEST(VideoFilterTest, LargeFramesAreDeinterlacedAndScaledAndYadifHoldsTheFirstFrame) {
    TestVideoFilter filter;
    filter.Configure(1920, 1080, true, false, -1, "");
    auto first = MakeFrame(AV_PIX_FMT_YUV420P, 3840, 2160, 0);
    auto second = MakeFrame(AV_PIX_FMT_YUV420P, 3840, 2160, 40);
    ASSERT_TRUE(first && second);
    FrameList list;
    // yadif needs the following frame before it can emit one, so the first call returns -1 with an
    // empty list although nothing failed.
    EXPECT_EQ(filter.ffmpegVideoTransform(first, list), -1);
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
    EXPECT_EQ(filter.ffmpegVideoTransform(nullptr, rest), -3);
    ASSERT_FALSE(rest.empty());
    // In a stage's output list the end mark is a null entry, and it has to come after the drained
    // frames.
    EXPECT_EQ(rest.back(), nullptr);
}

TEST(VideoFilterTest, MarkersPassAndFramesWithoutPictureFail) {
    TestVideoFilter filter;
    FrameList list;
    auto marker = MediaFrame::Create();
    // The return value alone does not tell whether the list was filled: a marker gives -1 and is
    // still passed on.
    EXPECT_EQ(filter.ffmpegVideoTransform(marker, list), -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), marker);
    list.clear();
    // A bare frame has a pts but no native picture. That is an error with its own code, and the
    // frame is not forwarded.
    EXPECT_EQ(filter.ffmpegVideoTransform(Bare(3), list), -5);
    EXPECT_TRUE(list.empty());
}

TEST(VideoFilterTest, PushIntoAFinishedStageIsRefusedWithTheEnd) {
    auto sink = std::make_shared<SourceFrameQueue>(8);
    StageLink link;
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
    // Waiting here makes sure the next push meets a stage whose thread has ended, not one still
    // winding down.
    ASSERT_TRUE(WaitFinished(filter));
    EXPECT_EQ(filter.Push(MakeFrame(AV_PIX_FMT_YUV420P, 16, 16, 40)), -3);
    void* key = nullptr;
    EXPECT_EQ(sink->Pop(&key)->GetPts(), 0);
    EXPECT_EQ(key, &owner);
    // The mark directly follows pts 0 and the queue is then empty, so the refused frame with pts
    // 40 never reached the sink.
    EXPECT_TRUE(sink->Pop(nullptr)->IsEndMarker());
    EXPECT_EQ(sink->Size(), 0);
}

TEST(VideoFilterTest, AnEndMarkRunsThroughTwoStagesAndEndsBoth) {
    auto sink = std::make_shared<SourceFrameQueue>(16);
    StageLink link;
    int owner = 0;
    link.SetSink(&owner, sink);
    // The chain is built from its end: the first stage needs the second one's input link, so the
    // second is declared and started earlier. Locals are destroyed in reverse order, so the first
    // stage also goes away before the stage it feeds.
    FFmpegVideoFilter second;
    FFmpegVideoFilter first;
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
    // One end mark pushed at the head must finish both threads; no Stop is called unless the
    // time-out strikes.
    EXPECT_TRUE(WaitFinished(first));
    EXPECT_TRUE(WaitFinished(second));
    std::vector<int64_t> pts;
    // The sink has 16 places, so the three frames and the mark fit without a consumer and can be
    // popped here afterwards.
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
        ASSERT_TRUE(frame && !frame->IsEndMarker());
        pts.push_back(frame->GetPts());
        EXPECT_EQ(Picture(frame)->format, AV_PIX_FMT_RGBA);
    }
    EXPECT_EQ(pts, (std::vector<int64_t>{0, 40, 80}));
    EXPECT_TRUE(sink->Pop(nullptr)->IsEndMarker());
    EXPECT_EQ(sink->Size(), 0);
}
