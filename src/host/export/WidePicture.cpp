/*
 * Widens a finished picture's bytes to 16-bit samples, taking the levels between two bytes from
 * the precise picture. The byte decides the range and the precise value only places the sample
 * inside it. Each row reads its own input and writes its own slice of the result, so rows run in
 * parallel without a lock.
 */
#include "src/host/export/WidePicture.h"

#include <algorithm>
#include <cstdlib>

#include <opencv2/core/utility.hpp>

std::vector<uint16_t> WidePicture::Merge(const uint8_t* pixels, int width, int height, int channels,
                                         size_t stride, const cv::Mat& precise) {
    // Input rows may be padded, so a larger stride passes; the result is packed without padding.
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4) || precise.empty() ||
        precise.type() != CV_16UC3 || precise.cols != width || precise.rows != height ||
        stride < static_cast<size_t>(width) * static_cast<size_t>(channels))
        return {};
    const size_t rowSamples = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<uint16_t> wide(rowSamples * static_cast<size_t>(height));
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uint8_t* in = pixels + static_cast<size_t>(y) * stride;
            const uint16_t* fine = precise.ptr<uint16_t>(y);
            uint16_t* out = wide.data() + static_cast<size_t>(y) * rowSamples;
            for (int x = 0; x < width; ++x, in += channels, out += channels, fine += 3) {
                for (int k = 0; k < 3; ++k) {
                    const int base = 257 * in[k];
                    const int value = fine[k];
                    // A byte changed after the enlargement (a restored face, a text) keeps the part
                    // of the model's value below its own byte step, under the new byte.
                    const int held =
                        std::abs(value - base) <= 257 ? value : base + value - 257 * ((value + 128) / 257);
                    // For byte 10 the base is 2570 and the range 2442 to 2698. A precise 2750 is
                    // within 257 and is cut to 2698; a precise 5200 is too far off, leaves 5200 -
                    // 257 * 20 = 60 and gives 2630. The outer limits keep bytes 0 and 255 inside
                    // 16 bits.
                    out[k] = static_cast<uint16_t>(
                        std::clamp(held, std::max(base - 128, 0), std::min(base + 128, 65535)));
                }
                if (channels == 4) out[3] = static_cast<uint16_t>(257 * in[3]);
            }
        }
    });
    return wide;
}
