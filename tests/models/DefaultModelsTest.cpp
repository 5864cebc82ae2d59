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

#include "tests/models/ModelEngine.h"

namespace {

using modeltest::Engine;
using modeltest::ReadFile;

// An 8-bit RGB image (OpenCV reads BGR).
cv::Mat ReadRgb(const std::string& path) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("cannot decode " + path);
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// Planar {3, h, w} floats in 0..1 of an 8-bit RGB image.
std::vector<float> ToPlanes(const cv::Mat& rgb) {
    std::vector<float> planes(static_cast<size_t>(rgb.total()) * 3);
    const size_t plane = rgb.total();
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b& p = rgb.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                planes[c * plane + static_cast<size_t>(y) * rgb.cols + x] = p[c] / 255.0f;
        }
    return planes;
}

// Interleaved float RGB (CV_32FC3) of planar {3, h, w} floats.
cv::Mat FromPlanes(const std::vector<float>& planes, int width, int height) {
    cv::Mat image(height, width, CV_32FC3);
    const size_t plane = static_cast<size_t>(width) * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.at<cv::Vec3f>(y, x)[c] = planes[c * plane + static_cast<size_t>(y) * width + x];
    return image;
}

// Rounds float RGB in 0..1 to 8 bits, as a picture is stored (ties to even).
cv::Mat ToU8(const cv::Mat& image) {
    cv::Mat out(image.size(), CV_8UC3);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = std::nearbyint(static_cast<double>(image.at<cv::Vec3f>(y, x)[c]) * 255.0);
                out.at<cv::Vec3b>(y, x)[c] = static_cast<uchar>(std::clamp(v, 0.0, 255.0));
            }
    return out;
}

// Y-PSNR (BT.601 studio-range luma, peak 255) of two 8-bit RGB images, `shave` border pixels left out.
double LumaPsnr(const cv::Mat& a, const cv::Mat& b, int shave) {
    double sum = 0.0;
    int count = 0;
    for (int y = shave; y < a.rows - shave; ++y)
        for (int x = shave; x < a.cols - shave; ++x) {
            auto luma = [](const cv::Vec3b& p) {
                return 16.0 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255.0;
            };
            const double d = luma(a.at<cv::Vec3b>(y, x)) - luma(b.at<cv::Vec3b>(y, x));
            sum += d * d;
            ++count;
        }
    return 10.0 * std::log10(255.0 * 255.0 / (sum / count));
}

struct ModelCase {
    int scale;
    double minimumGain;  // mean Y-PSNR over bicubic, dB
};

void PrintTo(const ModelCase& model, std::ostream* os) {
    *os << "x" << model.scale << ", at least " << model.minimumGain << " dB";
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
    std::printf("x%d mean Y-PSNR gain over bicubic %+5.2f dB\n", scale, meanGain);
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
    constexpr int kReach = 5;  // input pixels that one output pixel depends on, each side
    const cv::Rect inner(0, 0, (123 - kReach) * scale, (77 - kReach) * scale);
    cv::Mat difference;
    cv::absdiff(part(inner), whole(inner), difference);
    double largest = 0.0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    EXPECT_LT(largest, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Scales, DefaultModelTest, testing::Values(ModelCase{2, 1.5}, ModelCase{4, 0.8}),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             std::string name = "x";
                             name += std::to_string(info.param.scale);
                             return name;
                         });

}  // namespace
