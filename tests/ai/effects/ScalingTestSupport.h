#pragma once
// Helpers of the scaling pipeline tests: inference hosts over catalogues of generated models whose
// outputs are predictable pixel by pixel (identity x1, nearest x2 and x4, inverted x2), a host over
// the shipped models, pipelines on them, binding, and short plan texts.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "src/inference/imageai/ImageAI.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SRScalingPipelineResource.h"

namespace scaletest {

// Styles smooth (x1 identity, x2 and x4 nearest), photo (x1 only), sharp (x1 identity, x2 inverted
// nearest; no x4) and broken (x2 whose file is not a model).
extern const char* const kKit;
// Only smooth x2 (no x1): style list moreDetail, smooth.
extern const char* const kOnlyX2;
// smooth x1 and x4.
extern const char* const kOneAndFour;
// The kit with a size option: every model offers the input sizes 64x64 and 128x128.
extern const char* const kSizedKit;
// The shipped models as the model management lists them: style smooth, x2 and x4, and its variant
// for compressed sources smooth-jpeg, below the style list moreDetail, smooth, smooth-jpeg.
extern const char* const kShipped;

// A host over the build's engine plug-ins whose "super_resolution" category is the catalogue.
// Model files come from the generated test models, or from models/ when `shipped` is set.
class ScalingHost {
public:
    explicit ScalingHost(const std::string& catalogue, bool shipped = false);
    // Loads the "super_resolution" model of `style` at x`scale` with room for large windows; a
    // failure carries the host's last message.
    ::testing::AssertionResult Load(const std::string& style, int scale);
    ImageAI host{PM_TEST_BIN_DIR};
};

std::shared_ptr<SRScalingPipeline> MakePipeline(ImageAI& host);
// CurrentOperations on the processor for `size`, the models made from the catalogue, SetModels.
void Bind(SRScalingPipeline& pipeline, ImageAI& host, const PairF& size);
// "smooth x2", "R" for a plain resize, joined by ", ".
std::string PlanText(const std::vector<ScalingOperation>& passes);
// 16 GB of host memory, 4 GB of it used.
DeviceMemoryInfo RoomyHost();
// What a pixel value becomes through the float conversions both ways (the identity model).
cv::Mat RoundTrip(const cv::Mat& image);
// Nearest-neighbour enlargement by an integral factor.
cv::Mat Nearest(const cv::Mat& image, int factor);

}  // namespace scaletest
