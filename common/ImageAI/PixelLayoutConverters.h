#pragma once
// Conversions between interleaved 8-bit pixels (HWC, as in a three-channel OpenCV matrix) and the
// planar float data (CHW) models take and give, scaling the values on the way. The caller
// provides both buffers (channels x width x height values); nothing is allocated. Images larger
// than 256 pixels both ways are converted by an OpenMP loop over rows; results never depend on it.

#include <cstddef>
#include <cstdint>

// Each sample times `scale` (callers pass 1/255), as a float clamped to [0, 1].
void ConvertHwcToChw(size_t channels, size_t width, size_t height, const uint8_t* input, float* output,
                     double scale);
// Each value times `scale` (callers pass 255), clamped to [0, 255] and truncated toward zero; a
// value that is not a number gives 0.
void ConvertChwToHwc(size_t channels, size_t width, size_t height, const float* input, uint8_t* output,
                     double scale);
