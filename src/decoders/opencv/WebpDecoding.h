#pragma once
// WebP through libwebp straight into 8-bit R, G, B, or R, G, B, A when the file has alpha. The size
// is checked against the pixel budget before decoding; data cut short or broken is refused as
// damaged.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}

// Width and height; false when libwebp does not recognise the bytes.
bool ReadWebpSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height);

// Whether the bytes are an animated WebP (whose first frame alone DecodeWebp gives).
bool IsAnimatedWebp(std::span<const uint8_t> bytes);

// The picture, or an animation's first frame composed on its canvas; empty when libwebp does not
// recognise the bytes. Throws PictureRefusal above the pixel budget and for damaged data.
std::shared_ptr<cv::Mat> DecodeWebp(std::span<const uint8_t> bytes, const std::string& path);

// A still picture scaled by libwebp while it decodes to `targetWidth` x `targetHeight` (at most its
// size), with the channels DecodeWebp gives; empty for an animation (the caller decodes its first
// frame whole). Refuses as DecodeWebp does.
std::shared_ptr<cv::Mat> DecodeWebpPreview(std::span<const uint8_t> bytes, const std::string& path,
                                           int targetWidth, int targetHeight);
