#pragma once
// The kinds of part an exported file's name is composed of, in the values config.json stores.

#include <cstdint>

enum class ExportNameType : int32_t {
    OriginalName = 0,
    CustomText = 1,
    AIModel = 2,
    Upscale = 3,
    Resolution = 4,
    TwoPassModel = 5,
    FaceRestoration = 6,
    ExportDate = 7,
};
