// Times the GPU colour conversion and the GPU reduction of a 12-megapixel frame on this machine's GL
// (Mesa llvmpipe here) against their CPU peers: the input transform of 8-bit YUV 4:2:0 into RGBA8,
// upload and read-back included, against libswscale; RenderTextureMatrix reducing the frame to
// 1280x720 against OpenCV's INTER_AREA. Prints each time with its ratio to the peer.
// PM_BENCH_BREAKDOWN=1 also times the upload, the draw and the read-back of the transform apart.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "bench/BenchSupport.h"
#include "bench/GLBenchApplication.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"

namespace {

// 4000 x 3000 is 12,000,000 pixels. Keep both even: the chroma planes are filled as exactly 2000 x
// 1500.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// The reduction is uneven, 4000 / 1280 = 3.125 across and 3000 / 720 = about 4.17 down, so the
// area filter has to weight partly covered pixels.
constexpr int kOutWidth = 1280;
constexpr int kOutHeight = 720;
constexpr int kRuns = 5;

// Widths shared by both report lines so that they line up. The longest label now has 37 characters
// and the longest peer name 17.
constexpr int kWhatColumn = 44;
constexpr int kPeerColumn = 28;

}  // namespace

int main(int argc, char** argv) {
    bench::GLBenchApplication app(argc, argv, kWidth, kHeight);

    // A picture with gradients and detail, so that nothing is trivially uniform.
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    // Format and size must be set before this call, which derives the planes from them. It also
    // picks the line sizes, which may be wider than the picture, so the loops below step rows by
    // linesize and not by width.
    if (av_frame_get_buffer(frame, 0) != 0) return 1;
    // Luma stays within 16 to 235. For x = 10, y = 1 the sum is 70 + 3 + 11 = 84, which gives 100.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            frame->data[0][y * frame->linesize[0] + x] =
                static_cast<uint8_t>(16 + (x * 7 + y * 3 + ((x ^ y) & 31)) % 220);
    }
    // Chroma stays within 16 to 239, and p tilts the gradient differently in each plane. At x =
    // 100, y = 50 plane 1 gets 16 + 200 = 216, and plane 2 gets 16 + 250 % 224 = 42.
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < kHeight / 2; ++y) {
            for (int x = 0; x < kWidth / 2; ++x)
                frame->data[p][y * frame->linesize[p] + x] =
                    static_cast<uint8_t>(16 + (x * p + y * (3 - p)) % 224);
        }
    }

    // 48,000,000 bytes; the cast makes the product run in size_t.
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    // Input and output sizes are equal, so the picture is converted but not resized. The context
    // is created and freed outside the timed call.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    // RGBA is packed, so only the first plane is used, with 16,000 bytes a row.
    uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {kWidth * 4, 0, 0, 0};
    const double swscaleMs = bench::BestMs(
        kRuns, [&] { sws_scale(sws, frame->data, frame->linesize, 0, kHeight, dst, dstStride); });
    sws_freeContext(sws);

    // Wraps rgba without copying, so the vector must not be resized while picture is in use. It
    // holds the result of the last swscale run, which makes that the input of the CPU reduction.
    cv::Mat picture(kHeight, kWidth, CV_8UC4, rgba.data());
    cv::Mat reduced;
    const double areaMs = bench::BestMs(
        kRuns, [&] { cv::resize(picture, reduced, cv::Size(kOutWidth, kOutHeight), 0, 0, cv::INTER_AREA); });

    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("bench", true);
    double transformMs = 0, reduceMs = 0;
    {
        // The inner block ends the environment and the frame buffer object before the device is
        // recycled.
        GLEnvironment env(device);
        std::printf("GL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        GLPainter* painter = device->GetPainter();
        FrameBufferObject fbo;
        const PairF size{ValueKey(kWidth), ValueKey(kHeight)};
        Texture2D* source = device->AcquireTexture(size, "bench-source");
        Texture2D* target = device->AcquireTexture(size, "bench-target");
        target->Resize(kWidth, kHeight, ImagePixelFormat::RGBA);
        // Allocated once ahead of the runs, so that the timing holds no allocation.
        std::vector<uint8_t> read(rgba.size());
        transformMs = bench::BestMs(kRuns, [&] {
            source->UploadAVFrame(frame);
            fbo.BindClear(target, false);
            painter->InputTransformPlain(source, nullptr, nullptr);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // Reading into client memory returns only once the pixels are there, so the draw is
            // complete without a glFinish. It must come before Unbind, as it reads from the bound
            // frame buffer.
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            fbo.Unbind(true);
        });

        // Only the presence of the variable is tested, so setting it to 0 switches the breakdown
        // on too.
        if (std::getenv("PM_BENCH_BREAKDOWN")) {
            std::printf("upload %.1f ms\n", bench::BestMs(kRuns, [&] {
                            source->UploadAVFrame(frame);
                            // GL calls may return before their work is done; glFinish waits, so
                            // the time covers the upload and not just its submission.
                            glFinish();
                        }));
            std::printf("draw %.1f ms\n", bench::BestMs(kRuns, [&] {
                            fbo.BindClear(target, false);
                            painter->InputTransformPlain(source, nullptr, nullptr);
                            glFinish();
                            fbo.Unbind(true);
                        }));
            // Fills the same target without sampling a texture, as a base line: what the draw
            // above takes beyond this is roughly the cost of the conversion.
            std::printf("pure colour %.1f ms\n", bench::BestMs(kRuns, [&] {
                            fbo.BindClear(target, false);
                            painter->RenderPureColor({0.2f, 0.3f, 0.4f, 1.0f});
                            glFinish();
                            fbo.Unbind(true);
                        }));
            std::printf("read %.1f ms\n", bench::BestMs(kRuns, [&] {
                            fbo.BindClear(target, false);
                            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
                            fbo.Unbind(true);
                        }));
        }
        Texture2D* small =
            device->AcquireTexture(PairF(ValueKey(kOutWidth), ValueKey(kOutHeight)), "bench-small");
        small->Resize(kOutWidth, kOutHeight, ImagePixelFormat::RGBA);
        std::vector<uint8_t> smallRead(static_cast<size_t>(kOutWidth) * kOutHeight * 4);
        const CanvasInfo canvas(kOutWidth, kOutHeight, ValueKey(1.0));
        // Samples target, the texture the transform draws into. The time includes reading back
        // 1280 x 720 x 4 = 3,686,400 bytes, a step the OpenCV peer does not have.
        reduceMs = bench::BestMs(kRuns, [&] {
            fbo.BindClear(small, true);
            painter->RenderTextureMatrix(target, PairF(ValueKey(0.5), ValueKey(0.5)),
                                         PairF(ValueKey(1), ValueKey(1)), ValueKey(0), canvas, ValueKey(1),
                                         true);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kOutWidth, kOutHeight, GL_RGBA, GL_UNSIGNED_BYTE, smallRead.data());
            fbo.Unbind(true);
        });
        // The textures go back while the environment still exists, ahead of Recycle.
        source->Release();
        target->Release();
        small->Release();
    }
    device->Recycle();
    // Freed only here because the timed uploads read from the frame; the call also sets the
    // pointer to null.
    av_frame_free(&frame);

    bench::ReportRatio("input transform YUV420P -> RGBA8 (GL)", transformMs, "libswscale", swscaleMs,
                       kWhatColumn, kPeerColumn);
    bench::ReportRatio("RenderTextureMatrix to 1280x720 (GL)", reduceMs, "OpenCV INTER_AREA", areaMs,
                       kWhatColumn, kPeerColumn);
    return 0;
}
