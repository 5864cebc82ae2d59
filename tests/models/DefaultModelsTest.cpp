// The default super-resolution models shipped in models/: each one, run through the ONNX Runtime
// engine plug-in on the held-out validation photographs, must beat bicubic by a clear margin, keep
// its output in 0..1 and take inputs of any size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/models/ImageMetrics.h"
#include "tests/models/ModelEngine.h"

namespace {

using modeltest::Engine;
using modeltest::ReadFile;
using modeltest::ReadRgb;
using modeltest::ToPlanes;
using modeltest::FromPlanes;
using modeltest::ToU8;
using modeltest::LumaPsnr;

struct ModelCase {
    int scale;
    double minimumGain;  // mean Y-PSNR over bicubic, dB
    int reach;           // input pixels that one output pixel depends on, each side (its convolutions)
};

void PrintTo(const ModelCase& model, std::ostream* os) {
    *os << "x" << model.scale << ", at least " << model.minimumGain << " dB, reach " << model.reach;
}

class DefaultModelTest : public testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override {
        const int scale = GetParam().scale;
        modelBytes = ReadFile(std::string(PM_MODELS_DIR) + "/sr_x" + std::to_string(scale) + ".onnx");
        ASSERT_TRUE(engine->LoadModel(modelBytes.data(), modelBytes.size(), -1)) << engine->GetLastMessage();
    }

    // The model's float RGB output for an 8-bit RGB input; every sample is checked to be in 0..1.
    cv::Mat Upscale(const cv::Mat& rgb) {
        const int scale = GetParam().scale;
        const int outWidth = rgb.cols * scale;
        const int outHeight = rgb.rows * scale;
        const std::vector<float> input = ToPlanes(rgb);
        std::vector<float> output(static_cast<size_t>(outWidth) * outHeight * 3, -1.0f);
        EXPECT_TRUE(engine->DoInference(rgb.cols, rgb.rows, input.data(), nullptr, outWidth, outHeight,
                                        output.data()))
            << engine->GetLastMessage();
        const auto outside =
            std::count_if(output.begin(), output.end(), [](float v) { return !(v >= 0.0f && v <= 1.0f); });
        EXPECT_EQ(outside, 0) << "samples outside 0..1 for " << rgb.cols << "x" << rgb.rows;
        return FromPlanes(output, outWidth, outHeight);
    }

    Engine engine;
    std::string modelBytes;
};

std::vector<std::string> ValidationNames() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PM_TEST_DATA_DIR) + "/sr_validation")) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = "_hr.png";
        if (file.size() > suffix.size() && file.ends_with(suffix))
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The low-resolution inputs were made from the crops by the training tools' bicubic reduction; the
// baseline enlarges them with OpenCV's INTER_CUBIC, the filter the application resizes with and the
// one the networks' skip branch started from.
TEST_P(DefaultModelTest, BeatsBicubicOnHeldOutPhotographs) {
    const int scale = GetParam().scale;
    const std::string folder = std::string(PM_TEST_DATA_DIR) + "/sr_validation/";
    const std::vector<std::string> names = ValidationNames();
    ASSERT_GE(names.size(), 4u);
    double totalGain = 0.0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const cv::Mat truth = ReadRgb(folder + name + "_hr.png");
        const cv::Mat low = ReadRgb(folder + name + "_x" + std::to_string(scale) + ".png");
        ASSERT_EQ(low.cols * scale, truth.cols);
        ASSERT_EQ(low.rows * scale, truth.rows);

        cv::Mat lowFloat, bicubic;
        low.convertTo(lowFloat, CV_32FC3, 1.0 / 255.0);
        cv::resize(lowFloat, bicubic, truth.size(), 0, 0, cv::INTER_CUBIC);
        const double bicubicPsnr = LumaPsnr(ToU8(bicubic), truth, scale);
        const double modelPsnr = LumaPsnr(ToU8(Upscale(low)), truth, scale);
        std::printf("x%d %-32s bicubic %6.2f dB  model %6.2f dB  gain %+5.2f dB\n", scale, name.c_str(),
                    bicubicPsnr, modelPsnr, modelPsnr - bicubicPsnr);
        // Every photograph gains, not only the mean.
        EXPECT_GT(modelPsnr, bicubicPsnr);
        totalGain += modelPsnr - bicubicPsnr;
    }
    const double meanGain = totalGain / names.size();
    // The mean to the thousandth, for setting the margin when a network changes.
    std::printf("x%d mean Y-PSNR gain over bicubic %+6.3f dB\n", scale, meanGain);
    EXPECT_GE(meanGain, GetParam().minimumGain);
}

// An odd input size runs, gives the scaled size, and away from its right and bottom edges agrees
// with the output of a larger picture that contains it: the network is convolutional, so only the
// pixels within its reach of the cut edges may differ.
TEST_P(DefaultModelTest, OddInputSizeMatchesTheSameRegionOfALargerPicture) {
    const int scale = GetParam().scale;
    const cv::Mat picture =
        ReadRgb(std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + ValidationNames().front() + "_hr.png");
    const cv::Mat odd = picture(cv::Rect(0, 0, 123, 77)).clone();
    const cv::Mat whole = Upscale(picture);
    const cv::Mat part = Upscale(odd);
    ASSERT_EQ(part.cols, 123 * scale);
    ASSERT_EQ(part.rows, 77 * scale);
    const int reach = GetParam().reach;
    const cv::Rect inner(0, 0, (123 - reach) * scale, (77 - reach) * scale);
    cv::Mat difference;
    cv::absdiff(part(inner), whole(inner), difference);
    double largest = 0.0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    EXPECT_LT(largest, 1e-4);
}

// Through the engine (int8 on a VNNI processor): x2 after its fourth long run on the extra
// photographs 2.216 dB, the files before it 2.212, 2.200, 2.178 and 2.152, which fail; x4 1.107 (before
// 1.093, 1.062 and 1.059, which fail). The int8 files lose about 0.005 dB to the float ones, so the
// margins hold for the float files on processors without VNNI.
INSTANTIATE_TEST_SUITE_P(Scales, DefaultModelTest,
                         testing::Values(ModelCase{2, 2.213, 19}, ModelCase{4, 1.097, 19}),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             std::string name = "x";
                             name += std::to_string(info.param.scale);
                             return name;
                         });

}  // namespace
