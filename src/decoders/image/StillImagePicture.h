#pragma once
// Picture steps the three still-image decoders share: the checks before a decoded picture becomes a
// frame, and turning a picture upright. Pictures here are 8 bits a channel in R, G, B (A) order.
// Nothing here needs the media model, so the decoding functions can be built on their own (the
// fuzz build does).
//
// Orientation values are those of EXIF and TIFF (1 to 8). Each is a mirror (left to right) or
// none, followed by a clockwise turn: 1 none, 2 mirror, 3 turn 180, 4 mirror and turn 180, 5 mirror
// and turn 270, 6 turn 90, 7 mirror and turn 90, 8 turn 270.

#include <memory>
#include <string>

namespace cv {
class Mat;
}

// The shared checks before a decoded picture becomes a frame: a copy when it is not continuous,
// and the "Decode Image Success" line.
void PrepareDecodedPicture(std::shared_ptr<cv::Mat>& picture, const std::string& path);

// Turns the picture clockwise by 90, 180 or 270 degrees in place; other values leave it.
void RotatePicture(cv::Mat& picture, int degrees);

// Makes a picture stored with `orientation` upright (mirror first, then the turn); values outside
// 1 to 8 leave it.
void OrientPicture(cv::Mat& picture, int orientation);
// The clockwise turn of an orientation in degrees (0 for values outside 1 to 8).
int OrientationDegrees(int orientation);
// Whether an orientation mirrors the picture (2, 4, 5 and 7).
bool OrientationMirrors(int orientation);
// The orientation of a turn (0, 90, 180, 270) with or without a mirror; 1 for other turns.
int OrientationOf(int degrees, bool mirrored);
