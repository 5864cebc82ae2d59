/*
 * Checks which EXIF data and pixel density an exported JPEG or PNG takes over from its source.
 * Tests write small source files, edit an ExifMetaData block, write pixels with JpegOutput or
 * PngOutput, and only after `close()` add the block with `writeExifMetaData`, which works on a
 * finished file. Written files are read back from disk through Exiv2, ReadJpeg or ReadPng. Density
 * units run through all of it as numbers: 2 is per inch, 3 per centimetre and 4 per metre, while 0
 * and 1 give no physical size.
 */
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/JfifDpiInfo.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/OutputDpi.h"
#include "src/base/imageoutput/PngDpiInfo.h"
#include "src/base/imageoutput/PngOutput.h"
#include "src/base/imageoutput/SourceDpi.h"
#include "TestImages.h"

using namespace testimg;

namespace {

// Returns a copy of the block, because the image that owns it is gone when the function ends.
Exiv2::ExifData ReadExif(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return image->exifData();
}

std::string Tag(const Exiv2::ExifData& data, const char* key) {
    auto it = data.findKey(Exiv2::ExifKey(key));
    return it == data.end() ? std::string("<none>") : it->toString();
}

// Exiv2 puts the tags of the embedded preview in a group of this name, so a single such tag is
// proof enough.
bool HasThumbnail(const Exiv2::ExifData& data) {
    for (const auto& datum : data) {
        if (datum.groupName() == "Thumbnail") return true;
    }
    return false;
}

// Writes a fresh JPEG that has none of the source's tags, so whatever a test finds later was put
// there by `writeExifMetaData`. An ASSERT that fails in here ends this helper only, not the test
// that called it.
void WriteOutputJpeg(const std::string& path, int w, int h) {
    JpegOutput writer;
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(writer.cvColorCon(MakePixels(w, h, 3).data(), w, h, false));
    ASSERT_TRUE(writer.close());
}

// Sets the same density on both axes; `x` is a fraction as text, such as "72/1". The file's other
// tags stay, as the block is read first and written back whole.
void SetExifResolution(const std::string& path, const char* x, uint16_t unit) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // Gives the tag the type of an unsigned fraction, which `setValue` then keeps while it parses
    // the text.
    image->exifData()["Exif.Image.XResolution"] = Exiv2::URational(0, 1);
    image->exifData()["Exif.Image.XResolution"].setValue(x);
    image->exifData()["Exif.Image.YResolution"].setValue(x);
    image->exifData()["Exif.Image.ResolutionUnit"] = unit;
    // Up to here only the block in memory has changed.
    image->writeMetadata();
}

}  // namespace

TEST(ExifMetaDataTest, FixtureReadsOrientationAndCommentAndExportEditsKeepTheRest) {
    TempDir dir("exif");
    const std::string source = dir.Path("source.jpg");
    WriteJpeg(source, 32, 24);
    AddFixtureExif(source, 6, "charset=Ascii Hello");
    // The source must have a thumbnail to begin with, or its absence in the output would prove
    // nothing.
    ASSERT_TRUE(HasThumbnail(ReadExif(source)));

    ExifMetaData exif(source);
    EXPECT_EQ(exif.getOrientation(), 90);
    EXPECT_EQ(exif.getExifUserCommentString(), "Hello");
    EXPECT_FALSE(exif.getExifData().empty());

    // `keep` decides only about the user comment. The other expectations are the same in both
    // rounds.
    for (const bool keep : {false, true}) {
        ExifMetaData edited(source);
        edited.prepareForExport(keep, 64, 48);
        const std::string out = dir.Path(keep ? "kept.jpeg" : "out.jpeg");
        WriteOutputJpeg(out, 64, 48);
        ASSERT_TRUE(ExifMetaData::writeExifMetaData(out, edited));

        const Exiv2::ExifData written = ReadExif(out);
        const Exiv2::ExifData original = ReadExif(source);
        // The source has 6, a quarter turn. Reset to 1, the tag makes viewers show the output's
        // pixels as they are stored.
        EXPECT_EQ(Tag(written, "Exif.Image.Orientation"), "1");
        EXPECT_FALSE(HasThumbnail(written));
        for (const char* key :
             {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLongitude",
              "Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSVersionID", "Exif.Image.Model",
              "Exif.Photo.DateTimeOriginal"}) {
            EXPECT_EQ(Tag(written, key), Tag(original, key)) << key;
            // The comparison above would also hold if the tag were missing on both sides, so its
            // presence is checked separately.
            EXPECT_NE(Tag(written, key), "<none>") << key;
        }
        // The size given to `prepareForExport`, not the source's 32 x 24.
        EXPECT_EQ(Tag(written, "Exif.Photo.PixelXDimension"), "64");
        EXPECT_EQ(Tag(written, "Exif.Photo.PixelYDimension"), "48");

        const ExifMetaData reread(out);
        // In degrees, not as the tag's number: the 1 that was written reads as 0.
        EXPECT_EQ(reread.getOrientation(), 0);
        EXPECT_EQ(reread.getExifUserCommentString(), keep ? "Hello" : "");
        // The written file is still a decodable JPEG.
        EXPECT_TRUE(ReadJpeg(out).ok);
    }
}

TEST(ExifMetaDataTest, UserCommentFollowsCharsetAndByteOrder) {
    TempDir dir("comment");
    struct Case {
        const char* stored;
        bool bigEndian;
        const char* expected;
    };
    // The same text is stored in both byte orders and must come back as the same UTF-8, including
    // characters outside ASCII.
    const Case cases[] = {
        {"charset=Ascii Hello", false, "Hello"},         {"charset=Unicode A cat", true, "A cat"},
        {"charset=Unicode A cat", false, "A cat"},       {"charset=Unicode Grüße 猫", true, "Grüße 猫"},
        {"charset=Unicode Grüße 猫", false, "Grüße 猫"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Path("c.jpg");
        WriteJpeg(path, 8, 8);
        AddFixtureExif(path, 1, c.stored, c.bigEndian, false);
        const auto bytes = ReadFile(path);
        const std::string text(bytes.begin(), bytes.end());
        // Makes sure that the fixture really has the byte order asked for, by looking for the TIFF
        // header, `MM` or `II` and then 42 in that order. The length 4 is given because the header
        // contains a zero byte, at which a plain C string would end.
        ASSERT_NE(text.find(c.bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4)),
                  std::string::npos);
        EXPECT_EQ(ExifMetaData(path).getExifUserCommentString(), c.expected)
            << c.stored << " " << c.bigEndian;
    }

    LogCapture log;
    const std::string path = dir.Path("u.jpg");
    WriteJpeg(path, 8, 8);
    AddFixtureExif(path, 1, "charset=Undefined secret", false, false);
    // A comment of undefined charset is not guessed at: the result is empty, and the log says why.
    EXPECT_EQ(ExifMetaData(path).getExifUserCommentString(), "");
    EXPECT_TRUE(log.Contains("ExifMetaData::getExifUserCommentString()  charset undefined."));
}

TEST(ExifMetaDataTest, SetUserCommentRoundTripsThroughABigEndianBlock) {
    TempDir dir("setcomment");
    const std::string source = dir.Path("s.jpg");
    WriteJpeg(source, 8, 8);
    AddFixtureExif(source, 1, "", true, false);
    ExifMetaData exif(source);
    // The cat lies outside the first 65536 code points and takes two UTF-16 units, so code that
    // handles one unit per character would damage it.
    exif.setUserComment("a prompt, “quoted” 🐱");
    // Read once from the block in memory and once more, below, from the written file, which tells
    // a fault in setting from one in writing.
    EXPECT_EQ(exif.getExifUserCommentString(), "a prompt, “quoted” 🐱");
    const std::string out = dir.Path("o.jpeg");
    WriteOutputJpeg(out, 8, 8);
    ASSERT_TRUE(ExifMetaData::writeExifMetaData(out, exif));
    EXPECT_EQ(ExifMetaData(out).getExifUserCommentString(), "a prompt, “quoted” 🐱");

    exif.setUserComment("");
    EXPECT_EQ(exif.getExifUserCommentString(), "");
}

TEST(ExifMetaDataTest, OrientationTable) {
    TempDir dir("orient");
    // Only the plain rotations 3, 6 and 8 give an angle. Values 2 and 5 involve mirroring and read
    // as 0, like the upright 1.
    for (const auto& [tag, degrees] :
         std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 180}, {6, 90}, {8, 270}, {5, 0}}) {
        const std::string path = dir.Path("o.jpg");
        WriteJpeg(path, 8, 8);
        AddFixtureExif(path, tag, "", false, false);
        EXPECT_EQ(ExifMetaData(path).getOrientation(), degrees) << tag;
    }
    // A block without the tag counts as upright.
    EXPECT_EQ(ExifMetaData().getOrientation(), 0);
}

TEST(ExifMetaDataTest, ResolutionQueriesAndSetters) {
    TempDir dir("res");
    const std::string path = dir.Path("r.jpg");
    WriteJpeg(path, 8, 8);
    // A third of a dot per inch is 0 as a whole number, so this counts as having no resolution
    // although the tag is there.
    SetExifResolution(path, "1/3", 2);
    ExifMetaData third(path);
    EXPECT_FALSE(third.hasResolution());

    SetExifResolution(path, "72/1", 2);
    ExifMetaData exif(path);
    ASSERT_TRUE(exif.hasResolution());
    int value = 0, unit = 0;
    exif.getResolution(value, unit);
    EXPECT_EQ(value, 72);
    EXPECT_EQ(unit, 2);

    struct Case {
        int value, unit, expectValue, expectUnit;
    };
    // Pixels per metre that a whole number of dots per inch gives back are stored per inch (3780 is
    // 96 dpi, never 37/cm, which is 93.98 dpi); others as the exact fraction per centimetre. Units 0
    // and 1, and values below one per centimetre, leave 72 per inch as it was.
    const Case cases[] = {{3780, 4, 96, 2}, {2835, 4, 72, 2}, {3000, 4, 30, 3}, {300, 2, 300, 2},
                          {118, 3, 118, 3}, {300, 1, 72, 2},  {300, 0, 72, 2},  {0, 2, 72, 2},
                          {50, 4, 72, 2},   {-5, 3, 72, 2}};
    // Two rows traced: 3780 per metre is 96.01 per inch, and 96 per inch gives 3779.5, rounded
    // 3780 again, so 96 is stored. 3000 per metre is 76.2 per inch, but 76 gives 2992, so it
    // becomes 30 per centimetre.
    for (const Case& c : cases) {
        // Starts each row from the file's 72 per inch, so a refused value shows up as 72 and 2 and
        // not as the previous row's result.
        ExifMetaData edited(path);
        edited.setResolution(c.value, c.unit);
        int v = 0, u = 0;
        edited.getResolution(v, u);
        EXPECT_EQ(v, c.expectValue) << c.value << "/" << c.unit;
        EXPECT_EQ(u, c.expectUnit) << c.value << "/" << c.unit;
    }
}

TEST(ExifMetaDataTest, UnreadableSourceGivesAnEmptyBlockAndOnlyTheEditsAreWritten) {
    TempDir dir("bad");
    const std::string junk = dir.Path("junk.jpg");
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not an image at all", f);
        std::fclose(f);
    }
    LogCapture log;
    ExifMetaData exif(junk);
    // A file that cannot be read leaves an empty block and a log line; the constructor does not
    // throw, and the block can still be edited.
    EXPECT_TRUE(exif.empty());
    EXPECT_TRUE(log.Contains("ExifMetaData::readExifMetaData open fail:"));
    ExifMetaData missing(dir.Path("missing.jpg"));
    EXPECT_TRUE(missing.empty());

    exif.prepareForExport(false, 8, 8);
    exif.setResolution(300, 2);
    const std::string out = dir.Path("o.jpeg");
    WriteOutputJpeg(out, 8, 8);
    ASSERT_TRUE(ExifMetaData::writeExifMetaData(out, exif));
    const Exiv2::ExifData written = ReadExif(out);
    EXPECT_EQ(Tag(written, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Tag(written, "Exif.Image.XResolution"), "300/1");
    EXPECT_EQ(Tag(written, "Exif.Image.ResolutionUnit"), "2");
    // Nothing beyond the edits is made up for a source that had no data.
    EXPECT_EQ(Tag(written, "Exif.Image.Model"), "<none>");

    // The block is added to an existing file, so without one the call returns false and logs it.
    EXPECT_FALSE(ExifMetaData::writeExifMetaData(dir.Path("missing.jpeg"), exif));
    EXPECT_TRUE(log.Contains("ExifMetaData::writeExifMetaData open error:"));
}

TEST(ExifMetaDataTest, PngOutputCarriesTheBlock) {
    TempDir dir("pngexif");
    const std::string source = dir.Path("s.jpg");
    WriteJpeg(source, 8, 8);
    AddFixtureExif(source, 6, "charset=Unicode keep me");
    ExifMetaData exif(source);
    exif.prepareForExport(true, 8, 8);
    const std::string out = dir.Path("o.png");
    {
        // The inner scope ends the writer before Exiv2 opens the same file to add the block.
        PngOutput writer;
        ASSERT_TRUE(writer.open(out));
        ASSERT_TRUE(writer.cvColorCon(MakePixels(8, 8, 3).data(), 8, 8, false));
        ASSERT_TRUE(writer.close());
    }
    ASSERT_TRUE(ExifMetaData::writeExifMetaData(out, exif));
    const ExifMetaData reread(out);
    EXPECT_EQ(reread.getOrientation(), 0);
    EXPECT_EQ(reread.getExifUserCommentString(), "keep me");
    EXPECT_EQ(Tag(ReadExif(out), "Exif.GPSInfo.GPSLatitudeRef"), "N");
    // Adding the block rewrites the PNG, so it is decoded again to show that it survived.
    EXPECT_TRUE(ReadPng(out).ok);
}

TEST(SourceDpiTest, JfifThenPhysThenNothing) {
    TempDir dir("dpi");
    // The last three arguments are the JFIF unit and the two densities. JFIF counts 0 for none, 1
    // for inch and 2 for centimetre; the result's unit is one higher, so 1 here is read as 2.
    WriteJpeg(dir.Path("inch.jpg"), 8, 8, true, 1, 300, 200);
    WriteJpeg(dir.Path("aspect.jpg"), 8, 8, true, 0, 1, 1);
    WriteJpeg(dir.Path("cm.jpg"), 8, 8, true, 2, 118, 118);
    WriteJpeg(dir.Path("badunit.jpg"), 8, 8, true, 7, 300, 300);
    WriteJpeg(dir.Path("nojfif.jpg"), 8, 8, false);
    WritePng(dir.Path("phys.png"), 8, 8, 3780);
    WritePng(dir.Path("plain.png"), 8, 8);
    WritePng(dir.Path("unknown.png"), 8, 8, 2, false);
    {
        std::FILE* f = std::fopen(dir.Path("text.heic").c_str(), "wb");
        std::fputs("ftypheic and nothing else", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        int x, y, unit;
    };
    // A PNG reports unit 4 even when it has no usable density, with both values 0. Unit 0 is left
    // for files that give no density at all, such as a missing one or plain text under an image
    // name.
    const Case cases[] = {{"inch.jpg", 300, 200, 2}, {"aspect.jpg", 1, 1, 1},     {"cm.jpg", 118, 118, 3},
                          {"nojfif.jpg", 0, 0, 0},   {"phys.png", 3780, 3780, 4}, {"plain.png", 0, 0, 4},
                          {"unknown.png", 0, 0, 4},  {"text.heic", 0, 0, 0},      {"missing.jpg", 0, 0, 0},
                          // JFIF has no unit 7: no density rather than a unit no writer knows.
                          {"badunit.jpg", 0, 0, 0}};
    for (const Case& c : cases) {
        const SourceDpi dpi = ReadSourceDpi(dir.Path(c.name));
        EXPECT_EQ(dpi.x, c.x) << c.name;
        EXPECT_EQ(dpi.y, c.y) << c.name;
        EXPECT_EQ(dpi.unit, c.unit) << c.name;
    }
    LogCapture log;
    JfifDpiInfo jfif;
    EXPECT_FALSE(jfif.open(dir.Path("nojfif.jpg")));
    EXPECT_TRUE(log.Contains("JfifDpiInfo::open() No JFIF marker found in"));
    EXPECT_FALSE(PngDpiInfo::isValidPng(dir.Path("inch.jpg")));
    EXPECT_TRUE(PngDpiInfo::isValidPng(dir.Path("plain.png")));
}

// A requested dpi wins over everything in the source. With 0 the source decides: its EXIF
// resolution first, then its JFIF or pHYs density, and with none of these nothing is written.
TEST(OutputDpiTest, RulesForJpegAndPngOutput) {
    TempDir dir("rules");
    WriteJpeg(dir.Path("jfif300.jpg"), 8, 8, true, 1, 300, 300);
    WriteJpeg(dir.Path("aspect.jpg"), 8, 8, true, 0, 1, 1);
    WriteJpeg(dir.Path("exif72.jpg"), 8, 8, true, 1, 600, 600);
    // Contradicts the file's own JFIF density of 600, so the result shows which of the two is
    // used.
    SetExifResolution(dir.Path("exif72.jpg"), "72/1", 2);
    WritePng(dir.Path("phys.png"), 8, 8, 3780);
    WritePng(dir.Path("plain.png"), 8, 8);

    struct Case {
        const char* source;
        int dpi;
        const char* exifX;  // expected EXIF XResolution, "<none>" for none
        const char* exifUnit;
        int ppm;  // expected PNG pHYs, 0 for none
    };
    // 300 per inch is 11811.02 per metre, stored as 11811; 72 is 2834.65 and is cut to 2834, not
    // rounded. phys.png keeps its own 3780, while the detour over 96 dpi would give 3779.
    const Case cases[] = {
        {"jfif300.jpg", 0, "300/1", "2", 11811},  {"aspect.jpg", 0, "<none>", "<none>", 0},
        {"exif72.jpg", 0, "72/1", "2", 2834},     {"phys.png", 0, "96/1", "2", 3780},
        {"plain.png", 0, "<none>", "<none>", 0},  {"plain.png", 300, "300/1", "2", 11811},
        {"exif72.jpg", 300, "300/1", "2", 11811},
    };
    for (const Case& c : cases) {
        const std::string source = dir.Path(c.source);
        {
            // The rules change the block, so the JPEG and the PNG half each start from a fresh
            // one.
            ExifMetaData exif(source);
            OutputDpi::ApplyJpegRules(c.dpi, source, exif);
            const std::string out = dir.Path("o.jpeg");
            WriteOutputJpeg(out, 8, 8);
            ASSERT_TRUE(ExifMetaData::writeExifMetaData(out, exif));
            const Exiv2::ExifData written = ReadExif(out);
            EXPECT_EQ(Tag(written, "Exif.Image.XResolution"), c.exifX) << c.source << " jpeg " << c.dpi;
            EXPECT_EQ(Tag(written, "Exif.Image.YResolution"), c.exifX) << c.source << " jpeg " << c.dpi;
            EXPECT_EQ(Tag(written, "Exif.Image.ResolutionUnit"), c.exifUnit) << c.source << " jpeg " << c.dpi;
            // The JPEG's own JFIF header keeps libjpeg's default density.
            EXPECT_EQ(ReadJpeg(out).densityUnit, 0);
        }
        {
            ExifMetaData exif(source);
            PngOutput writer;
            const std::string out = dir.Path("o.png");
            ASSERT_TRUE(writer.open(out));
            // Between `open` and the pixels, because in a PNG the pHYs chunk has to come before
            // the image data.
            OutputDpi::ApplyPngRules(c.dpi, source, exif, writer);
            ASSERT_TRUE(writer.cvColorCon(MakePixels(8, 8, 3).data(), 8, 8, false));
            ASSERT_TRUE(writer.close());
            ASSERT_TRUE(ExifMetaData::writeExifMetaData(out, exif));
            const PngInfo info = ReadPng(out);
            EXPECT_EQ(info.hasPhys, c.ppm > 0) << c.source << " png " << c.dpi;
            // Without a pHYs chunk the density reads as 0, so `ppm` serves for both checks.
            EXPECT_EQ(info.physX, static_cast<uint32_t>(c.ppm)) << c.source << " png " << c.dpi;
            const Exiv2::ExifData written = ReadExif(out);
            EXPECT_EQ(Tag(written, "Exif.Image.XResolution"), c.exifX) << c.source << " png " << c.dpi;
            EXPECT_EQ(Tag(written, "Exif.Image.ResolutionUnit"), c.exifUnit) << c.source << " png " << c.dpi;
        }
    }
}
