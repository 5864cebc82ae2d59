// Export files on their way to their names: the temporary file, the exclusive final name with the
// one numbering sequence, the removal of what a dead export left, and the JPEG's EXIF segment
// written with its pixels.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/ExportFile.h"
#include "src/base/imageoutput/ExportTarget.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "TestImages.h"
#include "src/foundation/utils/DirectroyOperations.h"

using namespace testimg;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool WriteAll(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

TEST(ExportFileTest, TheFileTakesItsNameOnlyWhenCommittedAndNeverReplacesOne) {
    TempDir dir("exportfile");
    const std::string folder = dir.Str();
    {
        std::FILE* other = std::fopen(dir.Path("photo.png").c_str(), "wb");
        ASSERT_NE(other, nullptr);
        std::fputs("someone else's", other);
        std::fclose(other);
    }
    ExportTarget target;
    ASSERT_EQ(target.Plan(folder, "photo.png"), FileOperations::kCreatableOk);
    ExportFile file;
    ASSERT_TRUE(file.Create(folder));
    EXPECT_TRUE(ExportFile::IsTemporaryName(fs::path(file.TemporaryPath()).filename().string()))
        << file.TemporaryPath();
    const int fd = file.DuplicateDescriptor();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "picture"));
    ::close(fd);
    // Nothing under a final name while the file is written.
    EXPECT_EQ(Names(folder),
              (std::set<std::string>{"photo.png", fs::path(file.TemporaryPath()).filename().string()}));
    // The plain name is taken on disk and "photo_1.png" is given out in this run: "photo_2.png".
    const std::string reserved = dir.Path("photo_1.png");
    ASSERT_TRUE(file.Commit(target, [&](const std::string& path) { return path == reserved; }));
    EXPECT_EQ(target.Path(), dir.Path("photo_2.png"));
    EXPECT_EQ(Names(folder), (std::set<std::string>{"photo.png", "photo_2.png"}));
    const auto kept = ReadFile(dir.Path("photo.png"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone else's");
    const auto written = ReadFile(dir.Path("photo_2.png"));
    EXPECT_EQ(std::string(written.begin(), written.end()), "picture");
}

TEST(ExportFileTest, ADiscardedOrUncommittedFileLeavesNothing) {
    TempDir dir("exportfile");
    {
        ExportFile file;
        ASSERT_TRUE(file.Create(dir.Str()));
        const int fd = file.DuplicateDescriptor();
        ASSERT_TRUE(WriteAll(fd, "half"));
        ::close(fd);
    }
    ExportFile discarded;
    ASSERT_TRUE(discarded.Create(dir.Str()));
    discarded.Discard();
    EXPECT_TRUE(fs::is_empty(dir.dir)) << *Names(dir.Str()).begin();
    EXPECT_FALSE(ExportFile().Create(dir.Path("missing")));
}

// What an export that died left (its lock went with it) is removed; the file of an export that is
// still writing, and everything that only looks like a temporary, stay.
TEST(ExportFileTest, RemoveStaleTakesOnlyWhatNoLivingExportHolds) {
    TempDir dir("exportfile");
    const std::string folder = dir.Str();
    ExportFile living;
    ASSERT_TRUE(living.Create(folder));
    const std::string livingName = fs::path(living.TemporaryPath()).filename().string();
    // A child process makes its temporary file and dies without a word.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ExportFile dying;
        if (!dying.Create(folder)) ::_exit(1);
        const std::string name = fs::path(dying.TemporaryPath()).filename().string();
        WriteAll(pipeFds[1], name);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[256] = {};
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(n, 0);
    const std::string deadName(buffer, static_cast<size_t>(n));
    ASSERT_TRUE(fs::exists(dir.Path(deadName)));
    // Look-alikes: other digits, another ending, a folder and a link under the pattern.
    const std::string pattern = ".pixelmend-export-0123456789abcdef.tmp";
    for (const char* name : {".pixelmend-export-0123456789ABCDEF.tmp", ".pixelmend-export-0123.tmp",
                             "photo.tmp", ".pixelmend-export-0123456789abcdef.part"}) {
        std::fclose(std::fopen(dir.Path(name).c_str(), "wb"));
    }
    fs::create_directory(dir.Path(".pixelmend-export-fedcba9876543210.tmp"));
    TempDir outside("exportfile-outside");
    std::fclose(std::fopen(outside.Path("target").c_str(), "wb"));
    fs::create_symlink(outside.Path("target"), dir.Path(pattern));

    EXPECT_EQ(ExportFile::RemoveStale(folder), 1);
    const std::set<std::string> left = Names(folder);
    EXPECT_EQ(left.count(deadName), 0u);
    EXPECT_EQ(left.count(livingName), 1u);
    EXPECT_EQ(left.size(), 7u) << ::testing::PrintToString(left);
    EXPECT_TRUE(fs::exists(outside.Path("target")));
    // The living export still takes its name.
    ExportTarget target;
    ASSERT_EQ(target.Plan(folder, "done.jpeg"), FileOperations::kCreatableOk);
    EXPECT_TRUE(living.Commit(target));
    EXPECT_TRUE(fs::exists(dir.Path("done.jpeg")));
}

// The JPEG writer puts the EXIF block in an APP1 segment right after the JFIF one, written with the
// pixels; a block larger than a segment holds is left out with a warning, never half written.
TEST(ExportFileTest, TheJpegCarriesItsExifSegmentAfterTheJfifOne) {
    TempDir dir("exportfile");
    const std::string source = dir.Path("source.jpg");
    WriteJpeg(source, 16, 8, true, 1, 300, 300);
    AddFixtureExif(source, 6, "charset=Ascii Hello");
    ExifMetaData exif(source);
    exif.prepareForExport(false, 16, 8);
    exif.setResolution(300, 2);
    const std::vector<uint8_t> block = exif.encodeBlock();
    ASSERT_FALSE(block.empty());
    const auto pixels = MakePixels(16, 8, 3);
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "oversized" : "fits");
        const std::string path = dir.Path(oversized ? "big.jpeg" : "small.jpeg");
        LogCapture log;
        JpegOutput writer;
        ASSERT_TRUE(writer.open(path));
        writer.AVPixelFormatToJpegPixelFormat(0);
        std::vector<uint8_t> given = block;
        if (oversized) given.resize(JpegOutput::kMaxExifBlock + 1, 0);
        writer.setExif(given);
        ASSERT_TRUE(writer.cvColorCon(pixels.data(), 16, 8, false));
        ASSERT_TRUE(writer.close());
        const auto bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 24u);
        // SOI, APP0 "JFIF", then APP1 "Exif" (or the tables when there is none).
        EXPECT_EQ(bytes[2], 0xFF);
        EXPECT_EQ(bytes[3], 0xE0);
        const size_t app0 = 4 + ((size_t(bytes[4]) << 8) | bytes[5]);
        ASSERT_LT(app0 + 10, bytes.size());
        EXPECT_EQ(bytes[app0], 0xFF);
        if (!oversized) {
            EXPECT_EQ(bytes[app0 + 1], 0xE1);
            EXPECT_EQ(std::string(bytes.begin() + long(app0) + 4, bytes.begin() + long(app0) + 8), "Exif");
            const ExifMetaData read(path);
            EXPECT_EQ(read.getOrientation(), 0);
            int value = 0, unit = 0;
            read.getResolution(value, unit);
            EXPECT_EQ(value, 300);
        } else {
            EXPECT_NE(bytes[app0 + 1], 0xE1);
            EXPECT_TRUE(log.Contains("does not fit a JPEG segment"));
        }
        EXPECT_TRUE(ReadJpeg(path).ok);
    }
}
