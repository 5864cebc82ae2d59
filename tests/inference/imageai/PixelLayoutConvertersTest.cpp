#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <omp.h>

#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/inference/imageai/RowPool.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(value(random));
    return bytes;
}

TEST(PixelLayoutConverters, ScalesAndClampsValues) {
    const uint8_t bytes[] = {0, 128, 255};
    float planes[3] = {-1, -1, -1};
    ConvertHwcToChw(1, 3, 1, bytes, planes, 1.0 / 255.0);
    EXPECT_EQ(planes[0], 0.0f);
    EXPECT_NEAR(planes[1], 0.50196f, 1e-5);
    EXPECT_EQ(planes[2], 1.0f);

    // Products outside [0, 1] are clamped.
    float scaled[3];
    ConvertHwcToChw(1, 3, 1, bytes, scaled, 2.0 / 255.0);
    EXPECT_EQ(scaled[2], 1.0f);
    ConvertHwcToChw(1, 3, 1, bytes, scaled, -1.0 / 255.0);
    EXPECT_EQ(scaled[1], 0.0f);

    const float values[] = {-0.1f, 0.5f, 0.999f, 1.2f,
                            // Far out of range: saturates, never wraps through 16 bits.
                            65546.0f / 255.0f, 40000.0f / 255.0f, 1e30f, -1e30f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    const uint8_t expected[] = {0, 128, 255, 255, 255, 255, 255, 0, 0, 255};
    uint8_t out[10];
    ConvertChwToHwc(1, 10, 1, values, out, 255.0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], expected[i]) << "value " << values[i];
}

// 16-bit samples reach a model as v / 65535: a byte widened (v * 257) as the very float of the
// byte, so a picture stored at 16 bits and its bytes agree wherever the bytes hold it exactly, and
// the levels between bytes as their own floats, in order. Large pictures take the parallel rows.
TEST(PixelLayoutConverters, SixteenBitSamplesScaleToTheirBytesFloats) {
    std::vector<uint8_t> bytes(256);
    std::vector<uint16_t> words(256);
    for (int v = 0; v < 256; ++v) {
        bytes[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
        words[static_cast<size_t>(v)] = static_cast<uint16_t>(v * 257);
    }
    std::vector<float> fromBytes(256), fromWords(256);
    ConvertHwcToChw(1, 256, 1, bytes.data(), fromBytes.data(), 1.0 / 255.0);
    ConvertHwcToChw(1, 256, 1, words.data(), fromWords.data(), 1.0 / 65535.0);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(fromWords[static_cast<size_t>(v)], fromBytes[static_cast<size_t>(v)]) << v;

    std::vector<uint16_t> every(65536);
    for (size_t v = 0; v < every.size(); ++v) every[v] = static_cast<uint16_t>(v);
    std::vector<float> levels(every.size());
    ConvertHwcToChw(1, 256, 256, every.data(), levels.data(), 1.0 / 65535.0);
    EXPECT_EQ(levels.front(), 0.0f);
    EXPECT_EQ(levels.back(), 1.0f);
    for (size_t v = 1; v < levels.size(); ++v) ASSERT_LT(levels[v - 1], levels[v]) << v;

    // Interleaved R, G, B to planes, in parallel over 300 rows as on one.
    std::vector<uint16_t> pixels(3 * 300 * 300);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>((i * 7919) % 65536);
    std::vector<float> planes(pixels.size());
    ConvertHwcToChw(3, 300, 300, pixels.data(), planes.data(), 1.0 / 65535.0);
    const size_t plane = 300 * 300;
    for (size_t p : {size_t{0}, size_t{12345}, plane - 1})
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(planes[c * plane + p], static_cast<float>(pixels[3 * p + c] * (1.0 / 65535.0)))
                << p << "," << c;
}

// Model outputs become the nearest byte, as a reference computed apart from the converter says:
// the exact product value x 255 (a float times 255 is exact in double), rounded half away from zero,
// clamped to the byte range. Truncating instead left every byte half a step low on average.
TEST(PixelLayoutConverters, BytesAreRoundedToTheNearestValue) {
    std::vector<float> values;
    for (int v = 0; v <= 255; ++v) {
        // Every byte's own value, the values half a step either side, and their float neighbours.
        for (double at : {v / 255.0, (v + 0.5) / 255.0, (v - 0.5) / 255.0, (v + 0.25) / 255.0}) {
            const float value = static_cast<float>(at);
            values.push_back(value);
            values.push_back(std::nextafter(value, 2.0f));
            values.push_back(std::nextafter(value, -1.0f));
        }
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-0.05f, 1.05f);
    for (int i = 0; i < 20000; ++i) values.push_back(uniform(random));
    auto reference = [](float value) {
        const double exact = static_cast<double>(value) * 255.0;
        return static_cast<int>(std::lround(std::clamp(exact, 0.0, 255.0)));
    };
    std::vector<uint8_t> bytes(values.size());
    ConvertChwToHwc(1, values.size(), 1, values.data(), bytes.data(), 255.0);
    double bias = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(bytes[i], reference(values[i]))
            << "value " << values[i] << " (x 255 = " << values[i] * 255.0 << ")";
        bias += bytes[i] - std::clamp(static_cast<double>(values[i]) * 255.0, 0.0, 255.0);
    }
    EXPECT_LT(std::abs(bias / static_cast<double>(values.size())), 0.05);
    // The fused blends convert one value at a time with the same rule.
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(OutputByte(values[i]), bytes[i]) << values[i];
}

TEST(PixelLayoutConverters, MovesChannelsBetweenLayouts) {
    // 2 x 1 pixels of four channels: the fourth plane maps to the fourth sample of every pixel.
    const uint8_t hwc[] = {10, 20, 30, 40, 50, 60, 70, 80};
    float chw[8];
    ConvertHwcToChw(4, 2, 1, hwc, chw, 0.01);
    const float planes[] = {0.1f, 0.5f, 0.2f, 0.6f, 0.3f, 0.7f, 0.4f, 0.8f};  // R, G, B, A planes
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(chw[i], planes[i]) << i;
    uint8_t back[8];
    ConvertChwToHwc(4, 2, 1, planes, back, 100.01);
    const uint8_t interleaved[] = {10, 20, 30, 40, 50, 60, 70, 80};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(back[i], interleaved[i]) << i;

    uint8_t untouched[4] = {9, 9, 9, 9};
    ConvertChwToHwc(3, 0, 5, planes, untouched, 255.0);  // width 0: nothing converted
    ConvertChwToHwc(3, 5, 0, planes, untouched, 255.0);
    EXPECT_EQ(untouched[0], 9);
}

// Every byte value, through the three-channel path and the general one, gives the float of its
// double-precision product with the scale, clamped to [0, 1].
TEST(PixelLayoutConverters, EveryByteGivesItsScaledFloat) {
    for (const double scale : {1.0 / 255.0, 0.01, 2.0 / 255.0, -1.0 / 255.0}) {
        for (const size_t channels : {size_t{3}, size_t{1}, size_t{4}}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << channels << " channels");
            // 256 pixels with the sample of pixel p in every channel equal to (p + channel) % 256.
            std::vector<uint8_t> bytes(256 * channels);
            for (size_t p = 0; p < 256; ++p) {
                for (size_t c = 0; c < channels; ++c) bytes[p * channels + c] = static_cast<uint8_t>((p + c) % 256);
            }
            std::vector<float> planes(bytes.size(), -2.0f);
            ConvertHwcToChw(channels, 256, 1, bytes.data(), planes.data(), scale);
            for (size_t c = 0; c < channels; ++c) {
                for (size_t p = 0; p < 256; ++p) {
                    const float expected = std::clamp(
                        static_cast<float>(static_cast<double>((p + c) % 256) * scale), 0.0f, 1.0f);
                    ASSERT_EQ(planes[c * 256 + p], expected) << "sample " << (p + c) % 256;
                }
            }
        }
    }
}

// A 257 x 257 image runs in parallel, a 256 x 4096 one serially; every thread count gives the
// same planes and bytes as a one-thread run, and a round trip restores the bytes.
TEST(PixelLayoutConverters, ParallelEqualsSerial) {
    struct Size {
        size_t width;
        size_t height;
        size_t channels;
    };
    for (const Size size : {Size{257, 257, 3}, Size{256, 4096, 3}, Size{300, 301, 4}, Size{513, 260, 1}}) {
        const size_t count = size.width * size.height * size.channels;
        const std::vector<uint8_t> bytes = RandomBytes(count, 7);

        const int threads = omp_get_max_threads();
        omp_set_num_threads(1);
        std::vector<float> serialPlanes(count);
        ConvertHwcToChw(size.channels, size.width, size.height, bytes.data(), serialPlanes.data(),
                        1.0 / 255.0);
        std::vector<uint8_t> serialBytes(count);
        ConvertChwToHwc(size.channels, size.width, size.height, serialPlanes.data(), serialBytes.data(),
                        255.5);
        omp_set_num_threads(std::max(threads, 3));

        std::vector<float> planes(count, -1.0f);
        ConvertHwcToChw(size.channels, size.width, size.height, bytes.data(), planes.data(), 1.0 / 255.0);
        std::vector<uint8_t> back(count, 0);
        ConvertChwToHwc(size.channels, size.width, size.height, planes.data(), back.data(), 255.5);
        omp_set_num_threads(threads);
        // The same on a pool of workers.
        RowPool pool(5);
        std::vector<float> pooledPlanes(count, -1.0f);
        ConvertHwcToChw(size.channels, size.width, size.height, bytes.data(), pooledPlanes.data(),
                        1.0 / 255.0, &pool);
        std::vector<uint8_t> pooledBytes(count, 0);
        ConvertChwToHwc(size.channels, size.width, size.height, pooledPlanes.data(), pooledBytes.data(),
                        255.5, &pool);
        EXPECT_EQ(pooledPlanes, serialPlanes);
        EXPECT_EQ(pooledBytes, serialBytes);

        EXPECT_EQ(planes, serialPlanes) << size.width << "x" << size.height;
        EXPECT_EQ(back, serialBytes);
        EXPECT_EQ(back, bytes);  // 255.5 adds less than half a step, so rounding gives back the byte
        // Planar layout: channel c of pixel p sits at c * plane + p.
        const size_t plane = size.width * size.height;
        const size_t p = plane - 1;
        EXPECT_EQ(planes[(size.channels - 1) * plane + p],
                  static_cast<float>(bytes[p * size.channels + size.channels - 1] / 255.0));
    }
}

}  // namespace
