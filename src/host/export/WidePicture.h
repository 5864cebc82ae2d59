#pragma once
// A finished picture at 16 bits a sample for a 16-bit PNG: its bytes (what the whole chain made,
// text and faces included) joined with the enlargement's own 16-bit result, so the file holds the
// precision the model computed wherever nothing after the enlargement changed a pixel, and its
// levels below a byte step where something did; it never disagrees with the bytes: every sample
// rounds back to its byte (v / 257).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

class WidePicture {
public:
    WidePicture() = delete;

    // `pixels`: width x height pixels of `channels` (3 or 4) bytes, rows `stride` bytes apart.
    // `precise`: CV_16UC3 of the same size and channel order (the colour; a fourth channel is taken
    // from the bytes). A sample within one byte step of its byte (|p - 257 b| <= 257) is the
    // precise value held inside that byte's range (257 b - 128 to 257 b + 128); one further off was
    // changed after the enlargement (a restored face) and is 257 b plus the precise value's own
    // remainder from its nearest byte step (p - 257 round(p / 257)), held inside the same range.
    // Empty when `precise` is empty or another size.
    static std::vector<uint16_t> Merge(const uint8_t* pixels, int width, int height, int channels,
                                       size_t stride, const cv::Mat& precise);
};
