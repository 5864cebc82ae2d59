#pragma once
// Helpers of the super-resolution tests: a host with the generated 2x models loaded on the
// processor, synthetic images, and the exact output the "invert" model predicts.

#include <array>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "common/ImageAI/ImageAI.h"

namespace srtest {

// The host over the build's program folder with a "super_resolution" category whose styles
// "invert" (1 - x after a nearest 2x) and "smooth" (nearest 2x) run on ONNX Runtime's CPU;
// "mislabelled" x4 is the 2x model listed as 4x, so every run of it fails in the engine.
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
// Writes actual and expected next to the test output when they differ (for a look at failures).
void SaveOnFailure(const std::string& name, const cv::Mat& actual, const cv::Mat& expected);

}  // namespace srtest
