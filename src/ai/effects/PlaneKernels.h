#pragma once
// The inner loops of the tiled pass's output: model values (floats) to interleaved 8-bit or 16-bit
// samples, and the fade of a row of samples into the output. Each exists at three levels: plain code
// for any x86-64 (SSE2), AVX2 with FMA, and AVX-512; an object runs one level, and ForCpu() gives the
// best the processor has (found once, at first use). Every level gives the same samples bit for bit:
// the vector code does the plain code's arithmetic in the same order and precision (values to samples
// in double, the fade in float without fused multiply-adds).

#include <cstdint>

class PlaneKernels {
public:
    enum class Level { Plain, Avx2, Avx512 };

    // The kernels of `level`; a level the processor lacks gives the plain kernels (see Active).
    explicit PlaneKernels(Level level);
    // The kernels of the best level this processor has; the same object on every call.
    static const PlaneKernels& ForCpu();
    // True when the processor (and its operating system) runs `level`.
    static bool Supported(Level level);
    static const char* Name(Level level);
    // The level this object runs.
    Level Active() const { return level; }

    // out[j * lineCount + i] = sample(clamp(lines[i][first + j])) for j < count and i < lineCount
    // (up to kLargestLines): `lineCount` lines of floats interleaved, clamped as min(max(v, low), high)
    // (NaN stays NaN), then as bytes round(v * 255) or as 16-bit samples round(v * 65535), saturated,
    // NaN as 0.
    void Interleave(const float* const* lines, int lineCount, int first, int count, float low, float high,
                    uint8_t* out) const;
    void Interleave(const float* const* lines, int lineCount, int first, int count, float low, float high,
                    uint16_t* out) const;
    static constexpr int kLargestLines = 3 * 16;

    // out[j] = trunc(in[j] * a + out[j] * (1 - a) + 0.5) in float, a = weight / 255, for j < count:
    // weight 255 copies `in`.
    void Mix(uint8_t* out, const uint8_t* in, int count, uint8_t weight) const;
    void Mix(uint16_t* out, const uint16_t* in, int count, uint8_t weight) const;

private:
    using ToBytes = void (*)(const float*, int, uint8_t*);
    using ToWords = void (*)(const float*, int, uint16_t*);
    using MixBytes = void (*)(uint8_t*, const uint8_t*, int, float, float);
    using MixWords = void (*)(uint16_t*, const uint16_t*, int, float, float);

    Level level = Level::Plain;
    ToBytes toBytes;
    ToWords toWords;
    MixBytes mixBytes;
    MixWords mixWords;
};
