// ExifMetaData's work done by the EXIF module (libExifExiv2.so, with Exiv2): the module comes into
// the process with the first EXIF read, and the blocks it reads, edits, writes and encodes are the
// ones exiftool, which shares no code with Exiv2, wrote and reads back. This program links no Exiv2.
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/PngOutput.h"
#include "tests/base/imageoutput/exiv2/ExifToolFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MappedLibraries.h"

using namespace exiftest;

namespace {

const std::string kAscii = "a prompt";
// Outside the basic plane too: the comment is UTF-16 with a surrogate pair.
const std::string kUnicode = "a prompt, \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x90\xB1";

// A picture whose EXIF exiftool wrote: orientation 6, the comment, a camera model, 300 dots per
// inch and a thumbnail.
std::string Source(const ScratchFolder& folder, const std::string& name, const std::string& comment) {
    const std::string thumbnail = folder.Path("thumbnail.jpg");
    WritePicture(thumbnail, 8, 6);
    const std::string path = folder.Path(name);
    WritePicture(path, 32, 24);
    const bool written = ExifToolWrite(
        path, {"-Orientation#=6", "-UserComment=" + comment, "-Model=Test Camera", "-XResolution=300",
               "-YResolution=300", "-ResolutionUnit=inches", "-ThumbnailImage<=" + thumbnail});
    if (!written) throw std::runtime_error("exiftool could not write " + path);
    return path;
}

// The child's exit status for a failure, with its reason on standard error.
int Failed(const std::string& why) {
    std::cerr << why << std::endl;
    return 1;
}

// The first EXIF work in a process: an empty block needs no module; the first file read brings the
// module and Exiv2, and reads what exiftool wrote. The child's exit status.
int FirstBlockStatus(const ScratchFolder& folder) {
    const std::string source = Source(folder, "first.jpg", kAscii);
    const ExifMetaData none;
    if (!none.empty() || none.getOrientation() != 0 || !none.encodeBlock().empty())
        return Failed("the empty block");
    for (const char* library : {"libexiv2.so", "libExifExiv2.so"})
        if (testsupport::LibraryMapped(library))
            return Failed(std::string(library) + " was mapped before any EXIF read");
    const ExifMetaData read(source);
    if (read.getOrientation() != 90 || read.getExifUserCommentString() != kAscii)
        return Failed("the block read");
    for (const char* library : {"libexiv2.so", "libExifExiv2.so"})
        if (!testsupport::LibraryMapped(library))
            return Failed(std::string(library) + " is not mapped after an EXIF read");
    return 0;
}

void ReadTheFirstBlock() {
    int status = 0;
    {
        // Gone before the exit, which runs no destructor of this frame.
        const ScratchFolder folder;
        status = FirstBlockStatus(folder);
    }
    std::exit(status);
}

// Writes the block into a new picture: in its pixels' file (encoded) or into a finished file.
void Export(const ExifMetaData& exif, const std::string& path, bool encoded) {
    if (!encoded) {
        WritePicture(path, 40, 30);
        ASSERT_TRUE(ExifMetaData::writeExifMetaData(path, exif)) << path;
        return;
    }
    std::vector<uint8_t> pixels(40 * 30 * 3, 128);
    const std::vector<uint8_t> block = exif.encodeBlock();
    ASSERT_FALSE(block.empty());
    if (path.substr(path.size() - 4) == ".png") {
        PngOutput png;
        png.setExif(block);
        ASSERT_TRUE(png.open(path) && png.cvColorCon(pixels.data(), 40, 30, false) && png.close());
    } else {
        JpegOutput jpeg;
        jpeg.setExif(block);
        ASSERT_TRUE(jpeg.open(path) && jpeg.cvColorCon(pixels.data(), 40, 30, false) && jpeg.close());
    }
}

}  // namespace

TEST(ExifModule, LoadedWithTheFirstReadWhichThenSeesTheBlock) {
    // A process of its own (the test program started again for this case), since another case in
    // this one may have loaded the module already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadTheFirstBlock(), ::testing::ExitedWithCode(0), "");
}

// A source's block as exiftool wrote it (JPEG or PNG, ASCII or Unicode comment) is read, edited for
// export and written into a JPEG or PNG, encoded with the pixels or into the finished file; exiftool
// reads the edits and the entries kept.
TEST(ExifModule, SourceBlocksReadEditedAndWrittenAsExifToolSeesThem) {
    struct Case {
        const char* source;
        const std::string* comment;
        const char* output;
        bool encoded;
        bool keepPrompt;
    };
    const Case cases[] = {
        {"source.jpg", &kAscii, "out.jpeg", true, true},    {"source.jpg", &kUnicode, "out.png", true, false},
        {"source.png", &kUnicode, "out.jpeg", false, true}, {"source.png", &kAscii, "out.png", false, false},
        {"source.png", &kAscii, "out.jpeg", true, false},   {"source.jpg", &kUnicode, "out.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + *c.comment + " -> " + c.output +
                     (c.encoded ? " encoded" : ""));
        const ScratchFolder folder;
        const std::string source = Source(folder, c.source, *c.comment);
        ExifMetaData exif(source);
        EXPECT_EQ(exif.getOrientation(), 90);
        EXPECT_EQ(exif.getOrientationTag(), 6);
        EXPECT_EQ(exif.getExifUserCommentString(), *c.comment);
        ASSERT_TRUE(exif.hasResolution());
        int value = 0, unit = 0;
        exif.getResolution(value, unit);
        EXPECT_EQ(value, 300);
        EXPECT_EQ(unit, 2);
        bool model = false;
        for (const ExifEntry& entry : exif.getExifData())
            model |=
                entry.key == "Exif.Image.Model" && entry.typeName == "Ascii" && entry.value == "Test Camera";
        EXPECT_TRUE(model);

        exif.prepareForExport(c.keepPrompt, 40, 30);
        exif.setResolution(3780, 4);  // 3780 per metre: 96 per inch
        const std::string out = folder.Path(c.output);
        Export(exif, out, c.encoded);
        std::map<std::string, std::string> tags = ExifTags(out);
        EXPECT_EQ(tags["IFD0:Orientation"], "1");
        EXPECT_EQ(tags["IFD0:Model"], "Test Camera");
        EXPECT_EQ(tags["IFD0:XResolution"], "96");
        EXPECT_EQ(tags["IFD0:YResolution"], "96");
        EXPECT_EQ(tags["IFD0:ResolutionUnit"], "2");
        EXPECT_EQ(tags["ExifIFD:ExifImageWidth"], "40");
        EXPECT_EQ(tags["ExifIFD:ExifImageHeight"], "30");
        EXPECT_EQ(tags["ExifIFD:UserComment"], c.keepPrompt ? *c.comment : "");
        EXPECT_EQ(tags.count("IFD1:ThumbnailLength"), 0u) << "the source's thumbnail was kept";
        // And the module reads back what it wrote.
        EXPECT_EQ(ExifMetaData(out).getOrientationTag(), 1);
    }
}

// The ICC profile exiftool embedded in a JPEG (APP2) or PNG (iCCP, compressed) comes back whole; a
// picture without one, or bytes that are no picture, give none.
TEST(ExifModule, IccProfilesOfJpegAndPng) {
    const ScratchFolder folder;
    const std::vector<uint8_t> profile = ReadBytes(PM_ICC_FIXTURE);
    ASSERT_FALSE(profile.empty());
    for (const char* name : {"icc.jpg", "icc.png"}) {
        const std::string path = folder.Path(name);
        WritePicture(path, 16, 12);
        std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_TRUE(ExifMetaData::readIccProfile(bytes.data(), bytes.size(), path).empty()) << name;
        ASSERT_TRUE(ExifToolWrite(path, {std::string("-ICC_Profile<=") + PM_ICC_FIXTURE}));
        bytes = ReadBytes(path);
        EXPECT_EQ(ExifMetaData::readIccProfile(bytes.data(), bytes.size(), path), profile) << name;
    }
    const testsupport::LogCapture log;
    const std::vector<uint8_t> junk(100, 0x5A);
    EXPECT_TRUE(ExifMetaData::readIccProfile(junk.data(), junk.size(), "junk").empty());
    EXPECT_TRUE(log.Contains("open failed:")) << log.All();
}

// Exiv2's failures come back across the module as its text, in the messages they always had.
TEST(ExifModule, FailuresCarryExiv2sText) {
    const ScratchFolder folder;
    const testsupport::LogCapture log;
    EXPECT_FALSE(ExifMetaData::writeExifMetaData(folder.Path("missing.jpeg"), ExifMetaData()));
    EXPECT_TRUE(ExifMetaData(folder.Path("missing.jpg")).empty());
    for (const char* message :
         {"ExifMetaData::writeExifMetaData open error:", "ExifMetaData::readExifMetaData open fail:"}) {
        // "<message><Exiv2's text>,file:<path>", the text not empty.
        bool withText = false;
        for (const std::string& line : log.Messages())
            withText |= line.rfind(message, 0) == 0 && line.find(",file:") > std::string(message).size() &&
                        line.find(",file:") != std::string::npos;
        EXPECT_TRUE(withText) << message << "\n" << log.All();
    }
}
