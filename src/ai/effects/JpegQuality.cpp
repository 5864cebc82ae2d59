#include "src/ai/effects/JpegQuality.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace {

// The IJG (libjpeg) luminance table in natural order, the base of its quality scaling.
constexpr std::array<int, 64> kStandardLuma = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40, 57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// Natural position of the k-th value of a table as a file stores it (zigzag order).
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

int NearestQuality(const std::array<int, 64>& natural) {
    int best = -1;
    long bestDistance = std::numeric_limits<long>::max();
    // From the top, so a tie (tables that coincide near 100) gives the higher quality.
    for (int quality = 100; quality >= 1; --quality) {
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long distance = 0;
        for (size_t i = 0; i < 64; ++i) {
            long value = (kStandardLuma[i] * scale + 50) / 100;
            value = value < 1 ? 1 : (value > 255 ? 255 : value);
            distance += std::labs(value - natural[i]);
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

}  // namespace

int JpegQuality::Estimate(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    auto byte = [&in]() -> int {
        const int c = in.get();
        return in ? c : -1;
    };
    if (byte() != 0xFF || byte() != 0xD8) return -1;

    std::array<int, 64> luma{};
    bool found = false;
    // What the tables read so far tell, also when the header breaks off after them.
    auto result = [&luma, &found] { return found ? NearestQuality(luma) : -1; };
    for (;;) {
        const int c = byte();
        if (c != 0xFF) return result();  // not a marker: the header ends here for this reader
        int marker = byte();
        while (marker == 0xFF) marker = byte();  // fill bytes
        if (marker < 0 || marker == 0xD9 || marker == 0xDA) break;  // end of image, first scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length follows
        const int high = byte();
        const int low = byte();
        if (high < 0 || low < 0) break;
        const int length = (high << 8 | low) - 2;
        if (length < 0) return -1;
        if (marker != 0xDB) {
            in.seekg(length, std::ios::cur);
            if (!in) break;
            continue;
        }
        int left = length;
        while (left > 0) {
            const int head = byte();
            if (head < 0) return result();
            --left;
            const int precision = head >> 4;
            const int id = head & 15;
            const int size = precision == 0 ? 64 : 128;
            if (precision > 1 || size > left) return result();
            std::array<int, 64> natural{};
            for (int k = 0; k < 64; ++k) {
                int value = byte();
                if (precision == 1) value = value < 0 ? -1 : (value << 8 | byte());
                if (value < 0) return result();
                natural[static_cast<size_t>(kZigzag[static_cast<size_t>(k)])] = value;
            }
            left -= size;
            // Table 0 is the luminance table of every common encoder; another first table stands in.
            if (id == 0 || !found) luma = natural;
            found = true;
        }
    }
    return result();
}

int JpegQuality::CompressedLimit(int scale) {
    if (scale < 2) return 0;
    return scale < 4 ? kCompressedLimitX2 : kCompressedLimitX4;
}

bool JpegQuality::IsCompressed(int quality, int scale) {
    return quality >= 1 && quality <= CompressedLimit(scale);
}
