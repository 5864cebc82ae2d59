#pragma once
// The working record of one detection run, shared by its steps: the source and model input
// sizes, the scale factors between them and the copied model output with its dimensions.

#include <cstdint>
#include <vector>

struct YoloMiddleObject {
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    std::vector<float> do_infer_result;
    uint64_t outputDim1 = 0;
    uint64_t outputDim2 = 0;
};
