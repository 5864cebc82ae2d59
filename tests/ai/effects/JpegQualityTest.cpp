// The quality estimate of a JPEG source from its luminance quantisation table: files written by
// OpenCV's libjpeg at known qualities, files whose headers carry large segments, tables of 16-bit
// precision or in an unusual order, and files that are no JPEG or whose header breaks off.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "src/ai/effects/JpegQuality.h"
#include "tests/ai/effects/SrTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

std::vector<uchar> EncodeJpeg(int quality, bool progressive = false) {
    const cv::Mat image = srtest::RandomImage(40, 24, CV_8UC3, 5);
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", image, bytes,
                             {cv::IMWRITE_JPEG_QUALITY, quality, cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0}));
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uchar>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The libjpeg luminance table in the order a file stores it, scaled for `quality` as libjpeg does.
std::array<int, 64> StoredLumaTable(int quality) {
    const std::array<int, 64> zigzagLuma = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                            26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                            56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                            95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> table{};
    for (size_t i = 0; i < 64; ++i) {
        const int value = (zigzagLuma[i] * scale + 50) / 100;
        table[i] = value < 1 ? 1 : (value > 255 ? 255 : value);
    }
    return table;
}

// A DQT segment with one table of the given id and precision (0: bytes, 1: 16-bit values).
std::vector<uchar> TableSegment(int id, int precision, const std::array<int, 64>& table) {
    std::vector<uchar> segment = {0xFF, 0xDB, 0, 0, static_cast<uchar>(precision << 4 | id)};
    for (int value : table) {
        if (precision == 1) segment.push_back(static_cast<uchar>(value >> 8));
        segment.push_back(static_cast<uchar>(value & 0xFF));
    }
    const size_t length = segment.size() - 2;
    segment[2] = static_cast<uchar>(length >> 8);
    segment[3] = static_cast<uchar>(length & 0xFF);
    return segment;
}

std::vector<uchar> Join(std::initializer_list<std::vector<uchar>> parts) {
    std::vector<uchar> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(JpegQuality, EstimatesTheQualityLibjpegWroteWith) {
    testsupport::TempFolder temp;
    for (int quality : {10, 30, 50, 74, 75, 76, 86, 87, 89, 90, 91, 94, 95, 96, 97, 99, 100}) {
        for (bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(quality) + (progressive ? " progressive" : ""));
            const std::string path = temp.path + "/q" + std::to_string(quality) + ".jpg";
            WriteBytes(path, EncodeJpeg(quality, progressive));
            const int estimate = JpegQuality::Estimate(path);
            EXPECT_EQ(estimate, quality);
            // The clean x4 network wins above 94, the x2 one above 96 (models/README.md).
            EXPECT_EQ(JpegQuality::IsCompressed(estimate, 2), quality <= 96);
            EXPECT_EQ(JpegQuality::IsCompressed(estimate, 4), quality <= 94);
            EXPECT_EQ(JpegQuality::IsCompressed(estimate, 8), quality <= 94);
            EXPECT_FALSE(JpegQuality::IsCompressed(estimate, 1));
        }
    }
}

TEST(JpegQuality, ReadsHeadersByContentAndRefusesWhatIsNoJpeg) {
    testsupport::TempFolder temp;
    const std::vector<uchar> q60 = EncodeJpeg(60);
    std::vector<uchar> png;
    ASSERT_TRUE(cv::imencode(".png", srtest::RandomImage(16, 16, CV_8UC3), png));
    // A 60000-byte APP1 segment (as a camera's EXIF with a thumbnail) before the tables.
    std::vector<uchar> app1 = {0xFF, 0xE1, 0xEA, 0x60};  // length 60000, itself included
    app1.resize(60000 + 2, 0x45);
    const std::vector<uchar> soi = {0xFF, 0xD8};
    const std::vector<uchar> withApp1 = Join({soi, app1, std::vector<uchar>(q60.begin() + 2, q60.end())});
    // Where the first table segment starts and ends: the header cut right after it, and within it.
    size_t tableStart = 0;
    size_t tableEnd = 0;
    for (size_t i = 2; i + 3 < q60.size(); i += 2 + (q60[i + 2] << 8 | q60[i + 3])) {
        if (q60[i + 1] == 0xDB) {
            tableStart = i;
            tableEnd = i + 2 + (q60[i + 2] << 8 | q60[i + 3]);
            break;
        }
    }
    ASSERT_GT(tableEnd, tableStart + 40);
    const std::vector<uchar> eoi = {0xFF, 0xD9};

    struct Case {
        const char* name;
        std::vector<uchar> bytes;
        int quality;
    };
    const Case cases[] = {
        {"photo.png", q60, 60},  // a JPEG whatever its name says
        {"large_segment.jpg", withApp1, 60},
        {"cut_after_table.jpg", std::vector<uchar>(q60.begin(), q60.begin() + tableEnd), 60},
        {"cut_in_table.jpg", std::vector<uchar>(q60.begin(), q60.begin() + tableStart + 40), -1},
        // 16-bit tables, and the chrominance table (1) ahead of the luminance table (0).
        {"wide_table.jpg", Join({soi, TableSegment(0, 1, StoredLumaTable(40)), eoi}), 40},
        {"luma_second.jpg",
         Join({soi, TableSegment(1, 0, StoredLumaTable(95)), TableSegment(0, 0, StoredLumaTable(20)), eoi}), 20},
        {"picture.jpg", png, -1},  // a PNG named as a JPEG
        {"empty.jpg", {}, -1},
        {"only_start.jpg", soi, -1},
        {"no_tables.jpg", Join({soi, eoi}), -1},
        {"bad_length.jpg", Join({soi, {0xFF, 0xE0, 0x00, 0x01}, TableSegment(0, 0, StoredLumaTable(50))}), -1},
        {"bad_precision.jpg", Join({soi, TableSegment(0, 2, StoredLumaTable(50)), eoi}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.path + "/" + c.name;
        WriteBytes(path, c.bytes);
        EXPECT_EQ(JpegQuality::Estimate(path), c.quality);
    }
    EXPECT_EQ(JpegQuality::Estimate(temp.path + "/missing.jpg"), -1);
    EXPECT_EQ(JpegQuality::Estimate(temp.path), -1);  // a folder
    EXPECT_FALSE(JpegQuality::IsCompressed(JpegQuality::Estimate(temp.path + "/missing.jpg"), 2));
}

}  // namespace
