// The EXIF module that cannot be loaded (this program is built into a folder where it is not):
// every block reads empty with a warning naming the reason, writing and encoding fail, the loader
// logs the reason once at ERROR, an export still writes its pictures (without EXIF), nothing
// crashes and Exiv2 never comes in.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "tests/base/imageoutput/exiv2/ExifToolFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MappedLibraries.h"

using namespace exiftest;

namespace {

const std::string kReason = "the EXIF module could not be loaded: ";
const std::string kModule = "/no-exif-module/libExifExiv2.so";

std::string Source(const ScratchFolder& folder) {
    const std::string path = folder.Path("IMG_001.jpg");
    WritePicture(path, 32, 24);
    if (!ExifToolWrite(path, {"-Orientation#=6", "-UserComment=a prompt", "-Model=Test Camera"}))
        throw std::runtime_error("exiftool could not write " + path);
    return path;
}

// Every kind of EXIF work in a process that has done none: the loader's ERROR line comes once.
// The child's exit status.
int FailEverywhereStatus(const ScratchFolder& folder) {
    const std::string source = Source(folder);
    const std::vector<uint8_t> bytes = ReadBytes(source);
    int loaderLines = 0;
    {
        const testsupport::LogCapture log;
        for (int i = 0; i < 2; ++i) {
            ExifMetaData exif(source);
            exif.prepareForExport(false, 40, 30);
            if (!exif.empty() || !exif.encodeBlock().empty()) return 2;
            if (ExifMetaData::writeExifMetaData(source, exif)) return 3;
            if (!ExifMetaData::readIccProfile(bytes.data(), bytes.size(), source).empty()) return 4;
        }
        for (const CLogRecord& record : log.Records(LOGLEVEL_ERROR))
            loaderLines += record.file == "ExifModule.cpp" && record.message.find(kReason) == 0 &&
                           record.message.find(kModule) != std::string::npos;
    }
    if (testsupport::LibraryMapped("libexiv2.so")) return 5;
    return loaderLines == 1 ? 0 : 1;
}

void FailEverywhere() {
    int status = 0;
    {
        // Gone before the exit, which runs no destructor of this frame.
        const ScratchFolder folder;
        status = FailEverywhereStatus(folder);
    }
    std::exit(status);
}

void ExpectNoExiv2() {
    EXPECT_FALSE(testsupport::LibraryMapped("libexiv2.so"));
    EXPECT_FALSE(testsupport::LibraryMapped("libExifExiv2.so"));
}

}  // namespace

TEST(ExifMissing, TheLoaderLogsTheReasonOnce) {
    // A process of its own, since another case in this one has tried the module already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FailEverywhere(), ::testing::ExitedWithCode(0), "");
}

// Reading gives an empty block (and no profile) with a warning that names the module and why.
TEST(ExifMissing, ReadingGivesAnEmptyBlockWithTheReason) {
    const ScratchFolder folder;
    const std::string source = Source(folder);
    const testsupport::LogCapture log;
    const ExifMetaData exif(source);
    EXPECT_TRUE(exif.empty());
    EXPECT_EQ(exif.getOrientation(), 0);
    EXPECT_EQ(exif.getExifUserCommentString(), "");
    EXPECT_TRUE(exif.getExifData().empty());
    const std::vector<uint8_t> bytes = ReadBytes(source);
    EXPECT_TRUE(ExifMetaData::readIccProfile(bytes.data(), bytes.size(), source).empty());
    for (const char* message :
         {"ExifMetaData::readExifMetaData no EXIF read (", "ExifMetaData::readIccProfile"}) {
        bool named = false;
        for (const std::string& line : log.Messages(LOGLEVEL_WARN))
            named |= line.rfind(message, 0) == 0 && line.find(kReason) != std::string::npos &&
                     line.find(kModule) != std::string::npos;
        EXPECT_TRUE(named) << message << "\n" << log.All();
    }
    ExpectNoExiv2();
}

// Edits leave the block empty, encoding gives nothing and writing fails, leaving the file's own block.
TEST(ExifMissing, WritingAndEncodingFail) {
    const ScratchFolder folder;
    const std::string source = Source(folder);
    ExifMetaData exif;
    exif.setResolution(300, 2);
    exif.setUserComment("a new prompt");
    exif.setPixelDimensions(40, 30);
    exif.resetOrientation();
    EXPECT_TRUE(exif.empty());
    EXPECT_FALSE(exif.hasResolution());
    EXPECT_TRUE(exif.encodeBlock().empty());
    EXPECT_FALSE(ExifMetaData::writeExifMetaData(source, exif));
    auto tags = ExifTags(source);
    EXPECT_EQ(tags["IFD0:Orientation"], "6");
    EXPECT_EQ(tags["ExifIFD:UserComment"], "a prompt");
    ExpectNoExiv2();
}

// An export goes on without EXIF: each picture is written whole, as a JPEG or PNG without a block,
// and the batch ends without an error.
TEST(ExifMissing, AnExportWritesThePicturesWithoutExif) {
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "JPEG" : "PNG");
        const ScratchFolder folder;
        const std::string source = Source(folder);
        const std::string out = folder.Path("out");
        std::filesystem::create_directories(out);
        std::promise<int> finished;
        std::vector<std::string> paths;
        PictureOutputThread writer;
        writer.setExportInfoCallback([&paths](const std::shared_ptr<Cell>&, const std::string& path,
                                              const PairF&) { paths.push_back(path); });
        writer.setFinishCallback([&finished](const PictureOutputError& code) { finished.set_value(code); });
        writer.setOutputPath(out);
        writer.setFormat(format);
        writer.setTotal(1);
        writer.setDpi(0);
        ASSERT_TRUE(writer.start());
        auto data = std::make_shared<PictureOutputThread::Data>();
        data->sourcePath = source;
        data->hasAlpha = false;
        data->pixelFormat = 2;
        data->width = 40;
        data->height = 30;
        data->pixels.reset(static_cast<uint8_t*>(std::malloc(40 * 30 * 3)));
        std::fill(data->pixels.get(), data->pixels.get() + 40 * 30 * 3, uint8_t{90});
        ASSERT_TRUE(writer.pushData(data));
        EXPECT_EQ(finished.get_future().get(), NoError);
        writer.stop();
        ASSERT_EQ(paths.size(), 1u);
        const std::string written = out + (format == 0 ? "/IMG_001.jpeg" : "/IMG_001.png");
        EXPECT_EQ(paths[0], written);
        const std::vector<uint8_t> bytes = ReadBytes(written);
        ASSERT_GT(bytes.size(), 8u);
        if (format == 0) {
            EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[bytes.size() - 2] == 0xFF &&
                        bytes.back() == 0xD9);
        } else {
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
        }
        EXPECT_TRUE(ExifTags(written).empty()) << "a block was written";
    }
    ExpectNoExiv2();
}
