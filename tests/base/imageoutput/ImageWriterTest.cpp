/*
 * Writes small pictures through JpegOutput and PngOutput, reads the files back with ReadJpeg and
 * ReadPng, and compares header fields and first-row samples with what the source calls for. The
 * usual path is open, choose the layout and the quality or bit depth, cvColorCon with the pixels,
 * then close, and a file is read back after its close. Two helpers run that path in one call,
 * while the tests of refusals, callbacks and density drive a writer directly. Failures are watched
 * from two sides: the false a call returns and the text LogCapture collected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <png.h>
#include "src/base/imageoutput/JpegOutput.h"

#include "src/base/imageoutput/PngOutput.h"
#include "TestImages.h"

using namespace testimg;

namespace {

// Samples in pixels are interleaved, four bytes a pixel with alpha and three without, so alpha
// must match how the buffer was built.
bool WriteJpegFile(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h, bool alpha,
                   int pixelFormat, int quality) {
    JpegOutput writer;
    if (!writer.open(path)) return false;
    writer.setQuality(quality);
    writer.AVPixelFormatToJpegPixelFormat(pixelFormat);
    const bool ok = writer.cvColorCon(pixels.data(), w, h, alpha);
    // The close stands before ok so that short-circuiting cannot skip it: a failed conversion
    // still closes the file, and the result is true just when both succeeded.
    return writer.close() && ok;
}

}  // namespace

TEST(JpegOutputTest, QualityHundredGivesAllOneQuantisationTablesAndBaselineComponents) {
    TempDir dir("jpeg");
    const auto rgb = MakePixels(40, 30, 3);
    ASSERT_TRUE(WriteJpegFile(dir.Path("q100.jpeg"), rgb, 40, 30, false, 2, 100));
    const JpegInfo info = ReadJpeg(dir.Path("q100.jpeg"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(info.components, 3);
    // An empty list would let the loop below pass without checking a single table.
    ASSERT_FALSE(info.quantTables.empty());
    for (const auto& table : info.quantTables) {
        // At quality 100 libjpeg's scaling factor is 0, and each scaled entry is then raised to
        // the lowest legal value, 1.
        EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint16_t q) { return q == 1; }));
    }
    // No density of its own: libjpeg's JFIF default (aspect only, 1:1).
    EXPECT_TRUE(info.jfif);
    EXPECT_EQ(info.densityUnit, 0);
    EXPECT_EQ(info.xDensity, 1);

    // The same pixels at quality 50 must give a coarser first entry, which shows that the all-one
    // tables above come from the quality setting and not from a fixed table.
    ASSERT_TRUE(WriteJpegFile(dir.Path("q50.jpeg"), rgb, 40, 30, false, 2, 50));
    const JpegInfo q50 = ReadJpeg(dir.Path("q50.jpeg"));
    ASSERT_FALSE(q50.quantTables.empty());
    EXPECT_GT(q50.quantTables[0][0], 1);
}

TEST(JpegOutputTest, GreySourceGivesOneComponentAndAlphaTakesNoComponent) {
    TempDir dir("jpeg");
    struct Case {
        bool alpha;
        int pixelFormat;
        int components;
    };
    // Format 8 gives one component with or without alpha, while 0 and 26 give three, so the
    // component count follows the format and not the bytes per source pixel.
    for (const Case c : {Case{false, 8, 1}, Case{true, 8, 1}, Case{false, 0, 3}, Case{true, 26, 3}}) {
        const auto pixels = MakePixels(16, 8, c.alpha ? 4 : 3);
        const std::string path = dir.Path("c.jpeg");
        ASSERT_TRUE(WriteJpegFile(path, pixels, 16, 8, c.alpha, c.pixelFormat, 95));
        const JpegInfo info = ReadJpeg(path);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.components, c.components) << "format " << c.pixelFormat << " alpha " << c.alpha;
        if (c.components == 3) {
            // Red ramps up from 0 on the left; the alpha byte did not shift the samples.
            EXPECT_LT(info.firstRow[0], 12);
        }
    }
}

// A transparent picture saved as JPEG is laid over white by its coverage: what is stored under
// transparent pixels (here black) never shows.
TEST(JpegOutputTest, TransparentPixelsAreLaidOverWhite) {
    TempDir dir("jpeg");
    struct Case {
        uint8_t rgba[4];
        int pixelFormat;
        int expected[3];  // grey files: the first only
    };
    // Each expected value is sample * a / 255 + 255 - a. For {0, 0, 255, 128} red is 0 + 127 = 127
    // and blue is 128 + 127 = 255; for grey 40 at alpha 64 it is about 10 + 191 = 201, within the
    // tolerance of 200.
    const Case cases[] = {
        {{0, 0, 0, 0}, 26, {255, 255, 255}},     {{200, 30, 60, 255}, 26, {200, 30, 60}},
        {{0, 0, 255, 128}, 26, {127, 127, 255}}, {{0, 0, 0, 0}, 8, {255, 0, 0}},
        {{40, 40, 40, 64}, 8, {200, 0, 0}},
    };
    for (const Case& c : cases) {
        const int w = 16, h = 16;
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) std::copy(c.rgba, c.rgba + 4, pixels.begin() + i);
        const std::string path = dir.Path("flat.jpeg");
        ASSERT_TRUE(WriteJpegFile(path, pixels, w, h, true, c.pixelFormat, 100));
        const JpegInfo info = ReadJpeg(path);
        ASSERT_TRUE(info.ok);
        const int channels = c.pixelFormat == 8 ? 1 : 3;
        ASSERT_EQ(info.components, channels);
        // Grey files stop after one channel, so the zeros that fill up their expected values are
        // not compared.
        for (int k = 0; k < channels; ++k) {
            // The picture is one flat colour, so a single pixel stands for it: column 8 of the
            // first row, at indices 24 to 26 in an RGB file. The tolerance of 2 takes up the
            // rounding of blending, colour conversion and JPEG coding.
            EXPECT_NEAR(info.firstRow[static_cast<size_t>(w / 2 * channels + k)], c.expected[k], 2)
                << "rgba " << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]) << ","
                << int(c.rgba[3]) << " format " << c.pixelFormat << " channel " << k;
        }
    }
}

TEST(JpegOutputTest, UnknownPixelFormatWarnsAndUsesYCbCr) {
    LogCapture log;
    JpegOutput writer;
    writer.AVPixelFormatToJpegPixelFormat(99);
    EXPECT_EQ(writer.colorSpace(), JCS_YCbCr);
    EXPECT_TRUE(
        log.Contains("JpegOutput::AVPixelFormatToJpegPixelFormat avpixelFormat99 not support,use JCS_YCbCr"));
    // A known format after the unknown one must replace the fallback, so the warning leaves the
    // writer usable.
    writer.AVPixelFormatToJpegPixelFormat(8);
    EXPECT_EQ(writer.colorSpace(), JCS_GRAYSCALE);
}

TEST(JpegOutputTest, LibjpegErrorEndsTheWriteWithFalse) {
    TempDir dir("jpeg");
    LogCapture log;
    JpegOutput writer;
    ASSERT_TRUE(writer.open(dir.Path("bad.jpeg")));
    // A width beyond JPEG's 65500 limit makes libjpeg fail inside the write.
    std::vector<uint8_t> row(3 * 70000, 128);
    // The buffer holds the full 70000 pixels, so the width alone is at fault. libjpeg's default
    // error handler ends the process; here the error has to come back as false.
    EXPECT_FALSE(writer.cvColorCon(row.data(), 70000, 1, false));
    EXPECT_TRUE(log.Contains("JpegOutput::jpegError"));
    // The failed write leaves the file open, and closing it still succeeds.
    EXPECT_TRUE(writer.close());
}

TEST(ImageOutputTest, OpenAndCloseFailures) {
    TempDir dir("open");
    {
        // The inner scope ends this capture before the next one starts. Closing a writer that was
        // not opened returns false but logs nothing.
        LogCapture log;
        JpegOutput jpeg;
        PngOutput png;
        EXPECT_FALSE(jpeg.close());
        EXPECT_FALSE(png.close());
        EXPECT_TRUE(log.Records().empty());
    }
    LogCapture log;
    JpegOutput jpeg;
    // The folder "missing" is not created, so the file cannot be created either.
    EXPECT_FALSE(jpeg.open(dir.Path("missing/x.jpeg")));
    EXPECT_TRUE(log.Contains("JpegOutput::open can't open"));
    PngOutput png;
    EXPECT_FALSE(png.open(dir.Path("missing/x.png")));
    EXPECT_TRUE(log.Contains("PngOutput::open can't open"));
    // A conversion after a failed open must report false too, as there is no file to write to.
    EXPECT_FALSE(png.cvColorCon(MakePixels(2, 2, 3).data(), 2, 2, false));
}

namespace {

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h, bool alpha,
                  int pixelFormat, int bitDepth = 8) {
    PngOutput writer;
    if (!writer.open(path)) return false;
    writer.AVPixelFormatToPngPixelFormat(pixelFormat);
    writer.setBitDepth(bitDepth);
    const bool ok = writer.cvColorCon(pixels.data(), w, h, alpha);
    return writer.close() && ok;
}

}  // namespace

TEST(PngOutputTest, ColourTypesFollowTheSourceFormat) {
    TempDir dir("png");
    // colorType is PNG's own number: 0 grey, 2 RGB, 4 grey with alpha, 6 RGB with alpha.
    struct Case {
        bool alpha;
        int pixelFormat;
        int colorType;
        int channels;
    };
    const Case cases[] = {
        {false, 2, 2, 3},   // RGB still
        {true, 26, 6, 4},   // RGBA still
        {false, 8, 0, 1},   // grey from RGB
        {true, 8, 0, 1},    // grey from RGBA
        {true, 2, 2, 3},    // alpha dropped
        {false, 26, 6, 4},  // alpha 255 added
        {false, 0, 6, 4},   // unlisted format: RGB with alpha
        {true, 56, 4, 2},   // grey with alpha
    };
    for (const Case& c : cases) {
        const int w = 7, h = 5;
        const auto pixels = MakePixels(w, h, c.alpha ? 4 : 3);
        const std::string path = dir.Path("c.png");
        ASSERT_TRUE(WritePngFile(path, pixels, w, h, c.alpha, c.pixelFormat)) << c.pixelFormat;
        const PngInfo info = ReadPng(path);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.colorType, c.colorType) << "format " << c.pixelFormat << " alpha " << c.alpha;
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bitDepth, 8);
        EXPECT_FALSE(info.hasPhys);
        const int in = c.alpha ? 4 : 3;
        for (int x = 0; x < w; ++x) {
            const uint8_t* src = &pixels[x * in];
            const uint8_t* out = &info.firstRow[x * c.channels];
            if (c.channels >= 3) {
                // Checking the first and third channels catches red and blue being swapped.
                EXPECT_EQ(out[0], src[0]);
                EXPECT_EQ(out[2], src[2]);
            } else {
                // The usual luma weights, rounded: (200, 30, 60) gives 59.8 + 17.61 + 6.84 =
                // 84.25, so 84. One level of difference leaves room for another way of rounding.
                const int grey = static_cast<int>(0.299 * src[0] + 0.587 * src[1] + 0.114 * src[2] + 0.5);
                EXPECT_NEAR(out[0], grey, 1);
            }
            if (c.channels == 4) {
                EXPECT_EQ(out[3], c.alpha ? src[3] : 255);
            }
            // Two channels occur just in the format 56 case, whose source has alpha, so src[3]
            // belongs to the same pixel.
            if (c.channels == 2) {
                EXPECT_EQ(out[1], src[3]);
            }
        }
    }
}

TEST(PngOutputTest, SixteenBitSamplesRepeatTheByte) {
    TempDir dir("png");
    std::vector<uint8_t> pixels(4 * 3 * 3, 0xAB);
    ASSERT_TRUE(WritePngFile(dir.Path("16.png"), pixels, 4, 3, false, 2, 16));
    const PngInfo info = ReadPng(dir.Path("16.png"));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.bitDepth, 16);
    // Four pixels of three channels at two bytes each make 24 bytes. Both bytes of a sample are
    // equal (0xABAB), so byte order does not matter here.
    ASSERT_EQ(info.firstRow.size(), 4u * 3 * 2);
    for (uint8_t b : info.firstRow) EXPECT_EQ(b, 0xAB);
}

TEST(PngOutputTest, RefusedLayoutsAndDepths) {
    TempDir dir("png");
    LogCapture log;
    PngOutput writer;
    ASSERT_TRUE(writer.open(dir.Path("x.png")));
    writer.AVPixelFormatToPngPixelFormat(56);  // grey with alpha cannot come from RGB
    EXPECT_FALSE(writer.cvColorCon(MakePixels(3, 3, 3).data(), 3, 3, false));
    EXPECT_TRUE(log.Contains("PngOutput::cvColorCon out=4 ,alpha=0"));
    // A layout that RGB input can fill, so that the next refusal comes from the bit depth and not
    // from the layout again.
    writer.AVPixelFormatToPngPixelFormat(2);
    writer.setBitDepth(12);
    EXPECT_FALSE(writer.cvColorCon(MakePixels(3, 3, 3).data(), 3, 3, false));
    EXPECT_TRUE(log.Contains("PngOutput::write:bpp=12 not support"));
    // Closing comes before the size check, since buffered bytes might not show in the file's size
    // until then.
    EXPECT_TRUE(writer.close());
    // Refused before anything was written.
    EXPECT_EQ(std::filesystem::file_size(dir.Path("x.png")), 0u);
}

TEST(PngOutputTest, ProgressEveryTenthRowAndStopAfterTheFirstRow) {
    TempDir dir("png");
    const int w = 8, h = 35;
    const auto pixels = MakePixels(w, h, 3);
    // Declared outside the block because the callback holds a reference to it for as long as the
    // writer lives.
    std::vector<double> progress;
    {
        PngOutput writer;
        ASSERT_TRUE(writer.open(dir.Path("p.png")));
        writer.AVPixelFormatToPngPixelFormat(2);
        writer.setProcessCallback([&](double p) { progress.push_back(p); });
        ASSERT_TRUE(writer.cvColorCon(pixels.data(), w, h, false));
        writer.close();
    }
    // Rows 0, 10, 20 and 30 of 35 report row / height, so the last value is about 0.857 and no 1.0
    // follows. The doubles are compared exactly, so the writer must do the same division.
    EXPECT_EQ(progress, (std::vector<double>{0.0, 10.0 / h, 20.0 / h, 30.0 / h}));

    LogCapture log;
    PngOutput writer;
    writer.setProcessCallback({});
    writer.setIsStopCallback({});
    EXPECT_TRUE(log.Contains("PngOutput::setProcessCallback null"));
    EXPECT_TRUE(log.Contains("PngOutput::setIsStopCallback null"));
    int asked = 0;
    // Answers true from the first question on; a count of 1 afterwards shows that the writer
    // stopped there and did not ask again.
    writer.setIsStopCallback([&] { return ++asked > 0; });
    ASSERT_TRUE(writer.open(dir.Path("s.png")));
    writer.AVPixelFormatToPngPixelFormat(2);
    EXPECT_FALSE(writer.cvColorCon(pixels.data(), w, h, false));
    EXPECT_EQ(asked, 1);
}

TEST(PngOutputTest, ResolutionBecomesPhysPerMetre) {
    struct Case {
        int value, unit, ppm;
    };
    // Unit 2 is per inch, 3 per centimetre, 4 per metre, and the result is cut, not rounded: 72 /
    // 0.0254 = 2834.6 gives 2834. The last two rows straddle the limit: 21474836 * 100 =
    // 2147483600 fits, 21474837 * 100 = 2147483700 does not.
    const Case cases[] = {{300, 2, 11811},
                          {72, 2, 2834},
                          {96, 2, 3779},
                          {150, 2, 5905},
                          {37, 3, 3700},
                          {3780, 4, 3780},
                          {0, 2, 0},
                          {72, 1, 0},
                          // Beyond PNG's 2^31 - 1 per metre (a damaged source's density): none.
                          {2147483647, 2, 0},
                          {60000000, 2, 0},
                          {21474837, 3, 0},
                          {21474836, 3, 2147483600}};
    TempDir dir("png");
    for (const Case& c : cases) {
        // A fresh capture for each case, so a warning from an earlier one cannot satisfy the
        // check.
        LogCapture log;
        PngOutput writer;
        // Set before open, so opening the file must keep the density.
        writer.setResolution(c.value, c.unit);
        EXPECT_EQ(writer.pixelsPerMeter(), c.ppm) << c.value << "/" << c.unit;
        if (c.unit == 1) {
            EXPECT_TRUE(log.Contains("PngOutput::setResolution uint:1"));
        }
        ASSERT_TRUE(writer.open(dir.Path("r.png")));
        writer.AVPixelFormatToPngPixelFormat(2);
        ASSERT_TRUE(writer.cvColorCon(MakePixels(4, 4, 3).data(), 4, 4, false));
        writer.close();
        const PngInfo info = ReadPng(dir.Path("r.png"));
        // A density of 0 means that the pHYs chunk is left out, not written with zeros.
        EXPECT_EQ(info.hasPhys, c.ppm > 0);
        if (c.ppm > 0) {
            EXPECT_EQ(info.physX, static_cast<uint32_t>(c.ppm));
            EXPECT_EQ(info.physY, static_cast<uint32_t>(c.ppm));
            EXPECT_EQ(info.physUnit, PNG_RESOLUTION_METER);
        }
    }
}
