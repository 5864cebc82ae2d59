#pragma once
// One decoded object detection: class, group, class confidence and box (x, y the top-left corner),
// in model-input pixels until it is mapped back, then in fractions of the source image.

#include <cstdint>

namespace yolov8_oiv7 {

struct YoloObject {
    int32_t label = 0;
    int32_t group = 0;
    float score = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

}  // namespace yolov8_oiv7
