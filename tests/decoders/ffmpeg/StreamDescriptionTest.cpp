/*
 * Checks how an opened FFmpeg container is turned into the program's own descriptions of video,
 * audio and text streams. The helpers open a fixture, pick a stream by type and let
 * InitVideoStream fill a record; the audio and text tests call their own init functions directly.
 * Several tests alter the AVStream after opening and before the init call, which produces odd
 * rates, rotations or dispositions without a media file for each. Streams belong to their context,
 * so the context has to stay open while a stream is in use.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegTextStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "src/decoders/ffmpeg/StreamDescription.h"
#include "MediaTestSupport.h"

namespace {

// Takes ownership of the raw context, which is closed when the returned pointer goes out of scope.
// A failed open is recorded as a test failure but does not stop the caller, so the result can be
// null.
FormatContextPtr Open(const std::string& name) {
    FormatContextPtr context(OpenFormatContext(MediaFixture(name)));
    EXPECT_NE(context, nullptr) << name;
    return context;
}

// Returns the first match in container order, or null when no stream has that type. The context
// keeps ownership of the stream.
AVStream* FirstOfType(AVFormatContext* context, AVMediaType type) {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == type) return context->streams[i];
    }
    return nullptr;
}

// The context closes on return, so callers read the record after its source is gone. If the open
// fails, the record comes back unfilled but not null, so callers may dereference it without a
// check.
std::shared_ptr<FFmpegVideoStream> DescribeVideo(const std::string& name) {
    auto description = std::make_shared<FFmpegVideoStream>();
    FormatContextPtr context = Open(name);
    if (!context) return description;
    AVStream* stream = FirstOfType(context.get(), AVMEDIA_TYPE_VIDEO);
    EXPECT_NE(stream, nullptr) << name;
    EXPECT_TRUE(InitVideoStream(context.get(), stream, *description)) << name;
    return description;
}

}  // namespace

TEST(InitVideoStreamTest, StillOrMoving) {
    struct Case {
        const char* name;
        bool isStatic;
        bool coverArt;
    };
    // The embedded cover of an audio file arrives as a video stream. It is expected to be static
    // like the image files, and the coverArt flag is what tells it from them.
    for (const Case& c : {Case{"one.png", true, false}, Case{"one.jpg", true, false}, Case{"one.jfif", true, false},
                          Case{"h264_aac.mp4", false, false}, Case{"cover.mp3", true, true}}) {
        const auto holder = DescribeVideo(c.name);
        const FFmpegVideoStream& description = *holder;
        EXPECT_TRUE(description.streamInited) << c.name;
        EXPECT_EQ(description.isStatic, c.isStatic) << c.name;
        EXPECT_EQ(description.coverArt, c.coverArt) << c.name;
        EXPECT_TRUE(description.vflip) << c.name;
    }
    const auto clipHolder = DescribeVideo("h264_aac.mp4");
    const FFmpegVideoStream& clip = *clipHolder;
    EXPECT_EQ(clip.width, 320);
    EXPECT_EQ(clip.height, 240);
    EXPECT_EQ(clip.codecWidth, 320);
    EXPECT_EQ(clip.CodecID, 27);
    EXPECT_EQ(clip.PixelFormat, 0);  // yuv420p
    EXPECT_EQ(clip.framerate.num, 25);
    EXPECT_EQ(clip.framerate.den, 1);
    EXPECT_NEAR(static_cast<double>(clip.duration), 1000.0, 50.0);
    EXPECT_FALSE(clip.alpha);
}

TEST(InitVideoStreamTest, UnusableRatesTakeTheGuessOrTwentyFive) {
    // 0/0 is no rate at all and 1000/1 is taken as too high to be true, so neither may reach the
    // description.
    for (const AVRational rate : {AVRational{0, 0}, AVRational{1000, 1}}) {
        FormatContextPtr context = Open("h264_aac.mp4");
        AVStream* stream = FirstOfType(context.get(), AVMEDIA_TYPE_VIDEO);
        // Overwriting the field after the open makes the init function see the bad rate, although
        // the clip itself has a good one.
        stream->avg_frame_rate = rate;
        FFmpegVideoStream description;
        ASSERT_TRUE(InitVideoStream(context.get(), stream, description));
        // The guess is made from the same altered stream that the init function saw, so the
        // expected value follows FFmpeg's own answer and not a number written here.
        const AVRational guess = av_guess_frame_rate(context.get(), stream, nullptr);
        EXPECT_EQ(description.framerate.num, guess.num) << rate.num;
        EXPECT_EQ(description.framerate.den, guess.den) << rate.num;

        // With the guess no better either, 25/1.
        stream->r_frame_rate = AVRational{0, 1};
        // A new record is used so that the rate left by the first pass cannot satisfy the checks.
        FFmpegVideoStream fallback;
        ASSERT_TRUE(InitVideoStream(context.get(), stream, fallback));
        EXPECT_EQ(fallback.framerate.num, 25);
        EXPECT_EQ(fallback.framerate.den, 1);
    }
}

TEST(InitVideoStreamTest, NonSquarePixelsWidenMovingPicturesOnly) {
    const auto clipHolder = DescribeVideo("sar.mkv");
    const FFmpegVideoStream& clip = *clipHolder;
    // The stored width of 720 is stretched by 4/3 to 960 for display, while the height stays 576
    // and codecWidth keeps the stored 720.
    EXPECT_EQ(clip.width, 960);
    EXPECT_EQ(clip.height, 576);
    EXPECT_EQ(clip.codecWidth, 720);

    FormatContextPtr context = Open("sar.mkv");
    AVStream* stream = FirstOfType(context.get(), AVMEDIA_TYPE_VIDEO);
    stream->disposition |= AV_DISPOSITION_ATTACHED_PIC;  // makes it a still picture
    FFmpegVideoStream still;
    ASSERT_TRUE(InitVideoStream(context.get(), stream, still));
    EXPECT_TRUE(still.isStatic);
    // The same stream, once it counts as a still picture, keeps its stored width; the pixel shape
    // is not applied.
    EXPECT_EQ(still.width, 720);
}

TEST(InitVideoStreamTest, PqSetsHdrAndStreamRotateWins) {
    const auto pqHolder = DescribeVideo("pq.mkv");
    const FFmpegVideoStream& pq = *pqHolder;
    ASSERT_NE(pq.colorParams, nullptr);
    // 16 is FFmpeg's AVCOL_TRC_SMPTE2084, the PQ curve, and it is this transfer that makes the
    // stream HDR.
    EXPECT_EQ(pq.colorParams->colorTransfer, 16);
    EXPECT_TRUE(pq.hdr);
    EXPECT_FALSE(DescribeVideo("h264_aac.mp4")->hdr);

    FormatContextPtr context = Open("h264_aac.mkv");
    AVStream* stream = FirstOfType(context.get(), AVMEDIA_TYPE_VIDEO);
    // The container and the stream get different angles, so the result shows which was used: 90
    // can come from the stream entry, 180 from the container.
    av_dict_set(&context->metadata, "rotate", "180", 0);
    av_dict_set(&stream->metadata, "rotate", "90", 0);
    FFmpegVideoStream rotated;
    ASSERT_TRUE(InitVideoStream(context.get(), stream, rotated));
    EXPECT_EQ(rotated.rotate, 90);
}

TEST(InitVideoStreamTest, EmbeddedIccProfileGivesPrimaries) {
    const auto tagged = DescribeVideo("icc.png");
    ASSERT_NE(tagged->colorParams, nullptr);
    EXPECT_TRUE(tagged->colorParams->hasPrimaries);
    // sRGB red, white and blue chromaticities (D50-adapted in the profile).
    EXPECT_NEAR(static_cast<double>(RationalToValueKey(tagged->colorParams->displayPrimaries[0])), 0.64, 0.02);
    EXPECT_NEAR(static_cast<double>(RationalToValueKey(tagged->colorParams->whitePoint[0])), 0.3457, 0.01);
    // The picture without a profile still gets a colorParams object. Code that wants the primaries
    // must therefore test hasPrimaries and not just the pointer.
    const auto plain = DescribeVideo("one.png");
    ASSERT_NE(plain->colorParams, nullptr);
    EXPECT_FALSE(plain->colorParams->hasPrimaries);
}

TEST(InitAudioStreamTest, NamesComeFromContainerAndDecoder) {
    FormatContextPtr context = Open("h264_aac.mkv");
    AVStream* stream = FirstOfType(context.get(), AVMEDIA_TYPE_AUDIO);
    FFmpegAudioStream description;
    ASSERT_TRUE(InitAudioStream(context.get(), stream, description));
    // The expected names are read from the open context, so the test does not depend on how FFmpeg
    // spells them.
    EXPECT_EQ(description.formatName, context->iformat->name);
    EXPECT_EQ(description.formatLongName, context->iformat->long_name);
    EXPECT_EQ(description.codeName, "aac");
    EXPECT_EQ(description.sampleRate, 44100);
    EXPECT_EQ(description.channels, 1);
    EXPECT_EQ(description.channelLayoutName, "mono");
    EXPECT_TRUE(description.streamInited);
    EXPECT_GT(static_cast<double>(description.duration), 900.0);
}

TEST(InitTextStreamTest, SectionsInMilliseconds) {
    {
        // Each block has its own scope, so one context is closed before the next file is opened.
        FormatContextPtr context = Open("subs.ass");
        FFmpegTextStream description;
        ASSERT_TRUE(InitTextStream(context.get(), context->streams[0], description));
        EXPECT_EQ(description.format, FFmpegTextStream::Ass);
        ASSERT_EQ(description.sections.size(), 1u);
        EXPECT_DOUBLE_EQ(static_cast<double>(description.sections[0].start), 1500.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(description.sections[0].duration), 2000.0);
        // The stream's duration reaches to the end of its section: 1500 + 2000 = 3500.
        EXPECT_DOUBLE_EQ(static_cast<double>(description.duration), 3500.0);
    }
    {
        FormatContextPtr context = Open("subs.srt");
        FFmpegTextStream description;
        ASSERT_TRUE(InitTextStream(context.get(), context->streams[0], description));
        EXPECT_EQ(description.format, FFmpegTextStream::SubRip);
        ASSERT_EQ(description.sections.size(), 2u);
        EXPECT_DOUBLE_EQ(static_cast<double>(description.sections[0].start), 1000.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(description.sections[0].duration), 1500.0);
        // The content is a range of bytes, not a string, so it is copied into one before the
        // search.
        const std::string text(description.sections[1].content.begin(), description.sections[1].content.end());
        EXPECT_NE(text.find("Second line"), std::string::npos);
        EXPECT_FALSE(description.encoding.empty());
    }
    {
        FormatContextPtr context = Open("subs.lrc");
        FFmpegTextStream description;
        ASSERT_TRUE(InitTextStream(context.get(), context->streams[0], description));
        EXPECT_EQ(description.format, FFmpegTextStream::PlainText);
        ASSERT_EQ(description.sections.size(), 2u);
        EXPECT_DOUBLE_EQ(static_cast<double>(description.sections[1].start), 2500.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(description.sections[1].duration), 5000.0);
        // The stream ends 5000 ms after its last packet's end (that packet has no duration of its own).
        EXPECT_DOUBLE_EQ(static_cast<double>(description.duration), 2500.0 + 5000.0);
    }
}

TEST(PixelFormatAlphaTest, List) {
    // The answers do not follow from the planes alone: YUVA420P and GBRAP carry an alpha plane in
    // FFmpeg, yet false is expected for them. Replacing the function with a test of FFmpeg's own
    // alpha flag would change those two answers.
    EXPECT_TRUE(PixelFormatHasAlpha(AV_PIX_FMT_RGBA));
    EXPECT_TRUE(PixelFormatHasAlpha(AV_PIX_FMT_PAL8));
    EXPECT_TRUE(PixelFormatHasAlpha(AV_PIX_FMT_YUVA444P));
    EXPECT_FALSE(PixelFormatHasAlpha(AV_PIX_FMT_YUVA420P));
    EXPECT_FALSE(PixelFormatHasAlpha(AV_PIX_FMT_GBRAP));
    EXPECT_FALSE(PixelFormatHasAlpha(AV_PIX_FMT_YUV420P));
}
