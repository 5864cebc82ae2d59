// Image filters of the video effects: colour look-up tables (2-D laid out, cube, OpenColorIO display),
// non-local-means denoising, unsharp-mask sharpening, the vignette and the block background. Each converts
// HDR colours around its work.

#include "src/gl/opengl/Shaders/ShaderTexts.h"

namespace shadertexts {

namespace {

const char* const kLut2dDeclarations = R"(#version 330 core
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform sampler2D TexLut;
uniform float lut3dsize;
)";

const char* const kLut2dMain = R"(
// The tile of index i in a row-major grid of n tiles to a row, as the lower-left corner in tile units.
vec2 TileCorner(float i, float n) {
    float row = floor(i / n);
    return vec2(i - row * n, row);
}

void main() {
    vec4 c = HdrIn(texture(TexSrc, texuv));
    float N = lut3dsize;
    float tiles = sqrt(N);
    float q = clamp(c.b, 0.0, 1.0) * (N - 1.0);
    float u = 1.0 / tiles;
    float W = tiles * N;
    vec2 inside = (u - 1.0 / W) * clamp(c.rg, 0.0, 1.0) + vec2(0.5 / W);
    vec2 p1 = TileCorner(floor(q), tiles) * u + inside;
    vec2 p2 = TileCorner(ceil(q), tiles) * u + inside;
    vec3 rgb = mix(texture(TexLut, p1).rgb, texture(TexLut, p2).rgb, fract(q));
    out_color = HdrOut(vec4(rgb, c.a));
}
)";

const char* const kLutCubeDeclarations = R"(#version 330 core
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform sampler3D TexLut;
uniform float lut3dsize;
uniform vec3 domainMin = vec3(0.0);
uniform vec3 domainMax = vec3(1.0);
)";

const char* const kLutCubeMain = R"(
void main() {
    vec4 c = HdrIn(texture(TexSrc, texuv));
    // The table's grid spans the file's input domain (the reader keeps min < max).
    vec3 x = (c.rgb - domainMin) / (domainMax - domainMin);
    // Texel centres lie at (i + 0.5) / N: scale before the half-texel offset, so that 0 and 1 land on
    // the first and last entries and an identity table leaves the picture unchanged. Beyond the
    // domain the edge entries hold (the texture clamps to its edge).
    vec3 p = x * ((lut3dsize - 1.0) / lut3dsize) + vec3(0.5 / lut3dsize);
    vec3 rgb = clamp(texture(TexLut, p).rgb, 0.0, 1.0);
    out_color = HdrOut(vec4(rgb, c.a));
}
)";

const char* const kLutOcioDeclarations = R"(#version 330 core
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform sampler3D TexLut;
)";

const char* const kLutOcioMain = R"(
// The display transform baked by OpenColorIO into a 32-point cube.
vec4 OCIODisplay(vec4 inPixel) {
    vec4 x = inPixel * vec4(0.8, 0.8, 0.8, 1.0) + vec4(0.1, 0.1, 0.1, 0.0);
    x.rgb = texture(TexLut, 0.96875 * x.rgb + 0.015625).rgb;
    return x;
}

void main() {
    vec4 c = HdrIn(texture(TexSrc, texuv));
    out_color = HdrOut(OCIODisplay(c));
}
)";

const char* const kDenoiseDeclarations = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform vec2 textureSize;
uniform int NLMeans_ds = 1;
uniform int NLMeans_Ds = 3;
uniform float NLMeans_h = 4.0;
)";

const char* const kDenoiseBody = R"(
vec4 G(vec2 p) {
    return HdrIn(texture(TexSrc, p));
}

float Luma(vec4 c) {
    return dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
}

void main() {
    float dx = 1.0 / textureSize.x;
    float dy = 1.0 / textureSize.y;
    int ds = NLMeans_ds;
    int Ds = NLMeans_Ds;
    // A strength of (nearly) 0 would divide by 0: the picture is left as it is.
    if (NLMeans_h < 0.01) {
        out_color = texture(TexSrc, texuv);
        return;
    }
    float h2 = NLMeans_h * NLMeans_h;
    float pairs = float((2 * ds + 1) * (2 * ds + 1));
    vec4 centre = G(texuv);
    float weightSum = 0.0;
    vec3 colorSum = vec3(0.0);
    float M = 0.0;
    for (int r = -Ds; r <= Ds; ++r) {
        for (int s = -Ds; s <= Ds; ++s) {
            if (r == 0 && s == 0) continue;
            vec2 q = texuv + vec2(float(s) * dx, float(r) * dy);
            float sum = 0.0;
            for (int j = -ds; j <= ds; ++j) {
                for (int i = -ds; i <= ds; ++i) {
                    vec2 o = vec2(float(i) * dx, float(j) * dy);
                    float d = (Luma(G(q + o)) - Luma(G(texuv + o))) * 255.0;
                    sum += d * d;
                }
            }
            float w = exp(-(sum / pairs) / h2);
            weightSum += w;
            colorSum += w * G(q).rgb;
            M = max(M, w);
        }
    }
    weightSum += M;
    colorSum += M * centre.rgb;
    vec4 result = (M > 0.0 && weightSum > 0.0) ? vec4(colorSum / weightSum, centre.a) : centre;
    out_color = HdrOut(result);
}
)";

const char* const kSharpenDeclarations = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform float amount = 0.0;
uniform vec2 ScreenSize = vec2(1920.0, 1080.0);
)";

const char* const kSharpenBody = R"(
vec4 G(vec2 p) {
    return HdrIn(texture(TexSrc, p));
}

void main() {
    const float PI = 3.1415926;
    // The amount is read into 0..100 before it gets here; the program holds to that range as well,
    // since below 0 the kernel would be empty (a blur of 0 / 0) and sigma would reach 0.
    float a = clamp(amount, 0.0, 100.0);
    float R = 29.0 * a / 100.0 + 1.0;
    float sigma = 0.3 * ((R - 1.0) * 0.5 - 1.0) + 0.8;
    float twoSigma2 = 2.0 * sigma * sigma;
    vec4 c = G(texuv);
    vec3 blur = vec3(0.0);
    float total = 0.0;
    for (float y = -R; y <= R; y += 1.0) {
        for (float x = -R; x <= R; x += 1.0) {
            float g = exp(-(x * x + y * y) / twoSigma2) / (PI * twoSigma2);
            blur += g * G(texuv + vec2(x, y) / ScreenSize).rgb;
            total += g;
        }
    }
    blur = total > 0.0 ? blur / total : c.rgb;
    c.rgb += (c.rgb - blur) * 5.0 * a / 100.0;
    c.rgb = clamp(c.rgb, 0.0, 1.0);
    out_color = HdrOut(c);
}
)";

// Radial lens correction: the output pixel at distance Rt from the centre of distortion shows the
// input at Rs = Rt (1 + k1 q^2 + k2 q^4) on the same ray, q = Rt over half the diagonal. A sample
// falling outside the input is transparent rather than the sampler's wrap.
const char* const kLensCorrection = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform float k1 = 0.0;
uniform float k2 = 0.0;
uniform vec2 focal = vec2(0.5, 0.5);
uniform vec2 ScreenSize = vec2(1920.0, 1080.0);
void main() {
    float dx = (texuv.x - focal.x) * ScreenSize.x;
    float dy = (texuv.y - focal.y) * ScreenSize.y;
    float rt = sqrt(dx * dx + dy * dy);
    vec2 pos = focal;
    if (rt > 0.0) {
        float r0 = sqrt(ScreenSize.x * ScreenSize.x + ScreenSize.y * ScreenSize.y) / 2.0;
        float q2 = (rt / r0) * (rt / r0);
        float rs = rt * (1.0 + k1 * q2 + k2 * q2 * q2);
        float a = atan(dy, dx);
        float sx = texuv.x < 0.0 ? -1.0 : 1.0;
        float sy = texuv.y < 0.0 ? -1.0 : 1.0;
        pos = focal + vec2(rs * cos(a) * sx / ScreenSize.x, rs * sin(a) * sy / ScreenSize.y);
    }
    if (pos.x < 0.0 || pos.x > 1.0 || pos.y < 0.0 || pos.y > 1.0) {
        out_color = vec4(0.0);
    } else {
        out_color = texture(TexSrc, pos);
    }
}
)";

// The crop pass: each output pixel, as quad coordinates -1..1, is carried by iMatrix to the source's
// quad coordinates. The matrix is affine on the plane z = 0, so w is not divided.
const char* const kCrop = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform mat4 iMatrix;
void main() {
    vec2 p = texuv * 2.0 - 1.0;
    vec2 q = (iMatrix * vec4(p, 0.0, 1.0)).xy;
    out_color = texture(TexSrc, q / 2.0 + 0.5);
}
)";

// The stabilisation pass: stabMat3x3 holds the inverse motion's rows as its columns (uploaded
// untransposed), so the row vector times the matrix is the inverse motion applied to the pixel.
// Positions that land outside the source are transparent.
const char* const kPerspectiveNoFlip = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform mat3 stabMat3x3;
uniform sampler2D TexSrc;
uniform float width;
uniform float height;
void main() {
    vec3 h = vec3(texuv.x * width, texuv.y * height, 1.0) * stabMat3x3;
    vec2 pos = vec2(h.x / h.z / width, h.y / h.z / height);
    if (pos.x >= 0.0 && pos.x <= 1.0 && pos.y >= 0.0 && pos.y <= 1.0) {
        out_color = texture(TexSrc, pos);
    } else {
        out_color = vec4(0.0, 0.0, 0.0, 0.0);
    }
}
)";

// The vignette: inner light, then a border of black (amount < 0) or white mixed in by the amount's
// smoothstep times the edge weight. Curves of equal distance are ellipses of 16:9 at roundness 0 and
// circles at 100, whatever the frame's aspect. Transparent pixels stay as they are.
const char* const kVignetter = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform int amount = -100;
uniform int size = 100;
uniform int roundness = 0;
uniform int feather = 0;
uniform int innerlight = 0;
uniform vec2 ScreenSize = vec2(1920.0, 1080.0);
void main() {
    vec4 c = texture(TexSrc, texuv);
    if (c.a == 0.0) {
        out_color = c;
        return;
    }
    c.rgb *= pow(2.0, float(innerlight) * 0.005);
    float r = ScreenSize.x / max(ScreenSize.y, 1.0);
    float k = r * (1.0 - 1080.0 / 1920.0) * float(roundness) / 100.0 + r * 1080.0 / 1920.0;
    float d = distance(vec2(0.5 * k, 0.5), vec2(texuv.x * k, texuv.y));
    float R = 0.1 + 0.4 * float(size) / 100.0;
    float b = 10.0 / max(ScreenSize.y, 1.0);
    // Edges that meet or cross (a feather below 0) make a hard step, never smoothstep's undefined result.
    float outer = R + b + (0.3 - b) * float(feather) / 100.0;
    float e = outer > R ? smoothstep(R, outer, d) : step(R, d);
    vec4 colour = amount < 0 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(1.0);
    float a = smoothstep(0.0, 100.0, abs(float(amount))) * e;
    out_color = mix(c, colour, a);
}
)";

// The background's colour or two-colour gradient across the (transformed) quad, left to right.
const char* const kBgpColor = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform vec4 iBeginColor;
uniform vec4 iEndColor;
void main() {
    out_color = clamp(iBeginColor + (iEndColor - iBeginColor) * texuv.x, 0.0, 1.0);
}
)";

// The background's blurred source: 1 + 32 x 16 samples on rings out to 100 render pixels at level 5.
const char* const kBgpBlur = R"(#version 330
#define PI 3.1415926
in vec2 texuv;
out vec4 out_color;
uniform sampler2D iTexSrc;
uniform int iLevel;
uniform vec2 iResolution;
void main() {
    vec2 radius = smoothstep(0.0, 5.0, float(iLevel)) * 100.0 / iResolution;
    vec4 sum = texture(iTexSrc, texuv);
    float count = 1.0;
    // Counted loops: 32 angles from 0 in steps of 2 PI / 32, 16 distances from 1/16 to 1.
    for (int i = 0; i < 32; ++i) {
        float d = float(i) * 2.0 * PI / 32.0;
        for (int j = 1; j <= 16; ++j) {
            float l = float(j) / 16.0;
            sum += texture(iTexSrc, texuv + vec2(cos(d), sin(d)) * radius * l);
            count += 1.0;
        }
    }
    out_color = sum / count;
}
)";

}  // namespace

void AddFilterSources(Catalogue& catalogue) {
    const std::string hdr = HdrColorFunctions();
    catalogue["fsrc_lens_correction"] = kLensCorrection;
    catalogue["fsrc_crop"] = kCrop;
    catalogue["fsrc_perspective_noflip"] = kPerspectiveNoFlip;
    catalogue["fsrc_lut_2d"] = kLut2dDeclarations + hdr + kLut2dMain;
    catalogue["fsrc_lut_cube"] = kLutCubeDeclarations + hdr + kLutCubeMain;
    catalogue["fsrc_lut_ocio"] = kLutOcioDeclarations + hdr + kLutOcioMain;
    catalogue["fsrc_denoise"] = kDenoiseDeclarations + hdr + kDenoiseBody;
    catalogue["fsrc_sharpen"] = kSharpenDeclarations + hdr + kSharpenBody;
    catalogue["fsrc_vignetter"] = kVignetter;
    catalogue["fsrc_bgp_color"] = kBgpColor;
    catalogue["fsrc_bgp_blur"] = kBgpBlur;
}

}  // namespace shadertexts
