#pragma once
// The fill of a text preset's characters as stored in the preset: colour and gradient texts, an
// image path, the fill kind and gradient angle, and the text's direction and alignment.

#include <cstdint>
#include <string>

namespace brevanti {

struct TextPresetAttris {
    int32_t ctype = 0;
    float angle = 0.0f;
    std::string gradient;
    std::string color;
    std::string image;
    int32_t dir = 0;
    int32_t align = 0;
};

}  // namespace brevanti
