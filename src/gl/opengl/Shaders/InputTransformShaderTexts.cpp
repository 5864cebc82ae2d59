// The input colour transform: any decoded texture to RGBA with matrix, range, transfer, tone mapping
// and gamut mapping. The uniform values come from the painter's input transform.

#include "src/gl/opengl/Shaders/ShaderTexts.h"

namespace shadertexts {

namespace {

// Opens both programs: GLSL accepts #version only before any other code, so this piece has to stay
// first in the concatenation. iSrcTransfer and iDstTransfer use one numbering, and the signal
// peaks are multiples of iSDRWhite, so a 1000-nit source over a white of 203 has a peak of about
// 4.93. The matrices and luma coefficients have no initialiser and start as zeros, which turns
// colours black wherever they are applied before being set.
const char* const kDeclarations = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform float iSDRWhite = 203.0;
uniform float iScreenPeak = 1000.0;
uniform int iInputBitsMinus8 = 0;
uniform bool iIsInputHDR = false;
uniform bool iIsOutputHDR = false;
uniform bool iNeedTransfer = false;
uniform bool iNeedTonemap = false;
uniform bool iNeedColormap = false;
uniform mat4 iYUVConvMatrix;
uniform int iSrcTransfer = 0;
uniform float iSrcSigPeak = 1.0;
uniform float iSrcSigAvg = 0.25;
uniform vec3 iSrcLumaCoeff;
uniform int iDstTransfer = 0;
uniform float iDstSigPeak = 1.0;
uniform float iDstSigAvg = 0.25;
uniform vec3 iDstLumaCoeff;
uniform mat3 iColorMappingMatrix;
uniform bool iColorClipping = false;
)";

// Both arms of Select are computed, so the unchosen one must stay finite too, since 0 times
// infinity is NaN. Negative input is raised to 0 first because pow is undefined there; a code
// without a branch returns the colour untouched, negatives included. In source code 8, capping x
// at 1 keeps the divisor PQ_C2 - PQ_C3 * e at 0.164 or more. In code 9, x = 1 gives y = 12, and
// dividing by 12^gamma brings white back to exactly P when the luma coefficients sum to 1. Source
// and destination branches with the same code undo each other, so change them as a pair.
const char* const kTransferFunctions = R"(
const float PQ_M1 = 2610.0 / 4096.0 / 4.0;
const float PQ_M2 = 2523.0 / 4096.0 * 128.0;
const float PQ_C1 = 3424.0 / 4096.0;
const float PQ_C2 = 2413.0 / 4096.0 * 32.0;
const float PQ_C3 = 2392.0 / 4096.0 * 32.0;

vec3 Select(bvec3 first, vec3 a, vec3 b) {
    return mix(b, a, vec3(first));
}

// The source signal to linear light.
vec3 SourceTransfer(vec3 c) {
    vec3 x = max(c, vec3(0.0));
    if (iSrcTransfer == 2) {
        return Select(lessThanEqual(x, vec3(0.04045)), x / 12.92, pow((x + 0.055) / 1.055, vec3(2.4)));
    } else if (iSrcTransfer == 1) {
        vec3 y = pow(x, vec3(2.4));
        y = Select(lessThanEqual(y, vec3(0.0181)), 4.5 * y, 1.0993 * pow(y, vec3(0.45)) - 0.0993);
        return pow(max(y, vec3(0.0)), vec3(2.4));
    } else if (iSrcTransfer == 4) {
        return pow(x, vec3(1.8));
    } else if (iSrcTransfer == 0 || iSrcTransfer == 5) {
        return pow(x, vec3(2.2));
    } else if (iSrcTransfer == 6) {
        return pow(x, vec3(2.8));
    } else if (iSrcTransfer == 7) {
        return Select(lessThanEqual(x, vec3(0.03125)), x / 16.0, pow(x, vec3(1.8)));
    } else if (iSrcTransfer == 8) {
        vec3 e = pow(min(x, vec3(1.0)), vec3(1.0 / PQ_M2));
        vec3 y = pow(max(e - PQ_C1, vec3(0.0)) / (PQ_C2 - PQ_C3 * e), vec3(1.0 / PQ_M1));
        return y * 10000.0 / iSDRWhite;
    } else if (iSrcTransfer == 9) {
        const float a = 0.17883277;
        const float b = 0.28466892;
        const float c3 = 0.55991073;
        vec3 y = Select(lessThanEqual(x, vec3(0.5)), 4.0 * x * x, exp((x - c3) / a) + b);
        float Lp = iSrcSigPeak * iSDRWhite;
        float P = iSrcSigPeak;
        if (iIsOutputHDR) {
            Lp = iScreenPeak;
            P = 1000.0 / iSDRWhite;
        }
        float gamma = max(1.0, 1.2 + 0.42 * log(max(Lp, 1.0e-6) / 1000.0) / log(10.0));
        float Ys = max(dot(y, iSrcLumaCoeff), 0.0);
        // pow(0, 0) is undefined in GLSL: a gamma of exactly 1 leaves the luminance term at 1.
        float system = gamma > 1.0 ? pow(Ys, gamma - 1.0) : 1.0;
        return y * (P / pow(12.0, gamma) * system);
    } else if (iSrcTransfer == 10) {
        return Select(lessThan(x, vec3(0.181)), (x - 0.125) / 5.6,
                      pow(vec3(10.0), (x - 0.598206) / 0.241514) - 0.00873);
    } else if (iSrcTransfer == 11) {
        return pow(vec3(10.0), (x - 0.646596) / 0.432699) - 0.037584;
    } else if (iSrcTransfer == 12) {
        return Select(lessThan(x, vec3(0.030001)), (x - 0.030001) / 3.538813,
                      (pow(vec3(10.0), (x - 0.646596) / 0.432699) - 0.037584) / (155.0 / 219.0));
    }
    return c;
}

// Linear light to the target's encoding.
vec3 DestinationTransfer(vec3 c) {
    vec3 x = max(c, vec3(0.0));
    if (iDstTransfer == 1) {
        vec3 y = pow(x, vec3(1.0 / 2.4));
        y = Select(lessThanEqual(y, vec3(0.08145)), y / 4.5, pow((y + 0.0993) / 1.0993, vec3(1.0 / 0.45)));
        return pow(y, vec3(1.0 / 2.4));
    } else if (iDstTransfer == 2) {
        return Select(lessThan(x, vec3(0.0031308)), 12.92 * x, 1.055 * pow(x, vec3(1.0 / 2.4)) - 0.055);
    } else if (iDstTransfer == 5) {
        return pow(x, vec3(1.0 / 2.2));
    } else if (iDstTransfer == 8) {
        vec3 y = pow(x * iSDRWhite / 10000.0, vec3(PQ_M1));
        return pow((PQ_C1 + PQ_C2 * y) / (1.0 + PQ_C3 * y), vec3(PQ_M2));
    }
    return c;
}
)";

// Compresses by the largest channel and scales all three by one ratio, which keeps the hue. Before
// that, q pulls bright colours toward their luminance: with a target peak of 1, s = 1 gives q of
// about 0.02 and s = 10 about 0.70. Filmic(0) is 0, and dividing by Filmic(P) sends the source
// peak to 1. The slope scales s and P alike, so the peak still lands there. Because s0 is taken
// after the division by iDstSigPeak but before the slope, the final ratio restores the target's
// scale: with a target peak of 4, the brightest input comes out at 4.
const char* const kToneMapping = R"(
float Filmic(float x) {
    return (x * (0.15 * x + 0.05) + 0.004) / (x * (0.15 * x + 0.5) + 0.06) - 0.02 / 0.3;
}

vec3 ToneMap(vec3 c) {
    float s = max(max(c.r, c.g), c.b);
    float P = iSrcSigPeak;
    float base = 0.18 * iDstSigPeak;
    float l = dot(c, iDstLumaCoeff);
    float q = pow(max(s - base, 1.0e-6) / max(s, 1.0e-6), 20.0);
    c = mix(c, vec3(l), q);
    s = mix(s, l, q);
    if (iDstSigPeak > 1.0) {
        s /= iDstSigPeak;
        P /= iDstSigPeak;
    }
    float s0 = s;
    float slope = iSrcSigAvg > 0.0 ? min(1.0, iDstSigAvg / iSrcSigAvg) : 1.0;
    s *= slope;
    P *= slope;
    float top = Filmic(P);
    s = top > 0.0 ? min(Filmic(s) / top, 1.0) : min(s, 1.0);
    // Black stays black: the ratio is only taken of a pixel with light.
    return s0 > 0.0 ? c * (s / s0) : c;
}
)";

// Highlights are scaled down before the smallest channel is measured, so the desaturation works on
// the values that will be kept. With n = -0.2 and l = 0.3 the mix factor is 0.4, and -0.2 * 0.6 +
// 0.3 * 0.4 gives 0. Without iColorClipping, out-of-range results pass on to the later steps.
const char* const kColorMapping = R"(
vec3 ColorMap(vec3 c) {
    c = iColorMappingMatrix * c;
    if (iColorClipping) {
        float m = max(max(c.r, c.g), c.b);
        if (m > 1.0) c /= m;
        float n = min(min(c.r, c.g), c.b);
        if (n < 0.0) {
            float l = dot(c, iDstLumaCoeff);
            // Desaturate toward the luminance until the smallest channel reaches 0; without light to
            // desaturate toward, the colour is black.
            c = l > n ? mix(c, vec3(l), n / (n - l)) : vec3(0.0);
        }
    }
    return c;
}
)";

// Type 0 builds YUV from planes or a packed texture; the other types only reorder one RGBA
// texture, and 5 and 6 force it opaque. For 10-bit samples in the low bits of 16, p = 65535 /
// 1023, so a stored 1023 reads as 1.0. Alpha starts at 1 / p because the later multiplication by p
// must leave it at 1. A pixel whose three samples are all 0 becomes mid-grey instead of the matrix
// result.
const char* const kPlaneInput = R"(
uniform int iInputType = 0;
uniform bool iIsNV12 = false;
uniform bool bIsPacked = false;
uniform bool bHasAlpha = false;
// Where the chroma of this luma coordinate is read (Texture2D::GetChromaSampling).
uniform vec2 iChromaScale = vec2(1.0);
uniform vec2 iChromaShift = vec2(0.0);
uniform sampler2D iTexSrcY;
uniform sampler2D iTexSrcU;
uniform sampler2D iTexSrcV;
uniform sampler2D iTexSrcA;
uniform sampler2D iTexSrc;

vec4 ReadInput() {
    if (iInputType == 0) {
        float p = 1.0;
        if (iInputBitsMinus8 > 0) {
            p = 65535.0 / (exp2(float(iInputBitsMinus8 + 8)) - 1.0);
            // The semi-planar 16-bit kinds keep their samples in the high bits.
            if (iIsNV12) p /= 64.0;
        }
        vec4 yuva = vec4(0.0, 0.0, 0.0, 1.0 / p);
        if (bIsPacked) {
            vec4 t = texture(iTexSrcY, texuv);
            yuva = vec4(t.g, t.b, t.a, t.r);
        } else if (iIsNV12) {
            yuva.x = texture(iTexSrcY, texuv).r;
            yuva.yz = texture(iTexSrcU, texuv * iChromaScale + iChromaShift).rg;
        } else {
            vec2 chromauv = texuv * iChromaScale + iChromaShift;
            yuva.x = texture(iTexSrcY, texuv).r;
            yuva.y = texture(iTexSrcU, chromauv).r;
            yuva.z = texture(iTexSrcV, chromauv).r;
            if (bHasAlpha) yuva.w = texture(iTexSrcA, texuv).r;
        }
        yuva *= p;
        vec4 c = iYUVConvMatrix * vec4(yuva.xyz, 1.0);
        if (yuva.x == 0.0 && yuva.y == 0.0 && yuva.z == 0.0) c.rgb = vec3(0.5);
        c.a = yuva.w;
        return c;
    }
    vec4 c = texture(iTexSrc, texuv);
    if (iInputType == 1) return c;
    if (iInputType == 2) return c.gbar;
    if (iInputType == 3) return c.bgra;
    if (iInputType == 4) return c.abgr;
    if (iInputType == 5) return vec4(c.rgb, 1.0);
    if (iInputType == 6) return vec4(c.bgr, 1.0);
    return c;
}
)";

// Rectangle textures are addressed in texels, not 0..1, hence the factor iTexRes: texuv.x = 0.5 on
// a width of 1920 reads at 960. The sample is returned as it is, without matrix or bit-depth
// scaling. The signature must match the other ReadInput, since the same main calls either.
const char* const kRectangleInput = R"(
uniform sampler2DRect iTexSrc;
uniform vec2 iTexRes;

vec4 ReadInput() {
    return texture(iTexSrc, texuv * iTexRes);
}
)";

// Gain, tone mapping and gamut mapping expect linear light, so they sit between the two transfers,
// and one flag switches both so that decoding never runs without encoding. For destination code 8
// the gain's divisor cancels against that encoder's iSDRWhite factor: opaque SDR white is encoded
// as 203 of 10000 whatever iSDRWhite is, unless a mapping step alters it.
const char* const kMain = R"(
void main() {
    vec4 c = ReadInput();
    if (iNeedTransfer) c.rgb = SourceTransfer(c.rgb);
    // SDR content in an HDR target: its white goes to the SDR reference white, a gain on linear light.
    if (!iIsInputHDR && iIsOutputHDR) c.rgb *= (203.0 / iSDRWhite) * c.a;
    if (iNeedTonemap) c.rgb = ToneMap(c.rgb);
    if (iNeedColormap) c.rgb = ColorMap(c.rgb);
    if (iNeedTransfer) c.rgb = DestinationTransfer(c.rgb);
    out_color = c;
}
)";

}  // namespace

void AddInputTransformSources(Catalogue& catalogue) {
    // The first operand is made a std::string because two char pointers cannot be added. GLSL
    // needs declarations before use, so the uniforms precede the functions that read them.
    const std::string common = std::string(kDeclarations) + kTransferFunctions + kToneMapping + kColorMapping;
    // kMain goes last because it calls ReadInput and the shared functions. A lookup must use this
    // key exactly as spelled.
    catalogue["fsrc_input_tranf.c_str()"] = common + kPlaneInput + kMain;
    // Differs from the entry above only in its ReadInput, so an edit to a shared piece changes
    // both programs.
    catalogue["fsrc_input_tranf_vt.c_str()"] = common + kRectangleInput + kMain;
}

}  // namespace shadertexts
