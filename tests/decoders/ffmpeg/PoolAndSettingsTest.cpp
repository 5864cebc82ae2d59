/*
 * Checks four helpers of the decoder: fitting a size into a box, the defaults of the settings
 * record, the counted allocation of FFmpeg frames and packets, and a bounded stack of frames. The
 * pool's counters are reached through free functions and shared by whatever runs in the process,
 * so the two counting tests take a reading first and compare later readings with it, not with
 * fixed numbers. They free what they allocate, which is what lets the closing counts match the
 * first reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FitSizeIntoBox.h"
#include "src/decoders/ffmpeg/FrameStack.h"
#include "src/model/effectmodel/MediaFrame.h"

TEST(FitSizeIntoBoxTest, FitsByTheLimitingSideAndRoundsUpToEven) {
    struct Case {
        int maxW, maxH, w, h;
        bool changed;
        int outW, outH;
    };
    // A limit of 0 leaves that side unbounded, and a size that already fits is not enlarged. For
    // 1000x3000 the height limits: 1000 * 1080 / 3000 = 360. For 1920x1080 in 300x200 the width
    // limits: 1080 * 300 / 1920 = 168.75, cut to 168, which is already even. A source side of 0
    // leaves the size as it was.
    const Case cases[] = {
        {1920, 1080, 3840, 2160, true, 1920, 1080},
        {1920, 1080, 1000, 3000, true, 360, 1080},
        {0, 720, 1000, 1001, true, 720, 720},  // truncated width 719 raised to even
        {1920, 1080, 1280, 720, false, 1280, 720},
        {1920, 1080, 1920, 1080, false, 1920, 1080},
        {1280, 0, 1920, 1080, true, 1280, 720},
        {0, 0, 5000, 5000, false, 5000, 5000},
        {300, 200, 0, 100, false, 0, 100},
        {300, 200, 1920, 1080, true, 300, 168},
    };
    for (const Case& c : cases) {
        // The function rewrites its last two arguments, so each case works on copies and the
        // failure messages can still print the source size.
        int w = c.w;
        int h = c.h;
        EXPECT_EQ(FitSizeIntoBox(c.maxW, c.maxH, w, h), c.changed) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
}

TEST(FFmpegDecoderSettingsTest, FreshRecordDefaultsAndCopies) {
    FFmpegDecoderSettings settings;
    EXPECT_EQ(settings.hwDec, 4);
    EXPECT_TRUE(settings.graphicsMMP);
    EXPECT_EQ(settings.threads, 6);
    EXPECT_EQ(settings.trackVidCount, 2);
    EXPECT_EQ(settings.frameMode, 2);
    EXPECT_EQ(settings.maxWidth, -1);
    EXPECT_EQ(settings.audioSampleRate, 44100);
    settings.maxWidth = 640;
    settings.reverse = true;
    settings.audioParam1 = 99;
    const FFmpegDecoderSettings copy = settings;
    EXPECT_EQ(copy.maxWidth, 640);
    EXPECT_TRUE(copy.reverse);
    EXPECT_EQ(copy.audioParam1, 99);
}

TEST(AVFramePoolTest, CountsLiveFramesAndPackets) {
    const AVFramePoolCounts before = GetAVFramePoolCounts();
    AVFrame* frame = AllocFrame("test A");
    AVPacket* packet = AllocPacket("test packet");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(packet, nullptr);
    AVFramePoolCounts during = GetAVFramePoolCounts();
    EXPECT_EQ(during.liveFrames, before.liveFrames + 1);
    EXPECT_EQ(during.livePackets, before.livePackets + 1);
    EXPECT_STREQ(GetFrameTag(frame), "test A");

    // Null frees change nothing.
    AVFrame* none = nullptr;
    // Two kinds of null are tried: the address of a null pointer, and a null address.
    FreeFrame(&none);
    FreeFrame(nullptr);
    FreePacket(nullptr);
    during = GetAVFramePoolCounts();
    EXPECT_EQ(during.liveFrames, before.liveFrames + 1);
    EXPECT_EQ(during.livePackets, before.livePackets + 1);

    FreeFrame(&frame);
    FreePacket(&packet);
    // The free functions take the address of the caller's pointer and clear it, so a stale pointer
    // is not left behind.
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(packet, nullptr);
    const AVFramePoolCounts after = GetAVFramePoolCounts();
    EXPECT_EQ(after.liveFrames, before.liveFrames);
    EXPECT_EQ(after.livePackets, before.livePackets);
    EXPECT_EQ(after.frameEntries, before.frameEntries);
}

TEST(AVFramePoolTest, ReusedAddressIsHeldOnceWithTheNewestTag) {
    const AVFramePoolCounts before = GetAVFramePoolCounts();
    AVFrame* first = AllocFrame("old tag");
    AVFrame* second = AllocFrame("new tag");
    // Simulate FFmpeg handing out an address the registry already holds.
    FreeFrame(&second);
    // Whether the allocator hands back the address just freed is its own choice. The checks hold
    // either way: first and again are live, so two frames and two entries are expected.
    AVFrame* again = AllocFrame("newest tag");
    const AVFramePoolCounts during = GetAVFramePoolCounts();
    EXPECT_EQ(during.liveFrames, before.liveFrames + 2);
    EXPECT_EQ(during.frameEntries, before.frameEntries + 2);
    EXPECT_STREQ(GetFrameTag(again), "newest tag");
    FreeFrame(&first);
    FreeFrame(&again);
    EXPECT_EQ(GetAVFramePoolCounts().liveFrames, before.liveFrames);
}

TEST(AVFramePoolTest, EnsureReusesAndRefShares) {
    AVFrame* frame = nullptr;
    EnsureFrame(&frame, "ensure");
    ASSERT_NE(frame, nullptr);
    frame->width = 4;
    frame->height = 4;
    frame->format = AV_PIX_FMT_GRAY8;
    // The buffer's size is worked out from width, height and format, so these must be set before
    // the call.
    ASSERT_EQ(av_frame_get_buffer(frame, 1), 0);
    AVFrame* same = frame;
    EnsureFrame(&frame, "ensure again");
    EXPECT_EQ(frame, same);
    EXPECT_EQ(frame->buf[0], nullptr);  // emptied for reuse
    EnsureFrame(nullptr, "nothing");

    frame->width = 2;
    frame->height = 2;
    frame->format = AV_PIX_FMT_GRAY8;
    ASSERT_EQ(av_frame_get_buffer(frame, 1), 0);
    AVFrame* copy = AllocFrame("ref");
    RefFrame(copy, frame);
    // Equal data pointers show that the pixels are shared, not copied. Both frames hold a
    // reference, so both have to be freed.
    EXPECT_EQ(copy->data[0], frame->data[0]);
    RefFrame(nullptr, frame);
    FreeFrame(&copy);
    FreeFrame(&frame);

    // Just the marker value means no time; zero and negative timestamps are valid.
    EXPECT_FALSE(HasTimestamp(AV_NOPTS_VALUE));
    EXPECT_TRUE(HasTimestamp(0));
    EXPECT_TRUE(HasTimestamp(-1));
}

TEST(FrameStackTest, KeepsTheNewestUpToItsCapacity) {
    FrameStack stack(2);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.Bottom(), nullptr);
    EXPECT_EQ(stack.Pop(), nullptr);
    auto a = MediaFrame::Create();
    auto b = MediaFrame::Create();
    auto c = MediaFrame::Create();
    stack.Push(a);
    stack.Push(b);
    stack.Push(c);
    // With a capacity of 2, the third push drops the oldest frame, a, and leaves b below c.
    EXPECT_EQ(stack.Bottom(), b);
    EXPECT_EQ(stack.Top(), c);
    EXPECT_EQ(stack.Pop(), c);
    EXPECT_EQ(stack.Top(), b);
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
}
