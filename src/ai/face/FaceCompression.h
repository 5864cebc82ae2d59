#pragma once
// How heavily the source picture is JPEG-compressed about a face, and the weight the face restorer's
// output gets from it. Noise and block edges raise the top band, so FaceSharpness counts a noisy or
// coarsely compressed face as sharp; the quantisation itself does not hide: the luma's DCT
// coefficients on the JPEG's 8 x 8 grid are multiples of the table's steps. The restorer gains on
// such a face where it is not enlarged; the upscalers' JPEG networks already undo the compression of
// a face they enlarge.

#include <opencv2/core.hpp>

class FaceCompression {
public:
    // The measure: the median, over five low-frequency luma coefficients, of the step they are
    // multiples of over the standard luma table's value there, on the grid offset (of 64) whose
    // steps fit best, in a square of kArea about the box's centre. So 1 is the table of quality 50,
    // 0.5 of quality 75 and 0.82 of quality 60; a picture without quantisation gives about 0.08
    // (steps of 1).
    // On the training faces (tools/train/face_sharpness.py, models/README.md) clean sources and
    // JPEGs of quality 90 measure 0.08 to 0.50 (0.42 for a photograph saved as a JPEG once), JPEGs of
    // quality 75 0.50, of quality 60 0.82, of 40 1.27 to 1.33, with or without noise.
    static constexpr double kNone = 0.60;  // at or below: weight 0 (quality 70 and finer)
    static constexpr double kFull = 0.80;  // at or above: the top weight (quality 60 and coarser)
    // The top weight: an x1 export runs the 1x restorer before the pass, which already cleans a
    // compressed face; the restorer whole over it loses on clean coarse JPEGs.
    static constexpr double kTop = 0.5;
    // The weight falls with the enlargement from the source to the picture restored: whole up to
    // kEnlargedFull, none from kEnlargedNone.
    static constexpr double kEnlargedFull = 1.25;
    static constexpr double kEnlargedNone = 2.0;
    // A face the export enlarges from kEnlargedNone up to kSecondLargest times, whose source is
    // compressed from kNone up to kSecondTop (quality 70 to about 50: noisy q60 faces measure
    // 0.80-0.83) and not blurred, goes to the restorer's second network, trained on the upscalers'
    // compressed faces, at full weight. Above kSecondTop (quality 40, 1.27-1.33, blurred or not)
    // that network loses; faces enlarged further were never measured and are left.
    static constexpr double kSecondTop = 1.0;
    static constexpr double kSecondLargest = 4.0;

    // The side of the square measured: the quantisation is the whole picture's, so the face's
    // surroundings count as well, and a small face still gives enough blocks.
    static constexpr int kArea = 128;

    // The scale about `box` of an 8-bit three-channel picture in RGB order; negative when the picture
    // is not 8-bit RGB or is smaller than one block.
    static double Scale(const cv::Mat& picture, const cv::Rect& box);
    // The restorer's weight for a scale and the enlargement of the face from its source: 0 for a
    // negative scale (nothing measured).
    static double Weight(double scale, double enlargement);
    // Whether a face of this scale and enlargement that the first network leaves (weight 0) goes
    // to the second network.
    static bool ForSecondNetwork(double scale, double enlargement);
};
