/*
 * Gives the super-resolution tests a host with generated models and the exact pixels those models
 * must produce. SrHost registers the catalogue when constructed, and Load must then put a model
 * into the host before anything can run. The predictors work outside the engine but send their
 * values through the same byte and float converters, so tests can demand equality instead of a
 * tolerance. FailureImages holds a compared pair until the test's outcome is known, and
 * HostSettings publishes a settings store for its own lifetime.
 */
#include "tests/ai/effects/SrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/ai/effects/HiddenColourFill.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace srtest {

namespace {
const char* const kCatalogue = R"({
  "arguments": {"options": ["style", "scale"], "style": ["smooth", "invert", "mislabelled",
                "spatial"],
                "scale": ["x2", "x4"]},
  "models": {"smooth_x2": ["upscale2x", "1"], "invert_x2": ["upscale2x_invert", "2"],
             "mislabelled_x4": ["upscale2x", "3"], "spatial_x2": ["upscale2x_spatial", "4"],
             "spatial_x4": ["upscale4x_spatial", "5"]}
})";
}  // namespace

SrHost::SrHost() {
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution",
                      {"super_resolution", 0, std::make_shared<imageaitest::TestCatalogue>(kCatalogue)}}});
}

// A fatal assertion returns from this method alone, so after a failed load the calling test still
// carries on. The key is made for the processor (-1).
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
    // Writes the bytes in memory order, which works because a newly created matrix has no gaps
    // between its rows.
    for (size_t i = 0; i < image.total() * image.elemSize(); ++i)
        image.data[i] = static_cast<uint8_t>(value(random));
    return image;
}

// All 256 byte values pass through the real converters as a one-channel picture, 256 wide and 1
// high, so their rounding is part of the table. 0 becomes 0.0, then 1.0, then 255.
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

cv::Mat WithHiddenColourFilled(const cv::Mat& rgba) {
    std::vector<cv::Mat> planes;
    cv::split(rgba, planes);
    cv::Mat colour;
    cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, colour);
    HiddenColourFill::Fill(colour, planes[3]);
    std::vector<cv::Mat> filledPlanes;
    cv::split(colour, filledPlanes);
    filledPlanes.push_back(planes[3]);
    cv::Mat filled;
    cv::merge(filledPlanes, filled);
    return filled;
}

cv::Mat PredictInvert(const cv::Mat& input) {
    cv::Mat doubled;
    cv::resize(input, doubled, cv::Size(), 2, 2, cv::INTER_NEAREST);
    // The matrix borrows the static table without copying it, and LUT just reads it. One
    // single-channel table serves all channels of the picture.
    cv::Mat lut(1, 256, CV_8U, const_cast<uint8_t*>(InvertTable().data()));
    cv::Mat out;
    cv::LUT(doubled, lut, out);
    return out;
}

namespace {

// The weights of the "spatial" model (tools/models/make_test_models.py, spatial_weight).
int SpatialWeight(int out, int in, int ky, int kx) {
    // The remainder lies in 0 to 6, so weights run from -3 to 3. Output 1, input 2, row 1, column
    // 0 gives 5 + 6 + 7 + 0 = 18, remainder 4, weight 1.
    return (out * 5 + in * 3 + ky * 7 + kx * 11) % 7 - 3;
}

// What a whole value v / 255 of the model's output becomes through the byte conversion.
const std::array<uint8_t, 256>& SpatialTable() {
    static const std::array<uint8_t, 256> table = [] {
        std::vector<float> planes(256);
        for (int v = 0; v < 256; ++v) planes[static_cast<size_t>(v)] = static_cast<float>(v) / 255.0f;
        std::array<uint8_t, 256> out{};
        ConvertChwToHwc(1, 256, 1, planes.data(), out.data(), 255.0);
        return out;
    }();
    return table;
}

}  // namespace

cv::Mat PredictSpatial(const cv::Mat& input, int scale) {
    CV_Assert(input.type() == CV_8UC3);
    cv::Mat out(input.rows * scale, input.cols * scale, CV_8UC3);
    const int channels = 3 * scale * scale;
    for (int y = 0; y < input.rows; ++y) {
        for (int x = 0; x < input.cols; ++x) {
            for (int o = 0; o < channels; ++o) {
                int weights = 0;
                for (int i = 0; i < 27; ++i) weights += SpatialWeight(o, i / 9, i % 9 / 3, i % 3);
                // The starting value offsets the filter's total weight, so a flat area of 128
                // stays 128: 128 x weights + 128 x (16 - weights) = 2048, and 2048 / 16 = 128.
                int sum = 128 * (16 - weights);
                for (int ky = 0; ky < 3; ++ky) {
                    // The image's edge pixels stand for what lies outside it.
                    const int sy = std::clamp(y + ky - 1, 0, input.rows - 1);
                    for (int kx = 0; kx < 3; ++kx) {
                        const int sx = std::clamp(x + kx - 1, 0, input.cols - 1);
                        const cv::Vec3b& pixel = input.at<cv::Vec3b>(sy, sx);
                        for (int i = 0; i < 3; ++i) sum += SpatialWeight(o, i, ky, kx) * pixel[i];
                    }
                }
                const int value = std::clamp(static_cast<int>(std::floor(sum / 16.0)), 0, 255);
                // Splits the filter number into colour, row and column of the enlarged block. At
                // scale 2, output 6 is colour 1 (6 / 4), row 1 (remainder 2, halved) and column 0.
                const int colour = o / (scale * scale);
                const int dy = (o % (scale * scale)) / scale;
                const int dx = o % scale;
                out.at<cv::Vec3b>(y * scale + dy, x * scale + dx)[colour] =
                    SpatialTable()[static_cast<size_t>(value)];
            }
        }
    }
    return out;
}

cv::Mat WholeImageRun(ImageAI& host, const cv::Mat& input, int scale) {
    const size_t w = static_cast<size_t>(input.cols);
    const size_t h = static_cast<size_t>(input.rows);
    std::vector<float> in(3 * w * h);
    std::vector<float> out(3 * w * h * static_cast<size_t>(scale * scale));
    // The converter gets a bare pointer and no row stride, so the rows must lie end to end; a
    // clone ensures that even for a cut-out of a larger image.
    const cv::Mat continuous = input.clone();
    ConvertHwcToChw(3, w, h, continuous.ptr<uint8_t>(), in.data(), 1.0 / 255.0);
    const int64_t shapes[8] = {1, 3, input.rows, input.cols, 1, 3, input.rows * scale, input.cols * scale};
    if (!host.DoInferenceImage(input.cols, input.rows, in.data(), shapes, input.cols * scale,
                               input.rows * scale, out.data()))
        return cv::Mat();
    cv::Mat result(input.rows * scale, input.cols * scale, CV_8UC3);
    ConvertChwToHwc(3, static_cast<size_t>(result.cols), static_cast<size_t>(result.rows), out.data(),
                    result.ptr<uint8_t>(), 255.0);
    return result;
}

FailureImages::FailureImages(std::string imageName) : name(std::move(imageName)) {}

// HasFailure counts any failure of the running test so far, even one unrelated to the images. The
// folder is reported once both files are written.
FailureImages::~FailureImages() {
    if (::testing::Test::HasFailure() && Write())
        std::cerr << "debug images of " << name << " in " << Folder() << "\n";
}

void FailureImages::Keep(const cv::Mat& actualImage, const cv::Mat& expectedImage) {
    actual = actualImage.clone();
    expected = expectedImage.clone();
}

// Suite "Sizes/Tiles" with test "Runs/0" gives Sizes_Tiles_Runs_0; slashes left in would open
// subfolders. Outside a running test the fallback name applies.
std::string FailureImages::Folder() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string own = test ? std::string(test->test_suite_name()) + "_" + test->name() : "test";
    for (char& c : own) {
        if (c == '/') c = '_';  // parameterised test names carry slashes
    }
    return ::testing::TempDir() + "pixelmend_" + own;
}

bool FailureImages::Write() const {
    if (actual.empty() || expected.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(Folder(), error);
    if (error) return false;
    // The images are RGB; the PNG writer takes BGR.
    auto write = [&](const cv::Mat& image, const char* suffix) {
        cv::Mat bgr;
        if (image.channels() == 3) {
            cv::cvtColor(image, bgr, cv::COLOR_RGB2BGR);
        } else if (image.channels() == 4) {
            cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGRA);
        } else {
            bgr = image;
        }
        return cv::imwrite(Folder() + "/" + name + suffix, bgr);
    };
    const bool wroteActual = write(actual, "_actual.png");
    const bool wroteExpected = write(expected, "_expected.png");
    return wroteActual && wroteExpected;
}

}  // namespace srtest

namespace srtest {
DeviceMemoryInfo SrHost::RoomyHost() {
    DeviceMemoryInfo memory;
    memory.hostTotal = int64_t(16) << 30;
    memory.hostUsed = int64_t(4) << 30;
    return memory;
}

namespace {
// Answers a single service name by storing the settings pointer through param. Another name or a
// null param returns -1 and writes nothing.
int32_t ConfigurationService(const char* name, void* param, void* host) {
    if (std::strcmp(name, "GetConfiguration") != 0 || param == nullptr) return -1;
    *static_cast<CConfigurations**>(param) = static_cast<CConfigurations*>(host);
    return 0;
}
}  // namespace

HostSettings::HostSettings() : store(CJsonConfigurations::Create()) {
    const std::string path = folder / "settings.json";
    // The temporary stream closes at the end of this statement, so the file is complete when Load
    // reads it.
    std::ofstream(path, std::ios::trunc) << "{}";
    if (!store->Load(path)) std::abort();
    // Converted to the base class first, because the service casts its untyped host pointer
    // straight to CConfigurations; both sides must agree on that type.
    services.host = static_cast<CConfigurations*>(store.get());
    services.InvokeService = ConfigurationService;
    SetHostCallbacks(&services);
}

HostSettings::~HostSettings() {
    // This runs before the members are destroyed, so the callbacks are withdrawn while the
    // services and the store still exist.
    SetHostCallbacks(nullptr);
}

}  // namespace srtest
