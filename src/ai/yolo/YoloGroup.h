#pragma once
// The published detections of one group, in descending order of score.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/ai/yolo/YoloItem.h"

struct YoloGroup {
    std::vector<std::shared_ptr<YoloItem>> items;
    int32_t group = 0;
};
