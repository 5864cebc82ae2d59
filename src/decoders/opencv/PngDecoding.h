#pragma once
// PNG through libpng straight into 8-bit R, G, B or R, G, B, A: palette and grey expanded, a
// transparency chunk made an alpha channel, 16-bit samples scaled (v * 255 / 65535, rounded). The
// size is checked against the pixel budget before any row is decoded, and a file cut short or with
// broken data after a good header is refused as damaged.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}

// Width and height from the header chunk; false when the bytes do not start like a PNG.
bool ReadPngSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height);

// The picture, or empty when libpng cannot read the header. Throws PictureRefusal when the picture
// is above the pixel budget or its data is cut short or broken.
// `storedDepth`, when given, receives OpenCV's depth code of the stored samples (CV_8U or CV_16U).
std::shared_ptr<cv::Mat> DecodePng(std::span<const uint8_t> bytes, const std::string& path,
                                   int* storedDepth = nullptr);

// The picture at 16 bits a sample (CV_16UC3 or CV_16UC4, R, G, B (A), expanded as DecodePng
// expands; each sample as stored) when the file stores 16-bit samples; empty for any other depth
// and when libpng cannot read the header. Refuses as DecodePng does.
std::shared_ptr<cv::Mat> DecodePngWide(std::span<const uint8_t> bytes, const std::string& path);

// A preview of `targetWidth` x `targetHeight` (at most the picture's size; the same channels and
// colours as DecodePng gives) read without holding the whole picture: an interlaced file from as
// few of its first passes as hold that size, any other row by row through a PreviewReducer. Empty
// when libpng cannot read the header or an interlaced file's passes are too sparse for the size
// (the caller decodes it whole). Refuses as DecodePng does, and a file whose chunks are cut short.
std::shared_ptr<cv::Mat> DecodePngPreview(std::span<const uint8_t> bytes, const std::string& path,
                                          int targetWidth, int targetHeight);
