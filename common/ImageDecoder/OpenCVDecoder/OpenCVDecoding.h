#pragma once
// Decoding of the common image formats with OpenCV, from memory, into 8 bits a channel in R, G, B
// or R, G, B, A order. Also used for the JPEG thumbnails embedded in camera RAW files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

// The picture of the file, or empty. An empty path is refused without touching the file system;
// a file that cannot be opened or read throws FileException.
std::shared_ptr<cv::Mat> OpenCVDecodeWithPath(const std::string& path);

// The picture held in `buffer` (`path` names it in messages), or empty; only JPEG, PNG, TIFF, BMP,
// WebP, JPEG 2000 and Netpbm content is decoded, whatever the name says. Grey becomes three equal
// channels, grey with alpha R, G, B, A; more than 8 bits a channel is converted (with a warning).
std::shared_ptr<cv::Mat> OpenCVDecodeBuffer(const std::vector<uint8_t>& buffer, const std::string& path);

// Converts the picture to 8 bits a channel in place, keeping its channels, and returns it:
// 16-bit scaled by 255/65535, 32-bit signed by 255/2^31, float (0 to 1) by 255, 8-bit signed
// taken as it is; values outside 0..255 saturate.
std::shared_ptr<cv::Mat> OpenCVTo8Bit(std::shared_ptr<cv::Mat> picture);
