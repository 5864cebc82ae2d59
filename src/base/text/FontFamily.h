#pragma once
// The faces of the font list that share one localized family name, lightest upright first.

#include <string>
#include <vector>

namespace brevanti {

class ICharFont;

class FontFamily {
public:
    std::string name;
    std::vector<ICharFont*> fonts;  // by weight x 1000 + slant, ascending
    bool hasBold = false;
    bool hasItalic = false;
};

}  // namespace brevanti
