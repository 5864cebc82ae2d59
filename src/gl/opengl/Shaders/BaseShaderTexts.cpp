// Vertex sources, the simple fragment sources, the drawing primitives, the blend and the mask blend.

#include "src/gl/opengl/Shaders/ShaderTexts.h"

namespace shadertexts {

namespace {

// Positions pass through unchanged, so the vertices must already be in clip space. Attribute
// locations 0 and 1 are fixed here and the vertex array has to match them.
const char* const kVertexTex = R"(#version 330
layout(location = 0) in vec4 vertexIn;
layout(location = 1) in vec2 textureIn;
out vec2 texuv;
void main() {
    gl_Position = vertexIn;
    texuv = textureIn;
}
)";

// The matrices apply from right to left: model first, then view, then projection. A uniform matrix
// that is never set is all zeros and collapses the geometry.
const char* const kVertexTransform = R"(#version 330
layout(location = 0) in vec4 vertexIn;
layout(location = 1) in vec2 textureIn;
uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;
out vec2 texuv;
void main() {
    gl_Position = projection * view * model * vertexIn;
    texuv = textureIn;
}
)";

// Behaves as kVertexTex does, under its own catalogue key.
const char* const kVertexScale = R"(#version 330
layout(location = 0) in vec4 vertexIn;
layout(location = 1) in vec2 textureIn;
out vec2 texuv;

void main()
{
    texuv = textureIn;
    gl_Position = vertexIn;
}
)";

const char* const kFragmentTex = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
void main() {
    out_color = texture(TexSrc, texuv);
}
)";

// Only alpha is scaled and the colour stays as it is, which fits straight alpha, not
// premultiplied. Alpha 0.8 with iAlpha 0.5 gives 0.4.
const char* const kFragmentTransparent = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform float iAlpha;
void main() {
    vec4 c = texture(TexSrc, texuv);
    out_color = vec4(c.rgb, c.a * iAlpha);
}
)";

const char* const kFragmentPureColor = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec4 color;
void main() {
    out_color = color;
}
)";

// Alpha goes into all four channels, so the red channel of the result can later serve as the alpha
// input of kFragmentMergeAlpha.
const char* const kFragmentAlpha2Rgb = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
void main() {
    float a = texture(TexSrc, texuv).a;
    out_color = vec4(a, a, a, a);
}
)";

// Colour comes from the first texture and alpha from the red channel of the second; the first
// texture's own alpha is dropped.
const char* const kFragmentMergeAlpha = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc0;
uniform sampler2D TexSrc1;
void main() {
    out_color = vec4(texture(TexSrc0, texuv).rgb, texture(TexSrc1, texuv).r);
}
)";

// GLSL leaves smoothstep undefined when both edges meet (an anti-aliasing width of 0): there it is a
// hard step, 1 from the edge on.
const char* const kEdgeStep = R"(
float EdgeStep(float e0, float e1, float x) {
    if (e1 <= e0) return x < e0 ? 0.0 : 1.0;
    return smoothstep(e0, e1, x);
}
)";

// This text is split from its main function so that EdgeStep can be joined between them: #version
// has to open the source, and GLSL needs a function declared before it is called.
const char* const kFragmentPointHead = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec3 color;
uniform float antialias = 0.2;
)";
// Draws a disc that fills the quad, in texture coordinates. With antialias 0.2 it is opaque up to
// distance 0.3, has alpha 0.5 at 0.4 and is clear from 0.5 on, so the quad's corners are clear.
const char* const kFragmentPointMain = R"(
void main() {
    float d = length(texuv - vec2(0.5, 0.5));
    out_color = vec4(color, 1.0 - EdgeStep(0.5 - antialias, 0.5, d));
}
)";

// Here antialias is in the units of iResolution and has no default, so it is 0 until set, which
// EdgeStep turns into a hard edge.
const char* const kFragmentLineHead = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec4 color;
uniform float antialias;
uniform vec2 iResolution;
)";
// The line fills the quad's height and only its long sides are softened, not its ends. With a
// height of 10 and antialias 2, alpha is full up to 3 from the middle, half at 4 and 0 at 5.
const char* const kFragmentLineMain = R"(
void main() {
    vec2 p = texuv * iResolution;
    float half_width = 0.5 * iResolution.y;
    float d = abs(p.y - half_width);
    float k = EdgeStep(half_width - antialias, half_width, d);
    out_color = vec4(color.rgb, (1.0 - k) * color.a);
}
)";

const char* const kFragmentDotLineHead = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec4 base_color;
uniform vec4 foil_color;
uniform float base_len;
uniform float foil_len;
uniform float antialias = 0.2;
uniform vec2 iResolution = vec2(1920.0, 1080.0);
)";
// Dashes are counted in whole pixels from the left. With base_len 6 and foil_len 4 the period is
// 10, so pixel 17 has remainder 7 and takes foil_color. Unlike in the plain line, antialias is a
// fraction of the height here.
const char* const kFragmentDotLineMain = R"(
void main() {
    float x = floor(texuv.x * iResolution.x);
    float period = floor(base_len + foil_len);
    // A period under one pixel has no dashes: the base colour throughout.
    float r = period >= 1.0 ? mod(x, period) : 0.0;
    vec4 c = (period < 1.0 || r < base_len) ? base_color : foil_color;
    float k = EdgeStep(0.5 - antialias, 0.5, abs(texuv.y - 0.5));
    out_color = vec4(c.rgb, (1.0 - k) * c.a);
}
)";

const char* const kFragmentRectColorSeparationHead = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec4 color1;
uniform vec4 color2;
uniform float fAntiWidth;
uniform vec2 iResolution = vec2(1920.0, 1080.0);
)";
// Each axis gets its own edge fade, fAntiWidth pixels wide, and min keeps the stronger of the two.
// The colours blend across the diagonal: where x equals y the mix is even, color1 is pure once x -
// y reaches -0.3 and color2 once it reaches 0.3.
const char* const kFragmentRectColorSeparationMain = R"(
void main() {
    float dx = abs(texuv.x - 0.5) * iResolution.x;
    float dy = abs(texuv.y - 0.5) * iResolution.y;
    float a = min(1.0 - EdgeStep(0.5 * iResolution.x - fAntiWidth, 0.5 * iResolution.x, dx),
                  1.0 - EdgeStep(0.5 * iResolution.y - fAntiWidth, 0.5 * iResolution.y, dy));
    vec4 c = mix(color1, color2, smoothstep(-0.3, 0.3, texuv.x - texuv.y));
    out_color = vec4(c.rgb, c.a * a);
}
)";

// Draws a ring by the distance to the circle, fading to nothing 1.5 units to either side; center
// and radius share the units of iResolution. There is no angle test, so only the drawn geometry
// can limit the ring to a part of the circle.
const char* const kFragmentArc = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec4 color;
uniform vec2 center;
uniform float radius;
uniform vec2 iResolution;
void main() {
    vec2 p = texuv * iResolution;
    float d = abs(length(p - center) - radius);
    out_color = vec4(color.rgb, color.a * (1.0 - smoothstep(0.0, 1.5, d)));
}
)";

// Shared by the blend and the colour editor sources, which get the IsHDR uniform from here. HdrIn
// turns linear BT.709 light into a BT.2020 PQ signal in 0..1, so that formulas written for that
// range can work on it, and HdrOut reverses this; a shader that uses one needs the other. Without
// IsHDR both return their input, and alpha is never converted. A PQ signal of 1.0 becomes 10000 /
// 80 = 125.0 in linear light. The mat3 constants are written column by column: the first three
// numbers are what red contributes.
const char* const kHdrColorFunctions = R"(
float SDRWhite = 80.0;
uniform bool IsHDR;

const float PQ_m1 = 2610.0 / 4096.0 / 4.0;
const float PQ_m2 = 2523.0 / 4096.0 * 128.0;
const float PQ_c1 = 3424.0 / 4096.0;
const float PQ_c2 = 2413.0 / 4096.0 * 32.0;
const float PQ_c3 = 2392.0 / 4096.0 * 32.0;

// PQ signal to linear light, 1.0 = 80 cd/m2.
vec3 linearPQ(vec3 E) {
    vec3 e = pow(clamp(E, 0.0, 1.0), vec3(1.0 / PQ_m2));
    vec3 Y = pow(max(e - PQ_c1, vec3(0.0)) / (PQ_c2 - PQ_c3 * e), vec3(1.0 / PQ_m1));
    return Y * 10000.0 / SDRWhite;
}

// Linear light (1.0 = 80 cd/m2) to the PQ signal. Negative light, outside what PQ encodes, counts as 0.
vec3 delinearPQ(vec3 Y) {
    vec3 y = pow(max(Y, vec3(0.0)) * SDRWhite / 10000.0, vec3(PQ_m1));
    return pow((PQ_c1 + PQ_c2 * y) / (1.0 + PQ_c3 * y), vec3(PQ_m2));
}

vec3 ColorMapBt709ToBt2020(vec3 c) {
    const mat3 M1 = mat3(0.6274, 0.0690, 0.0163,
                         0.3292, 0.9195, 0.0880,
                         0.0433, 0.0113, 0.8955);
    return M1 * c;
}

vec3 ColorMapBt2020ToBt709(vec3 c) {
    const mat3 M2 = mat3(1.6605, -0.1245, -0.0181,
                         -0.5876, 1.1329, -0.1005,
                         -0.0728, -0.0083, 1.1187);
    return M2 * c;
}

vec3 scRGBToBt2020(vec3 c) {
    return delinearPQ(ColorMapBt709ToBt2020(c));
}

vec3 Bt2020ToscRGB(vec3 c) {
    return ColorMapBt2020ToBt709(linearPQ(c));
}

vec4 HdrIn(vec4 c) {
    return IsHDR ? vec4(scRGBToBt2020(c.rgb), c.a) : c;
}

vec4 HdrOut(vec4 c) {
    return IsHDR ? vec4(Bt2020ToscRGB(c.rgb), c.a) : c;
}
)";

// Has to come first in the joined blend source because of #version. With uMode left at 0 the
// shader does a normal alpha blend.
const char* const kBlendDeclarations = R"(#version 330
in vec2 texuv;
out vec4 oColor;
uniform sampler2D uBaseTex;
uniform sampler2D uBlendTex;
uniform int uMode = 0;
uniform float uOpacity = 1.0;
)";

// B (base), S (blend) and K (S.a times uOpacity) are globals that main sets before any helper
// reads them. Most modes compute a full-strength result and Mix weights it by K. Lum picks a dark
// or a bright formula by the base's luma, blending between 0.45 and 0.55 to avoid a visible seam.
// Unlisted modes fall to BlendNormal, whose early returns prevent a division by zero; with both
// alphas at 0.5, A is 0.75 and the colours weigh 1/3 and 2/3. A fully transparent blend pixel
// returns the base in every mode.
const char* const kBlendMain = R"(
vec4 B;
vec4 S;
float K;

vec4 Mix(vec4 T) {
    return mix(B, T, K);
}

vec4 ClampC(vec4 T) {
    return vec4(clamp(T.rgb, 0.0, 1.0), 1.0);
}

// n / d, with a zero divisor giving the limit the modes need: far above 1 for a positive numerator, far
// below 0 for a negative one, 0 for 0. The results are clamped to [0, 1] afterwards, so no NaN or
// infinity reaches the output.
vec4 SafeDiv(vec4 n, vec4 d) {
    vec4 r;
    for (int i = 0; i < 4; ++i) {
        if (d[i] != 0.0) {
            r[i] = n[i] / d[i];
        } else {
            r[i] = n[i] > 0.0 ? 1.0e30 : (n[i] < 0.0 ? -1.0e30 : 0.0);
        }
    }
    return r;
}

vec4 Lum(vec4 T1, vec4 T2) {
    T1 = ClampC(T1);
    T2 = ClampC(T2);
    float L = dot(B.rgb, vec3(0.2125, 0.7154, 0.0721));
    vec4 T;
    if (L <= 0.45) {
        T = T1;
    } else if (L > 0.55) {
        T = T2;
    } else {
        T = mix(T1, T2, (L - 0.45) * 10.0);
    }
    return Mix(T);
}

vec3 RgbToHsv(vec3 c) {
    const float eps = 1.0e-10;
    vec4 p = c.g >= c.b ? vec4(c.g, c.b, 0.0, -1.0 / 3.0) : vec4(c.b, c.g, -1.0, 2.0 / 3.0);
    vec4 q = c.r >= p.x ? vec4(c.r, p.y, p.z, p.x) : vec4(p.x, p.y, p.w, c.r);
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + eps)), d / (q.x + eps), q.x);
}

vec3 HsvToRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

vec4 BlendNormal() {
    float a1 = B.a;
    float a2 = K;
    if (a1 == 0.0 && a2 == 0.0) return vec4(0.0);
    if (a1 == 0.0) return vec4(S.rgb, a2);
    if (a2 == 0.0) return B;
    float A = a1 + a2 - a1 * a2;
    return vec4((B.rgb * a1 * (1.0 - a2) + S.rgb * a2) / A, A);
}

void main() {
    B = HdrIn(texture(uBaseTex, texuv));
    S = HdrIn(texture(uBlendTex, texuv));
    K = S.a * uOpacity;
    vec4 one = vec4(1.0);
    vec4 R;
    if (uMode == 1) {
        R = Mix(min(B, S));
    } else if (uMode == 2) {
        R = Mix(B * S);
    } else if (uMode == 3) {
        // (B + S - 1) / S written as 1 - (1 - B) / S: a white base stays white when S is 0.
        R = Mix(ClampC(one - SafeDiv(one - B, S)));
    } else if (uMode == 4) {
        R = Mix(ClampC(B + S - one));
    } else if (uMode == 5) {
        R = Mix(ClampC(max(B, S)));
    } else if (uMode == 6) {
        R = Mix(ClampC(one - (one - B) * (one - S)));
    } else if (uMode == 7) {
        R = Mix(ClampC(SafeDiv(B, one - S)));
    } else if (uMode == 8) {
        R = Mix(ClampC(B + S));
    } else if (uMode == 9 || uMode == 11) {
        R = Lum(2.0 * B * S, one - 2.0 * (one - B) * (one - S));
    } else if (uMode == 10) {
        R = Lum(B + (2.0 * S - one) * (B - B * B), B + (2.0 * S - one) * (sqrt(max(B, 0.0)) - B));
    } else if (uMode == 12) {
        R = Lum(one - SafeDiv(one - B, 2.0 * S), SafeDiv(B, 2.0 * (one - S)));
    } else if (uMode == 13) {
        R = Mix(ClampC(2.0 * S + B - one));
    } else if (uMode == 14) {
        vec4 T = min(max(B, ClampC(2.0 * S - one)), ClampC(2.0 * S));
        T.a = 1.0;
        R = Mix(T);
    } else if (uMode == 15) {
        R = Mix(vec4(floor(B.r + S.r), floor(B.g + S.g), floor(B.b + S.b), 1.0));
    } else if (uMode == 16) {
        R = Mix(vec4(abs(S.rgb - B.rgb), 1.0));
    } else if (uMode == 17) {
        R = Mix(ClampC(vec4(B.rgb + S.rgb - 2.0 * B.rgb * S.rgb, 1.0)));
    } else if (uMode == 18) {
        R = Mix(ClampC(vec4(B.rgb - S.rgb, 1.0)));
    } else if (uMode == 19) {
        R = Mix(ClampC(SafeDiv(B, S)));
    } else if (uMode == 20) {
        vec3 b = RgbToHsv(B.rgb);
        vec3 s = RgbToHsv(S.rgb);
        R = Mix(ClampC(vec4(HsvToRgb(vec3(s.x, b.y, b.z)), 1.0)));
    } else if (uMode == 21) {
        vec3 b = RgbToHsv(B.rgb);
        vec3 s = RgbToHsv(S.rgb);
        R = Mix(ClampC(vec4(HsvToRgb(vec3(s.x, s.y, b.z)), 1.0)));
    } else if (uMode == 22) {
        vec3 b = RgbToHsv(B.rgb);
        vec3 s = RgbToHsv(S.rgb);
        R = Mix(ClampC(vec4(HsvToRgb(vec3(b.x, b.y, s.z)), 1.0)));
    } else if (uMode == 23) {
        float A = B.a + S.a;
        R = vec4(A > 0.0 ? mix(B.rgb, S.rgb, S.a / A) : B.rgb, clamp(A, 0.0, 1.0));
    } else {
        R = BlendNormal();
    }
    if (S.a <= 0.0) R = B;
    oColor = HdrOut(R);
}
)";

const char* const kFragmentBlendMask2 = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D uBaseTex;
uniform sampler2D uMaskTex;
uniform int iReverse;
uniform int iUseAlpha;
void main() {
    vec4 B = texture(uBaseTex, texuv);
    float m = clamp(texture(uMaskTex, texuv).a, 0.0, 1.0);
    if (iReverse != 0) m = 1.0 - m;
    out_color = vec4(B.rgb, clamp(m * B.a, 0.0, 1.0));
}
)";

}  // namespace

const char* HdrColorFunctions() {
    return kHdrColorFunctions;
}

// The keys are the names under which the sources are found, so renaming one breaks its lookup.
// Assigning replaces an entry that already has the same key.
void AddBaseSources(Catalogue& catalogue) {
    catalogue["vsrc_tex"] = kVertexTex;
    catalogue["vsrc_transform"] = kVertexTransform;
    catalogue["vsrc_scale"] = kVertexScale;
    catalogue["fsrc_tex"] = kFragmentTex;
    catalogue["fsrc_transparent"] = kFragmentTransparent;
    catalogue["fsrc_pure_color"] = kFragmentPureColor;
    catalogue["fsrc_Alpha2RGB"] = kFragmentAlpha2Rgb;
    catalogue["fsrc_MergeAlpha"] = kFragmentMergeAlpha;
    // The explicit std::string makes + join text, since two char pointers cannot be added.
    catalogue["fsrc_point"] = std::string(kFragmentPointHead) + kEdgeStep + kFragmentPointMain;
    catalogue["fsrc_line"] = std::string(kFragmentLineHead) + kEdgeStep + kFragmentLineMain;
    catalogue["fsrc_dot_line"] = std::string(kFragmentDotLineHead) + kEdgeStep + kFragmentDotLineMain;
    catalogue["fsrc_rect_color_separation"] =
        std::string(kFragmentRectColorSeparationHead) + kEdgeStep + kFragmentRectColorSeparationMain;
    catalogue["fsrc_arc"] = kFragmentArc;
    // The HDR functions stand in the middle because kBlendMain calls HdrIn and HdrOut.
    catalogue["fsrc_blend"] = std::string(kBlendDeclarations) + kHdrColorFunctions + kBlendMain;
    catalogue["fsrc_blend_mask2"] = kFragmentBlendMask2;
}

}  // namespace shadertexts
