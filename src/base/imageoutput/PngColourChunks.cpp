/*
 * Turns a PNG's gAMA and cHRM values into the bytes of an ICC profile. ProfileOfFile loads the
 * head of the file, ProfileOf walks its chunks and decides whether a profile is needed, and
 * MakeProfile lays out the tags, the tag table and the header. The matrix helpers move the
 * primaries to D50, and the tag helpers serialise through ProfileWriter. An empty vector is the
 * one answer for unreadable, unsuitable and already sufficient input alike, so callers cannot tell
 * these apart.
 */
#include "src/base/imageoutput/PngColourChunks.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// ICC's connection-space white, D50.
constexpr Vector kD50{0.9642, 1.0, 0.8249};
// sRGB's own values, which need no profile.
constexpr PngColourChunks::Chromaticities kSrgb{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
// Far enough into a file for its header chunks; a PNG whose gAMA lies beyond is left untagged.
constexpr size_t kHeadBytes = 64 * 1024;

// Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
// reach the sign bit.
uint32_t BigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

Vector Multiply(const Matrix& m, const Vector& v) {
    Vector out{};
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
    return out;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    return out;
}

// False when `m` is singular (primaries on one line).
bool Invert(const Matrix& m, Matrix& out) {
    // Inverse by cofactors: the determinant first, then each transposed cofactor divided by it,
    // which a determinant near zero would blow up.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12) return false;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// XYZ at luminance 1, so y must not be zero; ProfileOf refuses such values beforehand. The white
// 0.3127, 0.3290 becomes about 0.9505, 1, 1.0891.
Vector XyzOf(double x, double y) {
    return {x / y, 1.0, (1.0 - x - y) / y};
}

// The primaries' XYZ (columns red, green, blue) under D50, or false when they span no space.
bool ColorantsAtD50(const PngColourChunks::Chromaticities& c, Matrix& colorants) {
    const Vector r = XyzOf(c.redX, c.redY), g = XyzOf(c.greenX, c.greenY), b = XyzOf(c.blueX, c.blueY);
    const Matrix primaries{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
    Matrix inverse{};
    if (!Invert(primaries, inverse)) return false;
    const Vector white = XyzOf(c.whiteX, c.whiteY);
    // Chromaticities fix only the direction of each primary. These three factors set their
    // strengths so that red, green and blue at full value add up to the white.
    const Vector scale = Multiply(inverse, white);
    Matrix toXyz{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) toXyz[row][col] = primaries[row][col] * scale[col];
    constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    Matrix bradfordInverse{};
    if (!Invert(kBradford, bradfordInverse)) return false;
    // Adaptation scales the three Bradford responses separately, by the D50 response over the
    // source white's. Multiplied out right to left below: to XYZ, to Bradford, gains, back to XYZ.
    // The adapted columns then add up to D50.
    const Vector from = Multiply(kBradford, white), to = Multiply(kBradford, kD50);
    const Matrix gains{{{to[0] / from[0], 0, 0}, {0, to[1] / from[1], 0}, {0, 0, to[2] / from[2]}}};
    colorants = Multiply(Multiply(Multiply(bradfordInverse, gains), kBradford), toXyz);
    return true;
}

// Growing byte buffer that writes numbers big-endian, as ICC profiles require whatever the
// machine's own order.
class ProfileWriter {
public:
    void Put32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    void Put16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void PutText(const char* four) { bytes.insert(bytes.end(), four, four + 4); }
    // Signed 16.16 fixed point, rounded: 0.9642 * 65536 = 63189.8 is stored as 63190. The step
    // through int32_t keeps negative colorants in two's complement.
    void PutFixed(double v) { Put32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)))); }
    void Align() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

// The signature must be at least four characters long, because PutText copies exactly four.
struct Tag {
    const char* signature;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> XyzTag(const Vector& xyz) {
    ProfileWriter w;
    w.PutText("XYZ ");
    w.Put32(0);
    for (double v : xyz) w.PutFixed(v);
    return w.bytes;
}

std::vector<uint8_t> CurveTag(double exponent) {
    ProfileWriter w;
    w.PutText("curv");
    w.Put32(0);
    // A count of 1 says that a single gamma value follows instead of a table of curve points.
    w.Put32(1);
    // u8Fixed8: 2.2 is stored as 2.19922, a difference below a tenth of a level at 8 bits.
    w.Put16(static_cast<uint16_t>(std::lround(exponent * 256.0)));
    return w.bytes;
}

std::vector<uint8_t> DescriptionTag(const char* text) {
    ProfileWriter w;
    w.PutText("desc");
    w.Put32(0);
    // The stored count includes the terminating zero.
    const size_t length = std::strlen(text) + 1;
    w.Put32(static_cast<uint32_t>(length));
    w.bytes.insert(w.bytes.end(), text, text + length);
    w.Put32(0);  // Unicode language
    w.Put32(0);  // Unicode count
    w.Put16(0);  // ScriptCode code
    w.bytes.push_back(0);  // ScriptCode count
    // A version 2 description has a fixed field of 67 bytes for the ScriptCode text, present even
    // when its count is 0.
    w.bytes.insert(w.bytes.end(), 67, 0);
    return w.bytes;
}

std::vector<uint8_t> TextTag(const char* text) {
    ProfileWriter w;
    w.PutText("text");
    w.Put32(0);
    w.bytes.insert(w.bytes.end(), text, text + std::strlen(text) + 1);
    return w.bytes;
}

bool Near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// Tolerances absorb the rounding of stored values: a gAMA of 45455 gives 2.20000. All eight
// coordinates must match, so a wide-gamut picture with gamma 2.2 still gets its profile.
bool IsSrgb(double exponent, const PngColourChunks::Chromaticities& c) {
    constexpr double kXy = 0.005;
    return Near(exponent, 2.2, 0.02) && Near(c.whiteX, kSrgb.whiteX, kXy) && Near(c.whiteY, kSrgb.whiteY, kXy) &&
           Near(c.redX, kSrgb.redX, kXy) && Near(c.redY, kSrgb.redY, kXy) && Near(c.greenX, kSrgb.greenX, kXy) &&
           Near(c.greenY, kSrgb.greenY, kXy) && Near(c.blueX, kSrgb.blueX, kXy) && Near(c.blueY, kSrgb.blueY, kXy);
}

}  // namespace

// Collects the tags first, because their number and sizes fix each offset. Grey needs only a curve
// and ignores the chromaticities; RGB adds three colorants and three equal curves, and yields an
// empty result when the primaries span no space.
std::vector<uint8_t> PngColourChunks::MakeProfile(double exponent, const Chromaticities& colour, bool grey) {
    std::vector<Tag> tags;
    tags.push_back({"desc", DescriptionTag(grey ? "Grey, from the PNG's gAMA" : "RGB, from the PNG's gAMA and cHRM")});
    tags.push_back({"cprt", TextTag("No copyright, use freely")});
    tags.push_back({"wtpt", XyzTag(kD50)});
    if (grey) {
        tags.push_back({"kTRC", CurveTag(exponent)});
    } else {
        Matrix colorants{};
        if (!ColorantsAtD50(colour, colorants)) return {};
        tags.push_back({"rXYZ", XyzTag({colorants[0][0], colorants[1][0], colorants[2][0]})});
        tags.push_back({"gXYZ", XyzTag({colorants[0][1], colorants[1][1], colorants[2][1]})});
        tags.push_back({"bXYZ", XyzTag({colorants[0][2], colorants[1][2], colorants[2][2]})});
        const std::vector<uint8_t> curve = CurveTag(exponent);
        for (const char* name : {"rTRC", "gTRC", "bTRC"}) tags.push_back({name, curve});
    }
    ProfileWriter w;
    // Room for the header, which holds the total size and so is filled in last.
    w.bytes.resize(128, 0);
    w.Put32(static_cast<uint32_t>(tags.size()));
    // Data starts after the header, the tag count and 12 bytes per tag: 240 for the nine RGB tags,
    // 180 for the four grey ones.
    uint32_t offset = static_cast<uint32_t>(128 + 4 + 12 * tags.size());
    std::vector<uint32_t> offsets;
    for (const Tag& tag : tags) {
        offsets.push_back(offset);
        // Offsets advance by the padded size, matching Align below, while the table records the
        // true one: a 14-byte curve takes 16 bytes.
        offset += static_cast<uint32_t>((tag.data.size() + 3) / 4 * 4);
    }
    for (size_t i = 0; i < tags.size(); ++i) {
        w.PutText(tags[i].signature);
        w.Put32(offsets[i]);
        w.Put32(static_cast<uint32_t>(tags[i].data.size()));
    }
    for (const Tag& tag : tags) {
        w.bytes.insert(w.bytes.end(), tag.data.begin(), tag.data.end());
        w.Align();
    }
    ProfileWriter header;
    header.Put32(static_cast<uint32_t>(w.bytes.size()));
    header.Put32(0);           // preferred CMM
    header.Put32(0x02100000);  // version 2.1
    header.PutText("mntr");
    header.PutText(grey ? "GRAY" : "RGB ");
    header.PutText("XYZ ");
    // The resizes pad with zeros up to fixed header positions: the signature belongs at byte 36,
    // the rendering intent at 64.
    header.bytes.resize(36, 0);  // no creation date
    header.PutText("acsp");
    header.bytes.resize(64, 0);  // platform, flags, device and attributes
    header.Put32(0);             // perceptual
    for (double v : kD50) header.PutFixed(v);
    header.bytes.resize(128, 0);
    std::memcpy(w.bytes.data(), header.bytes.data(), 128);
    return w.bytes;
}

std::vector<uint8_t> PngColourChunks::ProfileOf(const uint8_t* data, size_t size) {
    // The smallest useful input is the signature plus a whole IHDR chunk of 25 bytes.
    if (data == nullptr || size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return {};
    bool grey = false, sawHeader = false;
    // Stays 0 without a gAMA chunk, and the range check after the loop then returns no profile.
    double exponent = 0;
    // Used as it is when the file has gAMA but no cHRM.
    Chromaticities colour = kSrgb;
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = BigEndian32(data + at);
        const uint8_t* type = data + at + 4;
        // The loop condition guarantees 12 bytes for length, type and CRC, so this subtraction
        // cannot wrap; comparing this way also avoids adding an untested length.
        if (length > size - at - 12) break;
        const uint8_t* body = data + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            // Colour types 0 and 4 hold grey samples.
            grey = (body[9] & 2) == 0;
            sawHeader = true;
        } else if (std::memcmp(type, "iCCP", 4) == 0 || std::memcmp(type, "sRGB", 4) == 0) {
            return {};
        } else if (std::memcmp(type, "gAMA", 4) == 0 && length == 4) {
            const uint32_t gamma = BigEndian32(body);
            // Zero would divide by zero in the next step.
            if (gamma == 0) return {};
            // gAMA holds the encoding gamma times 100000, so its reciprocal decodes: 100000 means
            // linear samples, 55556 an exponent of about 1.8.
            exponent = 100000.0 / gamma;
        } else if (std::memcmp(type, "cHRM", 4) == 0 && length == 32) {
            double v[8];
            // The chunk stores white, red, green and blue as x, y pairs, the same order as the
            // struct's fields.
            for (int i = 0; i < 8; ++i) v[i] = BigEndian32(body + 4 * i) / 100000.0;
            colour = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
        } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    // Exponents outside this range describe no display encoding; chromaticities must lie inside
    // the unit triangle with a positive y.
    if (!sawHeader || exponent < 0.3 || exponent > 4.0) return {};
    // Each y becomes a divisor in XyzOf.
    for (double y : {colour.whiteY, colour.redY, colour.greenY, colour.blueY})
        if (y <= 0.001 || y >= 1.0) return {};
    // For grey only the exponent counts, as its profile carries no primaries.
    if (grey ? Near(exponent, 2.2, 0.02) : IsSrgb(exponent, colour)) return {};
    return MakeProfile(exponent, colour, grey);
}

std::vector<uint8_t> PngColourChunks::ProfileOfFile(const std::string& path) {
    // The deleter closes the file on return and is not called for a null pointer.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return {};
    std::vector<uint8_t> head(kHeadBytes);
    // Cut to the bytes really read, so that a short file is not parsed on into the zero fill.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    return ProfileOf(head.data(), head.size());
}
