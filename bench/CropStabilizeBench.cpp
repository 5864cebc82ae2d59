// Times the crop and the stabilisation passes on a 12-megapixel frame on this machine's GL (Mesa
// llvmpipe here) against OpenCV doing the same resampling on the CPU: a crop turned by 30 degrees with
// 20 % margins (the crop's own pixel size out) against cv::warpAffine into that size, and a
// stabilisation motion (turn, shift, 5 % trim) against cv::warpPerspective. Upload and read-back are
// outside both timings; the GL side ends with glFinish. Prints each time with its ratio to the peer.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/VideoAttribute.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/model/effectmodel/VideoStream.h"
#include "bench/BenchSupport.h"
#include "bench/GLBenchApplication.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/effects/geometry/Cropper/CropperResource.h"
#include "src/effects/geometry/Cropper/ICropper.h"
#include "src/effects/geometry/Stabilization/Stabilization.h"
#include "src/effects/geometry/Stabilization/StabilizationResource.h"

namespace {

// Puts one generated picture through two effects, each beside an OpenCV matrix built to describe
// the same geometry. The picture is uploaded once, and the crop and the stabilisation share the
// input and output frames. Each section sets its effect up, filters once to see that something is
// drawn, times the filter, then times the OpenCV call and prints the ratio. The effect's settings
// and its peer's matrix are written separately, so a change to an angle, margin, shift or trim has
// to be made in both.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 5;
constexpr double kPi = 3.14159265358979323846;

// Gives the crop's owner a frame size and nothing to decode.
class BenchStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

constexpr int kWhatColumn = 40;
constexpr int kPeerColumn = 24;

}  // namespace

int main(int argc, char** argv) {
    bench::GLBenchApplication app(argc, argv, kWidth, kHeight);

    cv::Mat picture(kHeight, kWidth, CV_8UC4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Pattern with detail in each colour channel, so the resampling has no flat areas: x =
            // 100, y = 50 gives 97, 86, 50 and an opaque alpha.
            picture.at<cv::Vec4b>(y, x) =
                cv::Vec4b(static_cast<uchar>((x * 7 + y * 3) % 251), static_cast<uchar>((x ^ y) & 255),
                          static_cast<uchar>(y % 256), 255);
        }
    }

    GLDevice* device = GlobalOpenGL::Instance().AcquireDevice("bench", true);
    if (!device) return 1;
    {
        GLEnvironment env(device);  // makes the device current for the scope
        auto pool = std::make_shared<TempFramePool>(device);
        auto info = std::make_shared<VideoUniversalInfo>(device, pool);
        auto input = pool->CreateFrame(PairF(kWidth, kHeight));
        // Passes a bare pointer with no row stride, which works because a Mat that allocates its
        // own pixels stores its rows without gaps.
        pool->Mat2GLTex(kWidth, kHeight, 4, picture.data, input->GetTexture());
        input->SetSize(kWidth, kHeight);
        auto output = pool->CreateFrame(PairF(4, 4));

        // The crop.
        auto stream = std::make_shared<BenchStream>();
        stream->width = kWidth;
        stream->height = kHeight;
        auto attribute =
            std::make_shared<VideoAttribute>(nullptr, stream, MediaAttribute::EffectList{}, nullptr);
        // Through the interface: the crop's own header and the device's both name a MouseShape.
        auto crop =
            std::dynamic_pointer_cast<ICropper>(std::make_shared<CropperResource>()->CreateEffect(nullptr));
        if (!crop) return 1;
        // Takes a raw pointer, so the attribute has to outlive the crop; being declared earlier in
        // the same scope, it does.
        crop->SetOwner(attribute.get());
        for (const auto& margin : {crop->GetLeftSetting(), crop->GetRightSetting(), crop->GetTopSetting(),
                                   crop->GetBottomSetting()})
            margin->SetValue(TimeKey(0.0), ValueKey(0.2));
        crop->GetRotateSetting()->SetValue(TimeKey(0.0), Angle(30.0f));
        // An untimed run that checks the result, since the timed lambda below ignores what filter
        // returns.
        if (!crop->filter(info, nullptr, {input}, output)) {
            std::printf("the crop drew nothing\n");
            return 1;
        }
        const double gpuCrop = bench::BestMs(kRuns, [&] {
            crop->filter(info, nullptr, {input}, output);
            glFinish();
        });
        // Margins of 0.2 on both sides leave 0.6 of each dimension: 2400 x 1800. Multiplying
        // before dividing keeps the integer arithmetic exact.
        const int ow = kWidth * 6 / 10, oh = kHeight * 6 / 10;
        const double theta = 30.0 * kPi / 180.0;
        // The smallest zoom at which the turned picture still covers the whole frame. For 30
        // degrees the width asks for (3464 + 1500) / 4000 = 1.24 and the height for (2000 + 2598)
        // / 3000 = 1.53; the larger wins, as the smaller would leave empty corners.
        const double k = std::max((kWidth * std::cos(theta) + kHeight * std::sin(theta)) / kWidth,
                                  (kWidth * std::sin(theta) + kHeight * std::cos(theta)) / kHeight);
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(kWidth / 2.0f, kHeight / 2.0f), 30.0, k);
        // The matrix turns about the centre of the full frame; moving the result by 800 and 600
        // pixels brings the crop's top left corner to the origin of the smaller output.
        turn.at<double>(0, 2) -= kWidth * 0.2;
        turn.at<double>(1, 2) -= kHeight * 0.2;
        cv::Mat cropped;
        const double cpuCrop = bench::BestMs(
            kRuns, [&] { cv::warpAffine(picture, cropped, turn, cv::Size(ow, oh), cv::INTER_LINEAR); });
        bench::ReportRatio("crop 30 deg, 20 % margins (GL)", gpuCrop, "cv::warpAffine", cpuCrop, kWhatColumn,
                           kPeerColumn);

        // The stabilisation.
        auto stabilize = std::dynamic_pointer_cast<Stabilization>(
            std::make_shared<StabilizationResource>()->CreateEffect(nullptr));
        stabilize->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
        // The zoom matrix of the OpenCV side below stands for this trim choice, so the two change
        // together.
        stabilize->GetTrimRatioTypeSetting()->SetValue(TimeKey(0.0), 2);
        const double a = 3.0 * kPi / 180.0, c = std::cos(a), s = std::sin(a);
        // A turn of 3 degrees with a shift of 40 and -25 pixels, laid out row by row like the warp
        // matrix below, which repeats the same numbers in double precision.
        const StabMotions::Motion motion{static_cast<float>(c),
                                         static_cast<float>(-s),
                                         40.0f,
                                         static_cast<float>(s),
                                         static_cast<float>(c),
                                         -25.0f,
                                         0,
                                         0,
                                         1};
        stabilize->SetStabMotions({{0, motion}});
        if (!stabilize->filter(info, nullptr, {input}, output)) {
            std::printf("the stabilisation drew nothing\n");
            return 1;
        }
        const double gpuStab = bench::BestMs(kRuns, [&] {
            stabilize->filter(info, nullptr, {input}, output);
            glFinish();
        });
        cv::Mat warp = (cv::Mat_<double>(3, 3) << c, -s, 40.0, s, c, -25.0, 0, 0, 1);
        // Enlarges by 1.1 about the centre: the shift of -200 and -150 pixels takes the scaled
        // centre (2200, 1650) back to (2000, 1500).
        cv::Mat zoom = (cv::Mat_<double>(3, 3) << 1.1, 0, -kWidth * 0.05, 0, 1.1, -kHeight * 0.05, 0, 0, 1);
        cv::Mat stabilised;
        // The right-hand factor acts first, so the motion is applied before the zoom; swapping
        // them would scale the shift differently.
        const cv::Mat whole = zoom * warp;
        const double cpuStab = bench::BestMs(kRuns, [&] {
            cv::warpPerspective(picture, stabilised, whole, cv::Size(kWidth, kHeight), cv::INTER_LINEAR);
        });
        bench::ReportRatio("stabilisation motion, 5 % trim (GL)", gpuStab, "cv::warpPerspective", cpuStab,
                           kWhatColumn, kPeerColumn);
    }
    // Comes after the block, when the frames, the pool and the environment using the device are
    // gone.
    device->Recycle();
    return 0;
}
