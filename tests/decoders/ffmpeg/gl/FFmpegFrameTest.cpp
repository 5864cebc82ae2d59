// Decoded media frames: key-picture marks, the audio frame's time and the one-time upload of the
// decoded picture into a texture, on real GL (Mesa through EGL), read back with GL.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/Audio/FFmpegAudioFrame.h"
#include "src/decoders/ffmpeg/FFmpegVideoData.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

AVFrame* Picture(int width, int height, AVPictureType type, int keyFlag) {
    AVFrame* frame = AllocFrame("frame test");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->pict_type = type;
    frame->key_frame = keyFlag;
    EXPECT_EQ(av_frame_get_buffer(frame, 0), 0);
    // Luma rows of 5, 10, 15, ...; chroma 128.
    for (int y = 0; y < height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 5 * (y + 1), width);
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < height / 2; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 128, width / 2);
    }
    return frame;
}

class FFmpegFrameGL : public CurrentDeviceTest {
protected:
    FFmpegFrameGL() : CurrentDeviceTest("FFmpegFrameGL") {}
};

class CountedData : public FFmpegVideoData {
public:
    explicit CountedData(int& released) : released(released) {}
    ~CountedData() override { ++released; }
    int& released;
};

}  // namespace

TEST(FFmpegFrameTest, KeyPicturesAreMarkedAsTheStartOfARun) {
    struct Case {
        AVPictureType type;
        int keyFlag;
        bool key;
    };
    for (const Case& c : {Case{AV_PICTURE_TYPE_I, 0, true}, Case{AV_PICTURE_TYPE_I, 1, true},
                          Case{AV_PICTURE_TYPE_NONE, 1, true}, Case{AV_PICTURE_TYPE_NONE, 0, false},
                          Case{AV_PICTURE_TYPE_P, 1, false}, Case{AV_PICTURE_TYPE_B, 0, false}}) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.keyFlag);
        auto frame = MakeFFmpegVideoFrame(Picture(16, 8, c.type, c.keyFlag));
        EXPECT_EQ(frame->GetAfterSeek(), c.key);
        EXPECT_EQ(frame->GetWidth(), 16);
        EXPECT_EQ(frame->GetHeight(), 8);
        EXPECT_FALSE(frame->IsEndMarker());
    }
}

TEST(FFmpegFrameTest, FramesFreeTheirPictureAndDeviceDataWithTheLastHolder) {
    const int64_t before = GetAVFramePoolCounts().liveFrames;
    int released = 0;
    {
        auto frame = MakeFFmpegVideoFrame(Picture(16, 8, AV_PICTURE_TYPE_I, 1));
        frame->SetVideoData(std::make_shared<CountedData>(released));
        auto second = frame;
        EXPECT_EQ(GetAVFramePoolCounts().liveFrames, before + 1);
        frame.reset();
        EXPECT_EQ(released, 0);
        auto taken = second->TakeVideoData();
        EXPECT_NE(taken, nullptr);
        EXPECT_EQ(second->TakeVideoData(), nullptr);
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(GetAVFramePoolCounts().liveFrames, before);
}

TEST(FFmpegFrameTest, AudioTimeFollowsPtsAndIgnoresACachedTime) {
    AVFrame* samples = AllocFrame("frame test");
    auto frame = MakeFFmpegAudioFrame(samples);
    frame->SetPts(88200);
    frame->SetTimebase(Rational{1, 44100, ValueKey(-1.0)});
    frame->SetTime(TimeKey(5.0));
    EXPECT_NEAR(static_cast<double>(frame->GetTime(false)), 2000.0, 1e-6);
    EXPECT_EQ(frame->GetFrame(), samples);
    // A plain media frame answers with the cached time.
    MediaFrame plain;
    plain.SetPts(88200);
    plain.SetTimebase(Rational{1, 44100, ValueKey(-1.0)});
    plain.SetTime(TimeKey(5.0));
    EXPECT_NEAR(static_cast<double>(plain.GetTime(false)), 5.0, 1e-6);
}

TEST_F(FFmpegFrameGL, AnEmptyFrameHasNoPictureAndNothingToSync) {
    auto frame = MakeFFmpegVideoFrame(nullptr);
    EXPECT_FALSE(frame->HasNativeFrame());
    EXPECT_EQ(frame->GetNativeFrame(), nullptr);
    EXPECT_EQ(frame->GetWidth(), 0);
    EXPECT_EQ(frame->GetHeight(), 0);
    frame->SyncTexture(device);
    EXPECT_FALSE(frame->HasTexture());
    frame->WaitTexture();
}

TEST_F(FFmpegFrameGL, TheFirstSyncUploadsOnceAndLaterOnesDoNothing) {
    AVFrame* picture = Picture(64, 48, AV_PICTURE_TYPE_I, 1);
    auto frame = MakeFFmpegVideoFrame(picture);
    // A call without a device uploads nothing and leaves the upload to the next one.
    frame->SyncTexture(nullptr);
    EXPECT_FALSE(frame->HasTexture());
    frame->SyncTexture(device);
    ASSERT_TRUE(frame->HasTexture());
    Texture2D* texture = frame->GetTexture();
    int width = 0;
    int height = 0;
    texture->GetSize(width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(texture->GetFormat(), TextureFormatFromPixelFormat(AV_PIX_FMT_YUV420P));
    texture->WaitFence();
    // The luma plane as GL holds it: the decoded rows, byte for byte (read rows bottom-up).
    const std::vector<uint8_t> luma = ReadPlane(*fbo, texture, 0, 64 * 48);
    ASSERT_EQ(luma.size(), 64u * 48u);
    std::vector<int> rows;
    for (int y = 0; y < 48; ++y) {
        rows.push_back(luma[y * 64]);
        for (int x = 1; x < 64; ++x) ASSERT_EQ(luma[y * 64 + x], luma[y * 64]) << y;
    }
    // The rows in order, whichever way up the texture holds them.
    if (rows.front() > rows.back()) std::reverse(rows.begin(), rows.end());
    for (int y = 0; y < 48; ++y) EXPECT_EQ(rows[y], 5 * (y + 1));
    // The picture stays with the frame; the texture took a reference of its own.
    EXPECT_EQ(frame->GetNativeFrame(), picture);

    // A second sync, even with another device, changes nothing.
    GLDevice* other = GlobalOpenGL::Instance().AcquireDevice("FFmpegFrameGL other", true);
    ASSERT_NE(other, nullptr);
    frame->SyncTexture(other);
    frame->SyncTexture(device);
    EXPECT_EQ(frame->GetTexture(), texture);
    other->Recycle();
}
