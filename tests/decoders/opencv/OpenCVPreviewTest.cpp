// The import preview of PNG, TIFF and WebP read reduced (an interlaced PNG's first passes, a TIFF's
// reduced page, strips, tiles and rows reduced as they are read, libwebp's scaled decode) against
// PIL's thumbnail of the same file, made with the files at test time by make_preview_files.py; the
// memory such a read holds; and files cut short refused.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "tests/decoders/opencv/OpenCVTestSupport.h"

using namespace stilltest;

namespace {

// A private folder holding the files and their references, written once for the suite.
class PreviewFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pm-previews-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = new std::string(pattern);
        const std::string command = "/usr/bin/python3 '" PM_PREVIEW_FILES_SCRIPT "' '" + *folder + "' > '" +
                                    *folder + "/script.log' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream log(*folder + "/script.log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        ASSERT_EQ(status, 0) << "the preview files could not be written (python3-pil, python3-numpy, "
                                "python3-tifffile): "
                             << text;
    }
    static void TearDownTestSuite() {
        if (folder != nullptr) std::filesystem::remove_all(*folder);
        delete folder;
        folder = nullptr;
    }
    static std::string File(const std::string& name) { return *folder + "/" + name; }

    static std::string* folder;
};
std::string* PreviewFiles::folder = nullptr;

// The preview as the image list shows it (turned by the rotation it carries), four channels.
cv::Mat UprightPreview(const std::shared_ptr<Resource>& resource) {
    int rotation = 0;
    cv::Mat preview = PreviewPixels(resource->GetHostImage(), &rotation);
    if (rotation == 90) cv::rotate(preview, preview, cv::ROTATE_90_CLOCKWISE);
    if (rotation == 180) cv::rotate(preview, preview, cv::ROTATE_180);
    if (rotation == 270) cv::rotate(preview, preview, cv::ROTATE_90_COUNTERCLOCKWISE);
    return preview;
}

cv::Mat ReadReference(const std::string& path) {
    cv::Mat read = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (read.empty()) return read;
    cv::cvtColor(read, read, read.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
    return read;
}

// Mean difference of all samples and the share of samples (in percent) that differ by more than 32
// levels; an opaque reference is compared with R, G, B and the preview's alpha must then be 255
// throughout.
struct Difference {
    double mean = 0.0;
    double farPercent = 0.0;
};
Difference Compare(const cv::Mat& preview, const cv::Mat& reference) {
    cv::Mat ours = preview;
    if (reference.channels() == 3) {
        std::vector<cv::Mat> planes;
        cv::split(preview, planes);
        double lowest = 0.0;
        cv::minMaxLoc(planes[3], &lowest);
        EXPECT_EQ(lowest, 255.0) << "an opaque picture's preview has transparent pixels";
        cv::cvtColor(preview, ours, cv::COLOR_RGBA2RGB);
    }
    cv::Mat difference;
    cv::absdiff(ours, reference, difference);
    Difference result;
    result.mean = cv::mean(difference.reshape(1))[0];
    result.farPercent = 100.0 * cv::countNonZero(difference.reshape(1) > 32) /
                        static_cast<double>(difference.total() * difference.channels());
    return result;
}

// Both pictures, in true colours, beside the other still-image failures (build/tests/still-failures).
void WriteFailure(const std::string& name, const cv::Mat& preview, const cv::Mat& reference) {
    const std::string folder = std::string(PM_STILL_FIXTURE_DIR) + "/../still-failures";
    std::filesystem::create_directories(folder);
    for (const auto& [picture, suffix] :
         {std::pair{&preview, ".preview.png"}, std::pair{&reference, ".pil.png"}}) {
        cv::Mat bgr;
        cv::cvtColor(*picture, bgr, picture->channels() == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
        cv::imwrite(folder + "/PreviewFiles." + name + suffix, bgr);
    }
    ADD_FAILURE() << "preview and PIL's thumbnail written to " << folder << "/PreviewFiles." << name
                  << ".*.png";
}

// Bytes of a file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A deflate-compressed R, G, B TIFF whose one strip holds the whole page, as some writers store
// it (libtiff cuts only uncompressed single strips into small ones when it reads them).
bool WriteOneStripTiff(const std::string& path, const cv::Mat& rgb) {
    std::vector<uint8_t> rows(rgb.total() * 3);
    for (int y = 0; y < rgb.rows; ++y) {
        std::memcpy(rows.data() + static_cast<size_t>(y) * rgb.cols * 3, rgb.ptr(y),
                    static_cast<size_t>(rgb.cols) * 3);
    }
    uLongf packedBytes = compressBound(rows.size());
    std::vector<uint8_t> packed(packedBytes);
    if (compress2(packed.data(), &packedBytes, rows.data(), rows.size(), 6) != Z_OK) return false;
    std::string bytes = std::string("II*\0", 4);
    const auto put16 = [&](uint32_t v) { bytes.append({char(v & 0xFF), char(v >> 8)}); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put32(16);  // the directory, after the three bits per sample
    put16(8), put16(8), put16(8), put16(0);
    const uint32_t dataOffset = 16 + 2 + 10 * 12 + 4;
    put16(10);
    const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        put16(tag), put16(type), put32(count);
        if (type == 3 && count == 1) {
            put16(value), put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 4, 1, static_cast<uint32_t>(rgb.cols));
    entry(257, 4, 1, static_cast<uint32_t>(rgb.rows));
    entry(258, 3, 3, 8);  // at offset 8
    entry(259, 3, 1, 8);  // Adobe deflate
    entry(262, 3, 1, 2);
    entry(273, 4, 1, dataOffset);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, static_cast<uint32_t>(rgb.rows));
    entry(279, 4, 1, static_cast<uint32_t>(packedBytes));
    entry(284, 3, 1, 1);
    put32(0);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packedBytes));
    return static_cast<bool>(out);
}

// Peak resident memory in kB since the last ResetPeak.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}
bool ResetPeak() {
    // Free heap memory still resident would take in what the read allocates unseen.
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

}  // namespace

// Every layout the reduced reads take gives PIL's thumbnail of the file: its size, colours,
// channels and turn; the stream describes the whole picture with the channels of its full decode.
TEST_F(PreviewFiles, PreviewsMatchPilThumbnails) {
    struct Case {
        const char* name;
        // Reduced reads average otherwise than PIL's thumbnail filter, which shows on hard edges
        // alone; an interlaced file's early passes give one pixel of each 8 x 8, 4 x 4 or 2 x 2
        // block, which moves an edge by up to half a preview pixel.
        double mean;
        double farPercent;
    };
    const Case cases[] = {
        {"rgb8.png", 1.0, 0.2},         {"rgba8.png", 1.0, 0.2},         {"grey8.png", 1.0, 0.2},
        {"grey_alpha.png", 1.0, 0.2},   {"palette4.png", 1.0, 0.2},      {"planar.tif", 1.0, 0.2},
        {"palette.png", 1.0, 0.2},      {"palette_alpha.png", 1.0, 0.2}, {"grey16.png", 1.0, 0.2},
        {"rgb16.png", 1.0, 0.2},        {"adam7_one.png", 2.0, 2.0},     {"adam7_three.png", 2.0, 2.0},
        {"adam7_five.png", 1.5, 1.5},   {"adam7_rgba16.png", 2.0, 2.0},  {"adam7_grey.png", 2.0, 2.0},
        {"turned.png", 1.0, 0.2},       {"strips.tif", 1.0, 0.2},        {"tiles.tif", 1.0, 0.2},
        {"rgba_tiles.tif", 1.0, 0.2},   {"rgb16.tif", 1.0, 0.2},         {"grey.tif", 1.0, 0.2},
        {"cmyk.tif", 1.0, 0.2},         {"subifd.tif", 1.0, 0.2},        {"pages.tif", 1.0, 0.2},
        {"lossy.webp", 1.0, 0.2},       {"lossless.webp", 1.0, 0.2},     {"alpha.webp", 1.0, 0.2},
        {"alpha_lossy.webp", 1.0, 0.2},
    };
    OpenCVDecoderPlugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Resource> resource = plugin.OpenResource(File(c.name));
        ASSERT_TRUE(resource);
        const cv::Mat preview = UprightPreview(resource);
        const cv::Mat reference = ReadReference(File(std::string(c.name) + ".ref.png"));
        ASSERT_FALSE(reference.empty());
        ASSERT_EQ(preview.size(), reference.size());
        const Difference difference = Compare(preview, reference);
        EXPECT_LE(difference.mean, c.mean);
        EXPECT_LE(difference.farPercent, c.farPercent);
        if (difference.mean > c.mean || difference.farPercent > c.farPercent)
            WriteFailure(c.name, preview, reference);
        std::printf("%-20s mean %.2f far %.3f%%\n", c.name, difference.mean, difference.farPercent);

        const std::shared_ptr<VideoStream> stream = resource->GetVideoStream();
        const cv::Mat whole = Decode(std::static_pointer_cast<OpenCVResource>(resource));
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(stream->GetChannelCount(), whole.channels());
        EXPECT_EQ(stream->alpha, whole.channels() == 4);
    }
}

// The preview comes from the reduced page when the file has one: in this file (unlike any honest
// one) the reduced page is the first page inverted, and the preview shows the inversion.
TEST_F(PreviewFiles, TiffPreviewComesFromItsReducedPage) {
    OpenCVDecoderPlugin plugin;
    std::shared_ptr<Resource> resource = plugin.OpenResource(File("marked.tif"));
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetVideoStream()->width, 1500);
    EXPECT_EQ(resource->GetVideoStream()->height, 1000);
    const cv::Mat reference = ReadReference(File("marked_page.tif.ref.png"));
    const cv::Mat preview = UprightPreview(resource);
    ASSERT_EQ(preview.size(), reference.size());
    EXPECT_LE(Compare(preview, reference).mean, 1.0);
}

// A large picture's preview holds a small part of it: peak resident memory grows by less than a
// third of the whole picture's 8-bit size (a whole decode holds all of it).
TEST_F(PreviewFiles, LargePreviewNeverHoldsTheWholePicture) {
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    cv::Mat picture(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x) {
            row[x] = cv::Vec3b(static_cast<uint8_t>(x * 255 / kWidth),
                               static_cast<uint8_t>(y * 255 / kHeight), static_cast<uint8_t>((x + y) % 256));
        }
    }
    const long wholeKb = static_cast<long>(picture.total() * 3 / 1024);
    // A lossy WebP: libwebp's lossless decoder holds the whole picture whatever the output size,
    // as its pixels refer back to any earlier ones.
    for (const char* name : {"large.png", "large.tif", "large.webp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(cv::imwrite(File(name), picture, {cv::IMWRITE_WEBP_QUALITY, 90}));
    }
    ASSERT_TRUE(WriteOneStripTiff(File("large_one_strip.tif"), picture));
    picture.release();
    for (const char* name : {"large_one_strip.tif", "large.png", "large.tif", "large.webp"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(File(name));
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(ResetPeak()) << "/proc/self/clear_refs cannot be written";
        const long before = PeakKb();
        StillPictureInfo info;
        std::shared_ptr<cv::Mat> preview = OpenCVDecodePreviewBuffer(bytes, File(name), 300, 200, info);
        const long grown = PeakKb() - before;
        ASSERT_TRUE(preview);
        std::printf("%s: peak grew by %ld kB of a %ld kB picture\n", name, grown, wholeKb);
        EXPECT_EQ(info.width, kWidth);
        EXPECT_EQ(info.height, kHeight);
        EXPECT_EQ(preview->cols, 266);
        EXPECT_EQ(preview->rows, 200);
        EXPECT_LT(grown, wholeKb / 3)
            << "peak grew by " << grown << " kB; the whole picture is " << wholeKb << " kB";
    }
}

// A file cut short is refused as damaged when added, also where the reduced read would stop before
// the missing part: an interlaced PNG cut in its late passes, TIFF strips and tiles whose last
// blocks are missing, a TIFF whose reduced page is whole but whose first page is not.
TEST_F(PreviewFiles, FilesCutShortAreRefused) {
    OpenCVDecoderPlugin plugin;
    for (const char* name : {"cut_rgb8.png", "cut_adam7_one.png", "cut_strips.tif", "cut_tiles.tif",
                             "cut_subifd.tif", "cut_lossy.webp", "cut_lossless.webp"}) {
        SCOPED_TRACE(name);
        try {
            plugin.OpenResource(File(name));
            ADD_FAILURE() << name << " opened";
        } catch (const PictureRefusal& e) {
            EXPECT_EQ(e.GetKind(), PictureRefusal::Damaged);
            EXPECT_NE(std::string(e.what()), "");
        }
    }
}
