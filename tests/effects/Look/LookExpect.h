#pragma once
// Independent CPU versions of the look effects' formulas, evaluated in double precision on pictures
// held as the harness holds them (row 0 at the bottom, pixel centres at (i + 0.5) / size), with the
// pool textures' sampling: nearest texel, mirrored repeat.

#include <algorithm>
#include <array>
#include <cmath>

#include "EffectGLHarness.h"

namespace lookexpect {

using Colour = std::array<double, 4>;

inline double SmoothStep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Mirrored repeat of a texel index.
inline int Mirror(int i, int n) {
    const int period = 2 * n;
    int m = ((i % period) + period) % period;
    return m < n ? m : period - 1 - m;
}

// The colour (0..1) at a texture coordinate, nearest texel.
inline Colour Sample(const RgbaPicture& p, double u, double v) {
    const int x = Mirror(static_cast<int>(std::floor(u * p.width)), p.width);
    const int y = Mirror(static_cast<int>(std::floor(v * p.height)), p.height);
    const uint8_t* px = p.At(x, y);
    return {px[0] / 255.0, px[1] / 255.0, px[2] / 255.0, px[3] / 255.0};
}

inline double U(int x, int w) {
    return (x + 0.5) / w;
}

inline Colour ExpectVignette(const RgbaPicture& p, int x, int y, int amount, int size, int roundness,
                             int feather, int innerlight) {
    const double u = U(x, p.width), v = U(y, p.height);
    Colour c = Sample(p, u, v);
    if (c[3] == 0.0) return c;
    const double gain = std::pow(2.0, innerlight * 0.005);
    for (int i = 0; i < 3; ++i) c[i] *= gain;
    const double r = static_cast<double>(p.width) / p.height;
    const double k = r * (1.0 - 1080.0 / 1920.0) * roundness / 100.0 + r * 1080.0 / 1920.0;
    const double d = std::hypot(u * k - 0.5 * k, v - 0.5);
    const double R = 0.1 + 0.4 * size / 100.0;
    const double b = 10.0 / p.height;
    const double e = SmoothStep(R, R + b + (0.3 - b) * feather / 100.0, d);
    const double target = amount < 0 ? 0.0 : 1.0;
    const double a = SmoothStep(0.0, 100.0, std::abs(amount)) * e;
    Colour out;
    for (int i = 0; i < 3; ++i) out[i] = c[i] * (1.0 - a) + target * a;
    out[3] = c[3] * (1.0 - a) + a;
    return out;
}

// The sharpened colour as a range: at the amounts whose offsets fall on texel edges (half-pixel
// offsets), nearest sampling may take either texel of each sample, so the blur lies between the sums
// of the smaller and of the larger of the two choices. Elsewhere both ends are the same.
struct ColourRange {
    Colour low, high;
};

inline ColourRange ExpectSharpen(const RgbaPicture& p, int x, int y, double amount) {
    const double u = U(x, p.width), v = U(y, p.height);
    const double R = 29.0 * amount / 100.0 + 1.0;
    const double sigma = 0.3 * ((R - 1.0) * 0.5 - 1.0) + 0.8;
    const double twoSigma2 = 2.0 * sigma * sigma;
    std::array<double, 3> low{0, 0, 0}, high{0, 0, 0};
    double total = 0.0;
    constexpr double kEdge = 1e-3;
    const int steps = static_cast<int>(std::floor(2.0 * R + 1e-9)) + 1;
    for (int j = 0; j < steps; ++j) {
        const double oy = -R + j;
        for (int i = 0; i < steps; ++i) {
            const double ox = -R + i;
            const double g = std::exp(-(ox * ox + oy * oy) / twoSigma2) / (3.1415926 * twoSigma2);
            Colour choices[4];
            int n = 0;
            for (double ex : {-kEdge, kEdge})
                for (double ey : {-kEdge, kEdge})
                    choices[n++] = Sample(p, u + (ox + ex) / p.width, v + (oy + ey) / p.height);
            for (int c = 0; c < 3; ++c) {
                double lo = choices[0][c], hi = choices[0][c];
                for (const Colour& k : choices) {
                    lo = std::min(lo, k[c]);
                    hi = std::max(hi, k[c]);
                }
                low[c] += g * lo;
                high[c] += g * hi;
            }
            total += g;
        }
    }
    const Colour c = Sample(p, u, v);
    ColourRange range{c, c};
    for (int i = 0; i < 3; ++i) {
        // A larger blur gives a smaller result.
        range.low[i] = std::clamp(c[i] + (c[i] - high[i] / total) * 5.0 * amount / 100.0, 0.0, 1.0);
        range.high[i] = std::clamp(c[i] + (c[i] - low[i] / total) * 5.0 * amount / 100.0, 0.0, 1.0);
    }
    return range;
}

// How far in levels the picture lies outside the expected ranges at worst.
template <typename Expect>
int WorstOutside(const RgbaPicture& actual, Expect expect) {
    int worst = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const ColourRange want = expect(x, y);
            for (int c = 0; c < 4; ++c) {
                const double level = actual.At(x, y)[c];
                const double lo = want.low[c] * 255.0, hi = want.high[c] * 255.0;
                const double outside = level < lo ? lo - level : (level > hi ? level - hi : 0.0);
                worst = std::max(worst, static_cast<int>(std::ceil(outside - 0.5)));
            }
        }
    return worst;
}

inline double Luma(const Colour& c) {
    return c[0] * 0.2125 + c[1] * 0.7154 + c[2] * 0.0721;
}

inline Colour ExpectDenoise(const RgbaPicture& p, int x, int y, int ds, int Ds, double h) {
    auto at = [&](int dx, int dy) { return Sample(p, U(x + dx, p.width), U(y + dy, p.height)); };
    const Colour centre = at(0, 0);
    if (h < 0.01) return centre;
    const double pairs = (2.0 * ds + 1) * (2.0 * ds + 1);
    double weightSum = 0.0, M = 0.0;
    std::array<double, 3> sum{0, 0, 0};
    for (int r = -Ds; r <= Ds; ++r)
        for (int s = -Ds; s <= Ds; ++s) {
            if (r == 0 && s == 0) continue;
            double distance = 0.0;
            for (int j = -ds; j <= ds; ++j)
                for (int i = -ds; i <= ds; ++i) {
                    const double d = (Luma(at(s + i, r + j)) - Luma(at(i, j))) * 255.0;
                    distance += d * d;
                }
            const double w = std::exp(-(distance / pairs) / (h * h));
            const Colour q = at(s, r);
            for (int c = 0; c < 3; ++c) sum[c] += w * q[c];
            weightSum += w;
            M = std::max(M, w);
        }
    weightSum += M;
    for (int c = 0; c < 3; ++c) sum[c] += M * centre[c];
    if (!(M > 0.0 && weightSum > 0.0)) return centre;
    return {sum[0] / weightSum, sum[1] / weightSum, sum[2] / weightSum, centre[3]};
}

// The largest difference in levels between the picture and the expectation over every channel, and
// where it is.
template <typename Expect>
int WorstDifference(const RgbaPicture& actual, Expect expect, int* worstX = nullptr, int* worstY = nullptr) {
    int worst = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const Colour want = expect(x, y);
            for (int c = 0; c < 4; ++c) {
                const int level = static_cast<int>(std::lround(std::clamp(want[c], 0.0, 1.0) * 255.0));
                const int diff = std::abs(level - actual.At(x, y)[c]);
                if (diff > worst) {
                    worst = diff;
                    if (worstX) *worstX = x;
                    if (worstY) *worstY = y;
                }
            }
        }
    return worst;
}

}  // namespace lookexpect
