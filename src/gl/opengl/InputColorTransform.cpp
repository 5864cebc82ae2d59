/*
 * Works out how a picture's colours are taken to the output: which YUV matrix, range and transfer
 * curves apply, whether primaries or brightness must be mapped, and with what numbers. Decide runs
 * the whole choice: MapColorParameter turns the stream's colour codes into this class's own codes
 * and peaks, ColorMappingMatrix builds the primaries matrix, and the input and output kinds then
 * settle the flags. YuvToRgbMatrix is a separate step that takes the matrix and range codes. The
 * functions keep no state between calls; results go back by value or through reference arguments.
 */
#include "src/gl/opengl/InputColorTransform.h"

#include <algorithm>
#include <cmath>

#include "src/model/effectmodel/ColorParameter.h"
#include "src/foundation/utils/Logging.h"

namespace {

using Mat3 = InputColorTransform::Mat3;
using Vec3d = InputColorTransform::Vec3d;
using Chromaticities = InputColorTransform::Chromaticities;

// The unit of the signal peaks and averages below: 1.0 is SDR white, so 1000 nits is about 4.93.
constexpr double kSdrWhiteNits = 203.0;
// Table entries sharing a white point compare equal, while a mastering white of (0.3127, 0.3290)
// is 1e-5 off the table's D65 in x and does get adapted.
constexpr double kWhitePointTolerance = 1e-6;
// Below this determinant the primaries are taken as collinear.
constexpr double kSingularDeterminant = 1e-12;

// CIE xy coordinates of the white points that PrimariesTable pairs with the primaries.
constexpr double kD65x = 0.31271, kD65y = 0.32902;
constexpr double kCx = 0.31006, kCy = 0.31616;
constexpr double kD50x = 0.34577, kD50y = 0.35850;
constexpr double kEx = 1.0 / 3.0, kEy = 1.0 / 3.0;
constexpr double kDcix = 0.314, kDciy = 0.351;

// Matrices are row-major and vectors are columns: m[0] to m[2] make up the first result component.
Vec3d Multiply(const Mat3& m, const Vec3d& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// XYZ of a chromaticity at Y = 1.
Vec3d Xyz(double x, double y) {
    // Divides by y, so y must not be 0; UsableChromaticities checks this for values from a stream.
    // BT.709 red (0.640, 0.330) gives about (1.939, 1, 0.091).
    return {x / y, 1.0, (1.0 - x - y) / y};
}

bool AllFinite(const Mat3& m) {
    for (double v : m) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

double Determinant(const Mat3& m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The Bradford adaptation from one white point to another; the identity when they agree.
Mat3 WhiteAdaptation(const Chromaticities& source, const Chromaticities& destination) {
    Mat3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (std::abs(source.wx - destination.wx) < kWhitePointTolerance &&
        std::abs(source.wy - destination.wy) < kWhitePointTolerance) {
        return identity;
    }
    // Takes XYZ to a cone-like space where a change of white is a plain scale per channel. Each
    // row sums to 1, so the equal-energy white (1, 1, 1) stays (1, 1, 1).
    const Mat3 ma{0.8562, 0.3372, -0.1934, -0.8360, 1.8327, 0.0033, 0.0357, -0.0469, 1.0112};
    Mat3 maInverse;
    if (!InputColorTransform::Mat3Invert(ma, maInverse)) return identity;
    const Vec3d s = Multiply(ma, Xyz(source.wx, source.wy));
    const Vec3d d = Multiply(ma, Xyz(destination.wx, destination.wy));
    // The ratio of the two whites in that space, which makes the source white land on the
    // destination white.
    const Mat3 scale{d[0] / s[0], 0, 0, 0, d[1] / s[1], 0, 0, 0, d[2] / s[2]};
    // Reads right to left: into the cone-like space, scale, and back to XYZ.
    return InputColorTransform::Mat3Multiply(maInverse, InputColorTransform::Mat3Multiply(scale, ma));
}

// The transfer codes the shader's destination encoder writes (linear light passes as it is).
bool HasDestinationEncoder(int transfer) {
    return transfer == InputColorTransform::kTransferBt1886 ||
           transfer == InputColorTransform::kTransferSrgb ||
           transfer == InputColorTransform::kTransferLinear ||
           transfer == InputColorTransform::kTransferGamma22 || transfer == InputColorTransform::kTransferPq;
}

// Tells by its sign on which side of the line from a to b the point p lies; 0 means on the line.
double Cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

// Codes are this class's own and not FFmpeg's; MapColorParameter translates, for example FFmpeg's
// 5 to 2 and 22 to 5. Each entry lists x and y of red, green, blue and white in that order.
Chromaticities InputColorTransform::PrimariesTable(int code) {
    switch (code) {
        case 1:
            return {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, kD65x, kD65y};
        case 2:
            return {0.640, 0.330, 0.290, 0.600, 0.150, 0.060, kD65x, kD65y};
        case 4:
            return {0.670, 0.330, 0.210, 0.710, 0.140, 0.080, kCx, kCy};
        case 5:
            return {0.630, 0.340, 0.295, 0.605, 0.155, 0.077, kD65x, kD65y};
        case 6:
            return {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65x, kD65y};
        case 7:
            return {0.625, 0.340, 0.280, 0.595, 0.115, 0.070, kD65x, kD65y};
        case 8:
            return {0.640, 0.330, 0.210, 0.710, 0.150, 0.060, kD65x, kD65y};
        case 9:
            return {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001, kD50x, kD50y};
        case 10:
            return {0.7347, 0.2653, 0.2738, 0.7174, 0.1666, 0.0089, kEx, kEy};
        case 11:
            return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kDcix, kDciy};
        case 12:
            return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y};
        case 13:
            // Blue has a negative y in this entry and the next. UsableChromaticities would refuse
            // that, but it is asked only about mastering primaries from the stream, never about
            // the table.
            return {0.730, 0.280, 0.165, 0.840, 0.100, -0.030, kD65x, kD65y};
        case 14:
            return {0.730, 0.280, 0.140, 0.855, 0.100, -0.050, kD65x, kD65y};
        case 15:
            return {0.681, 0.319, 0.243, 0.692, 0.145, 0.049, kCx, kCy};
        default:  // 0 and 3, and any code without an entry: BT.709
            return {0.640, 0.330, 0.300, 0.600, 0.150, 0.060, kD65x, kD65y};
    }
}

// With column vectors the product applies b first and then a.
Mat3 InputColorTransform::Mat3Multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    return r;
}

// Divides the adjugate by the determinant. The result is built in a local and copied only on
// success, so out keeps its old value on false and may be the same object as m.
bool InputColorTransform::Mat3Invert(const Mat3& m, Mat3& out) {
    if (!AllFinite(m)) return false;
    const double det = Determinant(m);
    // The finite test is needed on its own, since a NaN determinant would pass the comparison.
    if (!std::isfinite(det) || std::abs(det) < kSingularDeterminant) return false;
    Mat3 r{(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
           (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
           (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
           (m[0] * m[4] - m[1] * m[3]) / det};
    if (!AllFinite(r)) return false;
    out = r;
    return true;
}

Mat3 InputColorTransform::RgbToXyzMatrix(const Chromaticities& c) {
    const Vec3d r = Xyz(c.rx, c.ry), g = Xyz(c.gx, c.gy), b = Xyz(c.bx, c.by);
    const Mat3 primaries{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    Mat3 inverse;
    if (!Mat3Invert(primaries, inverse)) {
        // Collinear primaries span no gamut. NaN marks the failure, and Mat3Invert refuses such a
        // matrix, which is how UsableChromaticities notices it.
        const double nan = std::nan("");
        return {nan, nan, nan, nan, nan, nan, nan, nan, nan};
    }
    // Solves for how much of each primary adds up to the white.
    const Vec3d s = Multiply(inverse, Xyz(c.wx, c.wy));
    return {primaries[0] * s[0], primaries[1] * s[1], primaries[2] * s[2],
            primaries[3] * s[0], primaries[4] * s[1], primaries[5] * s[2],
            primaries[6] * s[0], primaries[7] * s[1], primaries[8] * s[2]};
}

bool InputColorTransform::UsableChromaticities(const Chromaticities& c) {
    const double values[] = {c.rx, c.ry, c.gx, c.gy, c.bx, c.by, c.wx, c.wy};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    // Xyz divides by these, so the test has to come before RgbToXyzMatrix.
    if (c.ry <= 0.0 || c.gy <= 0.0 || c.by <= 0.0 || c.wy <= 0.0) return false;
    Mat3 inverse;
    // Refuses collinear primaries, and also a white on a line between two primaries, which leaves
    // the third with no weight and the matrix singular.
    return Mat3Invert(RgbToXyzMatrix(c), inverse);
}

// The point is inside when it lies on the same side of all three edges, whichever way round the
// triangle runs; a point on an edge counts as inside, so a gamut contains its own primaries.
// BT.2020 red (0.708, 0.292) against BT.709 gives signs -, +, - and is outside.
bool InputColorTransform::PrimaryInsideGamut(double x, double y, const Chromaticities& gamut) {
    const double d1 = Cross(gamut.rx, gamut.ry, gamut.gx, gamut.gy, x, y);
    const double d2 = Cross(gamut.gx, gamut.gy, gamut.bx, gamut.by, x, y);
    const double d3 = Cross(gamut.bx, gamut.by, gamut.rx, gamut.ry, x, y);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Takes FFmpeg's colour space numbers: 5 and 6 are the BT.601 pair, 9 and 10 the BT.2020 ones, and
// 14, ICtCp, shares their matrix. Unspecified (2) falls to BT.709.
int InputColorTransform::MatrixCode(int colorSpace) {
    switch (colorSpace) {
        case 5:
        case 6:
            return kMatrixBt601;
        case 9:
        case 10:
        case 14:
            return kMatrixBt2020;
        default:
            return kMatrixBt709;
    }
}

// Only FFmpeg's 2, the JPEG range, is full; unspecified (0) is taken as limited.
int InputColorTransform::RangeCode(int colorRange) {
    return colorRange == 2 ? kRangeFull : kRangeLimited;
}

// FFmpeg's 16 is PQ and 18 is HLG.
bool InputColorTransform::IsHdrTransfer(int transfer) {
    return transfer >= 16 && transfer <= 18;
}

// With a null colour nothing is written, so the caller must have put defaults in every output.
// signalAverage is also left alone when the stream gives no usable value.
void InputColorTransform::MapColorParameter(const ColorParameter* colour, int& range, int& matrix,
                                            int& transfer, int& primaries, float& signalPeak,
                                            float& signalAverage) {
    if (!colour) return;
    range = RangeCode(colour->colorRange);
    matrix = MatrixCode(colour->colorSpace);

    switch (colour->colorTransfer) {
        // Unspecified (2) is treated as sRGB (13), not as the BT.1886 of the default case.
        case 2:
        case 13:
            transfer = kTransferSrgb;
            break;
        case 4:
            transfer = kTransferGamma22;
            break;
        case 5:
            transfer = kTransferGamma28;
            break;
        case 8:
            transfer = kTransferLinear;
            break;
        case 16:
            transfer = kTransferPq;
            break;
        case 18:
            transfer = kTransferHlg;
            break;
        default:
            transfer = kTransferBt1886;
    }

    // From here on primaries are in PrimariesTable's numbering.
    switch (colour->colorPrimaries) {
        case 4:
            primaries = 4;
            break;
        case 5:
            primaries = 2;
            break;
        case 6:
        case 7:
            primaries = 1;
            break;
        case 8:
            primaries = 15;
            break;
        case 9:
            primaries = kPrimariesBt2020;
            break;
        case 10:
            primaries = 10;
            break;
        case 11:
            primaries = 11;
            break;
        case 12:
            primaries = 12;
            break;
        case 22:
            primaries = 5;
            break;
        default:
            primaries = kPrimariesBt709;
    }

    // The content's own MaxCLL is preferred to the mastering display's peak, which only says what
    // the display could show.
    double peak = 0.0;
    if (colour->maxCll != 0) {
        peak = colour->maxCll / kSdrWhiteNits;
    } else if (colour->hasLuminance) {
        peak = RationalToValueKey(colour->maxLuminance).value / kSdrWhiteNits;
    }
    // Accepts peaks above SDR white and up to 100 times it (20300 nits). Written as a negated test
    // so that a NaN is replaced as well.
    if (!(peak > 1.0 && peak <= 100.0)) {
        switch (transfer) {
            case kTransferPq:
                // 10000 / 203: the 10000 nits that PQ can encode at most, in units of SDR white.
                peak = 49.261086;
                break;
            case kTransferHlg:
                peak = 10.0;
                break;
            case 10:
                peak = 46.0855;
                break;
            case 11:
                peak = 6.52;
                break;
            case 12:
                peak = 9.212;
                break;
            default:
                peak = 1.0;
        }
    }
    signalPeak = static_cast<float>(peak);

    if (colour->maxFall != 0) {
        const double average = colour->maxFall / kSdrWhiteNits;
        // An average above SDR white is ignored: MaxFALL 100 gives about 0.49, while 400 leaves
        // the caller's value.
        if (average >= 0.0 && average <= 1.0) signalAverage = static_cast<float>(average);
    }
}

Mat4 InputColorTransform::YuvToRgbMatrix(int matrix, int range, int bits) {
    // Rows R, G, B; columns Y, Cb, Cr.
    double c[3][3];
    // The coefficients follow from the luma weights: Cr to red is 2(1 - Kr) and Cb to blue 2(1 -
    // Kb), so BT.601 with 0.299 and 0.114 has 1.402 and 1.772. Unknown codes use BT.709.
    switch (matrix) {
        case kMatrixBt601:
            c[0][0] = 1, c[0][1] = 0, c[0][2] = 1.402;
            c[1][0] = 1, c[1][1] = -0.3441363, c[1][2] = -0.7141363;
            c[2][0] = 1, c[2][1] = 1.772, c[2][2] = 0;
            break;
        case kMatrixBt2020:
            c[0][0] = 1, c[0][1] = 0, c[0][2] = 1.4746;
            c[1][0] = 1, c[1][1] = -0.16455312, c[1][2] = -0.57135314;
            c[2][0] = 1, c[2][1] = 1.8814, c[2][2] = 0;
            break;
        default:
            c[0][0] = 1, c[0][1] = 0, c[0][2] = 1.5748;
            c[1][0] = 1, c[1][1] = -0.18732427, c[1][2] = -0.46812427;
            c[2][0] = 1, c[2][1] = 1.8556, c[2][2] = 0;
    }
    // The range expansion: a scale per component and an offset. The shader reads an n-bit sample v as
    // v / (2^n - 1). Full range is that (ITU: D = (2^n - 1) E, chroma centred on 2^(n-1)); limited
    // range places black, white and the chroma extremes at 16, 235 and 16..240 times 2^(n-8), so its
    // steps are 219 and 224 times 2^(n-8), not a share of 2^n - 1.
    bits = std::clamp(bits, 8, 16);
    const double top = std::ldexp(1.0, bits) - 1.0;  // 2^n - 1
    const double step = std::ldexp(1.0, bits - 8);   // 2^(n-8)
    double scale[3], offset[3];
    if (range == kRangeFull) {
        scale[0] = scale[1] = scale[2] = 1.0;
        offset[0] = 0.0;
        // Neutral chroma is 2^(n-1), not half of the top value: 128 / 255 in 8 bits, about 0.502,
        // so subtracting 0.5 would leave greys slightly tinted.
        offset[1] = offset[2] = -std::ldexp(1.0, bits - 1) / top;
    } else {
        // In 10 bits, white is code 940: 940 / 1023 times 1023 / 876 is 1.0731, and the offset of
        // -16 / 219 brings it to 1. The offsets need no bit depth because the factor 2^(n-8)
        // cancels out.
        scale[0] = top / (219.0 * step);
        scale[1] = scale[2] = top / (224.0 * step);
        offset[0] = -16.0 / 219.0;
        offset[1] = offset[2] = -128.0 / 224.0;
    }
    Mat4 result;
    // Folds the range expansion into the matrix: c * (scale * v + offset) becomes a scaled 3x3
    // part plus a constant in column 3, so one multiplication does both. The last row stays as
    // Mat4's constructor leaves it.
    for (int row = 0; row < 3; ++row) {
        double constant = 0.0;
        for (int column = 0; column < 3; ++column) {
            result(row, column) = static_cast<float>(c[row][column] * scale[column]);
            constant += c[row][column] * offset[column];
        }
        result(row, 3) = static_cast<float>(constant);
    }
    return result;
}

// Gives the matrix from linear source RGB to linear destination RGB. colorClipping is set on each
// call, but needColorMap is only ever raised, so the caller must give it a starting value.
Mat3 InputColorTransform::ColorMappingMatrix(const ColorParameter* colour, int source, int destination,
                                             Vec3d& srcLuma, Vec3d& dstLuma, bool& needColorMap,
                                             bool& colorClipping) {
    const Chromaticities d = PrimariesTable(destination == 0 ? kPrimariesBt709 : destination);
    Chromaticities s = PrimariesTable(source == 0 ? kPrimariesBt709 : source);
    bool mastering = false;
    if (colour && colour->HasMasteringPrimaries()) {
        auto v = [](const Rational& r) { return RationalToValueKey(r).value; };
        const Chromaticities given{v(colour->displayPrimaries[0]), v(colour->displayPrimaries[1]),
                                   v(colour->displayPrimaries[2]), v(colour->displayPrimaries[3]),
                                   v(colour->displayPrimaries[4]), v(colour->displayPrimaries[5]),
                                   v(colour->whitePoint[0]),       v(colour->whitePoint[1])};
        // Primaries stated by the stream win over the table entry, but only once they are known to
        // give an invertible matrix.
        if (UsableChromaticities(given)) {
            s = given;
            mastering = true;
        } else {
            // The values come from the file: a broken set must not turn every pixel into NaN.
            LOG_WARN(
                "Mastering display primaries (%g, %g) (%g, %g) (%g, %g) white (%g, %g) are degenerate; "
                "using the table entry of primaries code %d",
                given.rx, given.ry, given.gx, given.gy, given.bx, given.by, given.wx, given.wy, source);
        }
    }

    // One source primary outside the destination triangle is enough: such colours come out with
    // components below 0 or above 1.
    if (!PrimaryInsideGamut(s.rx, s.ry, d) || !PrimaryInsideGamut(s.gx, s.gy, d) ||
        !PrimaryInsideGamut(s.bx, s.by, d)) {
        colorClipping = true;
        needColorMap = true;
    } else {
        colorClipping = false;
    }

    const Mat3 sourceToXyz = RgbToXyzMatrix(s);
    const Mat3 destinationToXyz = RgbToXyzMatrix(d);
    // The middle rows are the luma weights. They are filled before the early returns below, so the
    // caller has them even when the matrix is the identity.
    srcLuma = {sourceToXyz[3], sourceToXyz[4], sourceToXyz[5]};
    dstLuma = {destinationToXyz[3], destinationToXyz[4], destinationToXyz[5]};

    const Mat3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int sourceCode = source == 0 ? kPrimariesBt709 : source;
    const int destinationCode = destination == 0 ? kPrimariesBt709 : destination;
    // Equal codes mean equal primaries only when both came from the table; stated mastering
    // primaries go through the full calculation.
    if (!mastering && sourceCode == destinationCode) return identity;
    Mat3 xyzToDestination;
    if (!Mat3Invert(destinationToXyz, xyzToDestination)) return identity;
    // Applied right to left: source RGB to XYZ, white adaptation, then XYZ to destination RGB.
    return Mat3Multiply(xyzToDestination, Mat3Multiply(WhiteAdaptation(s, d), sourceToXyz));
}

InputColorTransform::Decision InputColorTransform::Decide(ImagePixelFormat format,
                                                          const ColorParameter* colour, bool outputHdr,
                                                          float screenPeak) {
    Decision r;
    const bool halfFloat = format == ImagePixelFormat::RGBA16F;
    // A half-float picture counts as HDR even when it has no colour data.
    r.inputHdr = halfFloat || (colour && IsHdrTransfer(colour->colorTransfer));
    r.outputHdr = outputHdr;
    MapColorParameter(colour, r.range, r.matrix, r.srcTransfer, r.primaries, r.srcPeak, r.srcAverage);
    // The starting point is to keep the source's encoding; the branches below replace it where the
    // output needs another.
    r.dstTransfer = r.srcTransfer;
    r.needToneMap = r.inputHdr && !outputHdr;
    // Has to be set before ColorMappingMatrix, which can raise the flag but not clear it.
    r.needColorMap = r.primaries != kPrimariesBt709;
    r.colorClipping = false;
    // A negative peak stands for an unknown screen and is replaced only for HDR output; for SDR
    // output it is passed on unchanged.
    r.screenPeak = (outputHdr && screenPeak < 0.0f) ? kDefaultHdrScreenPeak : screenPeak;
    r.colorMatrix = ColorMappingMatrix(colour, r.primaries, kPrimariesBt709, r.srcLuma, r.dstLuma,
                                       r.needColorMap, r.colorClipping);
    r.dstPeak = 1.0f;
    if (!r.inputHdr && !outputHdr) {
        r.sdrWhite = 203.0f;
        r.needTransfer = false;
        // SDR stays in its own encoding, except one the output encoder has no code for (gamma 2.8):
        // that is decoded and re-encoded to sRGB, the SDR output's transfer, never left linear.
        if (!HasDestinationEncoder(r.srcTransfer)) {
            r.dstTransfer = kTransferSrgb;
            r.needTransfer = true;
        }
    } else if (r.inputHdr && !outputHdr) {
        r.sdrWhite = 203.0f;
        r.needTransfer = true;
        r.dstTransfer = kTransferGamma22;
        // With no colour data MapColorParameter wrote nothing, so the source curve and peak are
        // set here: half-float samples are taken as linear light.
        if (!colour && halfFloat) {
            r.srcTransfer = kTransferLinear;
            r.srcPeak = kDefaultHdrScreenPeak;
            r.colorClipping = true;
        }
    } else if (r.inputHdr && outputHdr) {
        // In scRGB, which the HDR output uses, 1.0 stands for 80 nits.
        r.sdrWhite = 80.0f;
        // Passed through without a transfer step, unless the last step turns it on because the
        // mastering primaries asked for colour mapping.
        if (!colour || r.primaries == kPrimariesBt709) {
            r.needTransfer = false;
        } else {
            r.needTransfer = true;
            r.dstTransfer = kTransferLinear;
            // Tone mapping is needed only when the content is brighter than the screen: a source
            // peak of 4.93 on a screen of 3.0 is mapped with dstPeak 3.0, while on a screen of 6.0
            // it is left alone with dstPeak 1.
            r.needToneMap = r.screenPeak < r.srcPeak;
            r.dstPeak = r.needToneMap ? r.screenPeak : 1.0f;
            // Linear scRGB can carry components outside 0 to 1, so wide colours need no clipping;
            // this overrides what ColorMappingMatrix decided.
            r.colorClipping = false;
        }
    } else {
        // SDR into an HDR output is only decoded to linear light; needToneMap stays false, since
        // it was set for HDR input alone.
        r.sdrWhite = 80.0f;
        r.needTransfer = true;
        r.dstTransfer = kTransferLinear;
        r.colorClipping = false;
    }
    // Primaries and brightness are mapped in linear light, so either one forces the decode and
    // encode. SDR BT.2020 to SDR, for instance, skips the transfer in its branch and gets it back
    // here, with its own curve as the target.
    r.needTransfer = r.needTransfer || r.needColorMap || r.needToneMap;
    return r;
}
