// Times the colour editor grading a 12-megapixel frame with its red, green, blue and brightness
// curves on this machine's GL (Mesa llvmpipe here), upload and read-back included, against OpenCV's
// cv::LUT applying the three channel tables to the same RGBA picture on the host (a table cannot
// express the brightness curve, which works on luma). Prints both times and their ratio.

#include <cstdio>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "src/gl/frames/VideoFrame.h"
#include "bench/BenchSupport.h"
#include "bench/GLBenchApplication.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"
#include "src/effects/color/ColorEditor/FixedCurves.h"
#include "src/effects/color/ColorEditor/SmoothBezierCurve.h"
#include "src/effects/color/MultiColor/MultiColor.h"

namespace {

// Builds one synthetic picture and four curves, then sends both through two routes. The host route
// bakes three curves' samples into a lookup table and times it over the picture. The GL route
// hands the same curve objects to the editor and times it twice, once with transfers and once for
// the draw alone. Both routes read the same pixel buffer, which the OpenCV header wraps without
// copying, so the buffer must outlive them and stay unchanged. The GL objects live inside one
// scope, which closes before the device is recycled.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 5;

// The map sorts the nodes by position; of two nodes written at one position, just the first would
// be kept.
SmoothBezierCurve Curve(std::map<ValueKey, ValueKey> nodes) {
    SmoothBezierCurve curve(0.0, 1.0, false);
    curve.SetNodes(nodes);
    return curve;
}

}  // namespace

int main(int argc, char** argv) {
    bench::GLBenchApplication app(argc, argv, kWidth, kHeight);
    FixedCurves::LoadOnce(PM_BENCH_BIN_DIR);

    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            // Integer division keeps the ramp in a byte: x = 2000 gives 127 and the last column,
            // 3999, gives 254.
            p[0] = static_cast<uint8_t>((x * 255) / kWidth);
            p[1] = static_cast<uint8_t>((y * 255) / kHeight);
            // Mixes a fast ramp that wraps at 256 with 0 to 31 of xor noise, so neighbouring
            // pixels differ: x = 100, y = 50 gives 700 + 150 + 22 = 872, stored as 104.
            p[2] = static_cast<uint8_t>((x * 7 + y * 3 + ((x ^ y) & 31)) % 256);
            p[3] = 255;
        }

    const SmoothBezierCurve red = Curve({{0.0, 0.05}, {0.3, 0.2}, {0.7, 0.85}, {1.0, 1.0}});
    const SmoothBezierCurve green = Curve({{0.0, 0.0}, {0.5, 0.6}, {1.0, 0.95}});
    const SmoothBezierCurve blue = Curve({{0.0, 0.1}, {0.6, 0.5}, {1.0, 0.9}});
    const SmoothBezierCurve brightness = Curve({{0.0, 0.0}, {0.25, 0.18}, {0.75, 0.82}, {1.0, 1.0}});

    // The host peer: one cv::LUT call with a four-channel table (alpha unchanged).
    cv::Mat picture(kHeight, kWidth, CV_8UC4, rgba.data());
    // With as many channels in the table as in the picture, cv::LUT looks each channel up in its
    // own column, so the entries below must follow the picture's R, G, B, A order.
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i)
        table.at<cv::Vec4b>(0, i) =
            cv::Vec4b(red.samples[i], green.samples[i], blue.samples[i], static_cast<uint8_t>(i));
    cv::Mat mapped;
    // The warm-up call inside BestMs allocates the result, and the timed calls reuse it.
    const double lutMs = bench::BestMs(kRuns, [&] { cv::LUT(picture, table, mapped); });

    auto editor =
        std::make_shared<ColorEditor>(TimeKey(0.0), TimeKey(1.0), MultiColor::SharedEditorResource(),
                                      static_cast<MediaAttribute*>(nullptr));
    editor->GetRedCurveSetting()->SetValue(TimeKey(0.0), red);
    editor->GetGreenCurveSetting()->SetValue(TimeKey(0.0), green);
    editor->GetBlueCurveSetting()->SetValue(TimeKey(0.0), blue);
    editor->GetBrightnessCurveSetting()->SetValue(TimeKey(0.0), brightness);

    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("bench", true);
    double gradeMs = 0, drawMs = 0;
    bool graded = true;
    {
        // Declared first in the block, so the pool and frames below are destroyed before it, and
        // glGetString has a current context.
        GLEnvironment env(device);
        std::printf("GL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        auto pool = std::make_shared<TempFramePool>(device);
        auto info = std::make_shared<VideoUniversalInfo>(device, pool);
        const PairF size{ValueKey(kWidth), ValueKey(kHeight)};
        auto input = std::make_shared<VideoFrame>();
        input->SetTexture(device->AcquireTexture(size, "bench-source"));
        input->SetSize(kWidth, kHeight);
        auto output = std::make_shared<VideoFrame>();
        output->SetTexture(device->AcquireTexture(size, "bench-target"));
        // Allocated outside the timing, so the read-back measures no allocation.
        std::vector<uint8_t> read(rgba.size());
        FrameBufferObject* fbo = device->GetPainter()->GetFrameBuffer();
        gradeMs = bench::BestMs(kRuns, [&] {
            input->GetTexture()->Create(rgba.data(), kWidth, kHeight, 4, ImagePixelFormat::RGBA);
            input->GetTexture()->SetContentValid(true);
            // The filter call stands left of && so that it runs even after a failure; the other
            // way round, short-circuiting would skip the work being timed.
            graded = editor->filter(info, nullptr, {input}, output) && graded;
            fbo->BindClear(output->GetTexture(), false);
            // Rows are read without padding. At 4000 * 4 = 16000 bytes a row the default alignment
            // would fit too, but an alignment of 1 holds for other widths.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // Reading into host memory waits for the draw to complete, so this timing needs no
            // glFinish.
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            fbo->Unbind(true);
        });
        // The draw alone, on the uploaded frame.
        drawMs = bench::BestMs(kRuns, [&] {
            graded = editor->filter(info, nullptr, {input}, output) && graded;
            // Nothing is read back here, so without this the clock could stop while the draw is
            // still queued.
            glFinish();
        });
        input->GetTexture()->Release();
        output->GetTexture()->Release();
    }
    device->Recycle();
    // A single failed run in either timing suppresses the figures and makes the exit code 1.
    if (!graded) {
        std::printf("the colour editor did not render\n");
        return 1;
    }
    bench::ReportRatio("colour editor, 4 curves (GL, upload + read-back)", gradeMs,
                       "cv::LUT, 3 tables (host)", lutMs, 52, 24);
    std::printf("%-52s %9.1f ms\n", "of which the grade's draw alone (GL)", drawMs);
    return 0;
}
