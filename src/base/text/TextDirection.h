#pragma once
// The writing-direction and alignment codes shared by the shaper, the layout and the settings
// that store them.

namespace brevanti {

enum TextDirectionCode : int {
    DirectionAuto = 0,  // horizontal; left-to-right or right-to-left chosen after shaping
    DirectionL2R = 1,
    DirectionR2L = 2,
    DirectionT2B = 3,          // vertical, glyphs upright
    DirectionT2BSideways = 4,  // vertical, runs shaped by their script and turned sideways
    DirectionB2T = 5,
};

enum TextAlignmentCode : int {
    AlignStart = 0,
    AlignCentre = 1,
    AlignEnd = 2,  // any other value behaves as start
};

constexpr bool IsVerticalDirection(int direction) {
    return direction == DirectionT2B || direction == DirectionT2BSideways || direction == DirectionB2T;
}

}  // namespace brevanti
