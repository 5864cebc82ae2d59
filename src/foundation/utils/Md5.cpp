/*
 * Computes the MD5 digest of a buffer in one call and writes it as upper-case hexadecimal.
 * Md5Digest runs the full 64-byte blocks straight from the input, then a padded copy of the
 * remainder, all through ProcessBlock, which updates a state local to the call. The hex functions
 * all end in the pointer overload of Md5HexUpper.
 */
#include "src/foundation/utils/Md5.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must be 1 to 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
uint32_t RotateLeft(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

// Reads exactly 64 bytes. Words are put together byte by byte, lowest first, so neither the
// machine's byte order nor the block's alignment matters.
void ProcessBlock(const uint8_t* block, uint32_t state[4]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
               (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Every 16 steps the mixing function and the order of reading words change: step 16 reads
        // word 81 % 16 = 1, step 32 word 101 % 16 = 5.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // d is kept because it is overwritten before it becomes the new a.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    // Adding to the previous state chains the blocks, so they must be processed in input order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

std::array<uint8_t, 16> Md5Digest(const void* data, size_t length) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t whole = length / 64 * 64;
    for (size_t offset = 0; offset < whole; offset += 64) ProcessBlock(bytes + offset, state);

    // The tail, the 0x80 marker and the bit length fit in one or two final blocks.
    uint8_t tail[128] = {};
    const size_t rest = length - whole;
    // The test keeps memcpy from getting a null pointer when empty data is passed as null.
    if (rest > 0) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The marker and length take 9 bytes: a rest of 55 just fills one block, 56 needs a second.
    const size_t tailLength = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(length) * 8;
    // The bit count is stored lowest byte first, in the last 8 bytes: 3 input bytes put 24 at
    // tail[56].
    for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = uint8_t(bits >> (8 * i));
    for (size_t offset = 0; offset < tailLength; offset += 64) ProcessBlock(tail + offset, state);

    std::array<uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i) digest[i] = uint8_t(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

// `out` must hold 33 bytes. Each snprintf writes two digits and a terminator that the next pair
// overwrites; the last one stays at out[32].
void Md5HexUpper(const void* data, size_t length, char* out) {
    if (out == nullptr) return;
    std::memset(out, 0, 33);
    const auto digest = Md5Digest(data, length);
    for (size_t i = 0; i < digest.size(); ++i) std::snprintf(out + i * 2, 3, "%2.2X", digest[i]);
}

std::string Md5HexUpper(const void* data, size_t length) {
    char out[33];
    Md5HexUpper(data, length, out);
    return std::string(out, 32);
}

// Null text is hashed as empty input.
void Md5HexUpperString(const char* text, char* out) {
    Md5HexUpper(text, text == nullptr ? 0 : std::strlen(text), out);
}
