#pragma once
// Helpers of the super-resolution tests: a host with the generated models loaded on the processor,
// synthetic images, the exact outputs the "invert" and "spatial" models predict, and the debug
// images of a failed pixel comparison.

#include <array>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "src/inference/imageai/ImageAI.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace srtest {

// The host over the build's program folder with a "super_resolution" category whose styles
// "invert" (1 - x after a nearest 2x) and "smooth" (nearest 2x) run on ONNX Runtime's CPU;
// "mislabelled" x4 is the 2x model listed as 4x, so every run of it fails in the engine;
// "spatial" x2 and x4 look at each pixel's 3x3 neighbourhood (see PredictSpatial).
class SrHost {
public:
    SrHost();
    // Loads the style's 2x model; the key carries `memory` (zero figures when not given).
    void Load(const std::string& style, const DeviceMemoryInfo& memory = DeviceMemoryInfo(),
              const std::string& scale = "x2");
    // 16 GB of host memory, 4 GB of it used: room for large tiles on the processor.
    static DeviceMemoryInfo RoomyHost();
    ImageAI host{PM_TEST_BIN_DIR};
};

// Random pixels from a fixed seed.
cv::Mat RandomImage(int width, int height, int type, unsigned seed = 7);
// What a pixel value becomes through the "invert" model and the float conversions both ways.
const std::array<uint8_t, 256>& InvertTable();
// The whole-image prediction of the "invert" model: InvertTable of nearest2x(input).
cv::Mat PredictInvert(const cv::Mat& input);
// What the "spatial" model of `scale` gives for a whole 8-bit RGB image, computed here.
cv::Mat PredictSpatial(const cv::Mat& input, int scale);
// A four-channel picture as its colour run sees it: the colour under alpha 0 filled from the visible
// colours (HiddenColourFill), the alpha as it was.
cv::Mat WithHiddenColourFilled(const cv::Mat& rgba);
// One run of the loaded model over the whole image, without tiles (empty when the run fails).
cv::Mat WholeImageRun(ImageAI& host, const cv::Mat& input, int scale);

// Keeps the images of a pixel comparison and, when the test has failed by the time it goes out of
// scope, writes them as "<name>_actual.png" and "<name>_expected.png" into Folder(). A passing
// test writes nothing.
class FailureImages {
public:
    explicit FailureImages(std::string name);
    ~FailureImages();
    FailureImages(const FailureImages&) = delete;
    FailureImages& operator=(const FailureImages&) = delete;

    void Keep(const cv::Mat& actual, const cv::Mat& expected);
    // The running test's own folder under GoogleTest's temporary folder.
    std::string Folder() const;
    // Writes the kept images now; false when there are none or they cannot be written.
    bool Write() const;

private:
    std::string name;
    cv::Mat actual;
    cv::Mat expected;
};

// An empty settings store in a private folder that the host and the engines read through the host
// services for as long as it lives; the services are taken back even when a test ends early.
class HostSettings {
public:
    HostSettings();
    ~HostSettings();
    HostSettings(const HostSettings&) = delete;
    HostSettings& operator=(const HostSettings&) = delete;

    CJsonConfigurations& Store() { return *store; }

private:
    testsupport::TempFolder folder;  // of this process: other runs share the temporary folder
    std::shared_ptr<CJsonConfigurations> store;
    PluginHostInterface services{};
};

}  // namespace srtest
