#pragma once
// The colour under a picture's fully transparent pixels, filled from the nearest visible colours
// before a network enlarges the colour apart from the alpha: the network would blend whatever is
// stored there (black, or left-overs) into the visible edge. Pixels with any alpha keep their colour.

#include <opencv2/core.hpp>

class HiddenColourFill {
public:
    // Fills `colour` (three channels of 8 or 16 bits, written in place) where `alpha` (one channel
    // of 8 or 16 bits, the same size) is 0. False, with `colour` untouched and not copied, when no
    // pixel is fully transparent or every one is (nothing to fill from); false too for pictures of
    // other types or sizes.
    static bool Fill(cv::Mat& colour, const cv::Mat& alpha);
};
