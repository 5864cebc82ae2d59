/*
 * Turns separate lines of model floats into interleaved 8- or 16-bit samples, and fades one run of
 * samples into another. The constructor chooses four row functions for an instruction level, and
 * the public calls reach them through those pointers. Interleave works in chunks: Stage clamps and
 * interleaves floats into a stack buffer, then the chosen converter scales and rounds them to
 * integers. Mix goes straight to a fade function, except at full weight, where it copies. The
 * vector loops must give the plain code's samples, since the plain code also finishes their
 * leftover elements.
 */
#include "src/ai/effects/PlaneKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "src/inference/imageai/PixelLayoutConverters.h"

// This file is compiled with -ffp-contract=off (see CMakeLists.txt): inside the AVX2 functions the
// compiler could otherwise fuse the fade's multiply and add, and its samples would differ from the
// plain code's in the last bit now and then.

namespace {

// Model values interleaved per chunk of this many columns: the chunk's floats (up to 64 x 48) stay
// in the first-level cache between the two steps.
constexpr int kChunk = 64;

// Plain code: the arithmetic every level reproduces.
void BytesPlain(const float* in, int count, uint8_t* out) {
    for (int j = 0; j < count; ++j) out[j] = OutputByte(in[j]);
}

void WordsPlain(const float* in, int count, uint16_t* out) {
    for (int j = 0; j < count; ++j) out[j] = OutputWord(in[j]);
}

// The 0.5 turns the cast's truncation into rounding. With a = 0.2 and b = 0.8, an input of 200
// over an output of 100 gives 40 + 80 + 0.5, stored as 120.
template <typename Sample>
void MixPlain(Sample* out, const Sample* in, int count, float a, float b) {
    for (int j = 0; j < count; ++j)
        out[j] = static_cast<Sample>(static_cast<float>(in[j]) * a + static_cast<float>(out[j]) * b + 0.5f);
}

// Lines interleaved into `staged` (count x lineCount floats) and clamped. Groups of four lines are
// transposed four columns at a time with SSE, which every x86-64 has; min/max take their operands in
// the order that keeps NaN, as std::min(std::max(v, low), high) does.
void Stage(const float* const* lines, int lineCount, int first, int count, float low, float high,
           float* staged) {
    // Shared by both loops: the scalar one carries on at the column where the four-wide one
    // stopped, or does the whole job from 0 when that one did not run.
    int j = 0;
#if defined(__x86_64__)
    // Only whole groups of four lines can be transposed, so 12 lines take three groups per step
    // while 3 lines go through the scalar loop.
    if (lineCount % 4 == 0) {
        const __m128 lowV = _mm_set1_ps(low);
        const __m128 highV = _mm_set1_ps(high);
        for (; j + 4 <= count; j += 4) {
            for (int g = 0; g < lineCount; g += 4) {
                __m128 v[4];
                for (int t = 0; t < 4; ++t)
                    v[t] = _mm_min_ps(highV, _mm_max_ps(lowV, _mm_loadu_ps(lines[g + t] + first + j)));
                _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
                // After the transpose, v[t] holds column j + t of lines g to g + 3, so it lands
                // inside that column's run of lineCount floats. With 12 lines, j = 4, t = 1 and g
                // = 8 it starts at float 5 * 12 + 8 = 68.
                for (int t = 0; t < 4; ++t) _mm_storeu_ps(staged + (j + t) * lineCount + g, v[t]);
            }
        }
    }
#endif
    for (; j < count; ++j) {
        float* to = staged + j * lineCount;
        for (int i = 0; i < lineCount; ++i) to[i] = std::min(std::max(lines[i][first + j], low), high);
    }
}

#if defined(__x86_64__)

// The attributes allow these instructions in single functions while the plain code around them
// stays runnable on older processors. A function marked this way may be called only after
// Supported has confirmed its level.
#define PM_AVX2 __attribute__((target("avx2,fma")))
#define PM_AVX512 __attribute__((target("avx2,fma,avx512f,avx512bw")))

// Four values as int32 of round(v * scale) saturated to [0, scale], NaN as 0: max_pd gives its second
// operand for NaN, as the plain code's (p > 0 ? p : 0) does.
PM_AVX2 inline __m128i RoundedAvx2(const float* in, __m256d scale) {
    // Doubles hold this product exactly: a float's 24 significant bits times a scale of at most 16
    // bits fit in 53.
    __m256d d = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(in)), scale);
    d = _mm256_max_pd(d, _mm256_setzero_pd());
    // Capping before the half is added keeps the top value at scale + 0.5, which truncates back to
    // scale. At scale 255, an input of 0.5 becomes 127.5 + 0.5 and gives 128.
    d = _mm256_min_pd(d, scale);
    return _mm256_cvttpd_epi32(_mm256_add_pd(d, _mm256_set1_pd(0.5)));
}

PM_AVX2 void BytesAvx2(const float* in, int count, uint8_t* out) {
    const __m256d scale = _mm256_set1_pd(255.0);
    int j = 0;
    for (; j + 16 <= count; j += 16) {
        // The values are already within 0 to 255, so the signed narrowing to 16 bits loses
        // nothing. Packing 128-bit halves also keeps the samples in order.
        const __m128i low = _mm_packs_epi32(RoundedAvx2(in + j, scale), RoundedAvx2(in + j + 4, scale));
        const __m128i high = _mm_packs_epi32(RoundedAvx2(in + j + 8, scale), RoundedAvx2(in + j + 12, scale));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(low, high));
    }
    for (; j < count; ++j) out[j] = OutputByte(in[j]);
}

PM_AVX2 void WordsAvx2(const float* in, int count, uint16_t* out) {
    const __m256d scale = _mm256_set1_pd(65535.0);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        // The unsigned pack is needed here: a signed one would cut everything above 32767.
        const __m128i words = _mm_packus_epi32(RoundedAvx2(in + j, scale), RoundedAvx2(in + j + 4, scale));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), words);
    }
    for (; j < count; ++j) out[j] = OutputWord(in[j]);
}

// Eight samples faded as the plain code fades them: (in * a + out * b) + 0.5, truncated.
PM_AVX2 inline __m256i FadedAvx2(__m256i in, __m256i out, __m256 a, __m256 b) {
    // Multiply and add stay separate steps, because a fused one would round once instead of twice
    // and could differ from MixPlain.
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(in), a), _mm256_mul_ps(_mm256_cvtepi32_ps(out), b));
    return _mm256_cvttps_epi32(_mm256_add_ps(sum, _mm256_set1_ps(0.5f)));
}

PM_AVX2 void MixBytesAvx2(uint8_t* out, const uint8_t* in, int count, float a, float b) {
    const __m256 av = _mm256_set1_ps(a);
    const __m256 bv = _mm256_set1_ps(b);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i mixed = FadedAvx2(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + j))),
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + j))), av, bv);
        // A 256-bit pack would work on each 128-bit half separately and leave the samples out of
        // order, so the halves are split first and packed as a pair.
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1));
        // Only the low eight bytes are stored; the second operand merely fills the unused upper
        // half.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(words, words));
    }
    // The last up to seven samples use the same weights and the same arithmetic, so no seam shows
    // where the vector loop ends.
    MixPlain(out + j, in + j, count - j, a, b);
}

PM_AVX2 void MixWordsAvx2(uint16_t* out, const uint16_t* in, int count, float a, float b) {
    const __m256 av = _mm256_set1_ps(a);
    const __m256 bv = _mm256_set1_ps(b);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i mixed = FadedAvx2(
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j))),
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + j))), av, bv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi32(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1)));
    }
    MixPlain(out + j, in + j, count - j, a, b);
}

// Sixteen values as int32 of round(v * scale), as RoundedAvx2.
PM_AVX512 inline __m512i RoundedAvx512(const float* in, __m512d scale) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512d half = _mm512_set1_pd(0.5);
    __m512d low = _mm512_mul_pd(_mm512_cvtps_pd(_mm256_loadu_ps(in)), scale);
    __m512d high = _mm512_mul_pd(_mm512_cvtps_pd(_mm256_loadu_ps(in + 8)), scale);
    // Zero has to stay the second operand of the max, since that is the one returned for NaN;
    // swapped, NaN would reach the integer conversion.
    low = _mm512_min_pd(_mm512_max_pd(low, zero), scale);
    high = _mm512_min_pd(_mm512_max_pd(high, zero), scale);
    const __m256i lowInts = _mm512_cvttpd_epi32(_mm512_add_pd(low, half));
    const __m256i highInts = _mm512_cvttpd_epi32(_mm512_add_pd(high, half));
    // The cast leaves the upper half undefined until the insert fills it with values 8 to 15.
    return _mm512_inserti64x4(_mm512_castsi256_si512(lowInts), highInts, 1);
}

PM_AVX512 void BytesAvx512(const float* in, int count, uint8_t* out) {
    const __m512d scale = _mm512_set1_pd(255.0);
    int j = 0;
    // This narrowing reads its lanes as unsigned, so a negative would come out as 255; the clamp
    // at zero in RoundedAvx512 rules that out. It also keeps the sixteen values in order without
    // splitting halves.
    for (; j + 16 <= count; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm512_cvtusepi32_epi8(RoundedAvx512(in + j, scale)));
    for (; j < count; ++j) out[j] = OutputByte(in[j]);
}

PM_AVX512 void WordsAvx512(const float* in, int count, uint16_t* out) {
    const __m512d scale = _mm512_set1_pd(65535.0);
    int j = 0;
    for (; j + 16 <= count; j += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm512_cvtusepi32_epi16(RoundedAvx512(in + j, scale)));
    for (; j < count; ++j) out[j] = OutputWord(in[j]);
}

// Same order of operations as FadedAvx2, on sixteen samples, so each rounding step matches the
// plain fade.
PM_AVX512 inline __m512i FadedAvx512(__m512i in, __m512i out, __m512 a, __m512 b) {
    const __m512 sum = _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(in), a), _mm512_mul_ps(_mm512_cvtepi32_ps(out), b));
    return _mm512_cvttps_epi32(_mm512_add_ps(sum, _mm512_set1_ps(0.5f)));
}

PM_AVX512 void MixBytesAvx512(uint8_t* out, const uint8_t* in, int count, float a, float b) {
    const __m512 av = _mm512_set1_ps(a);
    const __m512 bv = _mm512_set1_ps(b);
    int j = 0;
    for (; j + 16 <= count; j += 16) {
        const __m512i mixed =
            FadedAvx512(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j))),
                        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + j))), av, bv);
        // Both inputs were loaded before this store, so `out` can serve as source and destination
        // of the same step.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm512_cvtusepi32_epi8(mixed));
    }
    MixPlain(out + j, in + j, count - j, a, b);
}

PM_AVX512 void MixWordsAvx512(uint16_t* out, const uint16_t* in, int count, float a, float b) {
    const __m512 av = _mm512_set1_ps(a);
    const __m512 bv = _mm512_set1_ps(b);
    int j = 0;
    for (; j + 16 <= count; j += 16) {
        const __m512i mixed =
            FadedAvx512(_mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j))),
                        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + j))), av, bv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm512_cvtusepi32_epi16(mixed));
    }
    MixPlain(out + j, in + j, count - j, a, b);
}

#undef PM_AVX2
#undef PM_AVX512

#endif  // __x86_64__

// Runs Stage and then `convert` on up to 64 columns at a time. 150 columns are handled as 64, 64
// and 22, and with 3 lines the second chunk writes from sample 192 on.
template <typename Sample, typename Convert>
void InterleaveWith(const float* const* lines, int lineCount, int first, int count, float low, float high,
                    Sample* out, Convert convert) {
    // Sized for the largest line count, so callers must reject anything above kLargestLines first.
    // It is not initialised; `convert` reads just the chunk * lineCount floats that Stage has
    // written.
    alignas(64) float staged[kChunk * PlaneKernels::kLargestLines];
    for (int j = 0; j < count; j += kChunk) {
        const int chunk = std::min(kChunk, count - j);
        Stage(lines, lineCount, first + j, chunk, low, high, staged);
        // A full chunk holds 64 * lineCount floats, a multiple of 16, so only a shorter last chunk
        // can leave elements to a converter's scalar loop.
        convert(staged, chunk * lineCount, out + static_cast<size_t>(j) * static_cast<size_t>(lineCount));
    }
}

}  // namespace

// Starts from the plain functions and replaces the four together, so levels are never mixed. An
// unsupported level leaves the plain set in place and returns before `level` is assigned.
PlaneKernels::PlaneKernels(Level wanted)
    : toBytes(BytesPlain), toWords(WordsPlain), mixBytes(MixPlain<uint8_t>), mixWords(MixPlain<uint16_t>) {
    if (!Supported(wanted)) return;
#if defined(__x86_64__)
    if (wanted == Level::Avx2) {
        toBytes = BytesAvx2;
        toWords = WordsAvx2;
        mixBytes = MixBytesAvx2;
        mixWords = MixWordsAvx2;
    } else if (wanted == Level::Avx512) {
        toBytes = BytesAvx512;
        toWords = WordsAvx512;
        mixBytes = MixBytesAvx512;
        mixWords = MixWordsAvx512;
    }
    level = wanted;
#endif
}

// Tries the widest level first. The shared instance is built on the first call, and C++ guarantees
// that concurrent first calls construct it once.
const PlaneKernels& PlaneKernels::ForCpu() {
    static const PlaneKernels best(Supported(Level::Avx512) ? Level::Avx512
                                   : Supported(Level::Avx2) ? Level::Avx2
                                                            : Level::Plain);
    return best;
}

bool PlaneKernels::Supported(Level level) {
#if defined(__x86_64__)
    switch (level) {
        case Level::Plain:
            return true;
        case Level::Avx2:
            // FMA is tested as well, because the functions of this level are compiled with both
            // features enabled and may contain either kind of instruction.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case Level::Avx512:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                   __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return level == Level::Plain;
#endif
}

// Returns string literals, which the caller must not free; a value outside the enumeration gives
// "?".
const char* PlaneKernels::Name(Level level) {
    switch (level) {
        case Level::Plain:
            return "plain";
        case Level::Avx2:
            return "AVX2";
        case Level::Avx512:
            return "AVX-512";
    }
    return "?";
}

// Reads columns `first` to `first + count - 1` of each line and writes count * lineCount samples,
// column by column: three lines r, g, b become r0 g0 b0 r1 g1 b1. `low` and `high` bound the
// floats before they are scaled.
void PlaneKernels::Interleave(const float* const* lines, int lineCount, int first, int count, float low,
                              float high, uint8_t* out) const {
    // The upper bound protects the fixed stack buffer in InterleaveWith. A rejected call returns
    // silently with `out` untouched.
    if (count <= 0 || lineCount <= 0 || lineCount > kLargestLines) return;
    InterleaveWith(lines, lineCount, first, count, low, high, out, toBytes);
}

void PlaneKernels::Interleave(const float* const* lines, int lineCount, int first, int count, float low,
                              float high, uint16_t* out) const {
    if (count <= 0 || lineCount <= 0 || lineCount > kLargestLines) return;
    InterleaveWith(lines, lineCount, first, count, low, high, out, toWords);
}

// Fades `in` over `out` in place: weight 0 keeps `out`, 255 replaces it.
void PlaneKernels::Mix(uint8_t* out, const uint8_t* in, int count, uint8_t weight) const {
    if (count <= 0) return;
    if (weight == 255) {
        // At full weight the fade would reproduce `in` anyway, so the arithmetic is skipped;
        // memmove also permits overlapping runs.
        std::memmove(out, in, static_cast<size_t>(count));
        return;
    }
    // Weight 51 gives a = 0.2, leaving 0.8 for what `out` already holds.
    const float a = static_cast<float>(weight) / 255.0f;
    mixBytes(out, in, count, a, 1.0f - a);
}

void PlaneKernels::Mix(uint16_t* out, const uint16_t* in, int count, uint8_t weight) const {
    if (count <= 0) return;
    if (weight == 255) {
        // `count` is in samples, so the copy length is scaled to bytes here.
        std::memmove(out, in, static_cast<size_t>(count) * sizeof(uint16_t));
        return;
    }
    const float a = static_cast<float>(weight) / 255.0f;
    mixWords(out, in, count, a, 1.0f - a);
}
