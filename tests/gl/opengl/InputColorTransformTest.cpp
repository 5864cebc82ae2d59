/*
 * Checks the arithmetic that turns a frame's colour description into shader settings, without
 * drawing and without a GL device. MapColorParameter translates the description's codes to the
 * transform's own, ColorMappingMatrix and YuvToRgbMatrix build the matrices, and Decide combines
 * format, description and target into the set of conversions to run. The last test covers the
 * painter's geometry matrices. Expected numbers come from the ITU luma coefficients and from
 * brightness ratios, with light levels given relative to a white of 203 or 80 cd/m2.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "src/model/effectmodel/ColorParameter.h"
#include "GLTestSupport.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/InputColorTransform.h"

namespace {

using ICT = InputColorTransform;

// Holds the in/out arguments of MapColorParameter. The starting values matter: with a null
// description they are what the caller is left with.
struct Mapped {
    int range = 2, matrix = 2, transfer = 5, primaries = 3;
    float peak = 1.0f, average = 0.25f;
};

Mapped Map(const ColorParameter& c) {
    Mapped m;
    ICT::MapColorParameter(&c, m.range, m.matrix, m.transfer, m.primaries, m.peak, m.average);
    return m;
}

// Takes FFmpeg's codes, whose range numbering is the reverse of the transform's: FFmpeg has 1 for
// limited and 2 for full, the transform 2 for limited and 1 for full.
ColorParameter Colour(int primaries, int transfer, int space, int range) {
    ColorParameter c;
    c.colorPrimaries = primaries;
    c.colorTransfer = transfer;
    c.colorSpace = space;
    c.colorRange = range;
    return c;
}

// The values run red x, y, green x, y, blue x, y, white x, y. Each is stored as a fraction over
// 50000, so 0.68 becomes 34000/50000; rounding instead of truncating keeps a product just below a
// whole number from losing one unit.
void SetMastering(ColorParameter& c, const double (&values)[8]) {
    for (int i = 0; i < 6; ++i)
        c.displayPrimaries[i] = Rational{static_cast<int>(std::lround(values[i] * 50000)), 50000, {}};
    c.whitePoint[0] = Rational{static_cast<int>(std::lround(values[6] * 50000)), 50000, {}};
    c.whitePoint[1] = Rational{static_cast<int>(std::lround(values[7] * 50000)), 50000, {}};
    c.hasPrimaries = true;
}

// Matrices are row-major and multiply a column vector: m[0] to m[2] produce the red output.
ICT::Vec3d Apply(const ICT::Mat3& m, double r, double g, double b) {
    return {m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b};
}

// The tolerance is far tighter than that of the other matrix checks, so a matrix that only comes
// near identity through rounded coefficients does not pass.
bool IsIdentity(const ICT::Mat3& m) {
    const ICT::Mat3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        if (std::abs(m[i] - identity[i]) > 1e-12) return false;
    }
    return true;
}

}  // namespace

TEST(InputColorTransform, MapColorParameterCodes) {
    struct Case {
        int primaries, transfer, space, range;
        int wantPrimaries, wantTransfer, wantMatrix, wantRange;
    };
    // The four input codes come first, then the four expected ones, both as primaries, transfer,
    // matrix, range. Codes without a mapping of their own fall back: space 0 and 7 give matrix 2,
    // and an unspecified range gives limited, 2.
    const Case cases[] = {
        {2, 2, 2, 0, 3, 2, 2, 2},     // all unspecified: sRGB transfer, not BT.1886
        {1, 1, 1, 2, 3, 1, 2, 1},     // BT.709, full range
        {9, 16, 9, 1, 6, 8, 3, 2},    // BT.2020 PQ
        {9, 18, 10, 1, 6, 9, 3, 2},   // BT.2020 HLG, constant luminance matrix
        {5, 5, 5, 1, 2, 6, 1, 2},     // BT.470 BG
        {6, 4, 6, 1, 1, 5, 1, 2},     // SMPTE 170M
        {22, 8, 14, 1, 5, 3, 3, 2},   // EBU 3213, linear, ICtCp
        {12, 13, 0, 2, 12, 2, 2, 1},  // Display P3 with the sRGB curve
        {11, 14, 7, 1, 11, 1, 2, 2},  // unlisted transfer 14: BT.1886
    };
    for (const Case& c : cases) {
        const Mapped m = Map(Colour(c.primaries, c.transfer, c.space, c.range));
        EXPECT_EQ(m.primaries, c.wantPrimaries) << c.primaries;
        EXPECT_EQ(m.transfer, c.wantTransfer) << c.transfer;
        EXPECT_EQ(m.matrix, c.wantMatrix) << c.space;
        EXPECT_EQ(m.range, c.wantRange) << c.range;
    }
    // A null description must leave the arguments untouched, here the 5 and 1.0 that Mapped starts
    // with.
    Mapped untouched;
    ICT::MapColorParameter(nullptr, untouched.range, untouched.matrix, untouched.transfer,
                           untouched.primaries, untouched.peak, untouched.average);
    EXPECT_EQ(untouched.transfer, 5);
    EXPECT_EQ(untouched.peak, 1.0f);
}

TEST(InputColorTransform, SignalPeakAndAverage) {
    struct Case {
        int transfer;
        uint32_t maxCll, maxFall;
        int masteringNits;
        float peak, average;
    };
    // Peaks are multiples of the 203 cd/m2 SDR white: 1000 / 203 = 4.926, and PQ's nominal 10000 /
    // 203 = 49.261, which also caps the 30000 entry. The average follows the same scale, 100 / 203
    // = 0.4926, while 300 / 203 is above 1 and leaves the default 0.25.
    const Case cases[] = {
        {16, 1000, 0, 0, 4.926108f, 0.25f},
        {16, 150, 0, 0, 49.261086f, 0.25f},  // below the SDR white: the transfer's nominal peak
        {18, 150, 0, 0, 10.0f, 0.25f},
        {1, 150, 0, 0, 1.0f, 0.25f},
        {16, 0, 0, 1000, 4.926108f, 0.25f},  // from the mastering display
        {16, 30000, 0, 0, 49.261086f, 0.25f},
        {16, 1000, 100, 0, 4.926108f, 0.49261f},
        {16, 1000, 300, 0, 4.926108f, 0.25f},  // an average above the white does not count
    };
    for (const Case& c : cases) {
        ColorParameter colour = Colour(9, c.transfer, 9, 1);
        colour.maxCll = c.maxCll;
        colour.maxFall = c.maxFall;
        // Luminance is filled in only for the row that has it; elsewhere the flag stays unset, so
        // the mastering display cannot supply the peak.
        if (c.masteringNits) {
            colour.maxLuminance = Rational{c.masteringNits, 1, {}};
            colour.hasLuminance = true;
        }
        const Mapped m = Map(colour);
        EXPECT_NEAR(m.peak, c.peak, 1e-4) << c.maxCll << " " << c.transfer;
        EXPECT_NEAR(m.average, c.average, 1e-4) << c.maxFall;
    }
}

TEST(InputColorTransform, YuvToRgbMatrixEntries) {
    // Rows are R, G, B and columns Y, Cb, Cr and a constant, for samples scaled to 0..1. Limited
    // range stretches luma by 255 / 219 = 1.16438 and chroma by 255 / 224 = 1.13839.
    const Mat4 limited709 = ICT::YuvToRgbMatrix(ICT::kMatrixBt709, ICT::kRangeLimited);
    EXPECT_NEAR(limited709(0, 0), 1.1643835, 1e-6);
    // 1.5748 is 2 x (1 - 0.2126), from BT.709's red luma coefficient; 1.8556 below is 2 x (1 -
    // 0.0722), from the blue one.
    EXPECT_NEAR(limited709(0, 2), 1.5748 * 1.1383928, 1e-5);
    EXPECT_NEAR(limited709(1, 1), -0.18732427 * 1.1383928, 1e-5);
    EXPECT_NEAR(limited709(2, 1), 1.8556 * 1.1383928, 1e-5);
    // The constant removes both offsets at once: 16 / 219 = 0.07306 for black and 1.5748 x 128 /
    // 224 for the chroma midpoint, about -0.97295 together.
    EXPECT_NEAR(limited709(0, 3), -0.07305936 - 1.5748 * 0.5714286, 1e-5);
    EXPECT_EQ(limited709(3, 3), 1.0f);
    EXPECT_EQ(limited709(3, 0), 0.0f);
    // Video black and white map to 0 and 1.
    for (double y : {16.0, 235.0}) {
        // With chroma at 128 its terms cancel against the constant, leaving (y - 16) / 219: 0 for
        // 16 and 1 for 235.
        const Vec4 rgb = Mat4MulVec4(limited709, {float(y / 255), 128.0f / 255, 128.0f / 255, 1.0f});
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], y == 16.0 ? 0.0 : 1.0, 1e-5);
    }
    const Mat4 full601 = ICT::YuvToRgbMatrix(ICT::kMatrixBt601, ICT::kRangeFull);
    EXPECT_EQ(full601(0, 0), 1.0f);
    EXPECT_NEAR(full601(0, 2), 1.402, 1e-6);
    EXPECT_NEAR(full601(1, 2), -0.7141363, 1e-6);
    // Full range has no black offset, so only the chroma midpoint remains, 128 / 255 = 0.50196.
    EXPECT_NEAR(full601(0, 3), -1.402 * 0.50196081, 1e-6);
    const Mat4 full2020 = ICT::YuvToRgbMatrix(ICT::kMatrixBt2020, ICT::kRangeFull);
    EXPECT_NEAR(full2020(2, 1), 1.8814, 1e-6);
    EXPECT_NEAR(full2020(1, 2), -0.57135314, 1e-6);
}

TEST(InputColorTransform, ColorMappingMatrix) {
    ICT::Vec3d srcLuma, dstLuma;
    // The flags start opposite to each other, and clipping must be turned off by the call, which
    // shows that it is written even when no mapping is needed.
    bool needMap = false, clipping = true;
    const ICT::Mat3 same = ICT::ColorMappingMatrix(nullptr, 3, 3, srcLuma, dstLuma, needMap, clipping);
    EXPECT_TRUE(IsIdentity(same));
    EXPECT_FALSE(needMap);
    EXPECT_FALSE(clipping);
    // These are BT.709's luma coefficients; the tolerance admits values worked out from the
    // chromaticities rather than the rounded published ones.
    EXPECT_NEAR(dstLuma[0], 0.2126, 2e-4);
    EXPECT_NEAR(dstLuma[1], 0.7152, 2e-4);
    EXPECT_NEAR(dstLuma[2], 0.0722, 2e-4);

    const ICT::Mat3 wide = ICT::ColorMappingMatrix(nullptr, 6, 3, srcLuma, dstLuma, needMap, clipping);
    EXPECT_FALSE(IsIdentity(wide));
    EXPECT_TRUE(needMap);
    EXPECT_TRUE(clipping);  // the BT.2020 red lies outside the BT.709 triangle
    EXPECT_NEAR(srcLuma[0], 0.2627, 2e-4);
    EXPECT_NEAR(srcLuma[1], 0.6780, 2e-4);
    EXPECT_NEAR(wide[0], 1.6605, 2e-3);  // the well-known BT.2020 to BT.709 matrix
    EXPECT_NEAR(wide[1], -0.5876, 2e-3);
    // Equal RGB must stay equal, or greys would take on a tint: each row of the matrix sums to 1.
    const ICT::Vec3d white = Apply(wide, 1, 1, 1);
    for (double v : white) EXPECT_NEAR(v, 1.0, 1e-6);

    // Another white point is adapted: DCI white maps onto D65 white.
    const ICT::Mat3 dci = ICT::ColorMappingMatrix(nullptr, 11, 3, srcLuma, dstLuma, needMap, clipping);
    for (double v : Apply(dci, 1, 1, 1)) EXPECT_NEAR(v, 1.0, 1e-3);
    // A small gamut inside BT.709 needs no clipping (BT.601's greens lie just outside it).
    ICT::ColorMappingMatrix(nullptr, 1, 3, srcLuma, dstLuma, needMap, clipping);
    EXPECT_TRUE(clipping);
    ColorParameter small = Colour(1, 1, 1, 1);
    // This triangle lies wholly within BT.709's. The primaries code passed below is the same 1
    // that needed clipping above, so the change to false comes from the mastering values.
    SetMastering(small, {0.5, 0.33, 0.3, 0.5, 0.2, 0.15, 0.3127, 0.329});
    ICT::ColorMappingMatrix(&small, 1, 3, srcLuma, dstLuma, needMap, clipping);
    EXPECT_FALSE(clipping);

    EXPECT_TRUE(ICT::PrimaryInsideGamut(0.3, 0.6, ICT::PrimariesTable(3)));     // a corner
    // The midpoint of red (0.64, 0.33) and green (0.30, 0.60). Points on an edge count as inside,
    // so a gamut touching the border does not ask for clipping.
    EXPECT_TRUE(ICT::PrimaryInsideGamut(0.47, 0.465, ICT::PrimariesTable(3)));  // on the red-green edge
    EXPECT_FALSE(ICT::PrimaryInsideGamut(0.708, 0.292, ICT::PrimariesTable(3)));
}

TEST(InputColorTransform, MasteringPrimariesReplaceTheTableAndBrokenOnesFallBack) {
    ICT::Vec3d srcLuma, dstLuma;
    bool needMap = false, clipping = false;
    ColorParameter colour = Colour(9, 16, 9, 1);
    SetMastering(colour, {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.329});  // P3-D65
    // Code 6 says BT.2020, but the mastering primaries take precedence: the result has to match
    // table entry 12, Display P3.
    const ICT::Mat3 p3 = ICT::ColorMappingMatrix(&colour, 6, 3, srcLuma, dstLuma, needMap, clipping);
    const ICT::Mat3 table = ICT::ColorMappingMatrix(nullptr, 12, 3, srcLuma, dstLuma, needMap, clipping);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p3[i], table[i], 2e-3);

    struct Broken {
        const char* what;
        double values[8];
    };
    // Both sets span a triangle of zero area, from which no invertible RGB to XYZ matrix can be
    // made.
    const Broken broken[] = {
        {"one point for all three", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3127, 0.329}},
        {"collinear", {0.2, 0.2, 0.4, 0.4, 0.6, 0.6, 0.3127, 0.329}},
    };
    for (const Broken& b : broken) {
        // A fresh capture for each case, so one case's warning cannot satisfy the next.
        LogCapture log;
        ColorParameter c = Colour(1, 16, 9, 1);
        SetMastering(c, b.values);
        // The description still reports mastering primaries, so it is ColorMappingMatrix that has
        // to reject them and fall back to the table.
        ASSERT_TRUE(c.HasMasteringPrimaries()) << b.what;
        const ICT::Mat3 m = ICT::ColorMappingMatrix(&c, 3, 3, srcLuma, dstLuma, needMap, clipping);
        EXPECT_TRUE(IsIdentity(m)) << b.what;  // the BT.709 table entry of the primaries code
        // Dividing by a zero determinant would show up here as infinity or NaN.
        for (double v : srcLuma) EXPECT_TRUE(std::isfinite(v)) << b.what;
        bool warned = false;
        for (const CLogRecord& r : log.Records())
            warned |= r.level == LOGLEVEL_WARN && r.message.find("degenerate") != std::string::npos;
        EXPECT_TRUE(warned) << b.what;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In turn: blue with y = 0, white with y = 0, and a NaN coordinate. Turning x, y into XYZ
    // divides by y, so a zero there is as unusable as a NaN.
    EXPECT_FALSE(ICT::UsableChromaticities({0.64, 0.33, 0.3, 0.6, 0.15, 0.0, 0.3127, 0.329}));
    EXPECT_FALSE(ICT::UsableChromaticities({0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.0}));
    EXPECT_FALSE(ICT::UsableChromaticities({nan, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329}));
    EXPECT_TRUE(ICT::UsableChromaticities(ICT::PrimariesTable(9)));
}

TEST(InputColorTransform, DecisionTable) {
    const ColorParameter pq2020 = Colour(9, 16, 9, 1);
    ColorParameter pq2020Bright = pq2020;
    // Despite the name this is the dimmer source: its stated 400 cd/m2 fits a 600 cd/m2 display,
    // while pq2020 states no peak and counts as brighter than the display.
    pq2020Bright.maxCll = 400;
    const ColorParameter pq709 = Colour(1, 16, 1, 1);
    // The display peak is passed in units of 80 cd/m2; a negative value means none was measured.
    const float noDisplay = -1.0f / 80.0f;

    // SDR to SDR, no description: limited BT.709, gamma 2.2, nothing to convert.
    ICT::Decision d = ICT::Decide(ImagePixelFormat::YUV420P, nullptr, false, noDisplay);
    EXPECT_FALSE(d.inputHdr);
    EXPECT_EQ(d.range, 2);
    EXPECT_EQ(d.matrix, 2);
    EXPECT_EQ(d.srcTransfer, 5);
    EXPECT_EQ(d.dstTransfer, 5);
    EXPECT_FALSE(d.needTransfer || d.needToneMap || d.needColorMap || d.colorClipping);
    EXPECT_EQ(d.sdrWhite, 203.0f);
    EXPECT_EQ(d.dstPeak, 1.0f);

    // HDR to SDR from a half-float source without description.
    d = ICT::Decide(ImagePixelFormat::RGBA16F, nullptr, false, noDisplay);
    // Half-float pixels alone mark the input as HDR: they are read as linear light, with a peak of
    // 1000 / 80 = 12.5.
    EXPECT_TRUE(d.inputHdr);
    EXPECT_EQ(d.srcTransfer, 3);
    EXPECT_EQ(d.srcPeak, 12.5f);
    EXPECT_TRUE(d.colorClipping && d.needTransfer && d.needToneMap);
    EXPECT_EQ(d.dstTransfer, 5);
    EXPECT_EQ(d.sdrWhite, 203.0f);

    // HDR to SDR from a described PQ frame.
    d = ICT::Decide(ImagePixelFormat::YUV420P10, &pq2020, false, noDisplay);
    EXPECT_TRUE(d.needTransfer && d.needToneMap && d.needColorMap && d.colorClipping);
    EXPECT_EQ(d.srcTransfer, 8);
    EXPECT_EQ(d.dstTransfer, 5);
    EXPECT_EQ(d.sdrWhite, 203.0f);
    EXPECT_EQ(d.dstPeak, 1.0f);

    // HDR to HDR without description, and with BT.709 primaries: nothing to convert, white 80.
    d = ICT::Decide(ImagePixelFormat::RGBA16F, nullptr, true, noDisplay);
    EXPECT_FALSE(d.needTransfer || d.needToneMap);
    EXPECT_EQ(d.sdrWhite, 80.0f);
    EXPECT_EQ(d.screenPeak, 12.5f);  // no HDR display measured: 1000 cd/m2
    d = ICT::Decide(ImagePixelFormat::YUV420P10, &pq709, true, noDisplay);
    EXPECT_FALSE(d.needTransfer);
    EXPECT_EQ(d.sdrWhite, 80.0f);

    // HDR to HDR on a 600 cd/m2 display: linear target, tone-mapped when the source is brighter.
    d = ICT::Decide(ImagePixelFormat::YUV420P10, &pq2020, true, 600.0f / 80.0f);
    EXPECT_EQ(d.dstTransfer, 3);
    EXPECT_EQ(d.sdrWhite, 80.0f);
    EXPECT_NEAR(d.screenPeak, 7.5f, 1e-6);
    // The source gives no peak of its own, so it is taken to exceed the display and is compressed
    // to 600 / 80 = 7.5.
    EXPECT_TRUE(d.needToneMap && d.needTransfer);
    EXPECT_NEAR(d.dstPeak, 7.5f, 1e-6);
    EXPECT_FALSE(d.colorClipping);
    d = ICT::Decide(ImagePixelFormat::YUV420P10, &pq2020Bright, true, 600.0f / 80.0f);
    // 400 cd/m2 is within the display's 600, so the tone curve is skipped and the target peak
    // stays at 1; PQ still has to be converted to linear.
    EXPECT_FALSE(d.needToneMap);
    EXPECT_EQ(d.dstPeak, 1.0f);
    EXPECT_TRUE(d.needTransfer);

    // SDR to HDR.
    d = ICT::Decide(ImagePixelFormat::RGBA, nullptr, true, noDisplay);
    EXPECT_TRUE(d.needTransfer);
    EXPECT_EQ(d.dstTransfer, 3);
    EXPECT_EQ(d.sdrWhite, 80.0f);
    EXPECT_FALSE(d.colorClipping || d.needToneMap);
}

TEST(InputColorTransform, SdrTransferCodesAreNotToneMapped) {
    const float noDisplay = -1.0f / 80.0f;
    // BT.2020's 10- and 12-bit codes are BT.709's curve: SDR, whatever the primaries.
    for (int transfer : {14, 15}) {
        SCOPED_TRACE(transfer);
        EXPECT_FALSE(ICT::IsHdrTransfer(transfer));
        // BT.2020 primaries are used on purpose: a wide gamut must not make the input HDR.
        const ColorParameter colour = Colour(9, transfer, 9, 1);
        const ICT::Decision d = ICT::Decide(ImagePixelFormat::YUV420P10, &colour, false, noDisplay);
        EXPECT_FALSE(d.inputHdr);
        EXPECT_FALSE(d.needToneMap);
        EXPECT_EQ(d.srcTransfer, ICT::kTransferBt1886);
        EXPECT_EQ(d.dstTransfer, ICT::kTransferBt1886);
    }
    for (int transfer : {16, 17, 18}) EXPECT_TRUE(ICT::IsHdrTransfer(transfer)) << transfer;
    // Gamma 2.8 has no encoder of its own in the shader: it goes out as sRGB, also without a gamut map.
    for (int primaries : {5, 1}) {
        SCOPED_TRACE(primaries);
        const ColorParameter colour = Colour(primaries, 5, 5, 1);
        const ICT::Decision d = ICT::Decide(ImagePixelFormat::YUV420P, &colour, false, noDisplay);
        EXPECT_EQ(d.srcTransfer, ICT::kTransferGamma28);
        EXPECT_EQ(d.dstTransfer, ICT::kTransferSrgb);
        // Source and target curves differ here, so the transfer step is needed even when the
        // primaries are already BT.709.
        EXPECT_TRUE(d.needTransfer);
        EXPECT_FALSE(d.needToneMap);
    }
}

TEST(InputColorTransform, QuarterTurnExchangesTheGeometry) {
    // The geometry is in/out: a quarter turn swaps width and height in the caller's struct, so it
    // must not be reused as if it still held the source size.
    FrameGeometry geometry{1920, 1080, 90, false};
    Mat4 projection, view, model;
    GLPainter::InputTransformMatrices(&geometry, projection, view, model);
    EXPECT_EQ(geometry.width, 1080);
    EXPECT_EQ(geometry.height, 1920);
    // 1080 / 1920 = 0.5625, the aspect of the turned picture and not of the source.
    EXPECT_NEAR(projection(1, 1) / projection(0, 0), 0.5625, 1e-6);  // the aspect
    // model = R(-90) S(1, 0.5625): x goes to -y, y (scaled) to x.
    EXPECT_NEAR(model(1, 0), -1.0, 1e-6);
    EXPECT_NEAR(model(0, 1), 0.5625, 1e-6);
    EXPECT_NEAR(model(0, 0), 0.0, 1e-6);
    FrameGeometry flipped{1920, 1080, 0, true};
    GLPainter::InputTransformMatrices(&flipped, projection, view, model);
    // As with the quarter turn, the picture spans width / height across, here 1.7778, and 1
    // upwards. The flip only negates y.
    EXPECT_NEAR(model(0, 0), 1920.0 / 1080.0, 1e-5);
    EXPECT_NEAR(model(1, 1), -1.0, 1e-6);
    // The matrices still hold the flipped case's values, so equality with a default Mat4 shows
    // that a null geometry resets them rather than leaving them alone.
    GLPainter::InputTransformMatrices(nullptr, projection, view, model);
    EXPECT_EQ(model.m, Mat4().m);
    EXPECT_EQ(projection.m, Mat4().m);
}
