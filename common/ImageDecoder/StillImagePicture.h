#pragma once
// Picture steps the three still-image decoders share: reading the file into memory, the checks
// before a decoded picture becomes a frame, and turning a picture upright. Pictures here are 8 bits
// a channel in R, G, B (A) order. Nothing here needs the media model, so the decoding functions
// can be built on their own (the fuzz build does).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

// The whole file (mode "rb"). A file that cannot be opened or read throws FileException; an empty
// file gives an empty buffer.
std::vector<uint8_t> ReadStillImageFile(const std::string& path);

// The shared checks before a decoded picture becomes a frame: a copy when it is not continuous,
// and the "Decode Image Success" line.
void PrepareDecodedPicture(std::shared_ptr<cv::Mat>& picture, const std::string& path);

// Turns the picture clockwise by 90, 180 or 270 degrees in place; other values leave it.
void RotatePicture(cv::Mat& picture, int degrees);
