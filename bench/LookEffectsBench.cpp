// Times the sharpen and shader denoise passes on a 1920 x 1080 frame on this machine's GL (Mesa
// llvmpipe here) against OpenCV's processor peers: sharpen at amount 50 (a 32 x 32 Gaussian in one
// pass) against an unsharp mask of the same strength (cv::GaussianBlur, cv::addWeighted), and the
// denoise at its defaults (3 x 3 patches, 7 x 7 window, h 10) against
// cv::fastNlMeansDenoisingColored with the same sizes and strength. Upload and read-back are outside
// both timings; the GL side ends with glFinish. Prints each time with its ratio to the peer.

#include <cstdio>
#include <memory>
#include <random>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "src/gl/frames/VideoFrame.h"
#include "bench/BenchSupport.h"
#include "bench/GLBenchApplication.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/effects/look/DenoiseAI/DenoiseAI.h"
#include "src/effects/look/DenoiseAI/DenoiseAIResource.h"
#include "src/effects/look/Sharpen/Sharpen.h"
#include "src/effects/look/Sharpen/SharpenResource.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 2;

constexpr int kWhatColumn = 34;
constexpr int kPeerColumn = 32;

}  // namespace

int main(int argc, char** argv) {
    bench::GLBenchApplication app(argc, argv, kWidth, kHeight);

    // A textured, noisy picture: gradients, a grid of edges and Gaussian noise of sigma 10.
    cv::Mat picture(kHeight, kWidth, CV_8UC4);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 10.0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double edge = ((x / 40) + (y / 40)) % 2 ? 40.0 : 0.0;
            cv::Vec4b& p = picture.at<cv::Vec4b>(y, x);
            p[0] = cv::saturate_cast<uchar>(60 + x * 120.0 / kWidth + edge + noise(random));
            p[1] = cv::saturate_cast<uchar>(80 + y * 100.0 / kHeight + edge + noise(random));
            p[2] = cv::saturate_cast<uchar>(120 + edge + noise(random));
            p[3] = 255;
        }
    cv::Mat bgr;
    cv::cvtColor(picture, bgr, cv::COLOR_RGBA2BGR);

    GLDevice* device = GlobalOpenGL::Instance().AcquireDevice("bench", true);
    if (!device) return 1;
    {
        GLEnvironment env(device);
        auto pool = std::make_shared<TempFramePool>(device);
        auto info = std::make_shared<VideoUniversalInfo>(device, pool);
        auto input = pool->CreateFrame(PairF(kWidth, kHeight));
        pool->Mat2GLTex(kWidth, kHeight, 4, picture.data, input->GetTexture());
        input->SetSize(kWidth, kHeight);
        auto output = pool->CreateFrame(PairF(4, 4));

        auto sharpen =
            std::dynamic_pointer_cast<Sharpen>(std::make_shared<SharpenResource>()->CreateEffect(nullptr));
        sharpen->GetValueSetting()->SetValue(TimeKey(0.0), ValueKey(50.0));
        const double gpuSharpen = bench::BestMs(kRuns, [&] {
            sharpen->filter(info, nullptr, {input}, output);
            glFinish();
        });
        // The same unsharp mask on the processor: sigma of amount 50 (r = 15.5), 2.5 x the difference.
        const double sigma = 0.3 * ((15.5 - 1.0) * 0.5 - 1.0) + 0.8;
        cv::Mat blurred, sharpened;
        const double cpuSharpen = bench::BestMs(kRuns, [&] {
            cv::GaussianBlur(bgr, blurred, cv::Size(31, 31), sigma);
            cv::addWeighted(bgr, 3.5, blurred, -2.5, 0.0, sharpened);
        });
        bench::ReportRatio("sharpen 50 (GL)", gpuSharpen, "GaussianBlur + addWeighted", cpuSharpen,
                           kWhatColumn, kPeerColumn);

        auto denoise = std::dynamic_pointer_cast<DenoiseAI>(
            std::make_shared<DenoiseAIResource>()->CreateEffect(nullptr));
        denoise->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
        const double gpuDenoise = bench::BestMs(kRuns, [&] {
            denoise->filter(info, nullptr, {input}, output);
            glFinish();
        });
        cv::Mat denoised;
        const double cpuDenoise =
            bench::BestMs(kRuns, [&] { cv::fastNlMeansDenoisingColored(bgr, denoised, 10.0f, 10.0f, 3, 7); });
        bench::ReportRatio("denoise defaults (GL)", gpuDenoise, "fastNlMeansDenoisingColored", cpuDenoise,
                           kWhatColumn, kPeerColumn);
    }
    device->Recycle();
    return 0;
}
