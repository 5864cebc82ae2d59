#pragma once
// TIFF through libtiff into 8-bit R, G, B or R, G, B, A, as stored: the picture is not turned (its
// orientation tag is the caller's to apply, once), alpha comes out straight whether the file
// stores it straight or premultiplied, CMYK becomes opaque R, G, B, grey three equal channels,
// deeper samples are scaled as OpenCVTo8Bit scales them. Only the first page is read.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}

// Width and height of the first page; false when libtiff cannot read its header.
bool ReadTiffSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height);

// The first page, or empty when libtiff cannot read it or its layout is one no reader here takes.
// Throws PictureRefusal when the page is above the pixel budget, and when its data is cut short or
// broken (libtiff cannot read a strip or tile of a layout it otherwise supports).
// `storedDepth`, when given, receives OpenCV's depth code of the stored samples.
std::shared_ptr<cv::Mat> DecodeTiff(std::span<const uint8_t> bytes, const std::string& path,
                                    int* storedDepth = nullptr);

// The first page at 16 bits a sample (CV_16UC3 or CV_16UC4, R, G, B (A), not turned, alpha made
// straight as DecodeTiff makes it) when it holds unsigned 16-bit grey or R, G, B samples; empty for
// any other page. Refuses as DecodeTiff does.
std::shared_ptr<cv::Mat> DecodeTiffWide(std::span<const uint8_t> bytes, const std::string& path);

// A preview of the first page at `targetWidth` x `targetHeight` (at most its size; colours and
// channels as DecodeTiff gives, not turned), never holding the whole page: from the smallest
// reduced page of its shape that holds the size (a sub-page or a later page marked as reduced),
// else from the first page's strips or tiles reduced as they are read (those holding no sampled
// row are skipped). Empty for the layouts DecodeTiff reads through libtiff's RGBA reader (the
// caller decodes those whole). Refuses as DecodeTiff does, and a page whose blocks lie past the
// file's end.
std::shared_ptr<cv::Mat> DecodeTiffPreview(std::span<const uint8_t> bytes, const std::string& path,
                                           int targetWidth, int targetHeight);
