// FFmpeg that cannot be loaded (this program looks for it in a folder that does not exist): a media
// file is refused with the reason, FFmpeg's functions give their failures, and nothing crashes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "tests/support/MappedLibraries.h"
#include "src/platform/ffmpeg/FFmpegLibraries.h"

namespace {

const std::string kClip = PM_MEDIA_FIXTURE_DIR "/clip2s.mp4";

// True as soon as one of the names is mapped. The tests call it last, so it covers every FFmpeg
// call made before it.
bool AnyMediaLibraryMapped() {
    for (const char* name : {"libavutil.so", "libavcodec.so", "libavformat.so", "libswscale.so"}) {
        if (testsupport::LibraryMapped(name)) return true;
    }
    return false;
}

}  // namespace

TEST(MissingFFmpeg, AMediaFileIsRefusedWithTheReason) {
    ::testing::internal::CaptureStderr();
    AVFormatContext* context = OpenFormatContext(kClip);
    // Also ends the capture, so it comes before the checks. The log has to hold the general
    // reason, the library path that was tried and the name of the refused file.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(context, nullptr);
    EXPECT_NE(said.find("the media libraries could not be loaded"), std::string::npos) << said;
    EXPECT_NE(said.find("no-such-folder/libavutil.so"), std::string::npos) << said;
    EXPECT_NE(said.find(kClip), std::string::npos) << said;

    // The same refusal one level up: the resource reports false, and the reason stays readable
    // through Error().
    FFmpegResource resource;
    EXPECT_FALSE(resource.Load(kClip));
    EXPECT_NE(FFmpegLibraries::Error().find("the media libraries could not be loaded: "), std::string::npos);
    EXPECT_FALSE(FFmpegLibraries::Loaded());
    EXPECT_FALSE(AnyMediaLibraryMapped());
}

TEST(MissingFFmpeg, FunctionsGiveFFmpegsOwnFailures) {
    av_log_set_level(AV_LOG_QUIET);  // kept, as before a load
    EXPECT_EQ(av_frame_alloc(), nullptr);
    EXPECT_EQ(av_packet_alloc(), nullptr);
    EXPECT_EQ(avformat_alloc_context(), nullptr);
    EXPECT_EQ(avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
    EXPECT_EQ(sws_getContext(4, 4, AV_PIX_FMT_YUV420P, 4, 4, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr),
              nullptr);
    AVFormatContext* context = nullptr;
    // The open fails with an error code of its own kind, and the context pointer stays null, so
    // the close further down receives null.
    EXPECT_EQ(avformat_open_input(&context, kClip.c_str(), nullptr, nullptr), AVERROR(ELIBACC));
    EXPECT_EQ(context, nullptr);
    // With FFmpeg present, 10 ticks of 1/25 s would be 400 ms. Without it the result is the "no
    // timestamp" value, which cannot be mistaken for a time.
    EXPECT_EQ(av_rescale_q(10, av_make_q(1, 25), av_make_q(1, 1000)), AV_NOPTS_VALUE);
    char text[128] = "unchanged";
    // Zero means that a description was found. The buffer starts as "unchanged", so the next check
    // proves that the text was really written.
    EXPECT_EQ(av_strerror(AVERROR(ELIBACC), text, sizeof text), 0);
    EXPECT_STREQ(text, "the media libraries could not be loaded");
    AVFrame* frame = nullptr;
    av_frame_free(&frame);  // no effect, no crash
    avformat_close_input(&context);
    EXPECT_FALSE(AnyMediaLibraryMapped());
}
