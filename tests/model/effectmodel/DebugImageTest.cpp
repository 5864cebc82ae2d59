// Debug images: where they go (the desktop's "NuvrelTest", found through the XDG user folders) and
// what is written (channel order, HDR for float pictures, nothing for unsupported ones).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/foundation/utils/FileTestSupport.h"
#include "src/model/effectmodel/DebugImage.h"

namespace {

// Points HOME and the XDG configuration at a temporary folder whose user folders name "Schreibtisch"
// as the desktop, and restores both afterwards.
class DebugImageTest : public ::testing::Test {
protected:
    // The old values are saved before the first setenv. In the other order TearDown would put the
    // temporary paths back.
    void SetUp() override {
        Save("HOME", savedHome);
        Save("XDG_CONFIG_HOME", savedConfig);
        const std::string config = home.path + "/.config";
        std::filesystem::create_directories(config);
        // $HOME is written literally, so the code that reads the file has to expand it. The
        // unnamed stream closes at the end of the statement, which puts the line on disk before
        // anything looks for it.
        std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
        std::filesystem::create_directories(home.path + "/Schreibtisch");
        ::setenv("HOME", home.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Only the desktop folder is created above. This one is left out on purpose, as creating
        // it is part of what MakeDebugImagePath has to do.
        debugFolder = home.path + "/Schreibtisch/NuvrelTest";
    }
    void TearDown() override {
        Restore("HOME", savedHome);
        Restore("XDG_CONFIG_HOME", savedConfig);
    }

    // The slot stays empty if the variable is not set, which Restore needs to tell unset from set
    // to an empty string. The text is copied because the pointer from getenv may no longer hold
    // after a later setenv.
    static void Save(const char* name, std::optional<std::string>& slot) {
        if (const char* value = std::getenv(name)) slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    testsupport::TempFolder home;
    std::string debugFolder;
    std::optional<std::string> savedHome, savedConfig;
};

// An RGB(A) picture whose channels differ, so a lost channel swap shows.
cv::Mat Picture(int type) {
    cv::Mat mat(4, 6, type);
    const int channels = mat.channels();
    for (int r = 0; r < mat.rows; ++r)
        for (int c = 0; c < mat.cols; ++c)
            for (int k = 0; k < channels; ++k) {
                // At row 1, column 2 the channels are 13, 23 and 33. The largest value is 40 + 3 +
                // 5 = 48, so bytes do not overflow and floats, divided by 64, stay at or below
                // 0.75.
                const double v = 10 * (k + 1) + r + c;
                // Only 8-bit and 32-bit float pictures get values. Another depth would be returned
                // uninitialised, so a test that needs one converts a float picture.
                if (mat.depth() == CV_8U) {
                    mat.ptr<uint8_t>(r)[c * channels + k] = static_cast<uint8_t>(v);
                } else if (mat.depth() == CV_32F) {
                    mat.ptr<float>(r)[c * channels + k] = static_cast<float>(v / 64.0);
                }
            }
    return mat;
}

}  // namespace

TEST_F(DebugImageTest, UnnamedImagesAreNumberedIntoTheDesktopFolder) {
    std::string name, folder;
    // Name and folder go in empty and come back filled, as the checks below show.
    const std::string path = MakeDebugImagePath(name, folder, false);
    EXPECT_EQ(folder, debugFolder);
    EXPECT_TRUE(std::filesystem::is_directory(debugFolder));
    // The starting number is read from the name, since other tests in the same process may already
    // have used some. stoi stops at the dot.
    const int first = std::stoi(name);
    EXPECT_EQ(name, std::to_string(first) + ".png");
    EXPECT_EQ(path, debugFolder + "/" + name);

    const cv::Mat rgb = Picture(CV_8UC3);
    ASSERT_TRUE(SaveMatImage(rgb, "", ""));
    // Each unnamed image uses up one number, so SaveMatImage gets the next. PNG and HDR names
    // share the count, which is why the HDR name below is at first + 2.
    const std::string written = debugFolder + "/" + std::to_string(first + 1) + ".png";
    const cv::Mat back = cv::imread(written, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.type(), CV_8UC3) << written;
    // The file holds BGR, as image files do: blue first.
    EXPECT_EQ(back.at<cv::Vec3b>(1, 2), cv::Vec3b(33, 23, 13));

    std::string hdrName, hdrFolder;
    MakeDebugImagePath(hdrName, hdrFolder, true);
    EXPECT_EQ(hdrName, std::to_string(first + 2) + ".hdr");
}

TEST(DebugImagePathTest, NamesKeepOrGetTheirExtension) {
    struct Case {
        const char* name;
        bool hdr;
        const char* expected;
    };
    // Only the extension that fits the format is kept, and case matters: "shot.png" for HDR and
    // "shot.PNG" for PNG both get a second one. The dot in "a.b/c" belongs to a folder and does
    // not count as an extension.
    const Case cases[] = {
        {"shot.png", false, "shot.png"},     {"shot.png", true, "shot.png.hdr"},
        {"shot.PNG", false, "shot.PNG.png"}, {"shot.hdr", true, "shot.hdr"},
        {"shot", false, "shot.png"},         {"a.b/c", true, "a.b/c.hdr"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        std::string folder = "/some/where";
        EXPECT_EQ(MakeDebugImagePath(name, folder, c.hdr), std::string("/some/where/") + c.expected);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(folder, "/some/where");
    }
}

TEST_F(DebugImageTest, FloatPicturesAreWrittenAsHdr) {
    testsupport::TempFolder out;
    const cv::Mat rgb = Picture(CV_32FC3);
    // The picture's depth decides the format, not the name, so the file is called shot.png.hdr.
    ASSERT_TRUE(SaveMatImage(rgb, "shot.png", out.path));
    const cv::Mat back = cv::imread(out.path + "/shot.png.hdr", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.type(), CV_32FC3);
    const cv::Vec3f expected = rgb.at<cv::Vec3f>(2, 3);
    // The channels here are 15/64, 25/64 and 35/64. They are far enough apart that swapped
    // channels fall outside the 2% tolerance.
    const cv::Vec3f got = back.at<cv::Vec3f>(2, 3);
    // Radiance HDR keeps about 1% precision; channels come back in BGR order.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[2 - k], expected[k], 0.02 * expected[k]) << k;

    // RGBA float loses its alpha (the format has none); half float goes the same way.
    ASSERT_TRUE(SaveMatImage(Picture(CV_32FC4), "rgba", out.path));
    EXPECT_EQ(cv::imread(out.path + "/rgba.hdr", cv::IMREAD_UNCHANGED).type(), CV_32FC3);
    cv::Mat half;
    // convertTo changes only the depth, so this is a three-channel half-float picture.
    rgb.convertTo(half, CV_16F);
    ASSERT_TRUE(SaveMatImage(half, "half", out.path));
    EXPECT_EQ(cv::imread(out.path + "/half.hdr", cv::IMREAD_UNCHANGED).type(), CV_32FC3);
}

TEST_F(DebugImageTest, RgbaAndGreyPicturesAreWrittenAsPng) {
    testsupport::TempFolder out;
    ASSERT_TRUE(SaveMatImage(Picture(CV_8UC4), "rgba", out.path));
    const cv::Mat rgba = cv::imread(out.path + "/rgba.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(rgba.type(), CV_8UC4);
    // Red and blue change places while alpha, 40, stays last.
    EXPECT_EQ(rgba.at<cv::Vec4b>(0, 0), cv::Vec4b(30, 20, 10, 40));

    ASSERT_TRUE(SaveMatImage(Picture(CV_8UC1), "grey.png", out.path));
    const cv::Mat grey = cv::imread(out.path + "/grey.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(grey.type(), CV_8UC1);
    // A single channel needs no swap: 10 + 3 + 5 = 18.
    EXPECT_EQ(grey.at<uint8_t>(3, 5), 18);
}

TEST_F(DebugImageTest, UnsupportedPicturesWriteNothing) {
    testsupport::TempFolder out;
    // Depth and channel count must both fit. Two 8-bit channels or a single float channel are
    // refused although their depths are supported in other pictures.
    for (int type : {CV_16UC3, CV_8UC2, CV_32FC1, CV_16SC4}) {
        EXPECT_FALSE(SaveMatImage(cv::Mat(2, 2, type, cv::Scalar::all(1)), "x", out.path)) << type;
    }
    EXPECT_FALSE(SaveMatImage(cv::Mat(), "empty", out.path));
    // Checked after all refusals, so a file left behind by any of them would show.
    EXPECT_TRUE(std::filesystem::is_empty(out.path));
}

TEST_F(DebugImageTest, UnwritableFolderFailsCleanly) {
    testsupport::TempFolder out;
    // A plain file stands where the folder should be, so nothing can be created below it. Unlike
    // removed write permission, this also stops a test run as root.
    const std::string blocked = out.path + "/file";
    std::ofstream(blocked) << "in the way";
    // The failure must come back as false; an exception leaving SaveMatImage would fail the test.
    EXPECT_FALSE(SaveMatImage(Picture(CV_8UC3), "x", blocked));
    EXPECT_FALSE(std::filesystem::exists(blocked + "/x.png"));
}
