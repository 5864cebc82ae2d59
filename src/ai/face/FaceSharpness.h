#pragma once
// How sharp a face is in its source picture, at the source's own scale, and the weight the face
// restorer's output gets from it. The restorer sharpens: on a face the source shows blurred or
// softened by strong compression it restores detail, on a face the source shows sharp (which the
// upscalers then enlarge about as well as a pixel loss can) it only adds error. The restorer cannot
// tell the two apart in its crop, where both are enlarged; the source can.

#include <opencv2/core.hpp>

class FaceSharpness {
public:
    // The measure: the luma's energy above a Gaussian of sigma 1 over its energy between the
    // Gaussians of sigma 1 and 2, inside the box. Natural pictures keep about the same ratio at any
    // scale, so a sharp face measures alike large or small; blur and JPEG take the top band first.
    // On the training faces (tools/train/face_sharpness.py, models/README.md) clean sources at full,
    // half and quarter size measure 0.64 to 3.6 (0.61 and up as JPEGs of quality 75), the same
    // blurred by sigma 1 0.29 to 0.60, blurred by sigma 1 and then a JPEG of quality 40 0.38 to 0.69.
    // The weight is 1 at kFull or below and 0 at kNone or above, linear between. kNone lies under the
    // sharp quarter-size fur face (0.64); kFull is the highest limit that costs no training face more
    // than the restorer already does (0.55 would: a blurred fur face loses 0.6 dB at full weight).
    static constexpr double kFull = 0.50;
    static constexpr double kNone = 0.60;
    // Below this side a box has too few pixels for the two bands: it is measured on a square of this
    // side about its centre.
    static constexpr int kMinimumSide = 8;

    // The ratio in `box` (clipped to the picture) of an 8-bit three-channel picture in RGB order;
    // negative when the picture is smaller than kMinimumSide or not 8-bit RGB, or the box lies outside
    // it or is flat.
    static double Ratio(const cv::Mat& picture, const cv::Rect& box);
    // The weight of the restored face for a ratio: 0 for a negative one (nothing measured).
    static double Weight(double ratio);
};
