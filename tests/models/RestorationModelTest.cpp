// The shipped 1x restoration model (models/sr_x1.onnx), run through the ONNX Runtime engine plug-in
// on the held-out validation crops compressed as JPEG: it must hand a nearly clean picture back
// essentially unchanged, keep any size, and treat the tiles of one picture alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include "tests/models/ImageMetrics.h"
#include "tests/models/ModelEngine.h"

namespace {

using namespace modeltest;

// An 8-bit RGB image through OpenCV's JPEG encoder (libjpeg, 4:2:0) at `quality`, and back.
cv::Mat Jpeg(const cv::Mat& rgb, int quality) {
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, quality}));
    cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::cvtColor(decoded, decoded, cv::COLOR_BGR2RGB);
    return decoded;
}

std::vector<std::string> HeldOutCrops() {
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PM_TEST_DATA_DIR) + "/sr_validation"))
        if (entry.path().filename().string().ends_with("_hr.png")) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

struct QualityCase {
    int quality;
    double minimumMeanGain;   // mean Y-PSNR gain over the compressed input, dB
    double minimumCropGain;   // the least any one crop may gain (negative: may lose this much)
};

void PrintTo(const QualityCase& c, std::ostream* os) { *os << "JPEG quality " << c.quality; }

// How many channel values differ between two 8-bit images (a restored picture changes more values than
// it has pixels).
size_t DifferingValues(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return static_cast<size_t>(cv::countNonZero(difference.reshape(1)));
}

double LargestDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double largest = 0.0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return largest;
}

class RestorationModel : public testing::Test {
protected:
    void SetUp() override {
        modelBytes = ReadFile(std::string(PM_MODELS_DIR) + "/sr_x1.onnx");
        ASSERT_TRUE(engine->LoadModel(modelBytes.data(), modelBytes.size(), -1)) << engine->GetLastMessage();
    }

    cv::Mat Restore(const cv::Mat& rgb) {
        const std::vector<float> input = ToPlanes(rgb);
        std::vector<float> output(input.size(), -1.0f);
        EXPECT_TRUE(engine->DoInference(rgb.cols, rgb.rows, input.data(), nullptr, rgb.cols, rgb.rows,
                                        output.data()))
            << engine->GetLastMessage();
        const auto outside =
            std::count_if(output.begin(), output.end(), [](float v) { return !(v >= 0.0f && v <= 1.0f); });
        EXPECT_EQ(outside, 0);
        return ToU8(FromPlanes(output, rgb.cols, rgb.rows));
    }

    Engine engine;
    std::string modelBytes;
};

class RestorationModelTest : public RestorationModel, public testing::WithParamInterface<QualityCase> {};

TEST_P(RestorationModelTest, ImprovesCompressedHeldOutCrops) {
    const QualityCase c = GetParam();
    const std::vector<std::string> crops = HeldOutCrops();
    ASSERT_GE(crops.size(), 4u);
    double total = 0.0;
    for (const std::string& file : crops) {
        SCOPED_TRACE(file);
        const cv::Mat truth = ReadRgb(file);
        const cv::Mat compressed = Jpeg(truth, c.quality);
        const double before = LumaPsnr(compressed, truth, 0);
        const double after = LumaPsnr(Restore(compressed), truth, 0);
        std::printf("q%d %-64s input %6.2f dB  model %6.2f dB  gain %+5.2f dB\n", c.quality,
                    std::filesystem::path(file).filename().c_str(), before, after, after - before);
        EXPECT_GE(after - before, c.minimumCropGain);
        total += after - before;
    }
    const double mean = total / crops.size();
    std::printf("q%d mean Y-PSNR gain %+5.2f dB\n", c.quality, mean);
    EXPECT_GE(mean, c.minimumMeanGain);
}

// Ratio 1 keeps the size, odd sizes included.
TEST_P(RestorationModelTest, KeepsAnOddSize) {
    const cv::Mat truth = ReadRgb(HeldOutCrops().front());
    const cv::Mat odd = Jpeg(truth(cv::Rect(3, 5, 101, 67)).clone(), GetParam().quality);
    const cv::Mat restored = Restore(odd);
    EXPECT_EQ(restored.cols, 101);
    EXPECT_EQ(restored.rows, 67);
}

INSTANTIATE_TEST_SUITE_P(Qualities, RestorationModelTest,
                         // Quality 30 must gain at least 0.5 dB and quality 60 something, every crop
                         // included; at quality 90 no crop may lose more than 0.1 dB (two of them come
                         // in near-lossless, above 53 dB).
                         testing::Values(QualityCase{30, 0.5, 0.0}, QualityCase{60, 0.0, 0.0},
                                         QualityCase{90, -0.1, -0.1}),
                         [](const testing::TestParamInfo<QualityCase>& info) {
                             return "q" + std::to_string(info.param.quality);
                         });

// A picture that never went through JPEG, or a fine JPEG, comes back exactly as it went in: the
// correction is gated off, not merely small.
TEST_F(RestorationModel, HandsCleanAndFinelyCompressedPicturesBackUnchanged) {
    for (const std::string& file : HeldOutCrops()) {
        const cv::Mat truth = ReadRgb(file);
        for (const int quality : {0, 95, 85}) {
            SCOPED_TRACE(file + " quality " + std::to_string(quality));
            const cv::Mat input = quality == 0 ? truth : Jpeg(truth, quality);
            EXPECT_EQ(DifferingValues(Restore(input), input), 0u);
        }
    }
}

// Too small a picture to show whole 8 x 8 blocks passes unchanged, however compressed; from a little
// larger on, a coarse JPEG is restored. Every size keeps its size.
TEST_F(RestorationModel, SmallAndOddSizes) {
    struct SizeCase {
        int width, height;
        bool restored;
    };
    const cv::Mat truth = ReadRgb(HeldOutCrops().front());
    for (const SizeCase c : {SizeCase{8, 8, false}, SizeCase{14, 9, false}, SizeCase{9, 14, false},
                             SizeCase{123, 77, true}, SizeCase{77, 123, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const cv::Mat input = Jpeg(truth(cv::Rect(11, 13, c.width, c.height)).clone(), 30);
        const cv::Mat restored = Restore(input);
        ASSERT_EQ(restored.size(), input.size());
        if (c.restored) {
            EXPECT_GT(DifferingValues(restored, input), input.total());
        } else {
            EXPECT_EQ(DifferingValues(restored, input), 0u);
        }
    }
}

// The gate looks at the whole input, and the application runs the model on tiles that start anywhere:
// tiles of one picture must be treated alike, or seams would show. Away from its edges, a tile restored
// on its own matches the whole picture restored at once, both where the picture is restored (quality
// 30) and where it is left alone (quality 90).
TEST_F(RestorationModel, TilesAgreeWithTheWholePicture) {
    for (const std::string& file : HeldOutCrops()) {
        for (const int quality : {30, 90}) {
            SCOPED_TRACE(file + " quality " + std::to_string(quality));
            const cv::Mat input = Jpeg(ReadRgb(file), quality);
            const cv::Mat whole = Restore(input);
            if (quality == 30) {
                EXPECT_GT(DifferingValues(whole, input), input.total());
            }
            for (const cv::Point origin :
                 {cv::Point(3, 5), cv::Point(117, 5), cv::Point(3, 131), cv::Point(131, 122)}) {
                const cv::Rect tile(origin, cv::Size(120, 120));
                const cv::Mat alone = Restore(input(tile).clone());
                const cv::Rect inner(8, 8, tile.width - 16, tile.height - 16);
                EXPECT_LE(LargestDifference(alone(inner), whole(tile)(inner)), 1.0)
                    << "tile at " << origin.x << "," << origin.y;
            }
        }
    }
}

// The face restorer is the U-Net trained on strongly degraded faces (tools/train/train_face.py), exported
// from its training checkpoint: its script remakes it byte for byte. On a blurred aligned crop it
// restores: the face comes back at least 1 dB nearer the sharp crop.
// Its second network, for compressed faces the export enlarges, is exported from its own checkpoint the
// same way.
TEST(FaceRestorerModel, IsTheTrainedRestorerExportedFromItsCheckpointAndSharpensABlurredCrop) {
    for (const std::string network : {"face_restorer", "face_restorer_compressed"}) {
        const std::string out =
            testing::TempDir() + network + "_remade_" + std::to_string(::getpid()) + ".onnx";
        const std::string command = "/usr/bin/python3 \"" + std::string(PM_SOURCE_DIR) +
                                    "/tools/models/export_face_restorer.py\" \"" + std::string(PM_MODELS_DIR) +
                                    "/checkpoints/" + network + ".pt\" \"" + out + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(ReadFile(out) == ReadFile(std::string(PM_MODELS_DIR) + "/" + network + ".onnx")) << network;
        std::filesystem::remove(out);
    }

    // The face crop as the pass's alignment makes it (the face box about 250 pixels wide) of the portrait
    // and of the portrait blurred by sigma 1.5.
    const cv::Mat portrait = ReadRgb(std::string(PM_TEST_DATA_DIR) + "/faces/astronaut.jpg");
    const cv::Rect window(124, 0, 200, 200);
    cv::Mat sharp;
    cv::resize(portrait(window), sharp, cv::Size(512, 512), 0.0, 0.0, cv::INTER_CUBIC);
    cv::Mat soft;
    cv::GaussianBlur(portrait, soft, cv::Size(0, 0), 1.5);
    cv::Mat blurred;
    cv::resize(soft(window), blurred, cv::Size(512, 512), 0.0, 0.0, cv::INTER_CUBIC);
    Engine engine;
    const std::string bytes = ReadFile(std::string(PM_MODELS_DIR) + "/face_restorer.onnx");
    ASSERT_TRUE(engine->LoadModel(bytes.data(), bytes.size(), -1)) << engine->GetLastMessage();
    const std::vector<float> input = ToPlanes(blurred);
    std::vector<float> output(input.size(), -1.0f);
    ASSERT_TRUE(engine->DoInference(512, 512, input.data(), nullptr, 512, 512, output.data()))
        << engine->GetLastMessage();
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }));
    const cv::Mat restored = ToU8(FromPlanes(output, 512, 512));
    // Her face box (OpenCV's frontal-face cascade: 176, 65, 97 x 97 in the portrait) in the crop.
    const cv::Rect face(133, 166, 248, 248);
    const double before = LumaPsnr(blurred(face).clone(), sharp(face).clone(), 0);
    const double after = LumaPsnr(restored(face).clone(), sharp(face).clone(), 0);
    RecordProperty("gain_dB", std::to_string(after - before));
    EXPECT_GE(after - before, 1.0) << before << " dB blurred, " << after << " restored";
}

}  // namespace
