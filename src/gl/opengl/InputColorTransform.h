#pragma once

#include <array>

#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/foundation/utils/Mat4.h"

class ColorParameter;

// The decisions of the input colour transform, free of GL: how a decoded frame's colour description
// (FFmpeg codes) maps to the shader's codes, the YUV matrix, the gamut mapping to BT.709 and the
// per-draw decision of what the shader converts. The painter's InputTransform uploads the result.
class InputColorTransform {
public:
    // Row-major 3 x 3 matrix and 3-vector, in double for the derivations.
    using Mat3 = std::array<double, 9>;
    using Vec3d = std::array<double, 3>;

    // Chromaticities (x, y) of red, green, blue and the white point.
    struct Chromaticities {
        double rx, ry, gx, gy, bx, by, wx, wy;
    };

    // Shader codes.
    static constexpr int kRangeFull = 1;
    static constexpr int kRangeLimited = 2;
    static constexpr int kMatrixBt601 = 1;
    static constexpr int kMatrixBt709 = 2;
    static constexpr int kMatrixBt2020 = 3;
    static constexpr int kTransferBt1886 = 1;
    static constexpr int kTransferSrgb = 2;
    static constexpr int kTransferLinear = 3;
    static constexpr int kTransferGamma22 = 5;
    static constexpr int kTransferGamma28 = 6;
    static constexpr int kTransferPq = 8;
    static constexpr int kTransferHlg = 9;
    static constexpr int kPrimariesBt709 = 3;
    static constexpr int kPrimariesBt2020 = 6;
    // Peak of a half-float target without a measured HDR display, in units of 80 cd/m2 (1000 cd/m2).
    static constexpr float kDefaultHdrScreenPeak = 12.5f;

    // Everything one draw decides.
    struct Decision {
        bool inputHdr = false;
        bool outputHdr = false;
        int range = kRangeLimited;
        int matrix = kMatrixBt709;
        int srcTransfer = kTransferGamma22;
        int primaries = kPrimariesBt709;
        float srcPeak = 1.0f;
        float srcAverage = 0.25f;
        float screenPeak = -1.0f;
        bool needTransfer = false;
        bool needToneMap = false;
        bool needColorMap = false;
        bool colorClipping = false;
        float sdrWhite = 203.0f;
        int dstTransfer = kTransferGamma22;
        float dstPeak = 1.0f;
        Mat3 colorMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
        Vec3d srcLuma{0, 0, 0};
        Vec3d dstLuma{0, 0, 0};
    };

    // The decision for a source of `format` with its colour description (may be null) into an HDR
    // (half-float) or SDR target. `screenPeak` is the display's peak in units of 80 cd/m2, negative when
    // no HDR display was found.
    static Decision Decide(ImagePixelFormat format, const ColorParameter* colour, bool outputHdr,
                           float screenPeak);

    // The FFmpeg codes of `colour` as shader codes, and its signal peak and average in units of the
    // 203 cd/m2 SDR white. Nothing changes when `colour` is null; the average keeps its value when the
    // description gives none.
    static void MapColorParameter(const ColorParameter* colour, int& range, int& matrix, int& transfer,
                                  int& primaries, float& signalPeak, float& signalAverage);
    // The shader's matrix code for an FFmpeg colour space code (unspecified and unknown: BT.709), and
    // its range code for an FFmpeg range code (only "JPEG" is full range).
    static int MatrixCode(int colorSpace);
    static int RangeCode(int colorRange);
    // Whether the input transform takes an FFmpeg transfer code as HDR: 16 (PQ), 17 (SMPTE ST 428) and
    // 18 (HLG). BT.2020's 10- and 12-bit codes (14, 15) name BT.709's curve and are SDR.
    static bool IsHdrTransfer(int transfer);
    // Column-major matrix applied to (Y, Cb, Cr, 1) with `bits`-bit samples v read as v / (2^bits - 1).
    static Mat4 YuvToRgbMatrix(int matrix, int range, int bits = 8);
    // The gamut mapping from `source` primaries (or the mastering display's, when `colour` carries
    // usable ones) to `destination`; fills the luma coefficients of both and sets the colour-clipping
    // (and need-colour-map) flags from the gamut test.
    static Mat3 ColorMappingMatrix(const ColorParameter* colour, int source, int destination, Vec3d& srcLuma,
                                   Vec3d& dstLuma, bool& needColorMap, bool& colorClipping);

    static Chromaticities PrimariesTable(int code);
    // RGB to XYZ with the white point at Y = 1; non-finite entries for chromaticities that have none.
    static Mat3 RgbToXyzMatrix(const Chromaticities& c);
    // Adjugate over determinant; false (and `out` untouched) for a singular or non-finite matrix.
    static bool Mat3Invert(const Mat3& m, Mat3& out);
    static Mat3 Mat3Multiply(const Mat3& a, const Mat3& b);
    // Whether (x, y) lies inside the triangle of the gamut's primaries; the edges count as inside.
    static bool PrimaryInsideGamut(double x, double y, const Chromaticities& gamut);
    // Whether chromaticities give a usable RGB to XYZ matrix: finite, every y above 0, not singular.
    static bool UsableChromaticities(const Chromaticities& c);
};
