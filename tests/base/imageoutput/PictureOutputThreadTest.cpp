/*
 * Drives a picture writer through whole batches on real files and checks what it leaves on disk
 * and what it reports. A test sets the callbacks and options before start(), pushes records, and
 * then waits for the finish code or calls stop(). The callbacks run while the test thread goes on,
 * so Reports gathers them under a mutex, and its vectors are read only after stop(). The fixture
 * supplies source JPEGs with known EXIF and an export folder. The files are then read back as
 * JPEG, PNG or EXIF, once also with exiftool so that a reader other than Exiv2 confirms the
 * metadata.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <exiv2/exiv2.hpp>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "TestImages.h"

using namespace testimg;
namespace fs = std::filesystem;

namespace {

// What the writer reported, gathered from its thread.
struct Reports {
    // Guards the vectors below while the writer runs. The tests read them without it, which is why
    // stop() comes before those reads.
    std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<PairF> sizes;
    std::vector<double> progress;
    std::vector<int> finishes;
    std::promise<int> finished;
    // A promise can be set once and throws std::future_error the second time. With this flag a
    // repeated finish is still recorded in finishes, where the tests that compare that list would
    // see it.
    bool promised = false;

    // The callbacks capture this, so the Reports object must stay in place and outlive the writer.
    // The tests declare it before the writer, which makes it the later of the two to be destroyed.
    // A test may replace one of these callbacks afterwards, and then the matching vector is no
    // longer filled from here.
    void Attach(PictureOutputThread& writer) {
        writer.setExportInfoCallback(
            [this](const std::shared_ptr<Cell>&, const std::string& path, const PairF& s) {
                std::lock_guard<std::mutex> lock(mutex);
                paths.push_back(path);
                sizes.push_back(s);
            });
        writer.setProcessCallback([this](const double& p) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(p);
        });
        writer.setFinishCallback([this](const PictureOutputError& code) {
            std::lock_guard<std::mutex> lock(mutex);
            finishes.push_back(code);
            if (!promised) {
                promised = true;
                finished.set_value(code);
            }
        });
    }
    // Blocks with no time limit until the first finish code arrives. It can be called once per
    // object, because a promise hands out its future only once.
    int WaitFinish() { return finished.get_future().get(); }
};

// Builds a record with its own pixels. The size is independent of the source file's, so a 40x30
// output from a 32x24 source shows that the pushed pixels were written and not the source's.
std::shared_ptr<PictureOutputThread::Data> Picture(const std::string& source, int w, int h,
                                                   bool alpha = false) {
    auto data = std::make_shared<PictureOutputThread::Data>();
    data->sourcePath = source;
    data->hasAlpha = alpha;
    data->pixelFormat = alpha ? 26 : 2;
    data->width = w;
    data->height = h;
    const auto pixels = MakePixels(w, h, alpha ? 4 : 3);
    // The generated pixels live in a local vector, so they are copied into a block that the record
    // keeps after this function returns.
    data->pixels.reset(static_cast<uint8_t*>(std::malloc(pixels.size())));
    std::memcpy(data->pixels.get(), pixels.data(), pixels.size());
    return data;
}

class PictureOutputThreadTest : public ::testing::Test {
protected:
    // Each source carries orientation 6, a user comment and a density of 300, so a test can tell
    // what was carried over to the export, what was changed and what was dropped.
    void SetUp() override {
        out = dir.Path("out");
        fs::create_directories(out);
        for (const char* name : {"IMG_001", "IMG_002", "IMG_003"}) {
            const std::string path = dir.Path(std::string(name) + ".jpg");
            WriteJpeg(path, 32, 24, true, 1, 300, 300);
            AddFixtureExif(path, 6, "charset=Ascii Hello");
        }
    }
    // Valid for 1 to 3, the files SetUp writes.
    std::string Source(int i) const { return dir.Path("IMG_00" + std::to_string(i) + ".jpg"); }

    TempDir dir{"writer"};
    std::string out;
};

}  // namespace

// An announcement reports a name and a size through the export callback but is not a picture of
// the batch: four paths are reported, while the total stays 3 and the batch ends after the third
// picture.
TEST_F(PictureOutputThreadTest, ThreeJpegsWithAnAnnouncementFinishOnceWithNoError) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    writer.setOutputPath(out);
    writer.setTotal(3);
    // With 0 no density is imposed, and the 300 checked further down has to come from the source.
    writer.setDpi(0);
    ASSERT_TRUE(writer.start());

    auto announce = std::make_shared<PictureOutputThread::Data>();
    announce->sourcePath = Source(1);
    // This record has a source and a size but no pixels. Its size differs from the pictures'
    // 40x30, so the first reported size can be told from the second.
    announce->announceOnly = true;
    announce->width = 64;
    announce->height = 48;
    ASSERT_TRUE(writer.pushData(announce));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(writer.pushData(Picture(Source(i), 40, 30)));
    EXPECT_EQ(reports.WaitFinish(), NoError);
    writer.stop();

    ASSERT_EQ(reports.paths.size(), 4u);
    // The announced path is also the one the first picture gets. Announcing a name must not make
    // it count as taken, or that picture would become IMG_001_1.
    EXPECT_EQ(reports.paths[0], out + "/IMG_001.jpeg");
    EXPECT_EQ(reports.sizes[0].x, 64);
    EXPECT_EQ(reports.sizes[1].y, 30);
    EXPECT_EQ(reports.finishes, std::vector<int>{NoError});
    // Each JPEG reports once, halfway through its share: (finished pictures + 0.5) / total, which
    // gives about 0.17, 0.5 and 0.83 for three.
    EXPECT_EQ(reports.progress, (std::vector<double>{0.5 / 3, 1.5 / 3, 2.5 / 3}));
    int64_t done = 0, total = 0;
    writer.getProgress(done, total);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(total, 3);
    for (int i = 1; i <= 3; ++i) {
        const std::string path = out + "/IMG_00" + std::to_string(i) + ".jpeg";
        EXPECT_EQ(reports.paths[i], path);
        const JpegInfo info = ReadJpeg(path);
        ASSERT_TRUE(info.ok) << path;
        EXPECT_EQ(info.width, 40);
        const ExifMetaData exif(path);
        // The source has orientation 6 and the comment "Hello". Neither may be read back here,
        // since keeping the prompt was not switched on.
        EXPECT_EQ(exif.getOrientation(), 0);
        EXPECT_EQ(exif.getExifUserCommentString(), "");
        int value = 0, unit = 0;
        exif.getResolution(value, unit);
        EXPECT_EQ(value, 300);  // from the source's JFIF density
        EXPECT_EQ(unit, 2);
    }
}

// A PNG reports progress while its rows are written, unlike the single report of a JPEG. The test
// also covers a folder shared by a group of pictures and names made of two parts.
TEST_F(PictureOutputThreadTest, PngProgressGroupFolderAndKeptPrompt) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    // The trailing slash must not be doubled: the paths expected below hold a single one before
    // "Trip".
    writer.setOutputPath(out + "/");
    writer.setFormat(1);
    writer.setTotal(2);
    writer.setKeepPrompt(true);
    writer.setDpi(300);
    writer.setNameTypes({OriginalName, Upscale});
    ASSERT_TRUE(writer.start());
    // Both records share this string. The writer stores the folder it chose in it, and both
    // pictures must end up in that same folder.
    auto group = std::make_shared<std::string>();
    for (int i = 1; i <= 2; ++i) {
        auto data = Picture(Source(i), 16, 25, true);
        data->folderName = "Trip";
        data->groupFolder = group;
        data->nameInfo.setNameScaleParts(false, false, 0, 2);
        ASSERT_TRUE(writer.pushData(data));
    }
    EXPECT_EQ(reports.WaitFinish(), NoError);
    writer.stop();
    EXPECT_EQ(*group, out + "/Trip/");
    for (int i = 1; i <= 2; ++i) {
        const std::string path = out + "/Trip/IMG_00" + std::to_string(i) + "_x2.png";
        ASSERT_EQ(reports.paths.at(i - 1), path);
        const PngInfo info = ReadPng(path);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.colorType, 6);
        // PNG stores density in pixels per metre: 300 / 0.0254 = 11811.02, stored as 11811.
        EXPECT_EQ(info.physX, 11811u);
        EXPECT_EQ(ExifMetaData(path).getExifUserCommentString(), "Hello");
    }
    // 0.25 when the first picture starts, rows up to 0.5 (exclusive), then 0.75 and rows below 1.
    ASSERT_GE(reports.progress.size(), 4u);
    EXPECT_DOUBLE_EQ(reports.progress.front(), 0.25);
    bool secondStarted = false;
    // With a total of 2, the first picture owns the range from 0.25 to 0.5 and the second starts
    // at 1.5 / 2 = 0.75. Until a value reaches 0.75, each one must lie in the first range, so a
    // row count that ran over into the next picture's share would show.
    for (double p : reports.progress) {
        EXPECT_LT(p, 1.0);
        if (p >= 0.75) secondStarted = true;
        if (!secondStarted) {
            EXPECT_GE(p, 0.25);
            EXPECT_LT(p, 0.5);
        }
    }
    // An exact comparison works here because 0.75 has an exact binary form.
    EXPECT_TRUE(std::find(reports.progress.begin(), reports.progress.end(), 0.75) != reports.progress.end());
}

TEST_F(PictureOutputThreadTest, TakenNamesEmptyNamesAndFailures) {
    {
        // A taken name gets "_1" on the whole name; digits at its end stay.
        std::fclose(std::fopen((out + "/IMG_001.jpeg").c_str(), "wb"));
        Reports reports;
        PictureOutputThread writer;
        reports.Attach(writer);
        writer.setOutputPath(out);
        writer.setTotal(2);
        // No second pass: the composed name is empty and falls back to the source's name.
        writer.setNameTypes({TwoPassAIModel});
        ASSERT_TRUE(writer.start());
        ASSERT_TRUE(writer.pushData(Picture(Source(1), 8, 8)));
        ASSERT_TRUE(writer.pushData(Picture(Source(1), 8, 8)));
        EXPECT_EQ(reports.WaitFinish(), NoError);
        writer.stop();
        // IMG_001.jpeg is already on disk, so the first picture takes _1. The second finds both
        // names taken and takes _2; the number is counted up from the plain name and does not pile
        // up as IMG_001_1_1.
        EXPECT_EQ(reports.paths,
                  (std::vector<std::string>{out + "/IMG_001_1.jpeg", out + "/IMG_001_2.jpeg"}));
    }
    struct Case {
        const char* name;
        int format;
        std::string folderName;
        int width;
        int expected;
        // True where the failure stops the whole batch, after which pushData must refuse records.
        // False where only the one picture is skipped.
        bool endsWriter;
    };
    // A file that cannot be written is named and counted: the batch goes on and ends with
    // PicturesSkipped.
    const Case cases[] = {
        {"format 9", 9, "", 8, SourceNotFound, true},
        {"folder name of nothing", 0, "???", 8, PathNotCreatable, true},
        {"a file where the folder goes", 0, "Blocked", 8, PathNotCreatable, true},
        {"jpeg too wide", 0, "", 70000, PicturesSkipped, false},
    };
    // A regular file under this name makes it impossible to create a folder called Blocked.
    std::fclose(std::fopen((out + "/Blocked").c_str(), "wb"));
    for (const Case& c : cases) {
        Reports reports;
        PictureOutputThread writer;
        reports.Attach(writer);
        writer.setOutputPath(out);
        writer.setFormat(c.format);
        writer.setNameTypes({CustomText});
        // No total is set in this loop, and the single picture is enough to bring the finish code.
        ASSERT_TRUE(writer.start());
        // One row keeps the 70000 wide picture small in memory, yet the width is beyond the 65535
        // that JPEG's 16-bit size field can hold.
        auto data = Picture(Source(2), c.width, 1);
        data->folderName = c.folderName;
        data->nameInfo.setNameCustomText("fail");
        ASSERT_TRUE(writer.pushData(data));
        EXPECT_EQ(reports.WaitFinish(), c.expected) << c.name;
        if (c.endsWriter) {
            EXPECT_FALSE(writer.pushData(Picture(Source(2), 8, 8))) << c.name;
        }
        writer.stop();
        EXPECT_EQ(reports.finishes.size(), 1u) << c.name;
        // A failed picture leaves no file behind.
        EXPECT_FALSE(fs::exists(out + "/fail.jpeg")) << c.name;
    }
    // The file in the way must survive as a file and not be replaced by the folder.
    EXPECT_TRUE(fs::is_regular_file(out + "/Blocked"));
}

// A source whose name holds a control character gets the same file name whether its composed name
// names it or, composed of nothing, its own name stands in: the fast road's and the command line's.
TEST_F(PictureOutputThreadTest, ASourceNameWithAControlCharacterIsNamedAlikeWithOrWithoutParts) {
    const std::string source = dir.Path("a\tb.jpg");
    WriteJpeg(source, 8, 8, true, 1, 72, 72);
    for (const auto& types :
         {std::vector<ExportNameType>{OriginalName}, std::vector<ExportNameType>{TwoPassAIModel}}) {
        // Each round gets its own folder. In a shared one the second round would find a_b.jpeg
        // taken and be given a number, hiding whether the two names agree.
        const std::string folder = out + "/" + std::to_string(types.front());
        fs::create_directories(folder);
        Reports reports;
        PictureOutputThread writer;
        reports.Attach(writer);
        writer.setOutputPath(folder);
        writer.setNameTypes(types);
        ASSERT_TRUE(writer.start());
        ASSERT_TRUE(writer.pushData(Picture(source, 8, 8)));
        EXPECT_EQ(reports.WaitFinish(), NoError);
        writer.stop();
        EXPECT_EQ(reports.paths, std::vector<std::string>{folder + "/a_b.jpeg"}) << types.front();
    }
}

// A record can carry an error in place of a picture. The writer passes that code on as its finish
// code, takes no more records and writes nothing.
TEST_F(PictureOutputThreadTest, FailureRecordEndsTheWriter) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    writer.setOutputPath(out);
    ASSERT_TRUE(writer.start());
    auto failure = std::make_shared<PictureOutputThread::Data>();
    failure->errorInfo = ModelFileError;
    ASSERT_TRUE(writer.pushData(failure));
    EXPECT_EQ(reports.WaitFinish(), ModelFileError);
    EXPECT_FALSE(writer.pushData(Picture(Source(1), 8, 8)));
    writer.stop();
    writer.stop();  // a second stop after the end still returns
    EXPECT_EQ(reports.finishes, std::vector<int>{ModelFileError});
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(PictureOutputThreadTest, StopDuringAPngRemovesItAndReportsInterruption) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    // Counts progress reports: the first comes when the picture starts, the second from its first
    // row.
    std::atomic<int> rowReports{0};
    // The first row report holds the writer until the stop is under way.
    writer.setProcessCallback([&](const double&) {
        if (++rowReports == 2) {
            while (!writer.isStopping()) std::this_thread::yield();
        }
    });
    writer.setOutputPath(out);
    writer.setFormat(1);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(writer.pushData(Picture(Source(1), 64, 64)));
    // Records waiting behind it are released by the stop.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.pushData(Picture(Source(2), 8, 8)));
    while (rowReports < 2) std::this_thread::yield();
    // The writer thread is spinning inside the callback at this point. isStopping() therefore has
    // to turn true before stop() waits for that thread, or both would wait for ever.
    writer.stop();
    EXPECT_EQ(reports.finishes, std::vector<int>{UserInterrupted});
    EXPECT_FALSE(fs::exists(out + "/IMG_001.png"));
    // An empty folder also rules out a partial file left under some other name.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(writer.pushData(Picture(Source(1), 8, 8)));
}

// A push that waits for room in the queue has to be woken by stop() and return false; otherwise
// the thread feeding the writer would hang.
TEST_F(PictureOutputThreadTest, PushBlockedOnAFullQueueReturnsFalseOnStop) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    std::atomic<bool> holding{false};
    // Holds the writer on its first picture, so nothing is taken from the queue while the test
    // fills it.
    writer.setExportInfoCallback([&](const std::shared_ptr<Cell>&, const std::string&, const PairF&) {
        holding = true;
        while (!writer.isStopping()) std::this_thread::yield();
    });
    writer.setOutputPath(out);
    // More than the pictures pushed here, so the batch cannot end by itself before the stop.
    writer.setTotal(10);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(writer.pushData(Picture(Source(1), 8, 8)));
    while (!holding) std::this_thread::yield();
    // The first record is already with the writer, so these four stay in the queue and fill it.
    // One more push has to wait.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(writer.pushData(Picture(Source(1), 8, 8)));
    EXPECT_FALSE(writer.isIdle());
    // Nothing ensures that this push is already waiting when stop() is called. Either order gives
    // false, because a push after the stop is refused as well.
    auto blocked = std::async(std::launch::async, [&] { return writer.pushData(Picture(Source(1), 8, 8)); });
    writer.stop();
    EXPECT_FALSE(blocked.get());
}

// Custom texts that hold separators stay one file name in the export folder; none ends the batch.
TEST_F(PictureOutputThreadTest, NamesNeverLeaveTheExportFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../escape", ".._escape.jpeg"},
        {"x/../../t", "x_.._.._t.jpeg"},
        {"2024/01/31", "2024_01_31.jpeg"},
        {"..", "IMG_001.jpeg"},  // nothing once cleaned: the source's name
    };
    // With this folder present, "x/../../t" would be a working path: taken literally, it leads
    // from out/x up two levels to a file t beside the export folder.
    fs::create_directories(out + "/x");
    const auto before = fs::path(out).parent_path();
    std::vector<std::string> outsideBefore;
    for (const auto& entry : fs::directory_iterator(before)) outsideBefore.push_back(entry.path().string());

    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    writer.setOutputPath(out);
    writer.setTotal(static_cast<int64_t>(cases.size()));
    writer.setNameTypes({CustomText});
    ASSERT_TRUE(writer.start());
    for (const auto& c : cases) {
        auto data = Picture(Source(1), 8, 8);
        data->nameInfo.setNameCustomText(c.first);
        ASSERT_TRUE(writer.pushData(data));
    }
    EXPECT_EQ(reports.WaitFinish(), NoError);
    writer.stop();
    ASSERT_EQ(reports.paths.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each separator becomes an underscore while the dots stay, so "../escape" turns into
        // ".._escape", a plain file name.
        EXPECT_EQ(reports.paths[i], out + "/" + cases[i].second) << cases[i].first;
        EXPECT_TRUE(ReadJpeg(reports.paths[i]).ok) << cases[i].first;
    }
    std::vector<std::string> outsideAfter;
    for (const auto& entry : fs::directory_iterator(before)) outsideAfter.push_back(entry.path().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(outsideBefore.begin(), outsideBefore.end());
    std::sort(outsideAfter.begin(), outsideAfter.end());
    EXPECT_EQ(outsideAfter, outsideBefore);
    EXPECT_TRUE(fs::is_empty(out + "/x"));
}

// A file that appears under the chosen name before the picture is written (another export into
// the same folder) is never overwritten: the picture takes the next number.
TEST_F(PictureOutputThreadTest, AFileThatAppearsUnderTheNameIsNeverOverwritten) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    std::vector<std::string> claimed;
    writer.setExportInfoCallback([&](const std::shared_ptr<Cell>&, const std::string& path, const PairF&) {
        // Another writer claims the name the way a careful one would: only if nothing is there.
        if (FILE* file = std::fopen(path.c_str(), "wbx")) {
            std::fputs("another export", file);
            std::fclose(file);
            // Needs no lock: only the callback adds to it, and the test reads it after stop().
            claimed.push_back(path);
        }
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.paths.push_back(path);
    });
    writer.setOutputPath(out);
    writer.setTotal(2);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(writer.pushData(Picture(Source(1), 8, 8)));
    ASSERT_TRUE(writer.pushData(Picture(Source(1), 8, 8)));
    EXPECT_EQ(reports.WaitFinish(), NoError);
    writer.stop();
    // The name is taken only when the picture is complete: each picture's first name was claimed
    // meanwhile, so it took the next number and announced it.
    ASSERT_EQ(claimed.size(), 2u);
    for (const auto& path : claimed) {
        const auto bytes = ReadFile(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "another export") << path;
    }
    // Two reports per picture: first the name it meant to use, then the one it got. So paths[0]
    // and paths[2] are the claimed names, and paths[1] and paths[3] hold the pictures.
    ASSERT_EQ(reports.paths.size(), 4u) << ::testing::PrintToString(reports.paths);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string path = entry.path().string();
        if (std::find(claimed.begin(), claimed.end(), path) == claimed.end()) written.insert(path);
    }
    EXPECT_EQ(written, (std::set<std::string>{reports.paths[1], reports.paths[3]}));
    for (const auto& path : written) EXPECT_TRUE(ReadJpeg(path).ok) << path;
}

// Two exports of the same pictures into one folder at once: every picture gets its own file.
TEST_F(PictureOutputThreadTest, TwoExportsIntoOneFolderKeepEveryPicture) {
    constexpr int kPictures = 12;
    std::array<Reports, 2> reports;
    std::array<PictureOutputThread, 2> writers;
    for (int w = 0; w < 2; ++w) {
        reports[w].Attach(writers[w]);
        writers[w].setOutputPath(out);
        writers[w].setTotal(kPictures);
        ASSERT_TRUE(writers[w].start());
    }
    // Pushing waits when a queue is full, and 12 pictures are more than it holds. A thread for
    // each writer keeps both exports running side by side.
    std::thread second([&] {
        for (int i = 0; i < kPictures; ++i) writers[1].pushData(Picture(Source(1), 8, 8));
    });
    for (int i = 0; i < kPictures; ++i) writers[0].pushData(Picture(Source(1), 8, 8));
    second.join();
    EXPECT_EQ(reports[0].WaitFinish(), NoError);
    EXPECT_EQ(reports[1].WaitFinish(), NoError);
    for (auto& writer : writers) writer.stop();
    std::set<std::string> paths;
    for (auto& r : reports) paths.insert(r.paths.begin(), r.paths.end());
    EXPECT_EQ(paths.size(), 2u * kPictures);
    // Counts everything in the folder, so a leftover temporary file would fail the test just as a
    // lost picture would.
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())),
              2u * kPictures);
    for (const auto& path : paths) EXPECT_TRUE(ReadJpeg(path).ok) << path;
}

namespace {

// The chunk types of a PNG file in order, read straight from its bytes.
std::vector<std::string> PngChunks(const std::string& path, std::vector<std::string>* texts = nullptr) {
    const auto bytes = ReadFile(path);
    std::vector<std::string> types;
    // Skips the 8-byte PNG signature. A chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte checksum, so the next one starts 12 + length bytes on: IHDR at 8 with 13
    // bytes of data leads to 33.
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
        const std::string type(bytes.begin() + static_cast<long>(at) + 4,
                               bytes.begin() + static_cast<long>(at) + 8);
        types.push_back(type);
        if (texts && (type == "tEXt" || type == "zTXt" || type == "iTXt")) {
            const auto begin = bytes.begin() + static_cast<long>(at) + 8;
            // A text chunk begins with its keyword, so the first 40 bytes are enough to recognise
            // it.
            texts->push_back(std::string(begin, begin + std::min<long>(length, 40)));
        }
        at += 12 + length;
    }
    return types;
}

// EXIF tags as exiftool reads them (numeric values), by tag name.
std::map<std::string, std::string> ExifToolTags(const std::string& path) {
    std::map<std::string, std::string> tags;
    const std::string command = "exiftool -args -n -EXIF:all '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return tags;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Splits at the first equals sign, so a value that contains one stays whole.
        const size_t equals = text.find('=');
        if (text.size() > 1 && text[0] == '-' && equals != std::string::npos)
            tags[text.substr(1, equals - 1)] = text.substr(equals + 1);
        else
            tags["(output)"] += text;
    }
    pclose(pipe);
    return tags;
}

}  // namespace

// The EXIF block of a PNG lands in the standard eXIf chunk ahead of the pixels, where a reader
// other than Exiv2 finds orientation, resolution, camera data and the kept prompt.
TEST_F(PictureOutputThreadTest, PngExifIsAStandardChunkThatOtherReadersFind) {
    Reports reports;
    PictureOutputThread writer;
    reports.Attach(writer);
    writer.setOutputPath(out);
    writer.setFormat(1);
    writer.setKeepPrompt(true);
    writer.setDpi(300);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(writer.pushData(Picture(Source(1), 20, 10, true)));
    EXPECT_EQ(reports.WaitFinish(), NoError);
    writer.stop();
    const std::string path = out + "/IMG_001.png";

    std::vector<std::string> texts;
    const auto chunks = PngChunks(path, &texts);
    const auto exif = std::find(chunks.begin(), chunks.end(), "eXIf");
    ASSERT_NE(exif, chunks.end());
    // Compares positions in the chunk list: the EXIF chunk must come before the first IDAT.
    EXPECT_LT(exif - chunks.begin(), std::find(chunks.begin(), chunks.end(), "IDAT") - chunks.begin());
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "eXIf"), 1);
    // "Raw profile" opens the keyword of the older way to keep EXIF in a PNG, inside a text chunk.
    // Such a second copy could contradict the eXIf chunk.
    for (const auto& text : texts) EXPECT_EQ(text.find("Raw profile"), std::string::npos) << text;

    const auto tags = ExifToolTags(path);
    ASSERT_TRUE(tags.count("Orientation"))
        << "exiftool (libimage-exiftool-perl) said: " << tags.count("(output)");
    EXPECT_EQ(tags.at("Orientation"), "1");  // the source's 6: the pixels are upright already
    EXPECT_EQ(tags.at("XResolution"), "300");
    EXPECT_EQ(tags.at("YResolution"), "300");
    EXPECT_EQ(tags.at("ResolutionUnit"), "2");
    EXPECT_EQ(tags.at("UserComment"), "Hello");
    EXPECT_EQ(tags.at("Model"), "Fixture Camera");
    // The width of the exported picture; the source is 32 wide.
    EXPECT_EQ(tags.at("ExifImageWidth"), "20");
    // A thumbnail carried over from the source would not show the exported pixels.
    EXPECT_EQ(tags.count("ThumbnailOffset"), 0u);
    // Our own reader finds the same block.
    EXPECT_EQ(ExifMetaData(path).getExifUserCommentString(), "Hello");
}
