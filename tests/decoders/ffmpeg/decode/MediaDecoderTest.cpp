// The media decoder on real files: ranges into a consumer's queue, exact picks, interruption, the
// fallbacks from GPU kinds to software, still images and the configuration keys. Every wait has a
// time-out that stops the queue it waits on.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "../PipelineTestSupport.h"
#include "src/decoders/ffmpeg/AVDecoder.h"
#include "src/decoders/ffmpeg/FFmpegDecoderPlugin.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/MediaDecoder.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderCUDA.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderDXVA.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderQSV.h"
#include "src/model/effectmodel/SourceFrameQueue.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

using namespace std::chrono_literals;


struct Source {
    std::shared_ptr<FFmpegResource> resource;
    std::shared_ptr<FileHandle> handle;
};

Source OpenSource(const std::string& name) {
    Source source;
    source.resource = std::make_shared<FFmpegResource>();
    EXPECT_TRUE(source.resource->Load(MediaFixture(name))) << name;
    std::shared_ptr<Stream> stream = source.resource->GetBestVideoStream();
    if (!stream) stream = source.resource->GetBestAudioStream();
    EXPECT_NE(stream, nullptr);
    if (stream) source.handle = source.resource->CreateFileHandle(stream->index);
    return source;
}

struct Delivery {
    void* key = nullptr;
    std::shared_ptr<MediaFrame> frame;  // null for an end marker
};

// Pops until `endMarks` end markers arrived; after the time-out the queue is stopped and the test
// fails.
std::vector<Delivery> Collect(const std::shared_ptr<SourceFrameQueue>& sink, int endMarks,
                              std::chrono::seconds timeout = 30s) {
    auto future = std::async(std::launch::async, [sink, endMarks] {
        std::vector<Delivery> got;
        int ends = 0;
        while (ends < endMarks) {
            void* key = nullptr;
            std::shared_ptr<MediaFrame> frame = sink->Pop(&key);
            if (!frame) break;
            if (frame->IsEndMarker()) {
                ++ends;
                got.push_back({key, nullptr});
            } else {
                got.push_back({key, frame});
            }
        }
        return got;
    });
    if (future.wait_for(timeout) != std::future_status::ready) {
        ADD_FAILURE() << "no end mark within the time-out";
        sink->SetRunning(false);
    }
    return future.get();
}

std::vector<int64_t> PtsOf(const std::vector<Delivery>& got, void* key) {
    std::vector<int64_t> pts;
    for (const Delivery& item : got) {
        if (item.key == key && item.frame) pts.push_back(item.frame->GetPts());
    }
    return pts;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::shared_ptr<FFmpegDecoderSettings> Software() {
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    settings->hwDec = 4;
    settings->graphicsMMP = false;
    return settings;
}

int64_t PtsAt(const Source& source, double ms) {
    Rational base;
    return source.handle->GetStream()->TimeToPts(TimeKey(ms), base);
}

DecodeFlags Interrupting(bool exact = false) {
    DecodeFlags flags;
    flags.interrupt = true;
    flags.exact = exact;
    return flags;
}

}  // namespace

TEST(MediaDecoderTest, EmptyRangeListQueuesAnAbortAndDeliversNothing) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    EXPECT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {}, Interrupting()));
    EXPECT_TRUE(WaitUntil([&] { return decoder.IsIdle(); }));
    EXPECT_EQ(sink->Size(), 0);
    EXPECT_FALSE(decoder.HasRequestFor(&owner));
    // A request without a sink or a handle is no request either, and still answers true.
    EXPECT_TRUE(decoder.Decode(&owner, clip.resource, nullptr, Software(), sink, {{0.0, 0.0}}, Interrupting()));
    EXPECT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), nullptr, {{0.0, 0.0}}, Interrupting()));
    EXPECT_TRUE(WaitUntil([&] { return decoder.IsIdle(); }));
    EXPECT_EQ(sink->Size(), 0);
}

TEST(MediaDecoderTest, StillImageWithThreeRangesGivesOneFrameThenTheEndMark) {
    Source still = OpenSource("one.png");
    ASSERT_TRUE(still.handle->IsStillImage());
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, still.resource, still.handle, Software(), sink,
                               {{0.0, 100.0}, {200.0, 300.0}, {400.0, 500.0}}, Interrupting()));
    std::vector<Delivery> got = Collect(sink, 1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].frame, nullptr);
    EXPECT_EQ(got[0].key, &owner);
    EXPECT_EQ(got[1].frame, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return decoder.IsIdle(); }));
    EXPECT_EQ(sink->Size(), 0);
}

// The image pipeline's request: {0, 0}, a queue of two, software, no memory map, interrupting.
TEST(MediaDecoderTest, ImageRequestOnAPngGivesItsPixels) {
    Source solid = OpenSource("solid.png");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(2);
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, solid.resource, solid.handle, Software(), sink, {{0.0, 0.0}}, Interrupting()));
    std::vector<Delivery> got = Collect(sink, 1);
    ASSERT_EQ(got.size(), 2u);
    auto frame = std::dynamic_pointer_cast<FFmpegVideoFrame>(got[0].frame);
    ASSERT_NE(frame, nullptr);
    AVFrame* picture = frame->GetFrame();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, 400);
    ASSERT_EQ(picture->height, 300);
    // Converted independently of the pipeline to RGB24 and compared with the colour the file was made of.
    SwsContext* scale = sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                       picture->width, picture->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(scale, nullptr);
    std::vector<uint8_t> rgb(static_cast<size_t>(picture->width) * picture->height * 3);
    uint8_t* planes[1] = {rgb.data()};
    int strides[1] = {picture->width * 3};
    sws_scale(scale, picture->data, picture->linesize, 0, picture->height, planes, strides);
    sws_freeContext(scale);
    for (size_t offset : {size_t{0}, rgb.size() / 2 / 3 * 3, rgb.size() - 3}) {
        EXPECT_NEAR(rgb[offset], 0xC8, 2);
        EXPECT_NEAR(rgb[offset + 1], 0x1E, 2);
        EXPECT_NEAR(rgb[offset + 2], 0x5A, 2);
    }
    EXPECT_EQ(got[1].frame, nullptr);
}

namespace {

// ITU-R BT.709 (Kr 0.2126, Kb 0.0722) on limited-range 8-bit samples: R'G'B' in 0..255.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb Bt709FromLimitedYuv(int y, int u, int v) {
    const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
    const double luma = (y - 16) / 219.0, cb = (u - 128) / 224.0, cr = (v - 128) / 224.0;
    const double r = luma + 2.0 * (1.0 - kr) * cr;
    const double b = luma + 2.0 * (1.0 - kb) * cb;
    const double g = (luma - kr * r - kb * b) / kg;
    const auto byte = [](double value) { return std::clamp(value, 0.0, 1.0) * 255.0; };
    return {byte(r), byte(g), byte(b)};
}

}  // namespace

// VP9 with alpha decodes to YUVA420P, which the texture layer does not take: the filter stage turns it
// into RGBA. An untagged matrix must read as BT.709 there too, as the shader reads untagged YUV,
// not as libswscale's BT.601 default. The reference is the ffmpeg program's own decode of the file.
TEST(MediaDecoderTest, UntaggedVp9WithAlphaBecomesRgbaByTheBt709Matrix) {
    // ffprobe finds no matrix, primaries or transfer in the file.
    const std::string colour = testsupport::ReadText(MediaFixture("alpha_vp9.webm.colour"));
    for (const char* line : {"color_space=unknown", "color_primaries=unknown", "color_transfer=unknown"})
        EXPECT_NE(colour.find(line), std::string::npos) << colour;
    constexpr int kSide = 128;
    const std::string yuva = testsupport::ReadText(MediaFixture("alpha_vp9.yuva"));
    ASSERT_EQ(yuva.size(), static_cast<size_t>(kSide * kSide * 5 / 2));
    const auto sample = [&yuva](size_t offset) {
        return static_cast<int>(static_cast<uint8_t>(yuva[offset]));
    };

    Source clip = OpenSource("alpha_vp9.webm");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(2);
    int owner = 0;
    ASSERT_TRUE(
        decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{0.0, 0.0}}, Interrupting()));
    const std::vector<Delivery> got = Collect(sink, 1);
    ASSERT_GE(got.size(), 2u);
    auto frame = std::dynamic_pointer_cast<FFmpegVideoFrame>(got[0].frame);
    ASSERT_NE(frame, nullptr);
    const AVFrame* picture = frame->GetFrame();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->format, AV_PIX_FMT_RGBA);
    ASSERT_EQ(picture->width, kSide);
    ASSERT_EQ(picture->height, kSide);
    // The middle 32 x 32 of every patch, where chroma is flat: no interpolation rule comes into it.
    double worst = 0;
    for (int patchY : {16, 80}) {
        for (int patchX : {16, 80}) {
            for (int y = patchY; y < patchY + 32; ++y) {
                for (int x = patchX; x < patchX + 32; ++x) {
                    const size_t chroma = static_cast<size_t>((y / 2) * (kSide / 2) + x / 2);
                    const Rgb expected = Bt709FromLimitedYuv(sample(static_cast<size_t>(y * kSide + x)),
                                                             sample(kSide * kSide + chroma),
                                                             sample(kSide * kSide * 5 / 4 + chroma));
                    const uint8_t* pixel = picture->data[0] + y * picture->linesize[0] + x * 4;
                    worst = std::max({worst, std::abs(pixel[0] - expected.r), std::abs(pixel[1] - expected.g),
                                      std::abs(pixel[2] - expected.b)});
                    ASSERT_EQ(pixel[3], sample(static_cast<size_t>(kSide * kSide * 3 / 2 + y * kSide + x)))
                        << x << "," << y;
                }
            }
        }
    }
    // libswscale's 8-bit path stays within 2.5 of the exact formulas here (the ffmpeg program's own
    // scale filter told BT.709 does the same); BT.601 would be some 20 off.
    EXPECT_LT(worst, 3.0);
    // The translucent patches kept their alpha (the picture really was YUVA).
    EXPECT_NEAR(picture->data[0][16 * picture->linesize[0] + 16 * 4 + 3], 191, 3);
    EXPECT_NEAR(picture->data[0][80 * picture->linesize[0] + 80 * 4 + 3], 64, 3);
}

TEST(MediaDecoderTest, ExactRequestsPickTheFramesAroundTheirStart) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    // Between the frames at 1040 and 1080 ms: the one before and the first after, though it lies
    // beyond start + length.
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{1050.0, 1050.0}},
                               Interrupting(true)));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), (std::vector<int64_t>{PtsAt(clip, 1040.0), PtsAt(clip, 1080.0)}));
    // On a frame: that frame alone.
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{1040.0, 1040.0}},
                               Interrupting(true)));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), (std::vector<int64_t>{PtsAt(clip, 1040.0)}));
    // Not exact: from the key frame on, up to the end of the range; the frame beyond it ends the task
    // undelivered.
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{0.0, 80.0}}, Interrupting()));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner),
              (std::vector<int64_t>{PtsAt(clip, 0.0), PtsAt(clip, 40.0), PtsAt(clip, 80.0)}));
}

TEST(MediaDecoderTest, DeliveredFramesCarryTheSeekMarks) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{500.0, 540.0}},
                               Interrupting(true)));
    std::vector<Delivery> got = Collect(sink, 1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].frame->GetAfterSeek());
    EXPECT_FALSE(got[0].frame->GetNoSeek());
    EXPECT_FALSE(got[1].frame->GetAfterSeek());
}

TEST(MediaDecoderTest, InterruptingRequestDropsTheMiddleRangesAndKeepsTheLast) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    std::atomic<bool> ready{false};
    DecoderCallbacks callbacks;
    callbacks.isReady = [&ready] { return ready.load(); };
    decoder.SetCallbacks(callbacks);
    auto sink = std::make_shared<SourceFrameQueue>(8);
    int first = 0;
    int second = 0;
    ASSERT_TRUE(decoder.Decode(&first, clip.resource, clip.handle, Software(), sink,
                               {{0.0, 0.0}, {400.0, 400.0}, {800.0, 800.0}, {1200.0, 1200.0}}, Interrupting()));
    // The first range runs; the later ones wait for the consumer to become ready.
    void* key = nullptr;
    std::shared_ptr<MediaFrame> frame = sink->Pop(&key);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(key, &first);
    EXPECT_EQ(frame->GetPts(), 0);
    ASSERT_TRUE(WaitUntil([&] { return decoder.IsIdle(); }));
    EXPECT_TRUE(decoder.HasRequestFor(&first));

    ASSERT_TRUE(decoder.Decode(&second, clip.resource, clip.handle, Software(), sink, {{1600.0, 1600.0}},
                               Interrupting(true)));
    std::vector<Delivery> got = Collect(sink, 2);
    // The kept last range of the first request ends at once with its end mark; the middle ones never ran.
    EXPECT_EQ(PtsOf(got, &first), std::vector<int64_t>{});
    EXPECT_EQ(PtsOf(got, &second), (std::vector<int64_t>{PtsAt(clip, 1600.0)}));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, &first);
    EXPECT_EQ(got[0].frame, nullptr);
    EXPECT_FALSE(decoder.HasRequestFor(&first));
}

TEST(MediaDecoderTest, InterruptingRequestEndsARunningRangeEarly) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(2);
    int first = 0;
    int second = 0;
    // The whole clip, fifty frames, but the consumer takes only the first before the next request.
    ASSERT_TRUE(decoder.Decode(&first, clip.resource, clip.handle, Software(), sink, {{0.0, 2000.0}}, Interrupting()));
    void* key = nullptr;
    std::shared_ptr<MediaFrame> frame = sink->Pop(&key);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(key, &first);
    ASSERT_TRUE(decoder.Decode(&second, clip.resource, clip.handle, Software(), sink, {{400.0, 400.0}},
                               Interrupting(true)));
    std::vector<Delivery> got = Collect(sink, 2);
    // Only what was already on its way: the decoding thread stops taking frames for the first request.
    EXPECT_LT(PtsOf(got, &first).size(), 10u);
    EXPECT_EQ(PtsOf(got, &second), (std::vector<int64_t>{PtsAt(clip, 400.0)}));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().key, &second);
    EXPECT_EQ(got.back().frame, nullptr);
}

TEST(MediaDecoderTest, OddSizedVideoDecodesInSoftwareWithoutMemoryMap) {
    Source odd = OpenSource("odd.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    settings->hwDec = 0;
    settings->graphicsMMP = true;
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, odd.resource, odd.handle, settings, sink, {{0.0, 0.0}}, Interrupting()));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), std::vector<int64_t>{0});
    ASSERT_NE(decoder.GetDecoderStage(), nullptr);
    EXPECT_FALSE(decoder.GetDecoderStage()->IsHardware());
    ASSERT_NE(decoder.GetDecoderStage()->GetSettings(), nullptr);
    EXPECT_EQ(decoder.GetDecoderStage()->GetSettings()->hwDec, 4);
    EXPECT_FALSE(decoder.GetDecoderStage()->GetSettings()->graphicsMMP);
    // The GPU kind was never tried, so it is not recorded as failed.
    EXPECT_FALSE(odd.handle->HasDecoderKind(0));
}

TEST(MediaDecoderTest, ReverseRequestsSplitShortFirstRangesAndRefuseForwardOnes) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(8);
    int owner = 0;
    DecodeFlags flags = Interrupting();
    flags.reverse = true;
    {
        pipelinetest::LogLines log;
        EXPECT_THROW(
            {
                try {
                    decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{500.0, 600.0}}, flags);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "CHECK_FATAL");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_TRUE(log.Contains("Reverse Decoding Sequence Error."));
    }
    // The mutex was released: the decoder still takes requests.
    EXPECT_FALSE(decoder.HasRequestFor(&owner));
    // The later ranges wait for a ready consumer, so the tasks can be looked at.
    DecoderCallbacks callbacks;
    callbacks.isReady = [] { return false; };
    decoder.SetCallbacks(callbacks);
    using Ranges = std::vector<std::pair<TimeKey, TimeKey>>;
    struct Case {
        std::vector<TimeRange> ranges;
        bool forceDeint;
        Ranges tasks;  // {start, length}
    };
    const Case cases[] = {
        // Exactly 50 ms backwards: {600, 550} and {550, 550}.
        {{{600.0, 550.0}}, false, Ranges{{550.0, 50.0}, {550.0, 0.0}}},
        // Any other length stays.
        {{{600.0, 500.0}}, false, Ranges{{500.0, 100.0}}},
        // Deinterlacing steps 200 ms: 300 ms become the last 200.
        {{{800.0, 500.0}}, true, Ranges{{500.0, 200.0}}},
        {{{800.0, 600.0}}, true, Ranges{{600.0, 200.0}, {600.0, 0.0}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(static_cast<double>(item.ranges[0].first));
        DecodeFlags reverse = flags;
        reverse.forceDeint = item.forceDeint;
        decoder.Stop();
        // Room for every frame the reverse stage gives back.
        sink = std::make_shared<SourceFrameQueue>(100);
        ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, item.ranges, reverse));
        // The first task is taken at once; the split's second waits behind the consumer.
        ASSERT_TRUE(WaitUntil([&] { return decoder.TaskRanges().size() == item.tasks.size() && decoder.IsIdle(); }));
        EXPECT_EQ(decoder.TaskRanges(), item.tasks);
    }
    decoder.Stop();
    sink->SetRunning(false);
}

TEST(MediaDecoderTest, UnconfiguredRequestAsksForTheGpuAndFallsBackToSoftware) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    decoder.Configure(nullptr);
    EXPECT_EQ(decoder.GetSettings(), nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, nullptr, sink, {{0.0, 40.0}}, Interrupting()));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), (std::vector<int64_t>{PtsAt(clip, 0.0), PtsAt(clip, 40.0)}));
    EXPECT_TRUE(clip.handle->HasDecoderKind(0));
    EXPECT_NE(dynamic_cast<VideoDecoderCUDA*>(decoder.GetDecoderStage()), nullptr);
    EXPECT_FALSE(decoder.GetDecoderStage()->IsHardware());
    // The next request on the file starts in software.
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, nullptr, sink, {{400.0, 400.0}}, Interrupting(true)));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), (std::vector<int64_t>{PtsAt(clip, 400.0)}));
    EXPECT_EQ(decoder.GetDecoderStage()->GetSettings()->hwDec, 4);
    EXPECT_EQ(dynamic_cast<VideoDecoderCUDA*>(decoder.GetDecoderStage()), nullptr);
}

TEST(MediaDecoderTest, DxvaAndQuickSyncKindsDecodeInSoftware) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Source clip = OpenSource("clip2s.mp4");
        MediaDecoder decoder(nullptr);
        auto settings = std::make_shared<FFmpegDecoderSettings>();
        settings->hwDec = kind;
        auto sink = std::make_shared<SourceFrameQueue>(4);
        int owner = 0;
        ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, settings, sink, {{0.0, 0.0}}, Interrupting()));
        EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), std::vector<int64_t>{0});
        EXPECT_FALSE(decoder.GetDecoderStage()->IsHardware());
        EXPECT_FALSE(decoder.GetDecoderStage()->GetSettings()->graphicsMMP);
        EXPECT_TRUE(clip.handle->HasDecoderKind(kind));
    }
}

TEST(MediaDecoderTest, QuickSyncOpensFallBackToSoftware) {
    struct Case {
        const char* file;
        const char* message;
    };
    // MPEG-4 part 2 has no Quick Sync decoder; H.264 has one, but no Intel GPU is here.
    for (const Case& item : {Case{"mpeg4.mp4", "Fount none decoder 12"},
                             Case{"clip2s.mp4", "Failed to create specified hw device"}}) {
        SCOPED_TRACE(item.file);
        pipelinetest::OpenedMedia media = pipelinetest::OpenMedia(item.file);
        pipelinetest::LogLines log;
        VideoDecoderQSV decoder(nullptr);
        auto settings = std::make_shared<FFmpegDecoderSettings>();
        ASSERT_TRUE(decoder.Open(settings, media.handle, media.demuxer.get(), 2));
        EXPECT_TRUE(log.Contains(item.message));
        EXPECT_FALSE(decoder.IsHardware());
        EXPECT_FALSE(settings->graphicsMMP);
        EXPECT_EQ(decoder.GetHwPixelFormat(), AV_PIX_FMT_QSV);
    }
    EXPECT_STREQ(VideoDecoderQSV::DecoderName(AV_CODEC_ID_HEVC), "hevc_qsv");
    EXPECT_EQ(VideoDecoderQSV::DecoderName(AV_CODEC_ID_MPEG4), nullptr);
}

TEST(MediaDecoderTest, DxvaOpenFallsBackToSoftwareWithoutMemoryMap) {
    pipelinetest::OpenedMedia media = pipelinetest::OpenMedia("clip2s.mp4");
    VideoDecoderDXVA decoder(nullptr);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    ASSERT_TRUE(decoder.Open(settings, media.handle, media.demuxer.get(), 2));
    EXPECT_FALSE(decoder.IsHardware());
    EXPECT_FALSE(settings->graphicsMMP);
    EXPECT_EQ(decoder.GetHwPixelFormat(), AV_PIX_FMT_DXVA2_VLD);
}

TEST(MediaDecoderTest, ConfigureReadsTheNineKeysAndWritesTheirDefaults) {
    const testsupport::TempFolder folder;  // of this process: other runs share the temporary folder
    const std::string path = folder / "media_decoder_settings.json";
    CJsonConfigurations store;
    store.Load(path);
    MediaDecoder decoder(nullptr);
    decoder.Configure(&store);
    auto defaults = decoder.GetSettings();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->maxWidth, -1);
    EXPECT_EQ(defaults->maxHeight, -1);
    EXPECT_TRUE(defaults->maxDecodeResRefProject);
    EXPECT_TRUE(defaults->graphicsMMP);
    EXPECT_EQ(defaults->threads, 6);
    EXPECT_EQ(defaults->hwDec, 4);
    EXPECT_EQ(defaults->decodeSeekFrameDelay, -1);
    EXPECT_EQ(defaults->trackVidCount, 1);
    EXPECT_FALSE(defaults->forceDeint);
    EXPECT_EQ(defaults->frameMode, 2);
    EXPECT_EQ(defaults->outputPixelFormat, -1);
    for (const char* key : {"PlayerMaxW", "PlayerMaxH", "MaxDecodeResRefProject", "graphicsMMP", "threads", "hwDec",
                            "decodeSeekFrameDelay", "TrackVIDCount", "forceDeint"}) {
        EXPECT_TRUE(store.Contains(key)) << key;
    }
    store.SetInt("PlayerMaxW", 1280);
    store.SetInt("graphicsMMP", 0);
    store.SetInt("threads", 3);
    store.SetInt("hwDec", 2);
    store.SetInt("TrackVIDCount", 7);
    store.SetInt("forceDeint", 5);
    decoder.Configure(&store);
    EXPECT_EQ(decoder.GetSettings(), defaults);
    EXPECT_EQ(defaults->maxWidth, 1280);
    EXPECT_FALSE(defaults->graphicsMMP);
    EXPECT_EQ(defaults->threads, 3);
    EXPECT_EQ(defaults->hwDec, 2);
    EXPECT_EQ(defaults->trackVidCount, 7);
    EXPECT_TRUE(defaults->forceDeint);
    decoder.Configure(nullptr);
    EXPECT_EQ(decoder.GetSettings(), nullptr);
}

TEST(MediaDecoderTest, StopThenDecodeRestarts) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{0.0, 0.0}}, Interrupting()));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), std::vector<int64_t>{0});
    decoder.Stop();
    EXPECT_FALSE(decoder.HasRequestFor(&owner));
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{800.0, 800.0}},
                               Interrupting(true)));
    EXPECT_EQ(PtsOf(Collect(sink, 1), &owner), (std::vector<int64_t>{PtsAt(clip, 800.0)}));
}

TEST(MediaDecoderTest, DestructionWithAFullSinkReturns) {
    Source clip = OpenSource("clip2s.mp4");
    auto sink = std::make_shared<SourceFrameQueue>(1);
    int owner = 0;
    auto decoder = std::make_unique<MediaDecoder>(nullptr);
    ASSERT_TRUE(decoder->Decode(&owner, clip.resource, clip.handle, Software(), sink, {{0.0, 2000.0}}, Interrupting()));
    ASSERT_TRUE(WaitUntil([&] { return sink->WaitingPushers() > 0; }));
    auto ending = std::async(std::launch::async, [&decoder] { decoder.reset(); });
    if (ending.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the destructor did not return";
        sink->Pop(nullptr);
    }
    ending.get();
}

TEST(MediaDecoderTest, ResourceAndPluginHandOutMediaDecoders) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    EXPECT_TRUE(decoder.CanDecode(clip.resource));
    EXPECT_FALSE(decoder.CanDecode(nullptr));
    FFmpegDecoderPlugin plugin;
    EXPECT_EQ(plugin.CreateDecoder(nullptr), nullptr);
    // Each call makes a new decoder on a pooled offscreen GL device.
    std::shared_ptr<IDecoder> first = plugin.CreateDecoder(clip.resource);
    std::shared_ptr<IDecoder> second = clip.resource->CreateDecoder();
    EXPECT_NE(std::dynamic_pointer_cast<MediaDecoder>(first), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MediaDecoder>(second), nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->CanDecode(clip.resource));
}

// A range that runs to the end of the stream ends through the processing chain, which delivers the
// end mark after its last frame; the decoder adds none of its own.
TEST(MediaDecoderTest, ARangeToTheEndOfTheStreamGetsOneEndMark) {
    Source clip = OpenSource("clip2s.mp4");
    MediaDecoder decoder(nullptr);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, {{0.0, 1960.0}}, Interrupting()));
    std::vector<Delivery> got = Collect(sink, 1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().frame, nullptr);
    const std::vector<int64_t> pts = PtsOf(got, &owner);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.back(), PtsAt(clip, 1960.0));
    EXPECT_TRUE(WaitUntil([&] { return decoder.IsIdle(); }));
    EXPECT_EQ(sink->Size(), 0);
}

// A reverse request ends like a forward one: its frames newest first, then one end mark, also when its
// first range is split in two (the later range goes through the same processing chain).
TEST(MediaDecoderTest, ReverseRequestsEndWithOneMarkAfterTheirFramesNewestFirst) {
    Source clip = OpenSource("clip2s.mp4");
    const std::vector<TimeRange> requests[] = {
        {{1000.0, 800.0}},
        {{600.0, 550.0}},  // exactly 50 ms: split into {600, 550} and {550, 550}
        {{1000.0, 800.0}, {700.0, 500.0}},
    };
    for (const std::vector<TimeRange>& ranges : requests) {
        SCOPED_TRACE(static_cast<double>(ranges.front().first));
        MediaDecoder decoder(nullptr);
        // Room for every frame the reverse stage gives back.
        auto sink = std::make_shared<SourceFrameQueue>(100);
        int owner = 0;
        DecodeFlags flags = Interrupting(true);
        flags.reverse = true;
        ASSERT_TRUE(decoder.Decode(&owner, clip.resource, clip.handle, Software(), sink, ranges, flags));
        const std::vector<Delivery> got = Collect(sink, 1);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().frame, nullptr);
        const std::vector<int64_t> pts = PtsOf(got, &owner);
        ASSERT_FALSE(pts.empty());
        for (size_t i = 1; i < pts.size(); ++i) EXPECT_LT(pts[i], pts[i - 1]) << i;
        EXPECT_GE(pts.front(), PtsAt(clip, static_cast<double>(ranges.front().first)));
        EXPECT_LE(pts.back(), PtsAt(clip, static_cast<double>(ranges.back().second)));
        // Nothing more once the decoder has run out of work: no second end mark.
        EXPECT_TRUE(WaitUntil([&] { return decoder.IsIdle(); }));
        EXPECT_EQ(sink->Size(), 0);
        decoder.Stop();
    }
}
