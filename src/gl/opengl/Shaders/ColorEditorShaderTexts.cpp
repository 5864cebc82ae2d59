// The colour editor's three fragment sources: white balance, basic tone, and the advanced pass (RGB and
// brightness curves, HSY curves, colour wheels, selective HSL). Each is the header, the shared HDR
// functions, the shared colour conversions and its own blocks, joined once.

#include <string>

#include "src/gl/opengl/Shaders/ShaderTexts.h"

namespace shadertexts {

namespace {

// Opens all three sources, since #version must come before any other code. IsHDR is not declared
// here; it arrives with the HDR functions joined next, and a second declaration would clash with
// that one.
const char* const kColorHeader = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
)";

// The main functions already work in PQ space for half-float input, so the luma/chroma conversions
// here apply only the HDR matrices (the PQ mapping is not applied a second time).
const char* const kColorCommon = R"(
// A curve table: 256 one-channel texels, entry i the curve at x = i / 255. An x on an entry (every
// 8-bit level, within a rounding of the texture read) gives that entry exactly; between entries the
// curve runs straight, so a continuous input (a luma, a hue) on an identity table comes back as it was.
float CurveAt(sampler1D curve, float x) {
    float p = 255.0 * clamp(x, 0.0, 1.0);
    float n = floor(p + 0.5);
    if (abs(p - n) < 1.0e-3) return texelFetch(curve, int(n), 0).r;
    int i = int(floor(p));
    float a = texelFetch(curve, i, 0).r;
    float b = texelFetch(curve, min(i + 1, 255), 0).r;
    return a + (b - a) * (p - float(i));
}

vec3 CurveAt3(sampler1D curve, vec3 x) {
    return vec3(CurveAt(curve, x.r), CurveAt(curve, x.g), CurveAt(curve, x.b));
}

vec3 RgbToYuv(vec3 c) {
    if (IsHDR) {
        return vec3(0.2256 * c.r + 0.5822 * c.g + 0.0509 * c.b + 0.0627,
                    -0.1226 * c.r - 0.3165 * c.g + 0.4392 * c.b + 0.5019,
                    0.4392 * c.r - 0.4038 * c.g - 0.0353 * c.b + 0.5019);
    }
    return vec3(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b,
                -0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b + 0.5020,
                0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b + 0.5020);
}

vec3 YuvToRgb(vec3 y) {
    if (IsHDR) {
        return vec3(1.1643 * y.x + 1.6786 * y.z - 0.9156,
                    1.1643 * y.x - 0.18732 * y.y - 0.6504 * y.z + 0.3474,
                    1.1643 * y.x + 2.1417 * y.y - 1.1481);
    }
    return vec3(y.x + 1.5748 * y.z - 0.7905,
                y.x - 0.18732 * y.y - 0.4681 * y.z + 0.3290,
                y.x + 1.8556 * y.y - 0.9314);
}

// Hue in degrees, saturation and lightness in 0..1.
vec3 RgbToHsl(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float l = (mx + mn) / 2.0;
    if (d <= 0.0) return vec3(0.0, 0.0, l);
    float s = l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    float h;
    if (mx == c.r) {
        h = 60.0 * (c.g - c.b) / d;
        if (c.g < c.b) h += 360.0;
    } else if (mx == c.g) {
        h = 60.0 * (c.b - c.r) / d + 120.0;
    } else {
        h = 60.0 * (c.r - c.g) / d + 240.0;
    }
    return vec3(h, s, l);
}

float HueToChannel(float p, float q, float t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + 6.0 * (q - p) * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + 6.0 * (q - p) * (2.0 / 3.0 - t);
    return p;
}

vec3 HslToRgb(vec3 hsl) {
    float s = clamp(hsl.y, 0.0, 1.0);
    float l = clamp(hsl.z, 0.0, 1.0);
    if (s <= 0.0) return vec3(l);
    float q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    float p = 2.0 * l - q;
    float h = hsl.x / 360.0;
    return clamp(vec3(HueToChannel(p, q, h + 1.0 / 3.0), HueToChannel(p, q, h), HueToChannel(p, q, h - 1.0 / 3.0)),
                 0.0, 1.0);
}

// Hue in degrees, chroma and luma.
vec3 RgbToHsy(vec3 c) {
    vec3 yuv = RgbToYuv(c);
    float u = 2.0 * yuv.y - 1.0;
    float v = 2.0 * yuv.z - 1.0;
    // atan(0, 0) is undefined in GLSL: a colour without chroma has hue 0.
    float h = (u == 0.0 && v == 0.0) ? -90.0 : degrees(atan(v, u)) - 90.0;
    if (h < 0.0) {
        h += 360.0;
    } else if (h > 360.0) {
        h -= 360.0;
    }
    return vec3(h, length(vec2(u, v)) / sqrt(2.0), yuv.x);
}

vec3 HsyToRgb(vec3 hsy) {
    float a = radians(hsy.x + 90.0);
    float l = hsy.y * sqrt(2.0);
    vec3 yuv = clamp(vec3(hsy.z, (l * cos(a) + 1.0) / 2.0, (l * sin(a) + 1.0) / 2.0), 0.0, 1.0);
    return YuvToRgb(yuv);
}
)";

// Both values are negated first, so a positive temperature or tint reads the Down tables and a
// negative one the Up tables. The value over 100 is how far the colour moves towards its curve: at
// temperature -50, a channel of 0.4 whose Up curve gives 0.6 gains 0.2 * 50 / 100 and becomes 0.5.
// At 0 a step adds nothing. The clamp between the steps keeps the tint's starting colour within
// the 0..1 that the tables cover; without it, the tint's difference would be taken from a value
// the table cannot represent.
const char* const kTemperatureBlock = R"(
uniform float temperature;
uniform float tint;
uniform sampler1D TexTempUpR;
uniform sampler1D TexTempUpG;
uniform sampler1D TexTempUpB;
uniform sampler1D TexTempDownR;
uniform sampler1D TexTempDownG;
uniform sampler1D TexTempDownB;
uniform sampler1D TexTintUpR;
uniform sampler1D TexTintUpG;
uniform sampler1D TexTintUpB;
uniform sampler1D TexTintDownR;
uniform sampler1D TexTintDownG;
uniform sampler1D TexTintDownB;

vec3 Curves3(sampler1D r, sampler1D g, sampler1D b, vec3 x) {
    return vec3(CurveAt(r, x.r), CurveAt(g, x.g), CurveAt(b, x.b));
}

vec3 ApplyTemperature(vec3 src) {
    float t = -temperature;
    float n = -tint;
    vec3 c = src;
    if (t > 0.0) {
        c += (Curves3(TexTempUpR, TexTempUpG, TexTempUpB, src) - src) * t / 100.0;
    } else if (t < 0.0) {
        c += (Curves3(TexTempDownR, TexTempDownG, TexTempDownB, src) - src) * (-t) / 100.0;
    }
    c = clamp(c, 0.0, 1.0);
    // The tint's change is measured from the colour after the temperature step, so a temperature
    // change is not counted twice when both are set.
    vec3 warmed = c;
    if (n > 0.0) {
        c += (Curves3(TexTintUpR, TexTintUpG, TexTintUpB, warmed) - warmed) * n / 100.0;
    } else if (n < 0.0) {
        c += (Curves3(TexTintDownR, TexTintDownG, TexTintDownB, warmed) - warmed) * (-n) / 100.0;
    }
    return clamp(c, 0.0, 1.0);
}
)";

// The curves cover 0..1, so half-float input has to pass through HdrIn before them and back
// through HdrOut after them. Alpha is carried along unchanged.
const char* const kTemperatureMain = R"(
void main() {
    vec4 c = HdrIn(texture(TexSrc, texuv));
    c.rgb = ApplyTemperature(c.rgb);
    out_color = HdrOut(c);
}
)";

const char* const kLightsBlock = R"(
uniform float exposure;
uniform float contrast;
uniform float saturation;
uniform float highlights;
uniform float shadows;
uniform float whites;
uniform float blacks;
uniform sampler1D TexhighlightsUp;
uniform sampler1D TexhighlightsDown;
uniform sampler1D TexshadowsUp;
uniform sampler1D TexshadowsDown;
uniform sampler1D TexWhitesUp;
uniform sampler1D TexWhitesDown;
uniform sampler1D TexblacksUp;
uniform sampler1D TexblacksDown;
uniform sampler1D TexExposureUp;
uniform sampler1D TexExposureDown;

// What one tone value adds, at full strength the curve's change, weighted by |v| / 100.
vec3 ToneDelta(float v, sampler1D up, sampler1D down, vec3 x) {
    if (v > 0.0) return (CurveAt3(up, x) - x) * v / 100.0;
    if (v < 0.0) return (CurveAt3(down, x) - x) * (-v) / 100.0;
    return vec3(0.0);
}

vec3 ApplyLights(vec3 x) {
    vec3 delta = ToneDelta(highlights, TexhighlightsUp, TexhighlightsDown, x)
               + ToneDelta(shadows, TexshadowsUp, TexshadowsDown, x)
               + ToneDelta(whites, TexWhitesUp, TexWhitesDown, x)
               + ToneDelta(blacks, TexblacksUp, TexblacksDown, x)
               + ToneDelta(exposure, TexExposureUp, TexExposureDown, x);
    vec3 c = clamp(x + delta, 0.0, 1.0);
    if (contrast != 0.0) {
        float k = tan((45.0 + 44.0 * contrast * 0.01 * 0.5) / 180.0 * 3.1415926);
        c = (c - 0.5) * k + 0.5;
    }
    if (saturation != 0.0) {
        vec3 hsy = RgbToHsy(c);
        hsy.y = clamp(hsy.y + hsy.y * saturation / 100.0, 0.0, 1.0);
        c = HsyToRgb(hsy);
    }
    return c;
}
)";

// For HDR input the tone curves and the contrast pivot of 0.5 apply to the PQ signal, not to
// linear light.
const char* const kLightsMain = R"(
void main() {
    vec4 c = HdrIn(texture(TexSrc, texuv));
    c.rgb = ApplyLights(c.rgb);
    out_color = HdrOut(c);
}
)";

// The TexW curve runs first, and the channel curves read its result. If it maps a luma of 0.5 to
// 0.6, each channel gains 0.1, or about 0.116 for HDR. That can push a channel past 1, where
// CurveAt reads the last table entry. The per-curve switches default to 0, so a table that was not
// supplied is not sampled and cannot turn its channel black.
const char* const kRgbCurveBlock = R"(
uniform int iRGBCurveEnabled;
uniform sampler1D TexR;
uniform sampler1D TexG;
uniform sampler1D TexB;
uniform sampler1D TexW;
uniform int TexREnabled = 0;
uniform int TexGEnabled = 0;
uniform int TexBEnabled = 0;
uniform int TexWEnabled = 0;

vec3 ApplyRgbCurves(vec3 src) {
    if (iRGBCurveEnabled == 0) return src;
    if (TexWEnabled != 0) {
        // Only luma changes, so its change goes along the luma column of YuvToRgb (1, or 1.1643 for
        // HDR): a luma the curve leaves alone leaves the colour exactly as it was, where a trip through
        // the two rounded matrices would move it by a level.
        float y = RgbToYuv(src).x;
        src += vec3((CurveAt(TexW, y) - y) * (IsHDR ? 1.1643 : 1.0));
    }
    // Each channel reads the colour before any channel curve.
    vec3 r = src;
    if (TexREnabled != 0) r.r = CurveAt(TexR, src.r);
    if (TexGEnabled != 0) r.g = CurveAt(TexG, src.g);
    if (TexBEnabled != 0) r.b = CurveAt(TexB, src.b);
    return r;
}
)";

// The hue tables are indexed by HSL hue, while the shifts apply to the HSY hue, which has a
// different zero point. A hue sample of 0.75 is a signed 0.5, giving dH -0.25, a turn of -90
// degrees. One sample shifts by half a turn at most, so a single wrap is enough. Three curves can
// add to dS, hence the clamp after scaling. Luma changes are weighted by saturation so that greys
// stay put: darkening lowers Y before the conversion, while lightening is added to the RGB result,
// scaled by Y.
const char* const kHsyCurveBlock = R"(
uniform int iHSYCurveEnabled;
uniform sampler1D TexHue2Sat;
uniform sampler1D TexHue2Hue;
uniform sampler1D TexHue2Lum;
uniform sampler1D TexLum2Sat;
uniform sampler1D TexSat2Sat;
uniform int TexHue2SatEnabled = 0;
uniform int TexHue2HueEnabled = 0;
uniform int TexHue2LumEnabled = 0;
uniform int TexLum2SatEnabled = 0;
uniform int TexSat2SatEnabled = 0;

// A curve sample as a signed change: 0.5 is neutral.
float Signed(float s) {
    return 2.0 * s - 1.0;
}

vec3 ApplyHsyCurves(vec3 c) {
    if (iHSYCurveEnabled == 0) return c;
    float h = RgbToHsl(c).x / 360.0;
    vec3 hsy = RgbToHsy(c);
    float dH = 0.0;
    float dS = 0.0;
    float dY = 0.0;
    if (TexHue2SatEnabled != 0) dS += Signed(CurveAt(TexHue2Sat, h));
    if (TexHue2HueEnabled != 0) dH += Signed(CurveAt(TexHue2Hue, h)) * -0.5;
    if (TexHue2LumEnabled != 0) dY += Signed(CurveAt(TexHue2Lum, h));
    if (TexLum2SatEnabled != 0) dS += Signed(CurveAt(TexLum2Sat, hsy.z));
    if (TexSat2SatEnabled != 0) dS += Signed(CurveAt(TexSat2Sat, clamp(hsy.y * (sqrt(2.0) + 1.0) / 2.0, 0.0, 1.0)));
    // Curves on their zero line change nothing: the colour does not go through HSY and back.
    if (dH == 0.0 && dS == 0.0 && dY == 0.0) return c;
    float H = (hsy.x / 360.0 + dH) * 360.0;
    if (H < 0.0) {
        H += 360.0;
    } else if (H > 360.0) {
        H -= 360.0;
    }
    float S = hsy.y;
    if (dS != 0.0) S = clamp(S + dS * S, 0.0, 1.0);
    float Y = hsy.z;
    if (dY < 0.0) {
        Y = clamp(Y + dY * smoothstep(0.0, 0.5, S), 0.0, 1.0);
        return HsyToRgb(vec3(H, S, Y));
    }
    if (dY > 0.0) return clamp(HsyToRgb(vec3(H, S, Y)) + dY * smoothstep(0.0, 0.5, S) * Y, 0.0, 1.0);
    return HsyToRgb(vec3(H, S, Y));
}
)";

// The pixel's luma looks up how strongly the highlights, halftone and shadows wheels act; the
// shift wheel has no table and acts the same at every luma. Each part is multiplied by x, so black
// stays black, and all read the original x, so their order does not matter. With iHighlightsR 0.2,
// a table weight of 0.5 and red 0.8, red gains 0.08. The shadows part is doubled and limited to
// -1..2 before it is added.
const char* const kWheelBlock = R"(
uniform int iWheelEnabled;
uniform int iHighlightsEnabled;
uniform int iHalftoneEnabled;
uniform int iShadowsEnabled;
uniform int iShiftEnabled;
uniform float iHighlightsR;
uniform float iHighlightsG;
uniform float iHighlightsB;
uniform float iHalftoneR;
uniform float iHalftoneG;
uniform float iHalftoneB;
uniform float iShadowsR;
uniform float iShadowsG;
uniform float iShadowsB;
uniform float iShiftR;
uniform float iShiftG;
uniform float iShiftB;
uniform sampler1D TexHighlights;
uniform sampler1D TexHalftone;
uniform sampler1D TexShadows;

vec3 ApplyWheels(vec3 x) {
    if (iWheelEnabled == 0) return x;
    float y = RgbToYuv(x).x;
    vec3 delta = vec3(0.0);
    if (iHighlightsEnabled != 0) delta += vec3(iHighlightsR, iHighlightsG, iHighlightsB) * CurveAt(TexHighlights, y) * x;
    if (iHalftoneEnabled != 0) delta += vec3(iHalftoneR, iHalftoneG, iHalftoneB) * CurveAt(TexHalftone, y) * x;
    if (iShadowsEnabled != 0) {
        delta += clamp(vec3(iShadowsR, iShadowsG, iShadowsB) * CurveAt(TexShadows, y) * x * 2.0, -1.0, 2.0);
    }
    if (iShiftEnabled != 0) delta += vec3(iShiftR, iShiftG, iShiftB) * x;
    return clamp(x + delta, 0.0, 1.0);
}
)";

// A pixel's weight is the product of its hue, saturation and lightness windows. With centre 120,
// range 40 and left 20, hue 100 to 140 counts fully and hue 90 half. Hue 350 matches a window
// around 0 through the value one turn down. A soft edge of 0 matches nothing, so it is never
// divided by. Test mode returns early, fading unselected pixels to grey. Otherwise weighted
// offsets add up over the entries: saturation -100 removes colour, +100 multiplies it by 1.5.
// Raising saturation weakens lightening, and greys keep their lightness because w is 0.
const char* const kHslBlock = R"(
uniform int iHSLEnabled;
uniform int HslColorCount;
uniform int bEnableTest;
uniform int iTestHue;
uniform int iTestHueRange;
uniform int iTestHueLeft;
uniform int iTestHueRight;
uniform int iTestSat;
uniform int iTestSatRange;
uniform int iTestSatLeft;
uniform int iTestSatRight;
uniform int iTestLum;
uniform int iTestLumRange;
uniform int iTestLumLeft;
uniform int iTestLumRight;
uniform int iHue[16];
uniform int iHueRange[16];
uniform int iHueLeft[16];
uniform int iHueRight[16];
uniform int iHueOffset[16];
uniform int iSat[16];
uniform int iSatRange[16];
uniform int iSatLeft[16];
uniform int iSatRight[16];
uniform int iSatOffset[16];
uniform int iLum[16];
uniform int iLumRange[16];
uniform int iLumLeft[16];
uniform int iLumRight[16];
uniform int iLumOffset[16];
uniform int iAlphaOffset[16];

// 1 inside [centre - range / 2, centre + range / 2], falling linearly to 0 across the soft edges.
float WindowRatio(float v, float centre, float range, float left, float right) {
    float lo = centre - range / 2.0;
    float hi = centre + range / 2.0;
    if (v >= lo && v <= hi) return 1.0;
    if (v > lo - left && v < lo) return 1.0 - (lo - v) / left;
    if (v > hi && v < hi + right) return 1.0 - (v - hi) / right;
    return 0.0;
}

// The value, then the value a whole turn up and down (hue windows that wrap past 360 or 0).
float Window(float v, int centre, int range, int left, int right, float carry) {
    float c = float(centre);
    float r = float(range);
    float a = WindowRatio(v, c, r, float(left), float(right));
    if (a > 0.0) return a;
    a = WindowRatio(v + carry, c, r, float(left), float(right));
    if (a > 0.0) return a;
    a = WindowRatio(v - carry, c, r, float(left), float(right));
    if (a > 0.0) return a;
    return 0.0;
}

vec4 ApplyHsl(vec4 c) {
    if (iHSLEnabled == 0) return c;
    if (HslColorCount < 1 && bEnableTest == 0) return c;
    vec3 hsl = RgbToHsl(c.rgb);
    float sat = hsl.y * 100.0;
    float lum = hsl.z * 100.0;
    if (bEnableTest != 0) {
        float r = Window(hsl.x, iTestHue, iTestHueRange, iTestHueLeft, iTestHueRight, 360.0)
                * Window(sat, iTestSat, iTestSatRange, iTestSatLeft, iTestSatRight, 100.0)
                * Window(lum, iTestLum, iTestLumRange, iTestLumLeft, iTestLumRight, 100.0);
        r = clamp(r, 0.0, 1.0);
        return vec4(mix(c.rgb, vec3(0.5), 1.0 - r), c.a);
    }
    float sumH = 0.0;
    float sumS = 0.0;
    float sumL = 0.0;
    float sumA = 0.0;
    for (int i = 0; i < 10; ++i) {
        if (i >= HslColorCount) break;
        float r = Window(hsl.x, iHue[i], iHueRange[i], iHueLeft[i], iHueRight[i], 360.0)
                * Window(sat, iSat[i], iSatRange[i], iSatLeft[i], iSatRight[i], 100.0)
                * Window(lum, iLum[i], iLumRange[i], iLumLeft[i], iLumRight[i], 100.0);
        sumH += float(iHueOffset[i]) * r;
        sumS += float(iSatOffset[i]) * r;
        sumL += float(iLumOffset[i]) * r;
        sumA += float(iAlphaOffset[i]) * r;
    }
    float H = hsl.x + sumH;
    if (H > 360.0) {
        H -= 360.0;
    } else if (H < 0.0) {
        H += 360.0;
    }
    float S = hsl.y;
    float d = clamp(sumS / 100.0, -1.0, 1.0);
    if (d < 0.0) {
        S = clamp(S * (1.0 + d), 0.0, 1.0);
    } else if (d > 0.0) {
        S = clamp(S * (1.0 + d / 2.0), 0.0, 1.0);
    }
    float L = hsl.z;
    float e = clamp(sumL / 100.0, -1.0, 1.0);
    float w = L >= 0.5 ? S : 2.0 * S * L;
    if (e < 0.0) {
        L = clamp(L + w * (1.0 - L) * e, 0.0, 1.0);
    } else if (e > 0.0) {
        L = clamp(L + w * (1.15 - L) * (1.0 - d) * e, 0.0, 1.0);
    }
    return vec4(HslToRgb(vec3(H, S, L)), clamp(c.a - sumA / 100.0, 0.0, 1.0));
}
)";

// Each step works on the previous one's result, so the HSL windows select by the colour after
// curves and wheels, and reordering the calls changes the picture. A step whose switch is 0
// returns its input unchanged. ApplyHsl takes the whole vec4 because it can also lower alpha; the
// other steps see only the colour.
const char* const kAdvancedMain = R"(
void main() {
    vec4 c = HdrIn(texture(TexSrc, texuv));
    c.rgb = ApplyRgbCurves(c.rgb);
    c.rgb = ApplyHsyCurves(c.rgb);
    c.rgb = ApplyWheels(c.rgb);
    c = ApplyHsl(c);
    out_color = HdrOut(c);
}
)";

}  // namespace

// Builds three separate programs instead of one. Each source then declares only its own tables: 12
// curve samplers for temperature, 10 for lights and 12 for the advanced pass, plus TexSrc. OpenGL
// 3.3 guarantees only 16 texture units to a fragment shader, which the tables of all the passes
// together would exceed.
void AddColorEditorSources(Catalogue& catalogue) {
    // The order is fixed: the header holds #version, and kColorCommon reads IsHDR, which the HDR
    // functions declare.
    const std::string common = std::string(kColorHeader) + HdrColorFunctions() + kColorCommon;
    // The block has to precede the main function, which calls into it.
    catalogue["fsrc_main_color_temp"] = common + kTemperatureBlock + kTemperatureMain;
    catalogue["fsrc_main_color_lights"] = common + kLightsBlock + kLightsMain;
    // The four blocks share one source, so their function and uniform names must stay distinct.
    // They do not call each other, only the shared conversions, and could stand in any order
    // before kAdvancedMain, which sets the order of execution.
    catalogue["fsrc_main_color_advanced"] =
        common + kRgbCurveBlock + kHsyCurveBlock + kWheelBlock + kHslBlock + kAdvancedMain;
}

}  // namespace shadertexts
