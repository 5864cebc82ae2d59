/*
 * Converts colours between integer triples without keeping state. Except for hue, which is used as
 * given, inputs become clamped fractions from 0 to 1. The formulas run in float, and the results
 * pass through Truncate on their way back to integers. Truncation can lose a unit, so a round trip
 * need not return the starting triple.
 */
#include "src/foundation/utils/ColorConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Each entry needs six hex digits, red first, because PaletteColor reads two per channel. The
// count is repeated there as the modulus, so both must change together.
constexpr const char* kPalette[18] = {"F65602", "E7C448", "0FAB5F", "7D5CB3", "0163F6", "C9D3AA",
                                      "9CB3ED", "36A2ED", "F4AF92", "7FB524", "5E63F6", "EC4463",
                                      "F68F03", "D02201", "024B4E", "3C19EC", "013165", "6DD4E6"};

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

float Fraction(int x, float range) {
    return Clamp01(static_cast<float>(x) / range);
}

// Truncation toward zero that stays defined for NaN and out-of-range values.
int Truncate(float x) {
    // NaN fails every comparison below and would reach the cast, which is undefined for it.
    if (std::isnan(x)) return 0;
    // This is the largest float below 2^31; the next one up no longer fits an int.
    if (x >= 2147483520.0f) return 2147483647;
    if (x <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(x);
}

ColorTriple ToInts(float a, float b, float c) {
    return {Truncate(a), Truncate(b), Truncate(c)};
}

ColorTriple ScaledRgb(float r, float g, float b) {
    return ToInts(Clamp01(r) * 255.0f, Clamp01(g) * 255.0f, Clamp01(b) * 255.0f);
}

float HslChannel(float p, float q, float x) {
    // One wrap is enough for hues from 0 to 360, where x lies between -1/3 and 4/3.
    if (x < 0.0f) x += 1.0f;
    if (x > 1.0f) x -= 1.0f;
    if (x < 1.0f / 6.0f) return p + (q - p) * 6.0f * x;
    if (x < 0.5f) return q;
    if (x < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - x) * 6.0f;
    return p;
}

}  // namespace

std::array<float, 3> PaletteColor(uint64_t index) {
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(kPalette[index % 18], "%02X%02X%02X", &r, &g, &b);
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

// Red, green and blue read the same curve a third of a turn apart. For (120, 100, 50), q is 1 and
// p is 0, which gives (0, 255, 0).
ColorTriple HslToRgb(int h, int s, int l) {
    const float S = Fraction(s, 100.0f);
    const float L = Fraction(l, 100.0f);
    if (S == 0.0f) return ScaledRgb(L, L, L);
    const float q = L < 0.5f ? L * (1.0f + S) : L + S - L * S;
    const float p = 2.0f * L - q;
    const float t = static_cast<float>(h) / 360.0f;
    return ScaledRgb(HslChannel(p, q, t + 1.0f / 3.0f), HslChannel(p, q, t),
                     HslChannel(p, q, t - 1.0f / 3.0f));
}

ColorTriple HsvToRgb(int h, int s, int v) {
    const float S = Fraction(s, 100.0f);
    const float V = Fraction(v, 100.0f);
    if (S == 0.0f) return ToInts(V * 255.0f, V * 255.0f, V * 255.0f);
    const float k = static_cast<float>(h) / 60.0f;
    // The sector picks which channels get V, p and the sloping q or t. Hue 90 at full saturation
    // and value gives sector 1 and f 0.5, hence (127, 255, 0).
    const float sector = std::floor(k);
    const float f = k - sector;
    const float p = (1.0f - S) * V;
    const float q = (1.0f - S * f) * V;
    const float t = (1.0f - (1.0f - f) * S) * V;
    float r, g, b;
    // Compared as floats so that hues far outside 0..359 cannot overflow an integer sector.
    if (sector == 0.0f) {
        r = V, g = t, b = p;
    } else if (sector == 1.0f) {
        r = q, g = V, b = p;
    } else if (sector == 2.0f) {
        r = p, g = V, b = t;
    } else if (sector == 3.0f) {
        r = p, g = q, b = V;
    } else if (sector == 4.0f) {
        r = t, g = p, b = V;
    } else {
        r = V, g = p, b = q;
    }
    return ToInts(r * 255.0f, g * 255.0f, b * 255.0f);
}

ColorTriple RgbToHsl(int r, int g, int b) {
    const float R = Fraction(r, 255.0f), G = Fraction(g, 255.0f), B = Fraction(b, 255.0f);
    const float maxC = std::max({R, G, B});
    const float minC = std::min({R, G, B});
    const float L = (maxC + minC) / 2.0f;
    const float delta = maxC - minC;
    float H = 0.0f, S = 0.0f;
    // A grey has no hue and would divide by zero here, so H and S stay 0.
    if (delta != 0.0f) {
        S = L <= 0.5f ? delta / (maxC + minC) : delta / (2.0f - maxC - minC);
        if (R == maxC) {
            H = (G - B) * 60.0f / delta;
            // Hues just below red come out negative: (255, 0, 128) gives about -30.1, which
            // becomes 329 after the turn is added and the fraction cut.
            if (G < B) H += 360.0f;
        } else if (G == maxC) {
            H = (B - R) * 60.0f / delta + 120.0f;
        } else {
            H = (R - G) * 60.0f / delta + 240.0f;
        }
    }
    return ToInts(H, S * 100.0f, L * 100.0f);
}

ColorTriple RgbToHsv(int r, int g, int b) {
    const float R = Fraction(r, 255.0f), G = Fraction(g, 255.0f), B = Fraction(b, 255.0f);
    const float maxC = std::max({R, G, B});
    const float minC = std::min({R, G, B});
    const float delta = maxC - minC;
    // Black would divide by zero. A nonzero S also guarantees a nonzero delta for the hue below.
    const float S = maxC != 0.0f ? delta / maxC : 0.0f;
    float H = 0.0f;
    if (S != 0.0f) {
        if (R == maxC) {
            H = (G - B) / delta;
        } else if (G == maxC) {
            H = (B - R) / delta + 2.0f;
        } else {
            H = (R - G) / delta + 4.0f;
        }
        H *= 60.0f;
        if (H < 0.0f) H += 360.0f;
    }
    return ToInts(H, S * 100.0f, maxC * 100.0f);
}

ColorTriple RgbToYCbCr709(int r, int g, int b) {
    const float R = Fraction(r, 255.0f), G = Fraction(g, 255.0f), B = Fraction(b, 255.0f);
    const float Y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
    // The 0.502 offset, about 128/255, moves the signed colour difference into 0 to 1. The other
    // factors sum to zero, so greys give 128 for Cb and Cr.
    const float Cb = -0.1146f * R - 0.3854f * G + 0.5f * B + 0.502f;
    const float Cr = 0.5f * R - 0.4542f * G - 0.0458f * B + 0.502f;
    return ScaledRgb(Y, Cb, Cr);
}

ColorTriple YCbCr709ToRgb(int y, int cb, int cr) {
    const float Y = Fraction(y, 255.0f), Cb = Fraction(cb, 255.0f), Cr = Fraction(cr, 255.0f);
    // The constants take the 0.502 offset back out, already multiplied by the factors: 1.5748 *
    // 0.502 is about 0.7905.
    const float R = Y + 1.5748f * Cr - 0.7905f;
    const float G = Y - 0.18732f * Cb - 0.4681f * Cr + 0.329f;
    const float B = Y + 1.8556f * Cb - 0.9314f;
    return ScaledRgb(R, G, B);
}
