/*
 * Assembles fragment program text from fixed GLSL pieces and a body, and has the painter build it
 * under a name. GetEffectProgram asks the painter's cache first; on a miss ReadShaderSource loads
 * and, if needed, unscrambles the body, and BuildShaderProgramText puts the pieces in front of it.
 * The order of the pieces matters, because GLSL needs a name declared before it is used: the noise
 * code uses M_PI, the conversion functions use the colour block, and the body may use all of them.
 */
#include "src/effects/mask/ShaderEffectSource.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "src/gl/opengl/GLPainter.h"
#include "src/effects/mask/GpuVendorClass.h"
#include "src/foundation/utils/FileOperations.h"

namespace {

// Length of the marker in front of a scrambled body; it must match the string that
// ScrambleShaderBody starts with.
constexpr size_t kScrambleHeader = 5;

// The one substitution table of scrambled files: file byte -> body byte. An odd multiplier makes it a
// permutation, so the writer can invert it.
constexpr std::array<unsigned char, 256> MakeReadTable() {
    std::array<unsigned char, 256> table{};
    // The mask keeps the result in one byte: 0 gives 91, and 1 gives 167 + 91 = 258, which wraps
    // to 2.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>((i * 167 + 91) & 0xFF);
    return table;
}
constexpr std::array<unsigned char, 256> kReadTable = MakeReadTable();

// The #version directive may follow only whitespace and comments, so this piece has to stay first
// in the program text.
const char* const kHeader = R"(#version 330
// Math constants.
const float M_E        = 2.71828182845904523536028747135266250;
const float M_LOG2E    = 1.44269504088896340735992468100189214;
const float M_LOG10E   = 0.434294481903251827651128918916605082;
const float M_LN2      = 0.693147180559945309417232121458176568;
const float M_LN10     = 2.30258509299404568401799145468436421;
const float M_PI       = 3.14159265358979323846264338327950288;
const float M_PI_2     = 1.57079632679489661923132169163975144;
const float M_PI_4     = 0.785398163397448309615660845819875721;
const float M_1_PI     = 0.318309886183790671537767526745028724;
const float M_2_PI     = 0.636619772367581343075535053490057448;
const float M_2_SQRTPI = 1.12837916709551257389615890312154517;
const float M_SQRT2    = 1.41421356237309504880168872420969808;
const float M_SQRT1_2  = 0.707106781186547524400844362104849039;
// Built-in inputs.
uniform vec2  iResolution;
uniform float iProgress;
uniform float iTime;
uniform float iTimeDelta;
uniform float iTimeDur;
uniform int   iFrame;
uniform float iFrameRate;
uniform float iChannelTime[8];
uniform vec3  iChannelResolution[8];
uniform vec4  iDate;
uniform float iSampleRate;
uniform vec4  iMouse;
)";

// GLSL fills matrices by column, so each group of four numbers in a mat4 is a column, and the
// fourth column is an offset, added because the colour is extended with 1.0. The PQ pair scales by
// 10000 / 80 = 125: a PQ value of 1.0 becomes 125.0 linear, and delinearPQ divides by 125 before
// encoding. The gamut matrices apply to linear values, so scRGBToBt2020 converts the gamut before
// encoding and Bt2020ToscRGB decodes first.
const char* const kColourBlock = R"(

uniform bool IsHDR = false;
const float PQ_M1 = 2610./4096 * 1./4;
const float PQ_M2 = 2523./4096 * 128;
const float PQ_C1 = 3424./4096;
const float PQ_C2 = 2413./4096 * 32;
const float PQ_C3 = 2392./4096 * 32;
const mat4 YUV2RGBConvMatrix_BT709 = mat4(1.0000, 1.0000, 1.0000, 0.0000, 0.0000, -0.18732, 1.8556, 0.0000,
                                          1.5748, -0.4681, 0.0000, 0.0000, -0.7905, 0.3290, -0.9314, 1.0000);
const mat4 RGB2YUVConvMatrix_BT709 = mat4(0.2126, -0.1146, 0.5000, 0.0000, 0.7152, -0.3854, -0.4542, 0.0000,
                                          0.0722, 0.5000, -0.0458, 0.0000, 0.0000, 0.5020, 0.5020, 1.0000);
const mat4 YUV2RGBConvMatrix_BT2020 = mat4(1.1643, 1.1643, 1.1643, 0.0000, 0.0000, -0.18732, 2.1417, 0.0000,
                                           1.6786, -0.6504, 0.0000, 0.0000, -0.9156, 0.3474, -1.1481, 1.0000);
const mat4 RGB2YUVConvMatrix_BT2020 = mat4(0.2256, -0.1226, 0.4392, 0.0000, 0.5822, -0.3165, -0.4038, 0.0000,
                                           0.0509, 0.4392, -0.0353, 0.0000, 0.0627, 0.5019, 0.5019, 1.0000);
vec3 linearPQ(vec3 x)
{
    x = pow(x, vec3(1.0 / PQ_M2));
    x = max(x - PQ_C1, 0.0) / (PQ_C2 - PQ_C3 * x);
    x = pow(x, vec3(1.0 / PQ_M1));
    return x * (10000.0 / 80.0);
}
vec3 delinearPQ(vec3 x)
{
    x = x * (1.0 / (10000.0 / 80.0));
    x = pow(x, vec3(PQ_M1));
    x = (PQ_C1 + PQ_C2 * x) / (1.0 + PQ_C3 * x);
    return pow(x, vec3(PQ_M2));
}
const mat3 BT709ToBT2020Matrix = mat3(0.6274, 0.0690, 0.0163, 0.3292, 0.9195, 0.0880, 0.0433, 0.0113, 0.8955);
const mat3 BT2020ToBT709Matrix = mat3(1.6605, -0.1245, -0.0181, -0.5876, 1.1329, -0.1005, -0.0728, -0.0083, 1.1187);
const vec3 BT709ToBT2020SrcLumaCoeff = vec3(0.2126, 0.7151, 0.0721);
const vec3 BT2020ToBT709DstLumaCoeff = vec3(0.2126, 0.7151, 0.0721);
const vec3 BT709ToBT2020DstLumaCoeff = vec3(0.2626, 0.6780, 0.0592);
const vec3 BT2020ToBT709SrcLumaCoeff = vec3(0.2626, 0.6780, 0.0592);
vec3 ColorMapBt709ToBt2020(vec3 c) { return BT709ToBT2020Matrix * c; }
vec3 ColorMapBt2020ToBt709(vec3 c) { return BT2020ToBT709Matrix * c; }
vec3 scRGBToBt2020(vec3 c) { return delinearPQ(ColorMapBt709ToBt2020(c)); }
vec3 Bt2020ToscRGB(vec3 c) { return ColorMapBt2020ToBt709(linearPQ(c)); }
vec3 RGB2YUV2020(vec3 c) { return (RGB2YUVConvMatrix_BT2020 * vec4(c, 1.0)).xyz; }
vec3 YUV2RGB2020(vec3 c) { return (YUV2RGBConvMatrix_BT2020 * vec4(c, 1.0)).xyz; }
vec3 RGB2YUV709(vec3 c) { return (RGB2YUVConvMatrix_BT709 * vec4(c, 1.0)).xyz; }
vec3 YUV2RGB709(vec3 c) { return (YUV2RGBConvMatrix_BT709 * vec4(c, 1.0)).xyz; }
)";

// iPerlin hashes the four corners of the grid cell around p * dim and blends them with a cosine
// ease: a fraction of 0 stays 0, 0.5 stays 0.5, and the slope is flat at the cell edges. The blend
// in 0 to 1 is then stretched to -1 to 1. Time only feeds the hash, so nearby times give unrelated
// values, not a smooth change.
const char* const kNoiseBlock = R"(
float iHash( float n ) { return fract(sin(n) * 54671.57391); }
float iNoise( vec2 p ) { return iHash(p.x + p.y * 57.1235); }
float iRand(float x) { return fract(sin(x) * 43758.5453); }
float iRand(vec2 co) { return fract(sin(dot(co.xy, vec2(12.9898, 78.233))) * 43758.5453); }
float iRand (vec2 co, float l) { return iRand(vec2(iRand(co), l)); }
float iRand (vec2 co, float l, float t) { return iRand(vec2(iRand(co, l), t)); }
float iPerlin(vec2 p, float dim, float time)
{
    vec2 pos = floor(p * dim);
    float c = iRand(pos, dim, time);
    float cx = iRand(pos + vec2(1.0, 0.0), dim, time);
    float cy = iRand(pos + vec2(0.0, 1.0), dim, time);
    float cxy = iRand(pos + vec2(1.0, 1.0), dim, time);
    vec2 d = fract(p * dim);
    d = -0.5 * cos(d * M_PI) + 0.5;
    return mix(mix(c, cx, d.x), mix(cy, cxy, d.x), d.y) * 2.0 - 1.0;
}
float iPerlin(vec2 p, float dim) { return iPerlin(p, dim, 0.0); }
)";

// Alpha passes through both conversions unchanged; only the colour is converted.
const char* const kConversionFunctions = R"(
vec4 convertToHDR(vec4 curr) { return vec4(scRGBToBt2020(curr.rgb), curr.a); }
vec4 convertFromHDR(vec4 hdr_color) { return vec4(Bt2020ToscRGB(hdr_color.rgb), hdr_color.a); }
vec4 textureColor(sampler2D tex, vec2 uv) { return texture(tex, uv); }
)";

// mainImage is only declared here, so the body that follows must define it or the program will not
// link. It receives pixel coordinates from gl_FragCoord, while iTexCoord holds the interpolated
// texture coordinate.
const char* const kEntryPoint =
    "\n\nin  vec2 iTexCoord;\nout vec4 dx_outcolor;\n\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord );\n"
    "void main()\n{\n    mainImage(dx_outcolor, gl_FragCoord.xy);\n}\n";

// Calls texture01, so it needs at least one entry in the texture kinds.
const char* const kDefaultBody =
    "\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n    fragColor = texture01(iTexCoord);\n}\n";

// Positions go through untransformed, so the vertices must already be in clip space. The output
// name iTexCoord has to match the input declared in kEntryPoint.
const char* const kVertexShader =
    "#version 330\nlayout (location = 0) in vec4 vertexIn;\nlayout (location = 1) in vec2 textureIn;\n"
    "out vec2 iTexCoord;\n\nvoid main(void)\n{\n   gl_Position = vertexIn;\n   iTexCoord = textureIn;\n}";

// Numbers start at 1 and have at least two digits: the first input becomes iTexture01, sampled by
// texture01. A kind other than 0 or 2 is treated as sampler2D. A sampler1D takes a single float,
// hence uv.x, and a sampler2DRect expects uv in texels rather than 0 to 1.
std::string TextureBlock(const TextureKinds& kinds) {
    std::string block = "\n\n";
    for (size_t i = 0; i < kinds.size(); ++i) {
        const int kind = kinds[i];
        const char* sampler = kind == 0 ? "sampler1D" : kind == 2 ? "sampler2DRect" : "sampler2D";
        const char* coordinate = kind == 0 ? "uv.x" : "uv";
        char number[16];
        std::snprintf(number, sizeof(number), "%02d", static_cast<int>(i + 1));
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer),
                      "\nuniform %s iTexture%s;\nvec4 texture%s(vec2 uv)\n{\n    return texture(iTexture%s, %s);\n}\n",
                      sampler, number, number, number, coordinate);
        block += buffer;
    }
    block += kConversionFunctions;
    block += "\n\n";
    return block;
}

}  // namespace

const char* DefaultEffectBody() { return kDefaultBody; }

const char* DefaultEffectVertexShader() { return kVertexShader; }

const char* FindNoCase(const char* text, const char* word) {
    if (!text || !word) return nullptr;
    if (!*word) return text;
    const size_t wordLength = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        // The test of p[i] stops the comparison at the end of the text. The casts matter because
        // tolower is undefined for negative char values.
        while (i < wordLength && p[i] &&
               std::tolower(static_cast<unsigned char>(p[i])) == std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == wordLength) return p;
    }
    return nullptr;
}

std::unique_ptr<char[]> BuildShaderProgramText(const char* body, size_t length, const TextureKinds& kinds) {
    const char* vendorLine = GpuVendorClass::VendorLine(GpuVendorClass::Current());
    const std::string textures = TextureBlock(kinds);
    // The array borrows the buffer of textures, which therefore has to live until the copying is
    // done.
    const char* pieces[] = {kHeader, vendorLine, kColourBlock, kNoiseBlock, textures.c_str(), kEntryPoint};
    size_t total = length + 1;
    for (const char* piece : pieces) total += std::strlen(piece);
    auto text = std::make_unique<char[]>(total);  // zero-filled
    size_t at = 0;
    for (const char* piece : pieces) {
        const size_t n = std::strlen(piece);
        std::memcpy(text.get() + at, piece, n);
        at += n;
    }
    // The last byte of the zeroed buffer is left untouched and ends the string. A null body leaves
    // the text ending after the entry point.
    if (body && length) std::memcpy(text.get() + at, body, length);
    return text;
}

std::unique_ptr<char[]> ReadShaderSource(const std::string& path, const TextureKinds& kinds) {
    FileOperations::File file;
    try {
        file.Open(path, "rb");
    } catch (const std::exception&) {
        return BuildShaderProgramText(kDefaultBody, std::strlen(kDefaultBody), kinds);
    }
    uint64_t size = 0;
    std::unique_ptr<char[]> bytes = file.ReadAll(&size);
    file.Close();
    // With no bytes to wrap, the text has no mainImage definition; the default body is used only
    // when opening fails.
    if (!bytes) return BuildShaderProgramText("", 0, kinds);
    // The size test keeps the marker reads inside the buffer and requires at least one body byte.
    // The first two bytes are not checked. A marked file of 105 bytes yields a body of 100.
    if (size > kScrambleHeader && bytes[2] == 'D' && bytes[3] == 'F' && bytes[4] == 'S') {
        const size_t n = static_cast<size_t>(size) - kScrambleHeader;
        auto body = std::make_unique<char[]>(n + 1);
        for (size_t i = 0; i < n; ++i)
            body[i] = static_cast<char>(kReadTable[static_cast<unsigned char>(bytes[i + kScrambleHeader])]);
        return BuildShaderProgramText(body.get(), n, kinds);
    }
    return BuildShaderProgramText(bytes.get(), static_cast<size_t>(size), kinds);
}

std::string ScrambleShaderBody(const std::string& body) {
    std::array<unsigned char, 256> inverse{};
    // Turns the reading table around. As 0 reads as 91, a body byte of 91 is written as 0 and
    // reads back as 91. The table is a permutation, so no slot of the inverse is left unset.
    for (int i = 0; i < 256; ++i) inverse[kReadTable[i]] = static_cast<unsigned char>(i);
    std::string file = "PMDFS";
    for (char c : body) file.push_back(static_cast<char>(inverse[static_cast<unsigned char>(c)]));
    return file;
}

unsigned GetEffectProgram(GLPainter* painter, const std::string& path, const TextureKinds& kinds,
                          const std::string& programName) {
    if (!painter) return 0;
    // Without sources this is only a cache lookup. A hit ignores path and kinds, so one program
    // name must stand for one combination of the two.
    if (unsigned cached = painter->GetProgram(programName, nullptr, nullptr, nullptr, nullptr)) return cached;
    std::unique_ptr<char[]> text = ReadShaderSource(path, kinds);
    const std::string vertexName = programName + "__vert";
    const std::string fragmentName = programName + "__frag";
    return painter->GetProgram(programName, vertexName.c_str(), DefaultEffectVertexShader(), fragmentName.c_str(),
                               text.get());
}
