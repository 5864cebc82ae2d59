// The scale sources: a texture resampled through the inverse of its placement with one of eight filters.

#include "src/gl/opengl/Shaders/ShaderTexts.h"

namespace shadertexts {

namespace {

// Has to come first in each join, since GLSL wants #version ahead of other code. FilteredFetch
// goes through the sampler, so the texture's filter and wrap modes apply; TexelFetch bypasses
// both. As trunc rounds towards zero, a coordinate of -0.5 still reads texel 0.
const char* const kDeclarations = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform vec2 iTexRes;
uniform float iRatio = 1.0;
uniform int iUseMatrix = 0;
uniform mat4 iMatrix;
uniform int iSmoothBorder = 0;
uniform vec2 iSize;
uniform vec2 iResolution;
uniform float iExtraAlpha = 1.0;

vec4 FilteredFetch(vec2 uv) {
    if (iSmoothBorder != 0 && (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)) return vec4(0.0);
    return texture(TexSrc, uv);
}

// The texel at trunc(P). Outside the source it is transparent with a soft border; otherwise the fetch is
// clamped to the edge texel, since GL leaves fetches outside a texture undefined.
vec4 TexelFetch(vec2 P) {
    ivec2 i = ivec2(trunc(P));
    if (iSmoothBorder != 0 &&
        (i.x < 0 || i.y < 0 || float(i.x) > iTexRes.x - 1.0 || float(i.y) > iTexRes.y - 1.0)) {
        return vec4(0.0);
    }
    ivec2 last = textureSize(TexSrc, 0) - ivec2(1);
    return texelFetch(TexSrc, clamp(i, ivec2(0), max(last, ivec2(0))), 0);
}
)";

// Reaches 0 at distance 2, the furthest kBicubic asks for, so it needs no clamp. A row's weights
// add up to 2 (0.25 + 0.75 + 0.75 + 0.25 at fraction 0.5), which kBicubic's division by the total
// evens out.
const char* const kWeightTriangular = R"(
float Weight(float x) {
    return 1.0 - abs(x) / 2.0;
}
)";

// The factor 0.75 stretches a curve ending at 1.5 to a reach of 2: x = 1 gives f = 0.75 and weight
// 0.28125.
const char* const kWeightBell = R"(
float Weight(float x) {
    float f = 0.75 * x;
    if (f > -1.5 && f < -0.5) return 0.5 * (f + 1.5) * (f + 1.5);
    if (f > -0.5 && f < 0.5) return 0.75 - f * f;
    if (f > 0.5 && f < 1.5) return 0.5 * (f - 1.5) * (f - 1.5);
    return 0.0;
}
)";

// Weighs 2/3 at 0 and 1/6 at 1, so even a position exactly on a texel mixes in its neighbours and
// the picture softens.
const char* const kWeightBSpline = R"(
float Weight(float x) {
    float u = abs(x);
    if (u <= 1.0) return 2.0 / 3.0 + u * u * u / 2.0 - u * u;
    if (u <= 2.0) return (2.0 - u) * (2.0 - u) * (2.0 - u) / 6.0;
    return 0.0;
}
)";

// With these B and C the weight is 1 at 0 and 0 at 1 and 2, so a position exactly on a texel
// returns it unchanged. It is negative between 1 and 2 (-0.0625 at 1.5), so sums can overshoot the
// texels' range.
const char* const kWeightCatmullRom = R"(
float Weight(float x) {
    const float B = 0.0;
    const float C = 0.5;
    float u = abs(x);
    if (u < 1.0) {
        return ((12.0 - 9.0 * B - 6.0 * C) * u * u * u + (-18.0 + 12.0 * B + 6.0 * C) * u * u + (6.0 - 2.0 * B)) / 6.0;
    }
    if (u < 2.0) {
        return ((-B - 6.0 * C) * u * u * u + (6.0 * B + 30.0 * C) * u * u + (-12.0 * B - 48.0 * C) * u + 8.0 * B + 24.0 * C) / 6.0;
    }
    return 0.0;
}
)";

// Each fetch piece defines Sample and SampleNum, the reach in texels by which kMain insets the
// soft border.
const char* const kPointFetch = R"(
int SampleNum() {
    return 1;
}

vec4 Sample(vec2 uv) {
    return TexelFetch(uv * iTexRes);
}
)";

// Blends by the fraction of P: at P.x = 10.25 texel 10 counts 0.75 and texel 11 counts 0.25.
const char* const kBilinearFetch = R"(
int SampleNum() {
    return 1;
}

vec4 Sample(vec2 uv) {
    vec2 P = uv * iTexRes;
    vec2 f = fract(P);
    vec2 P0 = floor(P);
    vec4 c00 = TexelFetch(P0);
    vec4 c10 = TexelFetch(P0 + vec2(1.0, 0.0));
    vec4 c01 = TexelFetch(P0 + vec2(0.0, 1.0));
    vec4 c11 = TexelFetch(P0 + vec2(1.0, 1.0));
    return mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);
}
)";

// At ratio 1/32 SampleNum gives 33 / 2 = 16, and Sample takes 10 steps of 1.6 texels each way,
// still spanning 16. SampleNum stays uncapped so that kMain's inset matches that span.
const char* const kBoxAverage = R"(
// Half the grid of the box: 1 at ratio 1 (3 x 3), growing as the picture shrinks.
int SampleNum() {
    float ratio = max(iRatio, 1.0e-6);
    return int(trunc(max(2.0, floor(1.0 / ratio) + 1.0) / 2.0));
}

vec4 Sample(vec2 uv) {
    int num = SampleNum();
    vec2 stepSize = vec2(1.0) / iTexRes;
    // At most 21 x 21 samples: wider grids keep the count and widen the step.
    if (num > 10) {
        stepSize *= float(num) / 10.0;
        num = 10;
    }
    vec4 sum = vec4(0.0);
    for (int j = -num; j <= num; ++j) {
        for (int i = -num; i <= num; ++i) {
            sum += FilteredFetch(uv + vec2(float(i) * stepSize.x, float(j) * stepSize.y));
        }
    }
    float n = float(2 * num + 1);
    return sum / (n * n);
}
)";

// Calls Weight, so a weight piece must be joined ahead of it. The 4 x 4 texels start one before
// floor(P), which keeps distances within 2.
const char* const kBicubic = R"(
int SampleNum() {
    return 2;
}

vec4 Sample(vec2 uv) {
    vec2 P = uv * iTexRes;
    vec2 f = fract(P);
    vec2 P0 = floor(P);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int n = -1; n <= 2; ++n) {
        for (int m = -1; m <= 2; ++m) {
            float w = Weight(float(m) - f.x) * Weight(f.y - float(n));
            sum += w * TexelFetch(P0 + vec2(float(m), float(n)));
            total += w;
        }
    }
    return sum / total;
}
)";

// Joined last because it calls Sample and SampleNum. The matrix works on -1..1 coordinates, hence
// the mapping there and back. With a soft border, uv is held SampleNum texels inside the edge and
// the overshoot becomes alpha: for an inset of 0.01, uv.x = 0.004 overshoots by 0.006, which is 3
// pixels on a 500 pixel wide target and fully transparent.
const char* const kMain = R"(
void main() {
    vec2 uv = texuv;
    float a = 1.0;
    if (iUseMatrix != 0) {
        vec2 q = 2.0 * texuv - vec2(1.0);
        uv = ((iMatrix * vec4(q.x, q.y, -1.0, 1.0)).xy + vec2(1.0)) / 2.0;
        if (iSmoothBorder != 0) {
            float num = float(SampleNum());
            float x = 0.0;
            float y = 0.0;
            float ex = num / iTexRes.x;
            if (uv.x < ex) {
                x = ex - uv.x;
                uv.x = ex;
            }
            if (uv.x > 1.0 - ex) {
                x = uv.x - (1.0 - ex);
                uv.x = 1.0 - ex;
            }
            float ey = num / iTexRes.y;
            if (uv.y < ey) {
                y = ey - uv.y;
                uv.y = ey;
            }
            if (uv.y > 1.0 - ey) {
                y = uv.y - (1.0 - ey);
                uv.y = 1.0 - ey;
            }
            // The overshoot in target pixels, faded out over 3 pixels.
            x *= iSize.x * iResolution.x;
            y *= iSize.y * iResolution.y;
            float L = sqrt(x * x + y * y);
            if (L > 0.0) a = 1.0 - smoothstep(0.0, 3.0, L);
        }
    }
    vec2 r = iTexRes * uv;
    if (iSmoothBorder == 0 && (r.x <= -1.0 || r.x > iTexRes.x || r.y <= -1.0 || r.y > iTexRes.y)) {
        out_color = vec4(0.0);
        return;
    }
    vec4 c = Sample(uv);
    c.a *= a * iExtraAlpha;
    out_color = c;
}
)";

}  // namespace

void AddScaleSources(Catalogue& catalogue) {
    // A std::string, because two const char pointers cannot be joined with +.
    const std::string head = kDeclarations;
    catalogue["fsrc_scale_Nearest"] = head + kPointFetch + kMain;
    catalogue["fsrc_scale_Linear"] = head + kPointFetch + kMain;
    catalogue["fsrc_scale_LinearEx"] = head + kBoxAverage + kMain;
    catalogue["fsrc_scale_BiLinear"] = head + kBilinearFetch + kMain;
    catalogue["fsrc_scale_BiCubic_Triangular"] = head + kWeightTriangular + kBicubic + kMain;
    catalogue["fsrc_scale_BiCubic_Bell"] = head + kWeightBell + kBicubic + kMain;
    catalogue["fsrc_scale_BiCubic_BSpline"] = head + kWeightBSpline + kBicubic + kMain;
    catalogue["fsrc_scale_BiCubic_CatMullRom"] = head + kWeightCatmullRom + kBicubic + kMain;
}

}  // namespace shadertexts
