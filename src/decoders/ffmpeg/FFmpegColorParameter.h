#pragma once
// Colour parameters that came from FFmpeg: only these are updated from a stream's first packet and
// first decoded frame.

#include "src/model/effectmodel/ColorParameter.h"

class FFmpegColorParameter : public ColorParameter {
public:
    FFmpegColorParameter() = default;
    explicit FFmpegColorParameter(const ColorParameter& other) : ColorParameter(other) {}
    ~FFmpegColorParameter() override = default;
};
