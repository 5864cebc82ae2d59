#include "src/inference/imageai/PixelLayoutConverters.h"

#include "src/inference/imageai/RowPool.h"

namespace {

// Small images stay on the calling thread: a parallel region costs more than it saves there.
constexpr size_t kSerialLimit = 256;

bool RunParallel(size_t width, size_t height) {
    return width > kSerialLimit && height > kSerialLimit;
}

// An 8- or 16-bit sample times `scale`, as a float clamped to [0, 1].
inline float ToUnitFloat(uint16_t sample, double scale) {
    const float value = static_cast<float>(static_cast<double>(sample) * scale);
    return value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value);
}

inline uint8_t ToByte(float value, double scale) {
    const double product = static_cast<double>(value) * scale;
    // Clamped before the narrowing, so an out-of-range product saturates instead of wrapping; rounded
    // to nearest, since truncation would leave every byte half a step low on average.
    if (!(product > 0.0)) return 0;  // negative, zero or NaN
    if (product >= 254.5) return 255;
    return static_cast<uint8_t>(product + 0.5);
}

// The float of each byte value for one scale, made once per conversion: a lookup gives exactly
// ToUnitFloat's value without its double-precision arithmetic per sample.
struct UnitFloats {
    explicit UnitFloats(double scale) {
        for (int sample = 0; sample < 256; ++sample)
            values[sample] = ToUnitFloat(static_cast<uint8_t>(sample), scale);
    }
    float values[256];
};

void HwcToChwRows(size_t channels, size_t width, size_t firstRow, size_t endRow, size_t plane,
                  const uint8_t* input, float* output, const UnitFloats& unit) {
    if (channels == 3) {
        float* red = output;
        float* green = output + plane;
        float* blue = output + 2 * plane;
        for (size_t p = firstRow * width; p < endRow * width; ++p) {
            const uint8_t* pixel = input + p * 3;
            red[p] = unit.values[pixel[0]];
            green[p] = unit.values[pixel[1]];
            blue[p] = unit.values[pixel[2]];
        }
        return;
    }
    for (size_t p = firstRow * width; p < endRow * width; ++p) {
        const uint8_t* pixel = input + p * channels;
        for (size_t c = 0; c < channels; ++c) output[c * plane + p] = unit.values[pixel[c]];
    }
}

void WordHwcToChwRows(size_t channels, size_t width, size_t firstRow, size_t endRow, size_t plane,
                      const uint16_t* input, float* output, const double& scale) {
    for (size_t p = firstRow * width; p < endRow * width; ++p) {
        const uint16_t* pixel = input + p * channels;
        for (size_t c = 0; c < channels; ++c) output[c * plane + p] = ToUnitFloat(pixel[c], scale);
    }
}

void ChwToHwcRows(size_t channels, size_t width, size_t firstRow, size_t endRow, size_t plane,
                  const float* input, uint8_t* output, const double& scale) {
    for (size_t p = firstRow * width; p < endRow * width; ++p) {
        uint8_t* pixel = output + p * channels;
        for (size_t c = 0; c < channels; ++c) pixel[c] = ToByte(input[c * plane + p], scale);
    }
}

// One layout conversion over the whole image: on the calling thread for a small image, else rows
// shared out by the pool, or one row per OpenMP iteration without one. The row function is a template
// argument so that each conversion compiles to its own loop, as fast as one written out by hand.
template <typename In, typename Out, typename Scale,
          void (*Rows)(size_t, size_t, size_t, size_t, size_t, const In*, Out*, const Scale&)>
void ConvertLayout(size_t channels, size_t width, size_t height, const In* input, Out* output,
                   const Scale& scale, RowPool* pool) {
    const size_t plane = width * height;
    if (plane == 0 || channels == 0) return;
    if (!RunParallel(width, height)) {
        Rows(channels, width, 0, height, plane, input, output, scale);
        return;
    }
    if (pool != nullptr) {
        pool->Run(static_cast<int64_t>(height), [&](int64_t first, int64_t end) {
            Rows(channels, width, static_cast<size_t>(first), static_cast<size_t>(end), plane, input, output,
                 scale);
        });
        return;
    }
    const long long rows = static_cast<long long>(height);
#pragma omp parallel for schedule(static)
    for (long long y = 0; y < rows; ++y) {
        Rows(channels, width, static_cast<size_t>(y), static_cast<size_t>(y) + 1, plane, input, output,
             scale);
    }
}

}  // namespace

void ConvertHwcToChw(size_t channels, size_t width, size_t height, const uint8_t* input, float* output,
                     double scale, RowPool* rows) {
    ConvertLayout<uint8_t, float, UnitFloats, HwcToChwRows>(channels, width, height, input, output,
                                                            UnitFloats(scale), rows);
}

void ConvertHwcToChw(size_t channels, size_t width, size_t height, const uint16_t* input, float* output,
                     double scale, RowPool* rows) {
    ConvertLayout<uint16_t, float, double, WordHwcToChwRows>(channels, width, height, input, output, scale,
                                                             rows);
}

void ConvertChwToHwc(size_t channels, size_t width, size_t height, const float* input, uint8_t* output,
                     double scale, RowPool* rows) {
    ConvertLayout<float, uint8_t, double, ChwToHwcRows>(channels, width, height, input, output, scale, rows);
}
