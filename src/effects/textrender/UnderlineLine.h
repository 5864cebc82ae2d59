#pragma once
// The underline of one layout line: its thickness and its segments, one per run of equal colour.

#include <cstdint>
#include <vector>

struct UnderlineSegment {
    uint32_t color = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct UnderlineLine {
    float thickness = 0;
    std::vector<UnderlineSegment> segments;
};
