// OpenCV's codec module loaded on first use: not before, then the same results as OpenCV's own
// calls, checked with PIL as the independent reader and writer.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include "src/foundation/utils/OpenCVCodecs.h"

namespace {

// PIL's answer to a short script about `path`, or "" when Python failed.
std::string AskPil(const std::string& script, const std::string& path) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; " + script + "\" '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    return ::pclose(pipe) == 0 ? out : std::string();
}

cv::Mat Sample() {
    // Blue-green-red order, as OpenCV keeps its pictures.
    cv::Mat picture(24, 40, CV_8UC3, cv::Scalar(10, 20, 200));
    picture(cv::Rect(0, 0, 8, 6)).setTo(cv::Scalar(250, 40, 5));
    return picture;
}

}  // namespace

TEST(OpenCVCodecs, TheModuleIsLoadedOnTheFirstCallOnly) {
    // In a child process: whatever other cases of this program did stays out of it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (OpenCVCodecs::Loaded()) ::_exit(1);
        const unsigned char noPicture[] = {1, 2, 3, 4};
        const cv::Mat bytes(1, 4, CV_8UC1, const_cast<unsigned char*>(noPicture));
        if (!OpenCVCodecs::Decode(bytes, -1).empty()) ::_exit(2);
        ::_exit(OpenCVCodecs::Loaded() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: loaded before use, 2: bytes decoded, 3: not loaded after use";
}

TEST(OpenCVCodecs, WrittenAndEncodedPicturesAreWhatPilReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string png = dir.filePath("sample.png").toStdString();
    ASSERT_TRUE(OpenCVCodecs::Write(png, Sample()));
    EXPECT_EQ(AskPil("im = Image.open(sys.argv[1]); f = im.format; im = im.convert('RGB'); print(f, im.size, "
                     "im.getpixel((0, 0)), im.getpixel((30, 20)))",
                     png),
              "PNG (40, 24) (5, 40, 250) (200, 20, 10)\n");

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(OpenCVCodecs::Encode(".jpg", Sample(), bytes, {1 /* IMWRITE_JPEG_QUALITY */, 95}));
    const std::string jpeg = dir.filePath("sample.jpg").toStdString();
    std::ofstream(jpeg, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(AskPil("im = Image.open(sys.argv[1]); print(im.format, im.size, im.mode)", jpeg),
              "JPEG (40, 24) RGB\n");

    // A writer OpenCV does not have fails as cv::imwrite fails, and leaves no file.
    const std::string unknown = dir.filePath("sample.unknown").toStdString();
    EXPECT_THROW(OpenCVCodecs::Write(unknown, Sample()), cv::Exception);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(unknown)));
}

TEST(OpenCVCodecs, DecodesWhatPilWrote) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("pil.png").toStdString();
    ASSERT_FALSE(
        AskPil("im = Image.new('RGBA', (9, 5), (1, 2, 3, 4)); im.putpixel((8, 4), (250, 128, 0, 255)); "
               "im.save(sys.argv[1]); print('ok')",
               path)
            .empty());
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> content((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
    const cv::Mat bytes(1, static_cast<int>(content.size()), CV_8UC1,
                        const_cast<unsigned char*>(content.data()));
    const cv::Mat picture = OpenCVCodecs::Decode(bytes, -1 /* IMREAD_UNCHANGED */);
    ASSERT_EQ(picture.cols, 9);
    ASSERT_EQ(picture.rows, 5);
    ASSERT_EQ(picture.type(), CV_8UC4);
    EXPECT_EQ(picture.at<cv::Vec4b>(0, 0), cv::Vec4b(3, 2, 1, 4));
    EXPECT_EQ(picture.at<cv::Vec4b>(4, 8), cv::Vec4b(0, 128, 250, 255));
}
