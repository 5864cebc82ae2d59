/*
 * Checks the tool that decodes the start of a stream, which yields a preview image and fills in
 * the stream record's first packet, start packet and start frame. Most tests reach it through
 * FFmpegResource::Load, which also probes the streams, while others build a file handle themselves
 * and call init directly. On that direct path the handle must be attached to a file and a stream
 * and then opened before the tool can work. The last test covers the two static functions that
 * measure a picture's contrast and choose among three candidates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegFileHandle.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/ResourceStreamInitTool.h"
#include "src/model/effectmodel/HostImage.h"
#include "MediaTestSupport.h"

namespace {

// The defaults describe a missing image, so a null image differs from one that is ready but has no
// pixels.
struct PreviewSize {
    bool ready = false;
    bool pixels = false;
    int width = 0;
    int height = 0;
};

// The result of GetPixelsEx is not looked at. The pixel pointer starts as null, so an image that
// supplies none is reported with pixels false.
PreviewSize Preview(const std::shared_ptr<HostImage>& image) {
    PreviewSize size;
    if (!image) return size;
    size.ready = image->IsReady();
    int format = 0;
    uint8_t* pixels = nullptr;
    int stride = 0;
    image->GetPixelsEx(format, pixels, size.width, size.height, stride, nullptr, nullptr);
    size.pixels = pixels != nullptr;
    return size;
}

// A 3×3 RGB24 frame whose first pixel is black and whose other pixels are `value` grey.
AVFrame* GreyFrame(int value) {
    // The caller owns the frame and has to release it with FreeFrame.
    AVFrame* frame = AllocFrame("test");
    frame->width = 3;
    frame->height = 3;
    frame->format = AV_PIX_FMT_RGB24;
    av_frame_get_buffer(frame, 1);
    for (int y = 0; y < 3; ++y) {
        // A row holds 3 pixels of 3 bytes, hence 9. Rows are reached through linesize because it
        // may be larger than that.
        for (int x = 0; x < 9; ++x) frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(value);
    }
    // Blackening the first pixel gives the picture contrast. With a value of 0 the frame stays
    // uniform.
    frame->data[0][0] = frame->data[0][1] = frame->data[0][2] = 0;
    return frame;
}

}  // namespace

TEST(ResourceStreamInitToolTest, PreviewFitsTheBox) {
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // The box is 300x200 and fractions are cut off. 1080x1920 gives 1080 * 200 / 1920 = 112.5, so
    // 112; the 320x240 clip gives 320 * 200 / 240 = 266.7, so 266. The 250x150 picture already
    // fits and keeps its size.
    for (const Case& c : {Case{"box_1920x1080.png", 300, 168}, Case{"box_1080x1920.png", 112, 200},
                          Case{"box_250x150.png", 250, 150}, Case{"box_301x301.png", 200, 200},
                          Case{"h264_aac.mp4", 266, 200}}) {
        auto resource = std::make_shared<FFmpegResource>();
        ASSERT_TRUE(resource->Load(MediaFixture(c.name))) << c.name;
        const PreviewSize size = Preview(resource->GetHostImage());
        EXPECT_TRUE(size.ready) << c.name;
        EXPECT_TRUE(size.pixels) << c.name;
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
    }
}

TEST(ResourceStreamInitToolTest, PreviewIsRgba) {
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(MediaFixture("solid.png")));
    std::shared_ptr<HostImage> image = resource->GetHostImage();
    ASSERT_NE(image, nullptr);
    int format = 0;
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    ASSERT_TRUE(image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    ASSERT_EQ(width, 266);
    ASSERT_EQ(height, 200);
    ASSERT_GE(stride, width * 4);
    // Wrong pixels are counted and checked once at the end, since a check for each of the 266 *
    // 200 pixels could flood the output.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels + y * stride + x * 4;
            // FFmpeg's scaler passes RGB through its own YUV stage: a level or two of rounding.
            if (std::abs(p[0] - 0xC8) > 3 || std::abs(p[1] - 0x1E) > 3 || std::abs(p[2] - 0x5A) > 3 || p[3] != 255) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ResourceStreamInitToolTest, AudioGivesNoPixelsButStartValues) {
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(MediaFixture("h264_aac.mp4")));
    auto audio = resource->GetBestAudioStream();
    ASSERT_NE(audio, nullptr);
    // Probing already ran the tool for the audio stream.
    ASSERT_NE(audio->firstPacket, nullptr);
    ASSERT_NE(audio->startPacket, nullptr);
    ASSERT_NE(audio->startFrame, nullptr);
    EXPECT_TRUE(audio->packetInited);
    EXPECT_TRUE(audio->frameInited);

    // Run again on a fresh record: a host image without pixels, and the start values set.
    auto fresh = std::make_shared<FFmpegAudioStream>();
    // Just the index is copied, as it ties the record to its stream in the file. The start values
    // checked below must therefore come from this run.
    fresh->index = audio->index;
    auto handle = std::make_shared<FFmpegFileHandle>();
    handle->Attach(MediaFixture("h264_aac.mp4"), fresh);
    ASSERT_TRUE(handle->Open());
    auto image = ResourceStreamInitTool(resource, handle, PairF(300, 200)).init();
    const PreviewSize size = Preview(image);
    EXPECT_TRUE(size.ready);
    EXPECT_FALSE(size.pixels);
    EXPECT_EQ(size.width, 0);
    EXPECT_NE(fresh->firstPacket, nullptr);
    EXPECT_NE(fresh->startPacket, nullptr);
    EXPECT_NE(fresh->startFrame, nullptr);
    EXPECT_TRUE(fresh->frameInited);

    auto video = resource->GetBestVideoStream();
    EXPECT_TRUE(video->packetInited);
    EXPECT_TRUE(video->frameInited);
    ASSERT_NE(video->startPacket, nullptr);
}

TEST(ResourceStreamInitToolTest, WithoutContextOrDecoderNothing) {
    auto handle = std::make_shared<FFmpegFileHandle>();
    // The handle is attached but never opened. Null is expected here, unlike the audio case, where
    // an image without pixels comes back.
    handle->Attach(MediaFixture("h264_aac.mp4"), std::make_shared<FFmpegVideoStream>());
    EXPECT_EQ(ResourceStreamInitTool(nullptr, handle, PairF(300, 200)).init(), nullptr);  // not opened
}

TEST(ResourceStreamInitToolTest, SpreadAndCandidateChoice) {
    AVFrame* flat = GreyFrame(0);
    AVFrame* mid = GreyFrame(100);
    AVFrame* high = GreyFrame(200);
    const double flatSpread = ResourceStreamInitTool::Spread(flat);
    const double midSpread = ResourceStreamInitTool::Spread(mid);
    const double highSpread = ResourceStreamInitTool::Spread(high);
    EXPECT_DOUBLE_EQ(flatSpread, 0.0);
    EXPECT_GT(midSpread, 0.0);
    EXPECT_GT(highSpread, midSpread);
    // Redmean distance of black against grey g: sqrt((g/512 + 2)·g² + 4g² + ((255 − g/2)/256 + 2)·g²).
    const double g = 100.0;
    // Half of g is the mean red level of black and grey, which weights the red and blue terms of
    // the distance.
    const double m = g * 0.5;
    // Eight of the nine pixels differ from the black one by the same distance, so the sum is eight
    // times that distance. For g = 100 the distance is about 299.93 and the spread about 2399.5.
    EXPECT_NEAR(midSpread, 8 * std::sqrt((m / 256 + 2) * g * g + 4 * g * g + ((255 - m) / 256 + 2) * g * g), 1e-6);
    EXPECT_DOUBLE_EQ(ResourceStreamInitTool::Spread(nullptr), 0.0);

    struct Case {
        double a, b, c;
        int chosen;
    };
    // The largest spread wins. On a tie the middle candidate comes first, then the first one:
    // three equal values give 1, high-flat-high gives 0 and flat-high-high gives 1.
    for (const Case& c : {Case{flatSpread, flatSpread, flatSpread, 1}, Case{midSpread, midSpread, midSpread, 1},
                          Case{highSpread, midSpread, flatSpread, 0}, Case{flatSpread, midSpread, highSpread, 2},
                          Case{highSpread, flatSpread, highSpread, 0}, Case{flatSpread, highSpread, highSpread, 1}}) {
        EXPECT_EQ(ResourceStreamInitTool::ChooseCandidate(c.a, c.b, c.c), c.chosen) << c.a << " " << c.b << " " << c.c;
    }
    FreeFrame(&flat);
    FreeFrame(&mid);
    FreeFrame(&high);
}
