/*
 * Sets up an inference host with small generated upscaling models and computes, without the
 * engine, what those models should produce. A test builds the host, loads one style and scale,
 * runs its image, and compares the result with the prediction. The prediction uses the same pixel
 * converters as the program, so rounding is part of the expected bytes and exact comparison is
 * possible.
 */
#include "tests/common/ImageAIEffects/SrTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/ImageAI/PixelLayoutConverters.h"
#include "tests/common/ImageAI/ImageAITestSupport.h"

namespace srtest {

namespace {
// Keys join style and scale with an underscore. "smooth_x2" and "mislabelled_x4" share the file
// upscale2x, so the second promises an enlargement its model does not deliver.
const char* const kCatalogue = R"({
  "arguments": {"options": ["style", "scale"], "style": ["smooth", "invert", "mislabelled"],
                "scale": ["x2", "x4"]},
  "models": {"smooth_x2": ["upscale2x", "1"], "invert_x2": ["upscale2x_invert", "2"],
             "mislabelled_x4": ["upscale2x", "3"]}
})";
}  // namespace

SrHost::SrHost() {
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution",
                      {"super_resolution", 0, std::make_shared<imageaitest::TestCatalogue>(kCatalogue)}}});
}

// The key made from style, scale and memory figures supplies the name under which the model is
// requested. A failed ASSERT leaves this function alone, so the calling test carries on.
void SrHost::Load(const std::string& style, const DeviceMemoryInfo& memory, const std::string& scale) {
    ModelParams params;
    params.category = "super_resolution";
    params.options = {{"style", style}, {"scale", scale}};
    ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), -1, memory, false);
    ASSERT_FALSE(key.IsEmpty());
    auto source =
        std::make_shared<ModelSource>(key, host.GetModelInfo("super_resolution")->requestModel(key.name));
    ASSERT_TRUE(host.LoadModel(source)) << host.GetLastMessage();
}

cv::Mat RandomImage(int width, int height, int type, unsigned seed) {
    cv::Mat image(height, width, type);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    // The bound counts bytes, not pixels: a 4x2 image of CV_8UC3 has 8 * 3 = 24. A freshly created
    // Mat is continuous, so one flat index reaches them all.
    for (size_t i = 0; i < image.total() * image.elemSize(); ++i)
        image.data[i] = static_cast<uint8_t>(value(random));
    return image;
}

// Sends the 256 byte values through both conversions once and keeps the result. Writing 255 - v
// instead would assume how the converters round.
const std::array<uint8_t, 256>& InvertTable() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> bytes{};
        for (int v = 0; v < 256; ++v) bytes[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
        std::vector<float> planes(256);
        ConvertHwcToChw(1, 256, 1, bytes.data(), planes.data(), 1.0 / 255.0);
        for (float& value : planes) value = 1.0f - value;  // the model's Sub node
        std::array<uint8_t, 256> out{};
        ConvertChwToHwc(1, 256, 1, planes.data(), out.data(), 255.0);
        return out;
    }();
    return table;
}

cv::Mat PredictInvert(const cv::Mat& input) {
    cv::Mat doubled;
    cv::resize(input, doubled, cv::Size(), 2, 2, cv::INTER_NEAREST);
    // The Mat constructor wants a non-const pointer and wraps the memory without copying. That
    // holds because the table is static and LUT just reads it; a single-channel table is applied
    // to every channel of the input.
    cv::Mat lut(1, 256, CV_8U, const_cast<uint8_t*>(InvertTable().data()));
    cv::Mat out;
    cv::LUT(doubled, lut, out);
    return out;
}

void SaveOnFailure(const std::string& name, const cv::Mat& actual, const cv::Mat& expected) {
    // Size and type are compared first because cv::norm needs matching images; a mismatch in
    // either goes straight to the writing below.
    if (actual.size() == expected.size() && actual.type() == expected.type() &&
        cv::norm(actual, expected, cv::NORM_INF) == 0)
        return;
    const std::string base = std::string(PM_TEST_BIN_DIR) + "/../tests/" + name;
    cv::imwrite(base + "_actual.png", actual);
    cv::imwrite(base + "_expected.png", expected);
}

}  // namespace srtest

namespace srtest {
DeviceMemoryInfo SrHost::RoomyHost() {
    DeviceMemoryInfo memory;
    // The cast comes before the shift because 16 << 30 is 17179869184, which does not fit in 32
    // bits.
    memory.hostTotal = int64_t(16) << 30;
    memory.hostUsed = int64_t(4) << 30;
    return memory;
}
}  // namespace srtest
