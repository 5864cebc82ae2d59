#pragma once
// Conversions between interleaved 8-bit pixels (HWC, as in a three-channel OpenCV matrix) and the
// planar float data (CHW) models take and give, scaling the values on the way. The caller
// provides both buffers (channels x width x height values); nothing is allocated. Images larger
// than 256 pixels both ways are converted by a loop over rows on `rows` when given (whose idle
// threads sleep), else by an OpenMP loop; results never depend on it.

#include <cstddef>
#include <cstdint>

class RowPool;

// Each sample times `scale` (callers pass 1/255), as a float clamped to [0, 1].
void ConvertHwcToChw(size_t channels, size_t width, size_t height, const uint8_t* input, float* output,
                     double scale, RowPool* rows = nullptr);
// The same for 16-bit samples (callers pass 1/65535), so a picture stored at 16 bits reaches a
// model with its own levels: 257 v / 65535 is v / 255, so a byte widened gives the byte's float.
void ConvertHwcToChw(size_t channels, size_t width, size_t height, const uint16_t* input, float* output,
                     double scale, RowPool* rows = nullptr);
// Each value times `scale` (callers pass 255), clamped to [0, 255] and rounded to the nearest whole
// number (the product is exact in double, and never exactly halfway for scale 255 but at 127.5,
// which goes up); a value that is not a number gives 0.
void ConvertChwToHwc(size_t channels, size_t width, size_t height, const float* input, uint8_t* output,
                     double scale, RowPool* rows = nullptr);
// One value as ConvertChwToHwc makes it with scale 255; the tiled pass's fused blends use it.
inline uint8_t OutputByte(float value) {
    double product = static_cast<double>(value) * 255.0;
    // Clamped before the narrowing, so an out-of-range product saturates instead of wrapping; written
    // as selections, without branches, since the blends run it for every byte of a picture.
    product = product > 0.0 ? product : 0.0;  // negative, zero or NaN
    product = product < 255.0 ? product : 255.0;
    return static_cast<uint8_t>(static_cast<int>(product + 0.5));
}
// A value as a 16-bit sample: times 65535 (exact in double), saturated, rounded, NaN as 0, as
// OutputByte makes a byte.
inline uint16_t OutputWord(float value) {
    double product = static_cast<double>(value) * 65535.0;
    product = product > 0.0 ? product : 0.0;
    product = product < 65535.0 ? product : 65535.0;
    return static_cast<uint16_t>(static_cast<int>(product + 0.5));
}
