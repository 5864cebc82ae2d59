#pragma once
// One published detection: its group, confidence and box in fractions of the image (centre x,
// centre y counted upward from the bottom edge, width, height; angle, offsets and rotation 0).

#include <cstdint>

#include "src/foundation/utils/Rect2DInfo.h"

class YoloItem {
public:
    YoloItem();
    virtual ~YoloItem();

    int32_t group = 0;
    float score = 0.0f;
    Rect2DInfo placement;
};
