/*
 * Checks small pure helpers against fixed answers: MD5, Base64, colour conversion, polynomial
 * roots and exact aspect sizes. Each test calls free functions directly and shares no state, so
 * order does not matter. Published vectors cover the digest and the encoding. The remaining cases
 * pin details a caller can observe, such as truncation, clamping, the order of returned roots and
 * the inputs that give an empty result. Changing any of these in a helper fails here even if the
 * mathematics stays right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/foundation/utils/AspectSizes.h"
#include "src/foundation/utils/Base64.h"
#include "src/foundation/utils/ColorConversion.h"
#include "src/foundation/utils/Md5.h"
#include "src/foundation/utils/RootSolvers.h"

namespace {

TEST(Md5, Rfc1321Vectors) {
    const struct {
        std::string text;
        std::string hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) {
        char out[33];
        // The buffer holds 32 hex digits plus the terminator. Filling it with 'x' first means the
        // zero found at index 32 must have been written by the call.
        std::memset(out, 'x', sizeof(out));
        Md5HexUpperString(c.text.c_str(), out);
        EXPECT_EQ(std::string(out), c.hex) << c.text;
        EXPECT_EQ(out[32], '\0');
        EXPECT_EQ(Md5HexUpper(c.text.data(), c.text.size()), c.hex);
    }
    Md5HexUpper("abc", 3, nullptr);  // nothing to write to: must simply return
}

TEST(Md5, BlockBoundaryLengths) {
    // 55, 56 and 64 bytes put the length field in the first or a second padding block.
    const std::string a55(55, 'a'), a56(56, 'a'), a64(64, 'a');
    // Padding needs one marker byte and eight length bytes. 55 + 9 = 64 fits one block, 56 + 9 =
    // 65 spills into a second, and 64 bytes fill a block so the padding gets one of its own.
    EXPECT_EQ(Md5HexUpper(a55.data(), a55.size()), "EF1772B6DFF9A122358552954AD0DF65");
    EXPECT_EQ(Md5HexUpper(a56.data(), a56.size()), "3B0C8AC703F828B04C6C197006D17218");
    EXPECT_EQ(Md5HexUpper(a64.data(), a64.size()), "014842D480B571495A4A0363793F7367");
}

TEST(Base64, Rfc4648Vectors) {
    const struct {
        std::string raw;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.raw.data(), c.raw.size()), c.encoded);
        const std::vector<uint8_t> decoded = Base64Decode(c.encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.raw);
    }
    // These 24 bits split into the six-bit values 62, 63, 62, 63, which reach the last two symbols
    // of the alphabet, '+' and '/'.
    const unsigned char all[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64Encode(all, 3), "+/+/");
}

TEST(Base64, DecodeStopsAtTheFirstForeignCharacter) {
    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // Two characters carry 12 bits: the first eight make "f" and the four left over are dropped.
    EXPECT_EQ(text(Base64Decode("Zm 9v")), "f");      // a blank third character
    EXPECT_EQ(text(Base64Decode("Z")), "");           // one character gives nothing
    EXPECT_EQ(text(Base64Decode("Zm8")), "fo");       // padding is optional
    EXPECT_EQ(text(Base64Decode("Zm8=Zm9v")), "fo");  // nothing after "=" is read
    EXPECT_EQ(text(Base64Decode("Zm9v\nYmFy")), "foo");
}

TEST(Colors, PaletteWrapsEvery18) {
    const auto first = PaletteColor(0);
    EXPECT_FLOAT_EQ(first[0], 246.0f);
    EXPECT_FLOAT_EQ(first[1], 86.0f);
    EXPECT_FLOAT_EQ(first[2], 2.0f);
    // There are 18 entries, 0 to 17, so index 18 lands on entry 0 again.
    EXPECT_EQ(PaletteColor(18), first);
    const auto last = PaletteColor(17);
    EXPECT_FLOAT_EQ(last[0], 0x6D);
    EXPECT_FLOAT_EQ(last[2], 0xE6);
}

TEST(Colors, Conversions) {
    EXPECT_EQ(RgbToHsl(255, 0, 0), (ColorTriple{0, 100, 50}));
    EXPECT_EQ(RgbToHsl(0, 0, 255), (ColorTriple{240, 100, 50}));
    // The raw hue is 60 * (0 - 128) / 255, about -30.1. Adding 360 gives 329.9, and the expected
    // 329 shows that the result is truncated, not rounded.
    EXPECT_EQ(RgbToHsl(255, 0, 128), (ColorTriple{329, 100, 50}));  // G < B: wrapped into 0..360
    EXPECT_EQ(RgbToHsv(0, 0, 0), (ColorTriple{0, 0, 0}));
    EXPECT_EQ(RgbToHsv(0, 255, 0), (ColorTriple{120, 100, 100}));
    // Hue 360 is not folded to 0: 360 / 60 gives sector 6 with no fraction, so blue stays at full
    // value and the result is magenta, unlike the red of hue 0 below.
    EXPECT_EQ(HsvToRgb(360, 100, 100), (ColorTriple{255, 0, 255}));  // last-sector formula
    EXPECT_EQ(HsvToRgb(0, 100, 100), (ColorTriple{255, 0, 0}));
    // Zero saturation makes the hue irrelevant, and half of 255 is 127.5, cut to 127.
    EXPECT_EQ(HsvToRgb(120, 0, 50), (ColorTriple{127, 127, 127}));
    EXPECT_EQ(HslToRgb(0, 100, 50), (ColorTriple{255, 0, 0}));
    EXPECT_EQ(HslToRgb(240, 100, 50), (ColorTriple{0, 0, 255}));
    EXPECT_EQ(HslToRgb(77, 0, 200), (ColorTriple{255, 255, 255}));  // lightness clamped to 100
    const ColorTriple grey = RgbToYCbCr709(128, 128, 128);
    EXPECT_EQ(grey[1], 128);
    EXPECT_EQ(grey[2], 128);
    EXPECT_NEAR(grey[0], 128, 1);
    // Out-of-range channels are clamped first: -50 counts as 0 and 400 as 255, so both calls give
    // the same luma.
    EXPECT_EQ(RgbToYCbCr709(-50, 400, 0)[0], RgbToYCbCr709(0, 255, 0)[0]);
    const ColorTriple back = YCbCr709ToRgb(grey[0], grey[1], grey[2]);
    // Both directions produce integers, so the round trip may be off by up to 2.
    for (int c : back) EXPECT_NEAR(c, 128, 2);
    // Hues far outside the circle stay defined.
    const ColorTriple far = HsvToRgb(2000000000, 100, 100);
    for (int c : far) EXPECT_TRUE(c >= 0 && c <= 255);
}

TEST(RootSolvers, Cases) {
    // This is (x - 1)(x - 2)(x - 3). The roots are checked by index as 3, 1, 2, so callers must
    // not expect them sorted.
    auto roots = SolveCubic(1, -6, 11, -6);
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_NEAR(roots[0], 3.0, 1e-9);
    EXPECT_NEAR(roots[1], 1.0, 1e-9);
    EXPECT_NEAR(roots[2], 2.0, 1e-9);

    roots = SolveCubic(1, 0, 0, -8);  // one real root
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_NEAR(roots[0], 2.0, 1e-9);

    // A leading coefficient of 1e-9 counts as zero, leaving x² - 3x + 2, whose larger root comes
    // first.
    roots = SolveCubic(1e-9, 1, -3, 2);  // falls back to the quadratic
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_NEAR(roots[0], 2.0, 1e-12);
    EXPECT_NEAR(roots[1], 1.0, 1e-12);

    // The discriminant is -4e-7, close enough to zero to count as a double root. At +4e-7, in the
    // next check, the two roots stay separate.
    EXPECT_EQ(SolveQuadratic(1, 0, 1e-7).size(), 1u);
    EXPECT_EQ(SolveQuadratic(1, 0, -1e-7).size(), 2u);
    EXPECT_TRUE(SolveQuadratic(1, 0, 1).empty());
    // A slope of 1e-7 counts as zero, so there is no root to return.
    EXPECT_TRUE(SolveLinear(1e-7, 1).empty());
    ASSERT_EQ(SolveLinear(2, -3).size(), 1u);
    EXPECT_DOUBLE_EQ(SolveLinear(2, -3)[0], 1.5);
    EXPECT_NEAR(SignedCbrt(-27.0), -3.0, 1e-12);
}

TEST(ExactAspectSizes, Lists) {
    const auto hd = ExactAspectSizes(PairF(1920, 1080));
    // The greatest common divisor of 1920 and 1080 is 120, so the list holds 16x9 times 1 to 120,
    // in ascending order and ending with the input itself.
    ASSERT_EQ(hd.size(), 120u);
    EXPECT_TRUE(hd.front() == PairF(16, 9));
    EXPECT_TRUE(hd[1] == PairF(32, 18));
    EXPECT_TRUE(hd.back() == PairF(1920, 1080));
    for (size_t i = 1; i < hd.size(); ++i) EXPECT_TRUE(hd[i - 1].x < hd[i].x);

    const auto prime = ExactAspectSizes(PairF(7, 5));
    ASSERT_EQ(prime.size(), 1u);
    EXPECT_TRUE(prime[0] == PairF(7, 5));
    const auto small = ExactAspectSizes(PairF(4, 6));
    ASSERT_EQ(small.size(), 2u);
    EXPECT_TRUE(small[0] == PairF(2, 3));
    EXPECT_TRUE(small[1] == PairF(4, 6));

    // A zero side gives an empty list, whether one side or both are zero.
    EXPECT_TRUE(ExactAspectSizes(PairF(0, 0)).empty());
    EXPECT_TRUE(ExactAspectSizes(PairF(1920, 0)).empty());
}

}  // namespace
