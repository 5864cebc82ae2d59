#pragma once
// The AI settings a batch export plans its pictures with: main style, scaling target, second-pass
// style (empty when none) and face restoration with its blend mode.

#include <cstdint>
#include <string>

#include "src/ai/effects/SRSScale.h"

struct ExportAISettings {
    std::string style;
    SRSScale scale;
    std::string twoPassStyle;
    bool faceEnhance = false;
    int32_t faceBlendMode = 1;
};
