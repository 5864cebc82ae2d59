/*
 * Checks how LUT files become tables of floats, by writing small files to a temporary folder and
 * loading them through LoadLUTData. The extension picks the route: ".cube" text goes to the
 * parser, images are opened through a host service, and the rest goes to OpenColorIO. A successful
 * load fills the data, the edge size and the kind flags of the LUTData; a refused one returns
 * false and leaves the data null. Entry k occupies three consecutive floats from k * 3, with red
 * varying fastest. The image tests need host callbacks registered, and the OpenColorIO test needs
 * its configuration initialised first.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "src/effects/lut/LUTReader.h"
#include "src/effects/lut/OCIOConfig.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running at the same time out of each other's
// files. Creating a folder that already exists is not an error, so each call may do it.
fs::path TestFolder() {
    fs::path folder = fs::temp_directory_path() / ("pm_lut_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

std::string WriteFile(const std::string& name, const std::string& content) {
    const fs::path path = TestFolder() / name;
    // Binary mode keeps "\r\n" and the byte order mark exactly as given. The stream is a
    // temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// Eight distinct rows of an edge-2 table: entry k holds (k, k + 0.5, k / 10) / 10.
std::string EightRows(int count = 8) {
    // Row k = 3 reads "0.3 0.35 0.03". No two rows or channels follow the same pattern, so a
    // shifted entry or swapped channel shows up. A count below 8 makes a table that is too short
    // for edge 2.
    std::string rows;
    for (int k = 0; k < count; ++k) {
        char row[96];
        std::snprintf(row, sizeof row, "%g %g %g\n", k / 10.0, (k + 0.5) / 10.0, k / 100.0);
        rows += row;
    }
    return rows;
}

std::shared_ptr<LUTData> Load(const std::string& path, bool& ok) {
    // The record is returned even when loading fails, so that callers can check that its data
    // stayed null. The file name is part of the id, which keeps the records of different files
    // apart.
    auto lut = std::make_shared<LUTData>("uuid-" + fs::path(path).filename().string(), path);
    ok = LoadLUTData(lut);
    return lut;
}

}  // namespace

// Each case changes one thing in an otherwise good edge-2 file, so a wrong verdict points at a
// single rule. Keywords are case-sensitive while the file extension is not.
TEST(LUTReader, CubeFilesAcceptedOrRejected) {
    struct Case {
        const char* name;
        std::string content;
        bool accepted;
    };
    const std::string size2 = "LUT_3D_SIZE 2\n";
    // Some verdicts need explaining. A title needs only its opening quote. Reading stops after 2 x
    // 2 x 2 = 8 rows, so "comments.cube" with its 12 rows and "long.cube" with junk at the end
    // both pass. A fourth number on a row is ignored, but two numbers are too few. An empty line
    // is skipped, whereas one holding only blanks is refused. DOMAIN_MIN 0 0 1 fails because the
    // third channel then meets the default maximum of 1 and has no width.
    const std::vector<Case> cases = {
        {"plain.cube", size2 + EightRows(), true},
        {"upper.CUBE", size2 + EightRows(), true},
        {"title.cube", "TITLE \"a look\"\n" + size2 + EightRows(), true},
        {"title_unclosed.cube", "TITLE \"a look\n" + size2 + EightRows(), true},
        {"title_unquoted.cube", "TITLE look\n" + size2 + EightRows(), false},
        {"title_twice.cube", "TITLE \"a\"\nTITLE \"b\"\n" + size2 + EightRows(), false},
        {"size1.cube", "LUT_3D_SIZE 1\n0 0 0\n", false},
        {"size257.cube", "LUT_3D_SIZE 257\n" + EightRows(), false},
        {"size_word.cube", "LUT_3D_SIZE two\n" + EightRows(), false},
        {"input_range.cube", "LUT_3D_INPUT_RANGE 0 1\n" + size2 + EightRows(), false},
        {"lowercase.cube", "lut_3d_size 2\n" + EightRows(), false},
        {"min_twice.cube", "DOMAIN_MIN 0 0 0\nDOMAIN_MIN 0 0 0\n" + size2 + EightRows(), false},
        {"both_sizes.cube", "LUT_1D_SIZE 2\n" + size2 + EightRows(), false},
        {"one_d.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", false},
        {"no_size.cube", EightRows(), false},
        {"bom.cube", "\xEF\xBB\xBF" + size2 + EightRows(), false},
        {"comments.cube",
         "# made by a test\n\n" + size2 + "\r\n" + EightRows(4) + "# middle\n\n" + EightRows().substr(0),
         true},
        {"indented_comment.cube", "  # note\n" + size2 + EightRows(), false},
        {"blank_line.cube", "   \n" + size2 + EightRows(), false},
        {"two_numbers.cube", size2 + "0 0\n" + EightRows(7), false},
        {"four_numbers.cube", size2 + "0 0 0 9\n" + EightRows(7), true},
        {"short.cube", size2 + EightRows(7), false},
        {"long.cube", size2 + EightRows() + "0.9 0.9 0.9\nnot a row\n", true},
        {"bad_domain.cube", "DOMAIN_MIN 0 0 1\n" + size2 + EightRows(), false},
        {"domain_short.cube", "DOMAIN_MAX 1 1\n" + size2 + EightRows(), false},
        // Bounds, or a domain width, beyond the float range would make the domain's scale 0 or infinite.
        {"domain_infinite_max.cube", "DOMAIN_MAX 1 1e39 1\n" + size2 + EightRows(), false},
        {"domain_infinite_min.cube", "DOMAIN_MIN -1e39 0 0\n" + size2 + EightRows(), false},
        {"domain_wide_finite.cube", "DOMAIN_MIN -1e30 0 0\nDOMAIN_MAX 1e30 1 1\n" + size2 + EightRows(),
         true},
        {"domain_width_infinite.cube", "DOMAIN_MIN -3e38 0 0\nDOMAIN_MAX 3e38 1 1\n" + size2 + EightRows(),
         false},
        // An entry beyond the float range would be an infinite colour; one below it is 0.
        {"row_infinite.cube", size2 + "0 1e39 0\n" + EightRows(7), false},
        {"row_tiny.cube", size2 + "0 1e-50 0\n" + EightRows(7), true},
        {"header_only.cube", size2, false},
        {"empty.cube", "", false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        auto lut = Load(WriteFile(c.name, c.content), ok);
        EXPECT_EQ(ok, c.accepted) << c.name;
        // The result and the data pointer must agree: a refused file may not leave a partly filled
        // table behind.
        EXPECT_EQ(lut->data != nullptr, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(lut->size, 2) << c.name;
            EXPECT_FALSE(lut->is2D);
            EXPECT_FALSE(lut->isOCIO);
        }
    }
}

// A refused ".cube" file is named in the log with the reason, once however often the effect asks for
// it again; a size that is not a whole number is no size.
TEST(LUTReader, RefusedCubeFilesAreLoggedOnceWithTheirReason) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason;  // a part of the logged reason
    };
    const std::string size2 = "LUT_3D_SIZE 2\n";
    // The file names differ from those in the test above, so no path here has already been refused
    // there. The reasons count rows from 1 and give the full number expected, as in "7 of its 8
    // rows" for edge 2.
    const std::vector<Case> cases = {
        {"size_fraction.cube", "LUT_3D_SIZE 2.5\n" + EightRows(), "LUT_3D_SIZE"},
        {"size_trailing_word.cube", "LUT_3D_SIZE 2 two\n" + EightRows(), "LUT_3D_SIZE"},
        {"size257_logged.cube", "LUT_3D_SIZE 257\n" + EightRows(), "LUT_3D_SIZE"},
        {"no_size_logged.cube", EightRows(), "LUT_3D_SIZE"},
        {"one_d_logged.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", "LUT_1D_SIZE"},
        {"keyword.cube", "LUT_3D_INPUT_RANGE 0 1\n" + size2 + EightRows(), "LUT_3D_INPUT_RANGE"},
        {"title_logged.cube", "TITLE look\n" + size2 + EightRows(), "TITLE"},
        {"domain_logged.cube", "DOMAIN_MIN 0 0 1\n" + size2 + EightRows(), "DOMAIN_MIN"},
        {"short_logged.cube", size2 + EightRows(7), "7 of its 8 rows"},
        {"row_logged.cube", size2 + "0 0\n" + EightRows(7), "row 1"},
        {"header_only_logged.cube", size2, "ends before"},
        {"empty_logged.cube", "", "no LUT_3D_SIZE"},
    };
    std::vector<CLogRecord> lines;
    CLogSetLogFunc([&lines](const CLogRecord& record) { lines.push_back(record); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, so it is emptied before each one.
        lines.clear();
        const std::string path = WriteFile(c.name, c.content);
        auto lut = std::make_shared<LUTData>(std::string("uuid-") + c.name, path);
        for (int asked = 0; asked < 3; ++asked) EXPECT_FALSE(LoadLUTData(lut));
        EXPECT_EQ(lut->data, nullptr);
        int naming = 0;
        for (const CLogRecord& line : lines) {
            // Other messages may arrive during a load; only those naming this file count.
            if (line.message.find(path) == std::string::npos) continue;
            ++naming;
            EXPECT_EQ(line.level, LOGLEVEL_WARN);
            EXPECT_NE(line.message.find(c.reason), std::string::npos) << line.message;
        }
        EXPECT_EQ(naming, 1);
    }
    // The same text through the parser alone gives the same answer and its reason.
    std::unique_ptr<float[]> table;
    int size = 0;
    std::array<float, 3> low{}, high{};
    std::string reason;
    // ParseCubeText works on text alone and hands its reason back through the last argument, so it
    // can be tested without a file or a log.
    EXPECT_FALSE(ParseCubeText("LUT_3D_SIZE 2.5\n" + EightRows(), table, size, low, high, &reason));
    EXPECT_NE(reason.find("whole number"), std::string::npos) << reason;
    // A good file says nothing.
    lines.clear();
    bool ok = false;
    // The blank and carriage return after the size are tolerated, in contrast to the extra word in
    // "2 two".
    Load(WriteFile("good_quiet.cube", "LUT_3D_SIZE 2 \r\n" + EightRows()), ok);
    EXPECT_TRUE(ok);
    for (const CLogRecord& line : lines) EXPECT_LT(line.level, LOGLEVEL_WARN) << line.message;
    // The log function captures the local vector by reference, so it must be removed before the
    // test returns. No ASSERT stands above it that could leave early.
    CLogSetLogFunc(nullptr);
}

TEST(LUTReader, CubeRowsInFileOrderWithCommentsBetween) {
    // Comments and empty lines between rows do not shift the entries.
    std::string rows = EightRows();
    // The insertion point is just after the first row's line break, so entry 0 comes before the
    // comment and entries 1 to 7 after it.
    rows.insert(rows.find('\n') + 1, "# between rows\n\n");
    bool ok = false;
    auto lut = Load(WriteFile("order.cube", "LUT_3D_SIZE 2\n" + rows), ok);
    ASSERT_TRUE(ok);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(lut->data[k * 3 + 0], k / 10.0, 1e-6) << k;
        EXPECT_NEAR(lut->data[k * 3 + 1], (k + 0.5) / 10.0, 1e-6) << k;
        EXPECT_NEAR(lut->data[k * 3 + 2], k / 100.0, 1e-6) << k;
    }
}

// Entries are kept as written (the drawing clamps after interpolating), and the domain is the
// table's input range, not a bound on its entries.
TEST(LUTReader, CubeValuesKeptAsWrittenWithTheirDomain) {
    // Seven rows that complete the table after each file's own first row. The last value, 1e-50,
    // is too small for a float and must read as 0 rather than make the row invalid.
    const std::string rest = "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n1 1 1e-50\n";
    bool ok = false;
    auto lut = Load(WriteFile("unclamped.cube", "LUT_3D_SIZE 2\n1.2 -0.1 0.5\n" + rest), ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(lut->data[0], 1.2f);
    EXPECT_FLOAT_EQ(lut->data[1], -0.1f);
    EXPECT_FLOAT_EQ(lut->data[2], 0.5f);
    EXPECT_EQ(lut->data[7 * 3 + 2], 0.0f);
    // Without DOMAIN lines the range defaults to 0 to 1, even though the entries 1.2 and -0.1 lie
    // outside it.
    EXPECT_EQ(lut->domainMin, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(lut->domainMax, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));

    lut = Load(WriteFile("domain.cube",
                         "DOMAIN_MIN -0.5 0 0.25\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 2\n3 -0.1 0.5\n" + rest),
               ok);
    ASSERT_TRUE(ok);
    // The entry 3 exceeds the domain maximum of 2 and is still stored unchanged.
    EXPECT_FLOAT_EQ(lut->data[0], 3.0f);
    EXPECT_FLOAT_EQ(lut->data[1], -0.1f);
    EXPECT_EQ(lut->domainMin, (std::array<float, 3>{-0.5f, 0.0f, 0.25f}));
    EXPECT_EQ(lut->domainMax, (std::array<float, 3>{2.0f, 2.0f, 2.0f}));
}

TEST(LUTReader, LargestCubeEdgeAndLongLines) {
    bool ok = false;
    std::string rows;
    // 256 cubed is 16,777,216 rows of six bytes, about 100 MB of text. Edge 256 is the largest
    // accepted; the case table above refuses 257.
    for (int k = 0; k < 256 * 256 * 256; ++k) rows += "1 1 1\n";
    auto lut = Load(WriteFile("edge256.cube", "LUT_3D_SIZE 256\n" + rows), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lut->size, 256);
    const size_t last = 256u * 256u * 256u - 1;
    // Reading the very last entry shows that the whole table was filled.
    EXPECT_FLOAT_EQ(lut->data[last * 3], 1.0f);

    // A line longer than 1023 bytes arrives in pieces: the tail piece is not a row.
    std::string longRow = "0 0 0" + std::string(1100, ' ') + "x\n";
    lut = Load(WriteFile("longline.cube", "LUT_3D_SIZE 2\n" + longRow + EightRows(7)), ok);
    EXPECT_FALSE(ok);
}

TEST(LUTReader, VanishedCubeIsAFailedLoad) {
    auto lut = std::make_shared<LUTData>("gone", (TestFolder() / "missing.cube").string());
    // A file that cannot be opened must be reported through the return value, not by an exception.
    EXPECT_NO_THROW(EXPECT_FALSE(LoadLUTData(lut)));
    EXPECT_EQ(lut->data, nullptr);
}

TEST(LUTReader, ParseLUTRowPlacesEntry) {
    // The table starts at -1, a value none of the rows contain, so an entry that was never written
    // stands out.
    std::vector<float> table(8 * 3, -1.0f);
    // Indices 1, 0, 1 at edge 2 land on entry 4 + 0 + 1 = 5, whose floats start at 15. Leading
    // blanks, tabs, exponents and trailing text are all accepted.
    EXPECT_TRUE(ParseLUTRow("  0.25\t0.5 7e-1 trailing\n", 1, 0, 1, 2, table.data()));
    EXPECT_FLOAT_EQ(table[5 * 3 + 0], 0.25f);
    EXPECT_FLOAT_EQ(table[5 * 3 + 1], 0.5f);
    EXPECT_FLOAT_EQ(table[5 * 3 + 2], 0.7f);
    EXPECT_TRUE(ParseLUTRow("1.5 -0.25 40\n", 0, 0, 0, 2, table.data()));
    EXPECT_FLOAT_EQ(table[0], 1.5f);
    EXPECT_FLOAT_EQ(table[1], -0.25f);
    EXPECT_FLOAT_EQ(table[2], 40.0f);
    // A row needs three finite numbers: nan, a missing third value and one beyond the float range
    // are each refused.
    EXPECT_FALSE(ParseLUTRow("0.1 nan 0.2\n", 0, 0, 0, 2, table.data()));
    EXPECT_FALSE(ParseLUTRow("0.1 0.2\n", 0, 0, 0, 2, table.data()));
    EXPECT_FALSE(ParseLUTRow("0.1 -1e39 0.2\n", 0, 0, 0, 2, table.data()));
}

// The image host of these tests: the application opens LUT images with OpenCV.
namespace {

// Counts of images handed out and handed back. They outlive a single test, so the test that
// compares them resets them first.
int gOpened = 0;
int gFreed = 0;

void OpenImage(const char* path, int32_t* width, int32_t* height, void** pixels) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    // On an unreadable file the outputs stay untouched, so the caller has to have set them
    // beforehand to recognise the failure.
    if (bgr.empty()) return;
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    // The pixels are copied because the Mat frees its own on return. The caller owns this array
    // and must give it back through FreeImage, whose delete[] matches this new[]. A single memcpy
    // is enough because cvtColor allocates the result without row padding.
    auto* bytes = new uint8_t[rgba.total() * 4];
    std::memcpy(bytes, rgba.data, rgba.total() * 4);
    *width = rgba.cols;
    *height = rgba.rows;
    *pixels = bytes;
    ++gOpened;
}

void FreeImage(const void* pixels) {
    delete[] static_cast<const uint8_t*>(pixels);
    ++gFreed;
}

int32_t Service(const char* name, void* param, void*) {
    // The only request answered is the one for the image functions; any other name, or a null
    // record, gives -1.
    if (std::strcmp(name, "GetStaticOpenImage") != 0 || param == nullptr) return -1;
    *static_cast<StaticOpenImageFunctions*>(param) = {OpenImage, FreeImage};
    return 0;
}

class ImageHost : public ::testing::Test {
protected:
    void SetUp() override {
        host.InvokeService = Service;
        // Registers the fixture's own member, so the tear-down has to unregister it before the
        // fixture is destroyed.
        SetHostCallbacks(&host);
    }
    void TearDown() override { SetHostCallbacks(nullptr); }

    static std::string WritePng(const std::string& name, int width, int height) {
        // OpenCV stores blue first: blue is x * 7 + y, green is y and red is x, each modulo 256.
        // The three formulas differ, so swapped channels or swapped axes are caught.
        cv::Mat image(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(uint8_t((x * 7 + y) % 256), uint8_t(y % 256), uint8_t(x % 256));
        const std::string path = (TestFolder() / name).string();
        cv::imwrite(path, image);
        return path;
    }
    PluginHostInterface host;
};

}  // namespace

TEST_F(ImageHost, LutImagesBySize) {
    bool ok = false;
    gOpened = gFreed = 0;
    // The edge follows from the pixel count: 64 x 64 = 4096 = 16 cubed, and 4096 x 64 = 262,144 =
    // 64 cubed. The upper-case extension must still be taken for an image.
    auto lut = Load(WritePng("square.PNG", 64, 64), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lut->size, 16);
    EXPECT_TRUE(lut->is2D);
    // Pixel (x 5, y 2) is entry 2 * 64 + 5; OpenCV wrote it blue-green-red.
    const size_t k = 2 * 64 + 5;
    EXPECT_NEAR(lut->data[k * 3 + 0], 5 / 255.0, 1e-6);
    EXPECT_NEAR(lut->data[k * 3 + 1], 2 / 255.0, 1e-6);
    EXPECT_NEAR(lut->data[k * 3 + 2], (5 * 7 + 2) / 255.0, 1e-6);

    lut = Load(WritePng("strip.png", 4096, 64), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lut->size, 64);

    // 100 x 100 = 10,000 is not a cube number, while 1024 x 32 is 32 cubed and fails for the
    // reason given below for the 256 x 128 image.
    for (auto [w, h] : {std::pair{100, 100}, std::pair{1024, 32}}) {
        lut = Load(WritePng("bad" + std::to_string(w) + ".png", w, h), ok);
        EXPECT_FALSE(ok) << w << "x" << h;
        EXPECT_EQ(lut->data, nullptr);
    }
    // 32^3 pixels form no square tiles: refused rather than drawn wrongly.
    lut = Load(WritePng("edge32.png", 256, 128), ok);
    EXPECT_FALSE(ok);
    // The refused images count too: a rejection after opening must still free the pixels.
    EXPECT_EQ(gOpened, gFreed) << "every opened image is handed back";
}

TEST(LUTReader, LutImageWithoutHostIsRejected) {
    bool ok = true;
    // Cleared explicitly, so that the result does not depend on which tests ran before.
    SetHostCallbacks(nullptr);
    auto lut = Load(WriteFile("nohost.png", "x"), ok);
    EXPECT_FALSE(ok);
}

TEST(LUTReader, OpenColorIOBakesEdge32) {
    ASSERT_TRUE(OCIOConfig::Instance().Init(PM_TEST_SOURCE_OCIO_CONFIG));
    // An identity in Sony's ".spi3d" form, which OpenColorIO reads and we do not.
    std::string text = "SPILUT 1.0\n3 3\n32 32 32\n";
    // Each line carries its own three indices, so the blue-fastest order written here need not
    // match the red-fastest order of the loaded table.
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b) {
                char row[128];
                std::snprintf(row, sizeof row, "%d %d %d %.7f %.7f %.7f\n", r, g, b, r / 31.0, g / 31.0,
                              b / 31.0);
                text += row;
            }
    bool ok = false;
    auto lut = Load(WriteFile("identity.spi3d", text), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lut->size, 32);
    EXPECT_TRUE(lut->isOCIO);
    EXPECT_FALSE(lut->is2D);
    double worst = 0.0;
    for (int k = 0; k < 32 * 32 * 32; ++k) {
        // Splits k into red, green and blue with red fastest. For k = 1057 that gives 1, 1, 1, as
        // 1057 = 1024 + 32 + 1.
        const int index[3] = {k % 32, (k / 32) % 32, k / 1024};
        for (int c = 0; c < 3; ++c) {
            // The baked grid runs from -0.125 at index 0 to 1.125 at index 31, a step of about
            // 0.0403. Index 3 gives -0.004 and is expected as 0; index 4 gives 0.036 and is
            // expected unchanged.
            const double grid = -0.125 + 1.25 * index[c] / 31.0;
            // A 3-D table has no values outside its domain: the grid's margins clamp to it.
            const double expected = std::clamp(grid, 0.0, 1.0);
            // Only the largest deviation is kept, so a wrong table gives one failure instead of up
            // to 98,304.
            worst = std::max(worst, std::abs(lut->data[k * 3 + c] - expected));
        }
    }
    EXPECT_LT(worst, 1e-4);

    // Extensions without a reader of ours, a missing dot included, go to OpenColorIO.
    lut = Load(WriteFile("no_extension", "not a lut"), ok);
    EXPECT_FALSE(ok);
    lut = Load(WriteFile("look.3dl", "garbage"), ok);
    EXPECT_FALSE(ok);
}
