#pragma once
// Reference arithmetic of the colour grade, written from the formulas in double precision, and the
// pictures and editors the rendering tests share. Expected pixels come from here, never from the
// shader texts.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectGLHarness.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"
#include "src/effects/color/ColorEditor/FixedCurves.h"
#include "src/effects/color/MultiColor/MultiColor.h"

namespace colourref {

using Rgb = std::array<double, 3>;

inline double Clamp01(double v) {
    return std::min(1.0, std::max(0.0, v));
}

// A curve table read as the renderer reads its textures: entry i over 255 at x = i / 255 (and within
// 1e-3 / 255 of it), straight between neighbouring entries.
inline double Lookup(const std::vector<uint8_t>& table, double x) {
    const double p = 255.0 * Clamp01(x);
    const double n = std::floor(p + 0.5);
    if (std::abs(p - n) < 1e-3) return table.at(static_cast<size_t>(n)) / 255.0;
    const int i = static_cast<int>(std::floor(p));
    const double a = table.at(static_cast<size_t>(i)) / 255.0;
    const double b = table.at(static_cast<size_t>(std::min(i + 1, 255))) / 255.0;
    return a + (b - a) * (p - i);
}

inline Rgb RgbToYuv(const Rgb& c) {
    return {0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2],
            -0.1146 * c[0] - 0.3854 * c[1] + 0.5 * c[2] + 0.5020,
            0.5 * c[0] - 0.4542 * c[1] - 0.0458 * c[2] + 0.5020};
}

inline Rgb YuvToRgb(const Rgb& y) {
    return {y[0] + 1.5748 * y[2] - 0.7905, y[0] - 0.18732 * y[1] - 0.4681 * y[2] + 0.3290,
            y[0] + 1.8556 * y[1] - 0.9314};
}

// (hue in degrees, chroma, luma)
inline Rgb RgbToHsy(const Rgb& c) {
    const Rgb yuv = RgbToYuv(c);
    const double u = 2 * yuv[1] - 1, v = 2 * yuv[2] - 1;
    double h = std::atan2(v, u) * 180.0 / M_PI - 90.0;
    if (h < 0)
        h += 360;
    else if (h > 360)
        h -= 360;
    return {h, std::hypot(u, v) / std::sqrt(2.0), yuv[0]};
}

inline Rgb HsyToRgb(const Rgb& hsy) {
    const double a = (hsy[0] + 90.0) * M_PI / 180.0, l = hsy[1] * std::sqrt(2.0);
    return YuvToRgb(
        {Clamp01(hsy[2]), Clamp01((l * std::cos(a) + 1) / 2), Clamp01((l * std::sin(a) + 1) / 2)});
}

// (hue in degrees, saturation, lightness)
inline Rgb RgbToHsl(Rgb c) {
    for (double& v : c) v = Clamp01(v);
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    const double l = (mx + mn) / 2;
    if (d <= 0) return {0, 0, l};
    const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (mx == c[0])
        h = 60 * (c[1] - c[2]) / d + (c[1] < c[2] ? 360 : 0);
    else if (mx == c[1])
        h = 60 * (c[2] - c[0]) / d + 120;
    else
        h = 60 * (c[0] - c[1]) / d + 240;
    return {h, s, l};
}

inline Rgb HslToRgb(const Rgb& hsl) {
    const double s = Clamp01(hsl[1]), l = Clamp01(hsl[2]);
    if (s <= 0) return {l, l, l};
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q, h = hsl[0] / 360.0;
    const auto channel = [&](double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + 6 * (q - p) * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + 6 * (q - p) * (2.0 / 3 - t);
        return p;
    };
    return {Clamp01(channel(h + 1.0 / 3)), Clamp01(channel(h)), Clamp01(channel(h - 1.0 / 3))};
}

// The soft window of the selective HSL adjustment, trying v, v + carry and v - carry.
inline double Window(double v, double centre, double range, double left, double right, double carry) {
    const auto ratio = [&](double x) {
        const double lo = centre - range / 2, hi = centre + range / 2;
        if (x >= lo && x <= hi) return 1.0;
        if (x > lo - left && x < lo) return 1 - (lo - x) / left;
        if (x > hi && x < hi + right) return 1 - (x - hi) / right;
        return 0.0;
    };
    for (double x : {v, v + carry, v - carry})
        if (const double r = ratio(x); r > 0) return r;
    return 0.0;
}

// SMPTE ST 2084 with 1.0 = 80 nits, and the BT.709 / BT.2020 primaries, as the HDR frames use them.
inline constexpr double m1 = 2610.0 / 4096 / 4, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096,
                        c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
inline Rgb ToPq(const Rgb& c) {
    const Rgb b = {0.6274 * c[0] + 0.3292 * c[1] + 0.0433 * c[2],
                   0.0690 * c[0] + 0.9195 * c[1] + 0.0113 * c[2],
                   0.0163 * c[0] + 0.0880 * c[1] + 0.8955 * c[2]};
    Rgb out;
    for (int i = 0; i < 3; ++i) {
        const double y = std::pow(std::max(b[i], 0.0) * 80.0 / 10000.0, m1);
        out[i] = std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
    }
    return out;
}
inline Rgb FromPq(const Rgb& e) {
    Rgb l;
    for (int i = 0; i < 3; ++i) {
        const double p = std::pow(Clamp01(e[i]), 1 / m2);
        l[i] = std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1) * 10000.0 / 80.0;
    }
    return {1.6605 * l[0] - 0.5876 * l[1] - 0.0728 * l[2], -0.1245 * l[0] + 1.1329 * l[1] - 0.0083 * l[2],
            -0.0181 * l[0] - 0.1005 * l[1] + 1.1187 * l[2]};
}

inline double ContrastSlope(double contrast) {
    return std::tan((45.0 + 44.0 * contrast * 0.01 * 0.5) / 180.0 * 3.1415926);
}

inline Rgb FromBytes(const uint8_t* p) {
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
}

inline int Level(double v) {
    return static_cast<int>(std::lround(Clamp01(v) * 255.0));
}

// The largest difference of the colour channels (and alpha when asked) from the expectation.
inline int WorstDiff(const uint8_t* got, const Rgb& want, int wantAlpha = -1) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - Level(want[c])));
    if (wantAlpha >= 0) worst = std::max(worst, std::abs(got[3] - wantAlpha));
    return worst;
}

// A picture with the colour of each pixel from a function of its position (alpha 255).
template <typename F>
RgbaPicture MakePicture(int w, int h, F colourAt) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<int, 3> c = colourAt(x, y);
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(c[0]);
            px[1] = static_cast<uint8_t>(c[1]);
            px[2] = static_cast<uint8_t>(c[2]);
            px[3] = 255;
        }
    return p;
}

// The test scene: a hue sweep on top, a grey ramp in the middle, colour patches below.
inline RgbaPicture ReferenceScene(int w, int h) {
    static const std::array<std::array<int, 3>, 8> kPatches = {{{200, 40, 40},
                                                                {40, 160, 60},
                                                                {50, 80, 200},
                                                                {230, 200, 60},
                                                                {180, 120, 90},
                                                                {90, 200, 210},
                                                                {150, 60, 170},
                                                                {30, 30, 30}}};
    return MakePicture(w, h, [&](int x, int y) -> std::array<int, 3> {
        const int row = y * 3 / h;  // rows are counted from the bottom of the texture
        if (row == 2) {
            // Full hues across, fading towards grey further down the band.
            const double hue = 360.0 * x / w;
            const double sat = 0.35 + 0.65 * (y - 2 * h / 3) / (h / 3.0);
            const Rgb c = HslToRgb({hue, sat, 0.5});
            return {Level(c[0]), Level(c[1]), Level(c[2])};
        }
        if (row == 1) {
            const int v = x * 255 / (w - 1);
            return {v, v, v};
        }
        return kPatches[static_cast<size_t>(x * 8 / w)];
    });
}

inline std::shared_ptr<ColorEditor> MakeEditor() {
    FixedCurves::LoadOnce(PM_TEST_BIN_DIR);
    return std::make_shared<ColorEditor>(TimeKey(0.0), TimeKey(5000.0), MultiColor::SharedEditorResource(),
                                         static_cast<MediaAttribute*>(nullptr));
}

inline SmoothBezierCurve ToneCurve(std::map<ValueKey, ValueKey> nodes) {
    SmoothBezierCurve curve(0.0, 1.0, false);
    curve.SetNodes(nodes);
    return curve;
}

}  // namespace colourref
