// The tiled pass's vector kernels at every level this processor runs, against plain references
// written here: lengths that are no multiple of any vector width, a single value, every line count the
// blends use, values on and around the rounding points, NaN and infinities, 8-bit and 16-bit samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/DepthToSpaceTail.h"
#include "src/inference/imageai/RowPool.h"
#include "src/ai/effects/PlaneKernels.h"
#include "src/ai/effects/TiledInference.h"

namespace {

using Level = PlaneKernels::Level;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The levels this processor runs (the plain one always).
std::vector<Level> RunnableLevels() {
    std::vector<Level> levels;
    for (Level level : {Level::Plain, Level::Avx2, Level::Avx512}) {
        if (PlaneKernels::Supported(level)) levels.push_back(level);
    }
    return levels;
}

// round(v * top) with halves up, saturated to [0, top], NaN as 0: the exact product, in long double.
template <typename Sample>
Sample Reference(float value, float low, float high) {
    const float clamped = std::min(std::max(value, low), high);
    if (std::isnan(clamped)) return 0;
    const long double top = std::numeric_limits<Sample>::max();
    const long double product = std::clamp(static_cast<long double>(clamped) * top, 0.0L, top);
    return static_cast<Sample>(std::floor(product + 0.5L));
}

// Values that catch rounding and saturation faults: exact halves and their neighbours, the ends of
// the range and beyond, NaN, infinities, signed zero, and random values in between.
std::vector<float> HardValues(size_t count, uint32_t seed, double top) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-0.1, 1.1);
    std::uniform_int_distribution<int> code(0, static_cast<int>(top) - 1);
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i) {
        const float half = static_cast<float>((code(random) + 0.5) / top);
        switch (i % 8) {
            case 0: values[i] = half; break;
            case 1: values[i] = std::nextafter(half, 2.0f); break;
            case 2: values[i] = std::nextafter(half, -1.0f); break;
            case 3: values[i] = static_cast<float>(uniform(random)); break;
            case 4: values[i] = static_cast<float>(code(random) / top); break;
            default: values[i] = static_cast<float>(uniform(random)); break;
        }
    }
    const float specials[] = {std::nanf(""), -kInf, kInf, -0.0f, 0.0f, 1.0f, 0.5f, -1e-30f, 1.0000001f, 2.0f};
    for (size_t i = 0; i < count && i < sizeof(specials) / sizeof(specials[0]); ++i) values[i * 7 % count] = specials[i];
    return values;
}

template <typename Sample>
void CheckInterleave(const PlaneKernels& kernels) {
    struct Clamp {
        float low, high;
    };
    const Clamp clamps[] = {{-kInf, kInf}, {0.0f, 1.0f}, {0.2f, 0.8f}};
    // Line counts of blocks 1, 2, 3, 4 and 16; lengths around the vector widths and the 64-column chunk.
    const int lineCounts[] = {3, 6, 9, 12, 48};
    const int counts[] = {1, 2, 3, 4, 5, 7, 15, 16, 17, 31, 33, 63, 64, 65, 129, 300};
    const double top = std::numeric_limits<Sample>::max();
    uint32_t seed = 1;
    for (const Clamp& clamp : clamps) {
        for (int lineCount : lineCounts) {
            for (int count : counts) {
                SCOPED_TRACE(::testing::Message() << lineCount << " lines of " << count << " from column 3, clamp "
                                                  << clamp.low << ".." << clamp.high);
                // Each line its own array, read from an offset, as the blends read rows of planes.
                std::vector<std::vector<float>> lines;
                std::vector<const float*> pointers;
                for (int i = 0; i < lineCount; ++i) lines.push_back(HardValues(static_cast<size_t>(count) + 5, seed++, top));
                for (const auto& line : lines) pointers.push_back(line.data());
                const size_t total = static_cast<size_t>(count) * static_cast<size_t>(lineCount);
                // Guards on both sides: the kernel writes exactly its samples.
                std::vector<Sample> out(total + 2, Sample(77));
                kernels.Interleave(pointers.data(), lineCount, 3, count, clamp.low, clamp.high, out.data() + 1);
                ASSERT_EQ(out.front(), Sample(77));
                ASSERT_EQ(out.back(), Sample(77));
                int wrong = 0;
                for (int j = 0; j < count; ++j) {
                    for (int i = 0; i < lineCount; ++i) {
                        const float value = lines[static_cast<size_t>(i)][static_cast<size_t>(3 + j)];
                        const Sample want = Reference<Sample>(value, clamp.low, clamp.high);
                        const Sample got = out[1 + static_cast<size_t>(j) * static_cast<size_t>(lineCount) +
                                               static_cast<size_t>(i)];
                        if (got != want && ++wrong <= 3)
                            ADD_FAILURE() << "line " << i << " column " << j << " value " << value << ": "
                                          << int(got) << " instead of " << int(want);
                    }
                }
                ASSERT_EQ(wrong, 0);
            }
        }
    }
}

TEST(PlaneKernels, InterleavedSamplesAreTheRoundedValuesAtEveryLevel) {
    for (Level level : RunnableLevels()) {
        const PlaneKernels kernels(level);
        ASSERT_EQ(kernels.Active(), level);
        SCOPED_TRACE(PlaneKernels::Name(level));
        CheckInterleave<uint8_t>(kernels);
        CheckInterleave<uint16_t>(kernels);
    }
}

TEST(PlaneKernels, LevelsTheProcessorLacksRunThePlainKernels) {
    for (Level level : {Level::Plain, Level::Avx2, Level::Avx512}) {
        const PlaneKernels kernels(level);
        EXPECT_EQ(kernels.Active(), PlaneKernels::Supported(level) ? level : Level::Plain);
    }
    EXPECT_TRUE(PlaneKernels::Supported(PlaneKernels::ForCpu().Active()));
    // The best level the processor has: no runnable level above it.
    for (Level level : RunnableLevels()) EXPECT_LE(static_cast<int>(level), static_cast<int>(PlaneKernels::ForCpu().Active()));
}

// The fade in float as the blends define it, written out here.
template <typename Sample>
Sample Faded(Sample in, Sample out, uint8_t weight) {
    const float a = static_cast<float>(weight) / 255.0f;
    const float product = static_cast<float>(in) * a;
    const float rest = static_cast<float>(out) * (1.0f - a);
    const float sum = product + rest;
    return static_cast<Sample>(sum + 0.5f);
}

template <typename Sample>
void CheckMix(const PlaneKernels& kernels) {
    const int counts[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1000};
    const int weights[] = {0, 1, 2, 127, 128, 200, 254, 255};
    std::mt19937 random(9);
    std::uniform_int_distribution<int> sample(0, std::numeric_limits<Sample>::max());
    for (int count : counts) {
        for (int weight : weights) {
            SCOPED_TRACE(::testing::Message() << count << " samples, weight " << weight);
            std::vector<Sample> in(static_cast<size_t>(count));
            std::vector<Sample> out(static_cast<size_t>(count) + 2, Sample(77));
            for (Sample& s : in) s = static_cast<Sample>(sample(random));
            for (int j = 0; j < count; ++j) out[static_cast<size_t>(j) + 1] = static_cast<Sample>(sample(random));
            // The extremes, where a saturation fault would show.
            in[0] = std::numeric_limits<Sample>::max();
            out[1] = std::numeric_limits<Sample>::max();
            const std::vector<Sample> before(out);
            std::vector<Sample> want(out);
            for (int j = 0; j < count; ++j)
                want[static_cast<size_t>(j) + 1] =
                    Faded(in[static_cast<size_t>(j)], want[static_cast<size_t>(j) + 1], static_cast<uint8_t>(weight));
            kernels.Mix(out.data() + 1, in.data(), count, static_cast<uint8_t>(weight));
            ASSERT_EQ(out, want);
            if (sizeof(Sample) == 1) {
                // For bytes the float fade is the exactly rounded one: round((in w + out (255 - w)) / 255).
                for (int j = 0; j < count; ++j) {
                    const int sum = in[static_cast<size_t>(j)] * weight +
                                    before[static_cast<size_t>(j) + 1] * (255 - weight);
                    ASSERT_EQ(out[static_cast<size_t>(j) + 1], (2 * sum + 255) / 510) << "sample " << j;
                }
            }
        }
    }
}

TEST(PlaneKernels, MixedSamplesAreTheFloatFadeAtEveryLevel) {
    for (Level level : RunnableLevels()) {
        const PlaneKernels kernels(level);
        SCOPED_TRACE(PlaneKernels::Name(level));
        CheckMix<uint8_t>(kernels);
        CheckMix<uint16_t>(kernels);
    }
}

// The four blends of the tiled pass at every level give the bytes of the plain level: heads and tails
// of partial blocks, ramps along rows and columns, clipping at the output's edges, both channel orders.
TEST(PlaneKernels, BlendsGiveThePlainLevelsSamplesAtEveryLevel) {
    struct Case {
        const char* name;
        int block;
        bool crd;
        float low, high;
        int modelW, modelH, sourceX, sourceY, rowOverlap, columnOverlap, clipW, clipH;
    };
    const Case cases[] = {
        {"x4_crd_framed", 4, true, 0.0f, 1.0f, 100, 90, 128, 128, 0, 0, 0, 0},
        {"x4_crd_ramps", 4, true, 0.0f, 1.0f, 101, 97, 128, 128, 72, 100, 0, 0},
        {"x2_dcr_unclamped", 2, false, -kInf, kInf, 120, 90, 64, 64, 30, 0, 11, 0},
        {"x3_crd_odd_offsets", 3, true, 0.2f, 0.8f, 41, 37, 7, 5, 0, 40, 0, 9},
        {"x4_dcr_unaligned", 4, false, 0.0f, 1.0f, 33, 29, 3, 6, 20, 20, 5, 5},
        {"x4_one_pixel_wide", 4, true, 0.0f, 1.0f, 3, 3, 5, 5, 0, 0, 1, 1},
    };
    const PlaneKernels plain(Level::Plain);
    RowPool rows(2);
    cv::RNG rng(11);
    for (const Case& k : cases) {
        DepthToSpaceTail tail;
        tail.block = k.block;
        tail.columnRowDepth = k.crd;
        tail.low = k.low;
        tail.high = k.high;
        const size_t values = static_cast<size_t>(3 * k.block * k.block * k.modelW * k.modelH);
        std::vector<float> packed(values);
        for (float& v : packed) v = static_cast<float>(rng.uniform(-0.2, 1.2));
        packed[3] = std::nanf("");
        const int planeW = k.modelW * k.block;
        const int planeH = k.modelH * k.block;
        const int tileW = std::max(1, planeW - 2 * k.sourceX);
        const int tileH = std::max(1, planeH - 2 * k.sourceY);
        const cv::Rect destination(4, 7, std::max(1, tileW - k.clipW), std::max(1, tileH - k.clipH));
        const std::vector<uint8_t> rowWeights = TiledInference::RampWeights(k.rowOverlap);
        const std::vector<uint8_t> columnWeights = TiledInference::RampWeights(k.columnOverlap);
        cv::Mat bytes(tileH + 9, tileW + 6, CV_8UC3);
        cv::Mat words(tileH + 9, tileW + 6, CV_16UC3);
        rng.fill(bytes, cv::RNG::UNIFORM, 0, 256);
        rng.fill(words, cv::RNG::UNIFORM, 0, 65536);
        std::vector<float> planes(values);
        tail.Unpack(packed.data(), 3, k.modelW, k.modelH, planes.data());
        // The four blends at a level: packed and unpacked planes, bytes and 16-bit samples.
        auto blend = [&](const PlaneKernels& kernels) {
            std::vector<cv::Mat> results = {bytes.clone(), words.clone(), bytes.clone(), words.clone()};
            TiledInference::BlendPackedPlanes(results[0], packed.data(), tail, k.modelW, k.modelH, k.sourceX,
                                              k.sourceY, destination, rowWeights, columnWeights, &rows, &kernels);
            TiledInference::BlendPackedPlanesWide(results[1], packed.data(), tail, k.modelW, k.modelH, k.sourceX,
                                                  k.sourceY, destination, rowWeights, columnWeights, &rows,
                                                  &kernels);
            TiledInference::BlendPlanes(results[2], planes.data(), planeW, planeH, k.sourceX, k.sourceY, destination,
                                        rowWeights, columnWeights, &rows, &kernels);
            TiledInference::BlendPlanesWide(results[3], planes.data(), planeW, planeH, k.sourceX, k.sourceY,
                                            destination, rowWeights, columnWeights, &rows, &kernels);
            return results;
        };
        const std::vector<cv::Mat> want = blend(plain);
        EXPECT_GT(cv::norm(want[0], bytes, cv::NORM_INF), 0.0) << k.name;
        for (Level level : RunnableLevels()) {
            SCOPED_TRACE(std::string(k.name) + " at " + PlaneKernels::Name(level));
            const std::vector<cv::Mat> got = blend(PlaneKernels(level));
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(cv::norm(want[i], got[i], cv::NORM_INF), 0.0) << "blend " << i;
        }
    }
}

}  // namespace
