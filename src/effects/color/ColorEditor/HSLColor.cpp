/*
 * Decides whether two entries select and shift colours alike, comparing sixteen numbers exactly.
 */
#include "src/effects/color/ColorEditor/HSLColor.h"

// A field added to the record has to be added here too, or entries differing only in it would
// compare as equal.
bool HSLColor::operator==(const HSLColor& o) const {
    return hue == o.hue && hueRange == o.hueRange && hueLeftGradientRange == o.hueLeftGradientRange &&
           hueRightGradientRange == o.hueRightGradientRange && sat == o.sat && satRange == o.satRange &&
           satLeftGradientRange == o.satLeftGradientRange &&
           satRightGradientRange == o.satRightGradientRange && lum == o.lum && lumRange == o.lumRange &&
           lumLeftGradientRange == o.lumLeftGradientRange &&
           lumRightGradientRange == o.lumRightGradientRange && hueOffset == o.hueOffset &&
           satOffset == o.satOffset && lumOffset == o.lumOffset && alphaOffset == o.alphaOffset;
}
