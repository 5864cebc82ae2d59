/*
 * Exercises textures and their pool on real GL: plane layouts, uploads from FFmpeg frames, storage
 * and fences, the limit on textures in use, and sharing between devices. Most upload checks take
 * the same path: MakeFrame fills a frame with seeded bytes, UploadAVFrame sends it to the texture,
 * and ReadPlane fetches a plane to compare with PlaneBytes. Textures are borrowed from a device's
 * pool and must go back through Release, or be discarded or destroyed, because the pool counts
 * those in use and blocks at its limit. The default texture format is shared state, so a test that
 * changes it sets it back.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/gl/opengl/TexturePool.h"

namespace {

PairF Size(double w, double h) {
    return PairF(ValueKey(w), ValueKey(h));
}

// A frame of the format filled with seeded bytes; `align` sets the line padding (1: none). Padding
// bytes are 0xEE so that a read past a row shows up.
AVFrame* MakeFrame(AVPixelFormat format, int width, int height, int align, unsigned seed) {
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Format, width and height must be set before this call, because FFmpeg derives the plane
    // sizes from them. On failure the frame is freed and the caller gets null.
    if (av_frame_get_buffer(frame, align) != 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    std::mt19937 rng(seed);
    // Holds the visible bytes per row, while linesize also counts the padding.
    int rowBytes[4] = {};
    av_image_fill_linesizes(rowBytes, format, width);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 4 && frame->data[p]; ++p) {
        // Only planes 1 and 2 carry chroma and shrink, rounding up: height 5 becomes 3 for 4:2:0.
        // Plane 3 holds alpha and keeps the full height.
        const int h = (p == 1 || p == 2) ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = frame->data[p] + static_cast<ptrdiff_t>(y) * frame->linesize[p];
            for (int x = 0; x < frame->linesize[p]; ++x)
                row[x] = x < rowBytes[p] ? static_cast<uint8_t>(rng()) : 0xEE;
        }
    }
    return frame;
}

// The visible bytes of a plane, rows top to bottom, without padding.
std::vector<uint8_t> PlaneBytes(const AVFrame* frame, int plane) {
    int rowBytes[4] = {};
    const auto format = static_cast<AVPixelFormat>(frame->format);
    av_image_fill_linesizes(rowBytes, format, frame->width);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const int h =
        (plane == 1 || plane == 2) ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
        // Copies the visible part of the row alone, so frames with different padding give
        // comparable bytes.
        out.insert(out.end(), row, row + rowBytes[plane]);
    }
    return out;
}

class TextureTest : public CurrentDeviceTest {
protected:
    TextureTest() : CurrentDeviceTest("TextureTest") {}
};

}  // namespace

TEST_F(TextureTest, PlaneSizesFollowTheFormat) {
    Texture2D* t = device->AcquireTexture(Size(5, 3), "planes");
    struct Case {
        ImagePixelFormat format;
        int w1, h1;
        int rowLength2;
    } cases[] = {
        {ImagePixelFormat::YUV420P, 3, 2, 3}, {ImagePixelFormat::YUV422P, 3, 3, 3},
        {ImagePixelFormat::YUV444P, 5, 3, 5}, {ImagePixelFormat::NV12, 3, 2, 0},
        {ImagePixelFormat::P410, 5, 3, 0},    {ImagePixelFormat::AYUV64, 5, 3, 0},
        {ImagePixelFormat::RGBA, 5, 3, 0},
    };
    // An odd size shows the rounding: halving 5 x 3 gives 3 x 2 chroma samples, not 2 x 1. Formats
    // with a single plane report the full size for plane 1, and the row length of plane 2 is 0
    // where the format has no third plane.
    for (const Case& c : cases) {
        t->Resize(5, 3, c.format);
        int w = 0, h = 0;
        t->GetPlaneSize(1, w, h);
        EXPECT_EQ(w, c.w1) << static_cast<int>(c.format);
        EXPECT_EQ(h, c.h1) << static_cast<int>(c.format);
        EXPECT_EQ(t->GetRowLength(2), c.rowLength2) << static_cast<int>(c.format);
    }
    // The P410 chroma plane is one full-size two-channel 16-bit plane.
    t->Resize(5, 3, ImagePixelFormat::P410);
    EXPECT_EQ(GetPixelFormatLayout(ImagePixelFormat::P410).internalFormat1, static_cast<unsigned>(GL_RG16));
    t->Release();
}

TEST(ImagePixelFormatTest, MappingAndClasses) {
    // The J formats differ from the plain ones in colour range and not in memory layout, so both
    // share one texture format.
    EXPECT_EQ(TextureFormatFromPixelFormat(AV_PIX_FMT_YUVJ420P), ImagePixelFormat::YUV420P);
    EXPECT_EQ(TextureFormatFromPixelFormat(AV_PIX_FMT_P410LE), ImagePixelFormat::P410);
    {
        LogCapture log;
        // A format without a mapping falls back to RGBA and leaves a log message, which a caller
        // can't tell from a real RGBA frame by the return value alone.
        EXPECT_EQ(TextureFormatFromPixelFormat(AV_PIX_FMT_GRAY8), ImagePixelFormat::RGBA);
        EXPECT_TRUE(log.Contains("Wrong AVFrame format for ImagePixelFormat."));
    }
    EXPECT_TRUE(TextureFormatIsYuv(ImagePixelFormat::NV12));
    EXPECT_FALSE(TextureFormatIsYuv(ImagePixelFormat::RGBA16F));
    EXPECT_TRUE(TextureFormatIs422(ImagePixelFormat::P210));
    EXPECT_TRUE(TextureFormatIs444(ImagePixelFormat::AYUV64));
    EXPECT_FALSE(TextureFormatIs444(ImagePixelFormat::YUV420P));
    // Counts the bits above 8 per component: 12 - 8 = 4 here and 16 - 8 = 8 for AYUV64.
    EXPECT_EQ(TextureFormatBitsMinus8(ImagePixelFormat::YUV420P12), 4);
    EXPECT_EQ(TextureFormatBitsMinus8(ImagePixelFormat::AYUV64), 8);
    EXPECT_EQ(TextureFormatBitsMinus8(ImagePixelFormat::NV12), 0);
    EXPECT_FALSE(DefaultTextureIsHalfFloat());
}

// The default format is RGBA unless HDR output chose half-float; textures sized by default follow it.
TEST_F(TextureTest, DefaultFormatIsRgbaOrHalfFloat) {
    // Errors that earlier tests on this context left pending are not this test's.
    for (int pending = 0; pending < 16 && glGetError() != GL_NO_ERROR; ++pending) {
    }
    EXPECT_EQ(DefaultTextureFormat(), ImagePixelFormat::RGBA);
    // Refused formats must leave the default as it was, which the check after them confirms.
    EXPECT_FALSE(SetDefaultTextureFormat(ImagePixelFormat::NV12));
    EXPECT_FALSE(SetDefaultTextureFormat(ImagePixelFormat::RGB24));
    EXPECT_EQ(DefaultTextureFormat(), ImagePixelFormat::RGBA);
    Texture2D* t = device->AcquireTexture(Size(6, 4), "default");
    // No format is passed, so the texture takes the default at the time of the call. Changing the
    // default later does not alter a texture until it is resized.
    t->ResizeMultisample(6, 4, 0);
    EXPECT_EQ(t->GetFormat(), ImagePixelFormat::RGBA);
    ASSERT_TRUE(SetDefaultTextureFormat(ImagePixelFormat::RGBA16F));
    EXPECT_TRUE(DefaultTextureIsHalfFloat());
    t->ResizeMultisample(6, 4, 4);
    EXPECT_EQ(t->GetFormat(), ImagePixelFormat::RGBA16F);
    EXPECT_TRUE(t->IsHalfFloat());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The default outlives this test, and other tests expect RGBA, so it is put back.
    ASSERT_TRUE(SetDefaultTextureFormat(ImagePixelFormat::RGBA));
    EXPECT_FALSE(DefaultTextureIsHalfFloat());
    t->Release();
}

// Every FFmpeg format with an id of its own uploads and reads back byte-exact, plane by plane, with
// tight rows and with padded rows (whose padding must never reach the texture).
TEST_F(TextureTest, EveryMappedFormatRoundTrips) {
    const AVPixelFormat formats[] = {
        AV_PIX_FMT_RGB24,       AV_PIX_FMT_BGR24,        AV_PIX_FMT_RGBA,        AV_PIX_FMT_ARGB,
        AV_PIX_FMT_BGRA,        AV_PIX_FMT_ABGR,         AV_PIX_FMT_NV12,        AV_PIX_FMT_P010LE,
        AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUVJ420P,     AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUVJ422P,
        AV_PIX_FMT_YUV444P,     AV_PIX_FMT_YUVJ444P,     AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV422P10LE,
        AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUVA444P10LE, AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_YUV422P12LE,
        AV_PIX_FMT_YUV444P12LE, AV_PIX_FMT_YUVA444P12LE, AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_YUV422P16LE,
        AV_PIX_FMT_YUV444P16LE, AV_PIX_FMT_YUVA444P16LE, AV_PIX_FMT_P210LE,      AV_PIX_FMT_P410LE,
        AV_PIX_FMT_AYUV64LE,
    };
    // Both sides are odd, so 4:2:0 chroma planes round up to 4 x 3. One texture serves the whole
    // list, which makes it change its storage from format to format.
    Texture2D* t = device->AcquireTexture(Size(7, 5), "roundtrip");
    unsigned seed = 1;
    for (AVPixelFormat format : formats) {
        for (int align : {1, 64}) {
            // A new seed for each frame means that pixels left over from the previous upload can't
            // pass for the new ones.
            AVFrame* frame = MakeFrame(format, 7, 5, align, seed++);
            ASSERT_NE(frame, nullptr) << av_get_pix_fmt_name(format);
            t->UploadAVFrame(frame);
            ASSERT_TRUE(t->GetContentValid());
            EXPECT_EQ(t->GetFormat(), TextureFormatFromPixelFormat(format));
            const int planes = av_pix_fmt_count_planes(format);
            for (int p = 0; p < planes; ++p) {
                const std::vector<uint8_t> expected = PlaneBytes(frame, p);
                // The byte count comes from the frame's own visible rows, so the comparison covers
                // the whole plane and no padding.
                const std::vector<uint8_t> actual = ReadPlane(*fbo, t, p, expected.size());
                // Texture rows run bottom-up in GL, but Export reads row 0 first: the same order as
                // uploaded, so the bytes compare directly.
                EXPECT_EQ(actual, expected)
                    << av_get_pix_fmt_name(format) << " plane " << p << " align " << align;
            }
            av_frame_free(&frame);
        }
    }
    t->Release();
}

TEST_F(TextureTest, ExportKeepsMemoryOrderForBgraAndNv12Chroma) {
    Texture2D* t = device->AcquireTexture(Size(6, 4), "order");
    AVFrame* bgra = MakeFrame(AV_PIX_FMT_BGRA, 2, 1, 1, 0);
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // B, G, R, A twice
    std::memcpy(bgra->data[0], pixels, 8);
    t->UploadAVFrame(bgra);
    // An export that swapped the channels to RGBA would begin 3, 2, 1, 4.
    EXPECT_EQ(ReadPlane(*fbo, t, 0, 8), std::vector<uint8_t>(pixels, pixels + 8));
    av_frame_free(&bgra);

    // A chroma row has 6 visible bytes but is padded to a multiple of 32, so the comparison fails
    // if padding gets into the texture.
    AVFrame* nv12 = MakeFrame(AV_PIX_FMT_NV12, 6, 4, 32, 5);
    t->UploadAVFrame(nv12);
    // Plane 1 of a 6x4 NV12 texture: 3x2 pairs of bytes.
    EXPECT_EQ(ReadPlane(*fbo, t, 1, 12), PlaneBytes(nv12, 1));
    av_frame_free(&nv12);
    t->Release();
}

TEST_F(TextureTest, UnmappedFormatIsConvertedWithSwscale) {
    LogCapture log;
    Texture2D* t = device->AcquireTexture(Size(5, 3), "bgr0");
    AVFrame* frame = MakeFrame(AV_PIX_FMT_BGR0, 5, 3, 64, 9);
    t->UploadAVFrame(frame);
    EXPECT_TRUE(log.Contains("Wrong AVFrame format for ImagePixelFormat."));
    EXPECT_EQ(t->GetFormat(), ImagePixelFormat::RGBA);
    const std::vector<uint8_t> source = PlaneBytes(frame, 0);
    const std::vector<uint8_t> rgba = ReadPlane(*fbo, t, 0, source.size());
    // The source order is B, G, R and an unused byte, so red and blue change places. The fourth
    // byte holds random data in the frame and must come out as opaque alpha.
    for (size_t i = 0; i < source.size(); i += 4) {
        EXPECT_EQ(rgba[i + 0], source[i + 2]);
        EXPECT_EQ(rgba[i + 1], source[i + 1]);
        EXPECT_EQ(rgba[i + 2], source[i + 0]);
        EXPECT_EQ(rgba[i + 3], 255);
    }
    av_frame_free(&frame);
    t->Release();
}

TEST_F(TextureTest, CorruptFrameIsRefused) {
    LogCapture log;
    Texture2D* t = device->AcquireTexture(Size(4, 4), "corrupt");
    AVFrame* frame = MakeFrame(AV_PIX_FMT_RGBA, 8, 2, 1, 3);
    // Eight RGBA pixels need 32 bytes per row. The frame is still freed correctly, because FFmpeg
    // releases it through its buffer references and not through linesize.
    frame->linesize[0] = 4;  // rows narrower than the image
    t->UploadAVFrame(frame);
    EXPECT_FALSE(t->GetContentValid());
    EXPECT_TRUE(log.Contains("narrower"));
    av_frame_free(&frame);
    t->Release();
}

TEST_F(TextureTest, ARefusedFrameLeavesTheTextureAsItWas) {
    Texture2D* t = device->AcquireTexture(Size(4, 4), "kept");
    AVFrame* good = MakeFrame(AV_PIX_FMT_RGBA, 4, 4, 1, 11);
    t->UploadAVFrame(good);
    const std::vector<uint8_t> before = ReadPlane(*fbo, t, 0, 4 * 4 * 4);
    ASSERT_EQ(before, PlaneBytes(good, 0));
    // An RGBA frame of another size and a YUV frame, each with a plane narrower than its rows.
    AVFrame* narrow = MakeFrame(AV_PIX_FMT_RGBA, 8, 2, 1, 3);
    narrow->linesize[0] = 4;
    AVFrame* chroma = MakeFrame(AV_PIX_FMT_NV12, 6, 4, 1, 5);
    // The chroma rows need 6 bytes, while the luma plane stays valid. The refusal therefore has to
    // look at plane 1 too before the texture is changed in any way.
    chroma->linesize[1] = 2;
    for (AVFrame* refused : {narrow, chroma}) {
        // A capture of its own for each frame, so the second refusal can't pass on the message of
        // the first.
        LogCapture log;
        t->UploadAVFrame(refused);
        EXPECT_TRUE(log.Contains("narrower"));
        int w = 0, h = 0;
        t->GetSize(w, h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 4);
        EXPECT_EQ(t->GetFormat(), ImagePixelFormat::RGBA);
        EXPECT_TRUE(t->GetContentValid());
        // Neither the size, the format nor the pixels may follow the refused frame: 8 x 2 would
        // hold as many pixels as 4 x 4, so the size is checked as well as the bytes.
        EXPECT_EQ(ReadPlane(*fbo, t, 0, 4 * 4 * 4), before);
    }
    av_frame_free(&good);
    av_frame_free(&narrow);
    av_frame_free(&chroma);
    t->Release();
}

TEST_F(TextureTest, CreateWithPaddedRowsReadsEachRowOnce) {
    Texture2D* t = device->AcquireTexture(Size(5, 3), "create");
    // 5 RGB pixels are 15 bytes, padded to 16 with alignment 4.
    std::vector<uint8_t> data(16 * 3);
    // Marks the last byte of each 16-byte row, which is padding. Reading rows as 15 bytes would
    // shift the second row by one and bring the marker into the image.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 16 == 15 ? 0xEE : i);
    t->Create(data.data(), 5, 3, 4, ImagePixelFormat::RGB24);
    std::vector<uint8_t> out(16 * 3, 0);
    // Export reads from the bound frame buffer, so the texture is attached first, without clearing
    // it.
    fbo->BindClear(t, false);
    t->Export(out.data(), 0, 4);
    fbo->Unbind(false);
    for (int y = 0; y < 3; ++y) {
        // Compares 15 bytes per row and leaves out byte 15, which is padding and has no defined
        // content.
        for (int x = 0; x < 15; ++x) EXPECT_EQ(out[y * 16 + x], data[y * 16 + x]);
    }
    // GL accepts row alignments of 1, 2, 4 and 8, so 3 is refused with an exception.
    EXPECT_THROW(t->Create(data.data(), 5, 3, 3, ImagePixelFormat::RGB24), std::runtime_error);
    t->Release();
}

TEST_F(TextureTest, ResizeKeepsOrRespecifiesStorage) {
    Texture2D* t = device->AcquireTexture(Size(4, 4), "resize");
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x5A);
    t->Create(pixels.data(), 4, 4, 1, ImagePixelFormat::RGBA);
    // Uses up the fence that Create left, so a fence seen later must come from Resize.
    t->WaitFence();
    EXPECT_FALSE(t->HasFence());
    // Same size and format with valid content: pixels stay, no fence.
    t->Resize(4, 4, ImagePixelFormat::RGBA);
    EXPECT_FALSE(t->HasFence());
    EXPECT_EQ(ReadPlane(*fbo, t, 0, pixels.size()), pixels);
    // 0 x 0: no storage; allocation, capacity and fence unchanged.
    const int capacity = t->GetCapacityWidth();
    t->Resize(0, 0, ImagePixelFormat::RGBA);
    EXPECT_FALSE(t->HasFence());
    EXPECT_EQ(t->GetCapacityWidth(), capacity);
    // Invalid content: the storage is specified again and fenced.
    t->SetContentValid(false);
    t->Resize(4, 4, ImagePixelFormat::RGBA);
    EXPECT_TRUE(t->HasFence());
    t->WaitFence();
    t->WaitFence();  // returns at once
    EXPECT_FALSE(t->HasFence());

    // Index 5 yields 0. Index 4 follows the content flag: 0 while the content is invalid,
    // otherwise the same id as plane 0.
    EXPECT_EQ(t->GetTextureId(5), 0u);
    t->SetContentValid(false);
    EXPECT_EQ(t->GetTextureId(4), 0u);
    t->SetContentValid(true);
    EXPECT_EQ(t->GetTextureId(4), t->GetTextureId(0));
    t->Release();
    EXPECT_FALSE(t->GetContentValid());
    EXPECT_STREQ(t->GetName(), "");
}

TEST_F(TextureTest, PoolBlocksAtItsLimitUntilATextureComesBack) {
    TexturePool& pool = device->GetTexturePool();
    const int start = pool.InUseCount();
    std::vector<Texture2D*> held;
    // Counts from the number already in use, so the pool is filled exactly to its limit whatever
    // was borrowed before.
    for (int i = start; i < pool.GetLimit(); ++i) held.push_back(device->AcquireTexture(Size(1, 1), "held"));
    ASSERT_EQ(pool.InUseCount(), pool.GetLimit());

    std::atomic<Texture2D*> got{nullptr};
    // This thread makes no GL context current. It can do without one because it gets back an
    // existing texture, which the later comparison with back confirms.
    std::thread waiter([&] { got = pool.Acquire(Size(1, 1), "waiter"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(got.load(), nullptr);
    Texture2D* back = held.back();
    // Taken off the list because the waiter owns the texture next. Left there, it would be
    // released twice at the end.
    held.pop_back();
    back->Release();
    waiter.join();
    EXPECT_EQ(got.load(), back);

    // Discarding also wakes a waiter (a new texture is then made, which needs this context).
    std::atomic<bool> done{false};
    // A plain pointer is enough, as it is read only after the join. The flag beside it is atomic
    // because it is read while the thread still runs.
    Texture2D* second = nullptr;
    std::thread waiter2([&] {
        GLDevice* other = GlobalOpenGL::Instance().AcquireDevice("waiter2", true);
        GLEnvironment otherEnv(other);
        second = pool.Acquire(Size(1, 1), "waiter2");
        done = true;
        other->Recycle();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    Texture2D* doomed = held.back();
    held.pop_back();
    // Discard frees a place without handing a texture back, and it nulls the pointer passed in.
    Texture2D::Discard(doomed);
    EXPECT_EQ(doomed, nullptr);
    waiter2.join();
    ASSERT_NE(second, nullptr);
    held.push_back(second);
    // The texture the first waiter received goes back with the rest, so the shared pool is left
    // with none of this test's textures in use.
    held.push_back(got.load());
    for (Texture2D* t : held) t->Release();
}

TEST_F(TextureTest, TakeSurplusKeepsWhatTheCountAllows) {
    // A device of its own, so that the counts below don't depend on textures borrowed by the
    // fixture or other tests.
    GLDevice* own = GlobalOpenGL::Instance().AcquireDevice("surplus", true);
    GLEnvironment ownEnv(own);
    TexturePool& pool = own->GetTexturePool();
    // A count of -1 is never above the number in use, so all free textures go. This clears what
    // the device may have kept from earlier use and makes the exact counts below possible.
    for (Texture2D* t : pool.TakeSurplus(-1)) Texture2D::Destroy(t, true);
    std::vector<Texture2D*> all;
    for (int i = 0; i < 8; ++i) all.push_back(own->AcquireTexture(Size(1, 1), "s"));
    for (int i = 3; i < 8; ++i) all[i]->Release();
    ASSERT_EQ(pool.InUseCount(), 3);
    ASSERT_EQ(pool.FreeCount(), 5u);
    // Three are in use, so a count of 6 leaves room for 6 - 3 = 3 free ones, and 5 - 3 = 2 are
    // handed out.
    std::list<Texture2D*> surplus = pool.TakeSurplus(6);
    EXPECT_EQ(surplus.size(), 2u);
    EXPECT_EQ(pool.FreeCount(), 3u);
    for (Texture2D* t : surplus) {
        // Surplus textures no longer belong to a pool, so the caller must destroy them instead of
        // releasing them.
        EXPECT_EQ(t->GetPool(), nullptr);
        Texture2D::Destroy(t, true);
    }
    surplus = pool.TakeSurplus(2);  // not above the number in use: all free ones go
    EXPECT_EQ(surplus.size(), 3u);
    for (Texture2D* t : surplus) Texture2D::Destroy(t, true);
    // Only the first three entries may still be touched. The others were released above and have
    // since been destroyed.
    for (int i = 0; i < 3; ++i) all[i]->Release();
    own->Recycle();
}

// A texture filled on one thread's device is sampled by a shader on another device after its fence.
TEST(TextureFence, FilledOnOneDeviceSampledOnAnother) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* producer = global.AcquireDevice("producer", true);
    GLDevice* consumer = global.AcquireDevice("consumer", true);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    Texture2D* source = nullptr;
    // Joined at once, so the two threads never overlap and source needs no lock. The join orders
    // the CPU work only; the GPU work of the two contexts is ordered by the fence.
    std::thread([&] {
        GLEnvironment env(producer);
        source = producer->AcquireTexture(Size(8, 8), "source");
        source->Create(pixels.data(), 8, 8, 1, ImagePixelFormat::RGBA);
    }).join();
    ASSERT_TRUE(source->HasFence());

    std::vector<uint8_t> sampled;
    std::thread([&] {
        GLEnvironment env(consumer);
        // Must come before the draw, or the shader could sample the texture before the upload on
        // the other context has finished.
        source->WaitFence();
        // Builds a triangle from the vertex number without a vertex buffer. Numbers 0, 1 and 2
        // give p = (0, 0), (2, 0) and (0, 2), hence the corners (-1, -1), (3, -1) and (-1, 3). It
        // covers the whole viewport, with uv running from 0 to 1 across the visible part.
        const char* vs =
            "#version 330 core\nout vec2 uv;\nvoid main(){ vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID "
            "& 2);\n"
            " uv = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n";
        const char* fs =
            "#version 330 core\nin vec2 uv; uniform sampler2D tex; out vec4 color;\n"
            "void main(){ color = texture(tex, uv); }\n";
        const unsigned program = global.CreateProgram(vs, fs, "sample", nullptr);
        ASSERT_NE(program, 0u);
        // The same size as the source, so each fragment samples the centre of one texel and the
        // copy is exact.
        Texture2D* target = consumer->AcquireTexture(Size(8, 8), "target");
        target->Resize(8, 8, ImagePixelFormat::RGBA);
        FrameBufferObject fbo;
        ASSERT_TRUE(fbo.Bind(target));
        GLuint vao = 0;
        // The core profile refuses to draw without a bound vertex array object, even when the
        // shader reads no attributes.
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        source->BindPlane(0, GL_TEXTURE_2D);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Detaches the target after the draw, so that ReadPlane can attach it for its own read.
        fbo.Unbind(true);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        sampled = ReadPlane(fbo, target, 0, pixels.size());
        target->Release();
        // The texture came from the producer's device but is released on the consumer's thread.
        // Both textures go back before the devices are recycled.
        source->Release();
    }).join();
    // The uv origin is the first row in both textures, so the bytes compare directly without a
    // flip.
    EXPECT_EQ(sampled, pixels);
    producer->Recycle();
    consumer->Recycle();
}
