#pragma once
// Decoding of HEIC and AVIF files with libheif into upright 8-bit R, G, B (or R, G, B, A when the
// image has alpha). libheif applies the file's rotation and mirroring. Every failure is logged at
// WARN with the function's name and gives no picture, except a primary image above the pixel
// budget, which throws PictureRefusal before anything is decoded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}

// The primary image at full size (images of more than 8 bits reduced to 8), or empty. A file that
// cannot be opened or read throws FileException.
std::shared_ptr<cv::Mat> HEICDecodeWithPath(const std::string& path);
// The same from bytes in memory (`path` names them in messages).
std::shared_ptr<cv::Mat> HEICDecodeBuffer(std::span<const uint8_t> bytes,
                                          const std::string& path = std::string());

// The first thumbnail (the primary image when there is none), or empty. The outputs, when given,
// describe the primary image: its width and height (not written when 0) and channels (3, or 4 with
// alpha). A file that cannot be opened or read throws FileException.
std::shared_ptr<cv::Mat> HEICThumb(const std::string& path, int32_t* width = nullptr,
                                   int32_t* height = nullptr, int32_t* channels = nullptr);
// The same from bytes in memory.
std::shared_ptr<cv::Mat> HEICThumbBuffer(std::span<const uint8_t> bytes, int32_t* width = nullptr,
                                         int32_t* height = nullptr, int32_t* channels = nullptr,
                                         const std::string& path = std::string());
