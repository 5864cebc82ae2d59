// The choice of upscaler by the source: a JPEG saved at a lossy quality is enlarged by the shipped
// networks trained on compressed photographs, anything else by the clean ones, and the 2-pass
// restorer, when asked for, runs first with the clean networks after it. Then what the networks
// for compressed sources give on held-out crops (saved as JPEG quality 75 and clean), run through
// the program's super-resolution filter on ONNX Runtime.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <rapidjson/document.h>

#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SuperResolutionImageFilter.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using scaletest::PlanText;

// The shipped catalogue as the build packs it: photo at x1 (the restorer), x2 and x4 with its
// variant for degraded sources at x2 and x4; smooth the degraded-source networks for every source.
const char* const kShippedWithRestorer = R"({
  "arguments": {"options": ["style", "scale"], "style": ["moreDetail", "photo", "smooth", "photo-jpeg"], "scale": ["x1", "x2", "x4"]},
  "models": {"photo_x1": ["sr_x1", "1"], "photo_x2": ["sr_x2", "2"], "photo_x4": ["sr_x4", "3"],
             "photo-jpeg_x2": ["sr_x2_jpeg", "4"], "photo-jpeg_x4": ["sr_x4_jpeg", "5"],
             "smooth_x1": ["sr_x1", "1"], "smooth_x2": ["sr_x2_jpeg", "4"], "smooth_x4": ["sr_x4_jpeg", "5"]}
})";

// The variant ahead of its style in the style list (generated models; only planned here).
const char* const kVariantFirst = R"({
  "arguments": {"options": ["style", "scale"], "style": ["moreDetail", "photo-jpeg", "photo"], "scale": ["x2"]},
  "models": {"photo-jpeg_x2": ["upscale2x_invert", "1"], "photo_x2": ["upscale2x", "2"]}
})";

const char* const kCrops[] = {"LadyBird", "Path", "cincinnati-bridge", "european-honey-bee",
                              "seeding_by_Clements_Engelhardt", "wool_mill_machine"};

cv::Mat ReadRgb(const std::string& path) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << path;
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// PSNR of BT.601 studio-range luma (as MATLAB's rgb2ycbcr) of two 8-bit RGB images, a border of
// `border` pixels left out: the measure of the models' training record.
double LumaPsnr(const cv::Mat& a, const cv::Mat& b, int border) {
    double sum = 0.0;
    long count = 0;
    for (int y = border; y < a.rows - border; ++y) {
        for (int x = border; x < a.cols - border; ++x) {
            const cv::Vec3b p = a.at<cv::Vec3b>(y, x);
            const cv::Vec3b q = b.at<cv::Vec3b>(y, x);
            const double ya = 16.0 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255.0;
            const double yb = 16.0 + (65.481 * q[0] + 128.553 * q[1] + 24.966 * q[2]) / 255.0;
            sum += (ya - yb) * (ya - yb);
            ++count;
        }
    }
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(count)));
}

TEST(CompressedSource, AJpegSourcePicksTheNetworksForCompressedPhotographs) {
    scaletest::ScalingHost shipped(kShippedWithRestorer, true);
    testsupport::TempFolder temp;
    // One flat colour: no blocks or noise in its pixels at any quality, so the header decides.
    const cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(120, 130, 140));
    auto write = [&](const std::string& name, const std::vector<int>& parameters, const char* as = nullptr) {
        const std::string path = temp.path + "/" + name;
        std::vector<uchar> bytes;
        EXPECT_TRUE(cv::imencode(as ? as : path.substr(path.rfind('.')).c_str(), picture, bytes, parameters));
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    };
    const std::string q75 = write("photo.jpg", {cv::IMWRITE_JPEG_QUALITY, 75});
    const std::string q94 = write("q94.jpeg", {cv::IMWRITE_JPEG_QUALITY, 94});
    const std::string q95 = write("q95.jpg", {cv::IMWRITE_JPEG_QUALITY, 95});
    const std::string q96 = write("q96.jpeg", {cv::IMWRITE_JPEG_QUALITY, 96});
    const std::string q97 = write("fine.jpg", {cv::IMWRITE_JPEG_QUALITY, 97});
    const std::string png = write("photo.png", {});
    const std::string pngNamedJpeg = write("named.jpg", {}, ".png");
    const std::string jpegNamedPng = write("named.png", {cv::IMWRITE_JPEG_QUALITY, 60}, ".jpg");

    struct Case {
        const char* name;
        std::string source;
        int ratio;
        const char* secondStyle;
        const char* plan;
        const char* style = "photo";
    };
    const Case cases[] = {
        {"jpeg_x2", q75, 2, "", "photo-jpeg x2"},
        {"jpeg_x4", q75, 4, "", "photo-jpeg x4"},
        // Each scale has its limit: the clean x4 network wins above 94, the x2 one above 96.
        {"jpeg_limit_x4", q94, 4, "", "photo-jpeg x4"},
        {"jpeg_above_limit_x4", q95, 4, "", "photo x4"},
        {"jpeg_q96_x4", q96, 4, "", "photo x4"},
        {"jpeg_q95_x2", q95, 2, "", "photo-jpeg x2"},
        {"jpeg_limit_x2", q96, 2, "", "photo-jpeg x2"},
        {"jpeg_above_limit_x2", q97, 2, "", "photo x2"},
        // The first pass's scale decides: x8 starts with x2.
        {"jpeg_q95_x8", q95, 8, "", "photo-jpeg x2, photo x4"},
        {"jpeg_content_x2", jpegNamedPng, 2, "", "photo-jpeg x2"},
        // Only the first pass meets the blocks; the second enlarges a network's output.
        {"jpeg_x8", q75, 8, "", "photo-jpeg x2, photo x4"},
        {"jpeg_1x", q75, 1, "", "photo x1"},
        // The smooth style has one network a scale, for every source.
        {"smooth_png_x2", png, 2, "", "smooth x2", "smooth"},
        {"smooth_jpeg_x4", q75, 4, "", "smooth x4", "smooth"},
        {"fine_jpeg_x4", q97, 4, "", "photo x4"},
        {"png_x2", png, 2, "", "photo x2"},
        {"png_x4", png, 4, "", "photo x4"},
        {"png_content_x4", pngNamedJpeg, 4, "", "photo x4"},
        {"missing_x2", temp.path + "/missing.jpg", 2, "", "photo x2"},
        {"no_file_x2", "", 2, "", "photo x2"},
        // 2-pass: the restorer takes the blocks away and the clean networks follow.
        {"jpeg_2pass_x4", q75, 4, "smooth", "smooth x1, photo x4"},
        {"jpeg_2pass_x2", q75, 2, "smooth", "smooth x1, photo x2"},
        // A 2-pass style without a restorer has nothing to run first: the source decides.
        {"jpeg_2pass_no_restorer", q75, 2, "moreDetail", "photo-jpeg x2"},
        {"png_2pass_x2", png, 2, "smooth", "smooth x1, photo x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pipeline = scaletest::MakePipeline(shipped.host);
        pipeline->SetSourceFile(c.source);
        ASSERT_TRUE(pipeline->Init(PairF(64, 48), c.style, SRSScale::FromRatio(c.ratio), c.secondStyle));
        EXPECT_EQ(PlanText(pipeline->GetOperations()), c.plan);
    }

    // The choice is the source's: it holds when the pipeline plans again for another size, goes
    // with a copy and with the stored form, and the next source decides anew.
    auto pipeline = scaletest::MakePipeline(shipped.host);
    pipeline->SetSourceFile(q75);
    ASSERT_TRUE(pipeline->Init(PairF(64, 48), "photo", SRSScale::FromRatio(4), ""));
    pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(80, 60));
    EXPECT_EQ(pipeline->GetInputSize(), PairF(80, 60));
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "photo-jpeg x4");
    auto copy = scaletest::MakePipeline(shipped.host);
    ASSERT_TRUE(copy->CopyFrom(pipeline));
    EXPECT_EQ(copy->GetSourceQuality(), 75);
    rapidjson::Document document;
    const rapidjson::Value stored = pipeline->Serialize(document);
    auto restored = scaletest::MakePipeline(shipped.host);
    ASSERT_TRUE(restored->Init(PairF(80, 60), "photo", SRSScale::FromRatio(2), ""));
    ASSERT_TRUE(stored.HasMember("SourceQuality"));
    EXPECT_EQ(stored["SourceQuality"].GetInt(), 75);
    EXPECT_TRUE(stored["CompressedSource"].GetBool());  // for readers that know no quality
    ASSERT_TRUE(restored->Unserialize(stored));
    EXPECT_EQ(restored->GetSourceQuality(), 75);
    EXPECT_EQ(PlanText(restored->GetOperations()), "photo-jpeg x4");
    restored->CurrentOperations(-1, scaletest::RoomyHost(), PairF(64, 48));  // planned anew
    EXPECT_EQ(PlanText(restored->GetOperations()), "photo-jpeg x4");
    pipeline->SetSourceFile(png);
    ASSERT_TRUE(pipeline->Init(PairF(64, 48), "photo", SRSScale::FromRatio(4), ""));
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "photo x4");
    // A clean source's stored form is what it was before sources were told apart.
    rapidjson::Document cleanDocument;
    EXPECT_FALSE(pipeline->Serialize(cleanDocument).HasMember("CompressedSource"));
    rapidjson::Document bad;
    bad.Parse(R"({"Category": "super_resolution", "ScalingStyle": "photo", "CompressedSource": "yes"})");
    EXPECT_THROW(restored->Unserialize(bad), SerializationException);
    for (const char* quality : {"0", "101", "87.5", "\"85\""}) {
        SCOPED_TRACE(quality);
        bad.Parse((std::string(R"({"Category": "super_resolution", "ScalingStyle": "photo",)") +
                   R"("CompressedSource": true, "SourceQuality": )" + quality + "}")
                      .c_str());
        EXPECT_THROW(restored->Unserialize(bad), SerializationException);
    }
    EXPECT_EQ(restored->GetSourceQuality(), 75);  // a refused object changes nothing
    // A plan stored before the limits differed by scale keeps its source compressed at every scale.
    rapidjson::Document earlier;
    earlier.Parse(R"({"Category": "super_resolution", "ScalingStyle": "photo", "CompressedSource": true})");
    auto reread = scaletest::MakePipeline(shipped.host);
    ASSERT_TRUE(reread->Init(PairF(64, 48), "photo", SRSScale::FromRatio(4), ""));
    ASSERT_TRUE(reread->Unserialize(earlier));
    reread->CurrentOperations(-1, scaletest::RoomyHost(), PairF(80, 60));  // planned anew
    EXPECT_EQ(PlanText(reread->GetOperations()), "photo-jpeg x4");

    // A catalogue without the variant (an older download) keeps the clean networks for every source.
    scaletest::ScalingHost older(scaletest::kOnlyX2);
    auto plain = scaletest::MakePipeline(older.host);
    plain->SetSourceFile(q75);
    ASSERT_TRUE(plain->Init(PairF(64, 48), "smooth", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(PlanText(plain->GetOperations()), "smooth x2");
    // The variant is never a style of its own: a style without models of its own is refused even
    // where the variant is listed first, and the variant is not offered.
    scaletest::ScalingHost variantFirst(kVariantFirst);
    auto fallback = scaletest::MakePipeline(variantFirst.host);
    EXPECT_FALSE(fallback->Init(PairF(64, 48), "moreDetail", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(SRScalingPipeline::RunnableStyles(variantFirst.host, "super_resolution", {2}),
              (std::vector<std::string>{"photo"}));
    ASSERT_TRUE(fallback->Init(PairF(64, 48), "photo", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(PlanText(fallback->GetOperations()), "photo x2");
    fallback->SetSourceFile(q75);
    ASSERT_TRUE(fallback->Init(PairF(64, 48), "photo", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(PlanText(fallback->GetOperations()), "photo-jpeg x2");
}

// The choice by the decoded pixels, on the held-out crops: a JPEG saved again at quality 97 (above
// both header limits) after quality 50, the same quality-50 picture kept as PNG (also cropped off the 8x8
// grid), and a photo with sensor-like noise all go to the network for degraded sources, whose header says
// nothing of it; the clean PNG keeps the fidelity network. The reason names what decided.
TEST(SourceChoice, ThePixelsDecideNotOnlyTheHeader) {
    scaletest::ScalingHost shipped(kShippedWithRestorer, true);
    testsupport::TempFolder temp;
    cv::RNG random(7);
    // The 256-pixel crops (smaller pictures are judged by the header alone).
    for (int scale : {2, 4}) {
        for (const char* crop : kCrops) {
            const std::string low = std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + crop + "_hr.png";
            const cv::Mat picture = cv::imread(low, cv::IMREAD_COLOR);
            ASSERT_FALSE(picture.empty()) << low;
            const std::string stem = temp.path + "/" + crop + "_x" + std::to_string(scale);
            auto jpeg = [](const cv::Mat& image, int quality) {
                std::vector<uchar> bytes;
                EXPECT_TRUE(cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality}));
                return cv::imdecode(bytes, cv::IMREAD_COLOR);
            };
            const cv::Mat q50 = jpeg(picture, 50);
            cv::Mat noisy;
            cv::Mat noise(picture.size(), CV_16SC3);
            random.fill(noise, cv::RNG::NORMAL, 0, 8);
            cv::add(picture, noise, noisy, cv::noArray(), CV_8UC3);
            struct Case {
                std::string name;
                std::string path;
                const char* plan;
                const char* because;
            };
            const std::string x = "x" + std::to_string(scale);
            const std::vector<Case> cases = {
                {"clean png", stem + "_clean.png", "photo", "clean"},
                {"q50 saved again at q97", stem + "_resaved.jpg", "photo-jpeg", "on the 8x8 grid"},
                {"q50 kept as png", stem + "_q50.png", "photo-jpeg", "on the 8x8 grid"},
                {"q50 cropped off the grid, png", stem + "_q50_cropped.png", "photo-jpeg", "on the 8x8 grid"},
                {"noisy png", stem + "_noisy.png", "photo-jpeg", "noise"},
            };
            ASSERT_TRUE(cv::imwrite(cases[0].path, picture));
            ASSERT_TRUE(cv::imwrite(cases[1].path, q50, {cv::IMWRITE_JPEG_QUALITY, 97}));
            ASSERT_TRUE(cv::imwrite(cases[2].path, q50));
            ASSERT_TRUE(cv::imwrite(cases[3].path, q50(cv::Rect(3, 5, q50.cols - 3, q50.rows - 5)).clone()));
            ASSERT_TRUE(cv::imwrite(cases[4].path, noisy));
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(crop) + " " + x + " " + c.name);
                auto pipeline = scaletest::MakePipeline(shipped.host);
                pipeline->SetSourceFile(c.path);
                ASSERT_TRUE(pipeline->Init(PairF(picture.cols, picture.rows), "photo",
                                           SRSScale::FromRatio(scale), ""));
                EXPECT_EQ(PlanText(pipeline->GetOperations()), std::string(c.plan) + " " + x);
                std::string network, because;
                pipeline->GetChoice(network, because);
                EXPECT_EQ(network, std::string(c.plan) == "photo" ? "sr_" + x : "sr_" + x + "_jpeg");
                EXPECT_NE(because.find(c.because), std::string::npos) << because;
            }
        }
    }
}

class CompressedSourceModels : public ::testing::Test {
protected:
    void Load(const std::string& style, int scale) {
        ASSERT_TRUE(shipped.Load(style, scale));
    }

    cv::Mat Enlarge(const cv::Mat& rgb) {
        SuperResolutionImageFilter filter(shipped.host, enabled);
        cv::Mat output;
        EXPECT_TRUE(filter.Filter(rgb, output, {}, {})) << filter.LastError();
        return output;
    }

    // Y-PSNR gains over bicubic (OpenCV's INTER_CUBIC of the same input) of the loaded model on
    // every crop's low-resolution version, read from `suffix` ("" the PNG, "_q75" the JPEG).
    std::vector<double> Gains(int scale, const std::string& suffix, const std::string& label) {
        std::vector<double> gains;
        for (const char* crop : kCrops) {
            SCOPED_TRACE(crop);
            const std::string base = std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + crop;
            const cv::Mat truth = ReadRgb(base + "_hr.png");
            const cv::Mat low = ReadRgb(base + "_x" + std::to_string(scale) + suffix + (suffix.empty() ? ".png" : ".jpg"));
            if (truth.empty() || low.empty()) {
                ADD_FAILURE() << "missing crop";
                continue;
            }
            const cv::Mat enlarged = Enlarge(low);
            if (enlarged.size() != truth.size()) {
                ADD_FAILURE() << "output " << enlarged.cols << "x" << enlarged.rows;
                continue;
            }
            cv::Mat bicubic;
            cv::resize(low, bicubic, truth.size(), 0, 0, cv::INTER_CUBIC);
            const double gain = LumaPsnr(enlarged, truth, scale) - LumaPsnr(bicubic, truth, scale);
            std::printf("%s x%d %-32s gain over bicubic %+5.2f dB\n", label.c_str(), scale, crop, gain);
            gains.push_back(gain);
        }
        return gains;
    }

    static double Mean(const std::vector<double>& values) {
        double sum = 0.0;
        for (double v : values) sum += v;
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    }

    scaletest::ScalingHost shipped{kShippedWithRestorer, true};
    std::atomic<bool> enabled{true};
};

// On JPEG inputs each network for compressed sources gains on every crop and clearly in the mean,
// and more than the clean network of its scale; on clean inputs it still never falls below bicubic.
TEST_F(CompressedSourceModels, BeatBicubicAndTheCleanNetworksOnJpegCrops) {
    struct Case {
        int scale;
        double jpegMargin;   // least mean gain on the JPEG crops, dB
        double cleanMargin;  // least mean gain on the clean crops, dB
    };
    // What the networks measure: x2 after its sixth long run on the extra photographs 0.937 and 2.020
    // (the runs before 0.930 and 2.010, 0.919 and 1.976, 0.912 and 1.964, 0.897 and 1.943, the first
    // on them 0.870 and 1.888, before them 0.852 and 1.810, the 48-channel one on texture-chosen
    // patches 0.821 and 1.748, the 6-block one 0.772 and 1.331), x4 0.437 and 0.919 (0.431 and 0.924,
    // 0.420 and 0.901, 0.416 and 0.890, 0.409 and 0.881, 0.402 and 0.859, before them 0.395 and
    // 0.827, the 4-block one 0.361 and 0.797); the earlier ones fail the JPEG margin.
    for (const Case& c : {Case{2, 0.933, 2.0}, Case{4, 0.434, 0.915}}) {
        SCOPED_TRACE("x" + std::to_string(c.scale));
        Load("photo", c.scale);
        const std::vector<double> cleanNetOnJpeg = Gains(c.scale, "_q75", "clean net, JPEG q75");
        Load("photo-jpeg", c.scale);
        const std::vector<double> onJpeg = Gains(c.scale, "_q75", "JPEG net, JPEG q75");
        const std::vector<double> onClean = Gains(c.scale, "", "JPEG net, clean");
        ASSERT_EQ(onJpeg.size(), std::size(kCrops));
        ASSERT_EQ(onClean.size(), std::size(kCrops));
        for (size_t i = 0; i < onJpeg.size(); ++i) {
            EXPECT_GT(onJpeg[i], 0.0) << kCrops[i];
            EXPECT_GT(onClean[i], 0.0) << kCrops[i];
        }
        // The means to the thousandth, for setting the margins when a network changes.
        std::printf("x%d JPEG net: mean gain %.3f dB on JPEG q75, %.3f dB on clean crops\n", c.scale,
                    Mean(onJpeg), Mean(onClean));
        EXPECT_GE(Mean(onJpeg), c.jpegMargin);
        EXPECT_GE(Mean(onClean), c.cleanMargin);
        EXPECT_GT(Mean(onJpeg), Mean(cleanNetOnJpeg) + 0.15);
    }
}

}  // namespace
