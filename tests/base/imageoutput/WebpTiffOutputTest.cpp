/*
 * Writes pictures with WebpOutput and TiffOutput and lets other programs read them back: a Python
 * script for the samples, exiftool for tags and the colour profile. A test sets the writer up,
 * opens it, passes the samples, and closes it before inspecting the file. The expected samples lie
 * as a raw dump beside the output in a TempDir, which removes both. The programs' printed text,
 * error messages included, is compared as a string, so a missing tool or Python module shows up as
 * a mismatch carrying its message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "IccFixtures.h"
#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/TiffOutput.h"
#include "src/base/imageoutput/WebpOutput.h"
#include "TestImages.h"

using namespace testimg;

namespace {

// Collects what the command prints until its end. The exit status is dropped, so callers judge by
// the text alone; a pipe that cannot be opened gives an empty string.
std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// Dumps the samples without a header and in the machine's byte order, as numpy.fromfile expects:
// 45 x 33 RGB in 16 bits is 8910 bytes. The unnamed stream closes at the end of the statement, so
// the file is complete before Compare runs.
template <typename T>
void WriteRaw(const std::string& path, const std::vector<T>& samples) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(T)));
}

// PIL's (WebP) or tifffile's (TIFF) reading of `file` against the raw samples in `raw`: "OK" with the
// worst difference and the PSNR, or what differs.
std::string Compare(const std::string& file, const std::string& raw, int width, int height, int channels,
                    int bits) {
    // The samples are widened to int64 before subtracting, since 3 - 5 in uint8 would wrap to 254.
    // An exact match has a mean square error of 0, which would divide by zero, so it reports 99.0;
    // exact files therefore print "OK 0 99.0". TIFF samples are not converted, so the dtype check
    // also catches a wrong bit depth.
    const std::string script = R"(
import sys, numpy
path, raw, w, h, c, bits = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
dtype = numpy.uint16 if bits == 16 else numpy.uint8
expected = numpy.fromfile(raw, dtype=dtype).reshape(h, w, c)
if path.endswith('.tif'):
    import tifffile
    with tifffile.TiffFile(path) as t:
        actual = t.pages[0].asarray()
else:
    from PIL import Image
    with Image.open(path) as image:
        actual = numpy.asarray(image.convert('RGBA' if c == 4 else 'RGB'))
if actual.shape != expected.shape or actual.dtype != expected.dtype:
    print('shape', actual.shape, actual.dtype, 'expected', expected.shape, expected.dtype); sys.exit()
d = numpy.abs(actual.astype(numpy.int64) - expected.astype(numpy.int64))
peak = 65535.0 if bits == 16 else 255.0
mse = float((d.astype(numpy.float64) ** 2).mean())
psnr = 99.0 if mse == 0 else 10 * numpy.log10(peak * peak / mse)
print('OK', int(d.max()), round(float(psnr), 1))
)";
    const std::string scriptPath = raw + ".py";
    std::ofstream(scriptPath) << script;
    return Run("/usr/bin/python3 '" + scriptPath + "' '" + file + "' '" + raw + "' " + std::to_string(width) + " " +
               std::to_string(height) + " " + std::to_string(channels) + " " + std::to_string(bits) + " 2>&1");
}

// -s3 prints bare values, one per line, so asking for two tags gives text such as "300\ninches\n".
std::string ExifTool(const std::string& arguments, const std::string& path) {
    return Run("exiftool -s3 " + arguments + " '" + path + "' 2>&1");
}

// An EXIF block as an export makes it: density 300 dpi and a camera model.
std::vector<uint8_t> ExportExif(const TempDir& dir) {
    const std::string source = dir.Path("source.jpg");
    WriteJpeg(source, 8, 8);
    // ExifMetaData reads its entries from a file, so the small JPEG gets them first, without a
    // comment or thumbnail.
    AddFixtureExif(source, 1, "", false, false);
    ExifMetaData exif(source);
    exif.setResolution(300, 2);
    return exif.encodeBlock();
}

}  // namespace

// Lossless WebP gives the samples back exactly (RGB, and RGBA with its alpha); lossy WebP is close
// and smaller at a lower quality; EXIF and the colour profile are in the file for exiftool.
TEST(WebpOutputTest, LosslessIsExactLossyIsCloseAndMetadataTravels) {
    TempDir dir("webp");
    const std::vector<uint8_t> exif = ExportExif(dir);
    ASSERT_FALSE(exif.empty());
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // An RGB row is 183 bytes, not a multiple of four, so a mistake in row padding would shift
        // the samples and fail the exact comparison.
        const auto pixels = MakePixels(61, 37, channels);
        WriteRaw(dir.Path("expected.raw"), pixels);
        WebpOutput lossless;
        lossless.setLossless(true);
        lossless.setExif(exif);
        lossless.setIccProfile(iccfixture::DisplayP3());
        const std::string path = dir.Path("lossless.webp");
        ASSERT_TRUE(lossless.open(path));
        ASSERT_TRUE(lossless.cvColorCon(pixels.data(), 61, 37, channels == 4));
        ASSERT_TRUE(lossless.close());
        EXPECT_EQ(Compare(path, dir.Path("expected.raw"), 61, 37, channels, 8), "OK 0 99.0\n");
        // The writer is given no resolution of its own here, so the 300 can only come from the
        // EXIF block.
        EXPECT_EQ(ExifTool("-XResolution", path), "300\n");
        EXPECT_EQ(iccfixture::ExifToolProfile(path), iccfixture::DisplayP3());
    }
    const auto pixels = MakePixels(120, 80, 3);
    WriteRaw(dir.Path("expected.raw"), pixels);
    std::uintmax_t sizes[2] = {};
    const int qualities[2] = {95, 40};
    for (int i = 0; i < 2; ++i) {
        WebpOutput lossy;
        lossy.setQuality(qualities[i]);
        const std::string path = dir.Path("lossy" + std::to_string(i) + ".webp");
        ASSERT_TRUE(lossy.openNew(path));
        ASSERT_TRUE(lossy.cvColorCon(pixels.data(), 120, 80, false));
        ASSERT_TRUE(lossy.close());
        const std::string said = Compare(path, dir.Path("expected.raw"), 120, 80, 3, 8);
        // Searching backwards from position 0 tests for the prefix. It has to hold before the next
        // line, because std::stod throws on text that is no number.
        ASSERT_EQ(said.rfind("OK ", 0), 0u) << said;
        // The PSNR follows the last space: "OK 12 38.5\n" yields 38.5. The limit of 30 dB allows a
        // mean square error of about 65, or roughly 8 levels per sample.
        EXPECT_GT(std::stod(said.substr(said.rfind(' ') + 1)), 30.0) << said;
        sizes[i] = std::filesystem::file_size(path);
    }
    EXPECT_LT(sizes[1], sizes[0]);
}

// A picture wider than WebP holds is refused with a warning, not written cut or wrapped.
TEST(WebpOutputTest, APictureBeyondWebpsSideIsRefused) {
    TempDir dir("webp");
    // WebP sides end at 16383, so this is the first width beyond; a height of 1 keeps the buffer
    // at 49152 bytes.
    const std::vector<uint8_t> row(size_t{16384} * 3, 128);
    LogCapture log;
    WebpOutput writer;
    // Opening succeeds because the size is not known yet; the refusal comes from cvColorCon.
    ASSERT_TRUE(writer.open(dir.Path("wide.webp")));
    EXPECT_FALSE(writer.cvColorCon(row.data(), 16384, 1, false));
    writer.close();
    EXPECT_TRUE(log.Contains("larger than WebP holds"));
}

// TIFF keeps 8-bit samples, 16-bit samples as they are, and alpha, exactly (tifffile reads them);
// the density goes into the resolution tags and the profile into its tag.
TEST(TiffOutputTest, EightAndSixteenBitSamplesAreExactWithDensityAndProfile) {
    TempDir dir("tiff");
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const auto pixels = MakePixels(45, 33, channels);
        WriteRaw(dir.Path("expected8.raw"), pixels);
        TiffOutput eight;
        eight.setResolution(300, 2);
        eight.setIccProfile(iccfixture::DisplayP3());
        const std::string path8 = dir.Path("eight.tif");
        ASSERT_TRUE(eight.open(path8));
        ASSERT_TRUE(eight.cvColorCon(pixels.data(), 45, 33, channels == 4));
        ASSERT_TRUE(eight.close());
        EXPECT_EQ(Compare(path8, dir.Path("expected8.raw"), 45, 33, channels, 8), "OK 0 99.0\n");
        EXPECT_EQ(ExifTool("-XResolution -ResolutionUnit", path8), "300\ninches\n");
        EXPECT_EQ(iccfixture::ExifToolProfile(path8), iccfixture::DisplayP3());

        std::vector<uint16_t> wide(pixels.size());
        // Multiplying by 257 spreads 0 to 255 over 0 to 65535, and i % 7 adds low bits that a
        // detour through 8 bits would lose: 100 becomes 25700, plus 3 gives 25703. At 255 the sum
        // can wrap, 65535 + 3 giving 2, but the dump and the writer both use this same vector.
        for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint16_t>(pixels[i] * 257 + (i % 7));
        WriteRaw(dir.Path("expected16.raw"), wide);
        TiffOutput sixteen;
        sixteen.setBitDepth(16);
        // Unit 3 is the centimetre; 118 per centimetre is close to 300 per inch.
        sixteen.setResolution(118, 3);
        const std::string path16 = dir.Path("sixteen" + std::to_string(channels) + ".tif");
        ASSERT_TRUE(sixteen.openNew(path16));
        ASSERT_TRUE(sixteen.cvColorConWide(wide.data(), 45, 33, channels == 4));
        ASSERT_TRUE(sixteen.close());
        EXPECT_EQ(Compare(path16, dir.Path("expected16.raw"), 45, 33, channels, 16), "OK 0 99.0\n");
        EXPECT_EQ(ExifTool("-XResolution -ResolutionUnit", path16), "118\ncm\n");
    }
    // 16-bit samples need a file of 16 bits.
    TiffOutput eight;
    // Twelve samples are exactly 2 x 2 RGB, so the buffer fits and the bit depth, left at its
    // default, is what gets refused.
    const std::vector<uint16_t> wide(3 * 4, 1000);
    ASSERT_TRUE(eight.open(dir.Path("refused.tif")));
    EXPECT_FALSE(eight.cvColorConWide(wide.data(), 2, 2, false));
    eight.close();
}

// The export's EXIF entries go into the TIFF before it reaches the disk, beside what libtiff wrote.
TEST(TiffOutputTest, TheExportsExifIsWrittenIntoTheFinishedFile) {
    TempDir dir("tiff");
    const std::string source = dir.Path("source.jpg");
    WriteJpeg(source, 8, 8);
    AddFixtureExif(source, 1, "", false, false);
    ExifMetaData exif(source);
    const auto pixels = MakePixels(20, 10, 3);
    WriteRaw(dir.Path("expected.raw"), pixels);
    // The EXIF entries and the writer get the same density, so the tag has one expected value
    // whichever of them supplies it.
    exif.setResolution(240, 2);
    TiffOutput writer;
    writer.setResolution(240, 2);
    writer.setExif(exif);
    const std::string path = dir.Path("exif.tif");
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(writer.cvColorCon(pixels.data(), 20, 10, false));
    ASSERT_TRUE(writer.close());
    // Two files without the tag would both give empty text and compare equal, so the value is
    // first checked to be there.
    EXPECT_FALSE(ExifTool("-Model", path).empty());
    EXPECT_EQ(ExifTool("-Model", path), ExifTool("-Model", source));
    EXPECT_EQ(ExifTool("-XResolution", path), "240\n");
    // Adding the entries must leave the picture data intact, so the samples are compared as well.
    EXPECT_EQ(Compare(path, dir.Path("expected.raw"), 20, 10, 3, 8), "OK 0 99.0\n");
}
