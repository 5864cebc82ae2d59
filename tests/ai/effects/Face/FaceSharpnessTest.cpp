#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/ai/face/FaceCompression.h"
#include "src/ai/face/FaceSharpness.h"
#include "tests/ai/effects/Face/FaceTestSupport.h"

namespace {

using facetest::Jpeg;
using facetest::Portrait;

// Eileen Collins's face box in the 512 x 512 portrait (OpenCV's frontal-face cascade).
const cv::Rect kFace(176, 65, 97, 97);

struct SourceCase {
    const char* name;
    int reduction;     // the source is the portrait reduced by this (INTER_AREA)
    double blur;       // then blurred by this sigma (0: not)
    int quality;       // then a JPEG of this quality (0: not)
    double minWeight;  // the weight's range
    double maxWeight;
};

// The face as sources show it: sharp at any scale (left as it is), blurred or blurred and strongly
// compressed (restored); a JPEG alone of a fine quality keeps it sharp.
TEST(FaceSharpness, TheWeightTellsBlurredSourcesFromSharpOnesAtAnyScale) {
    const cv::Mat portrait = Portrait();
    ASSERT_FALSE(portrait.empty());
    const SourceCase cases[] = {
        {"sharp", 1, 0.0, 0, 0.0, 0.0},
        {"sharp, half size", 2, 0.0, 0, 0.0, 0.0},
        {"sharp, quarter size", 4, 0.0, 0, 0.0, 0.0},
        {"sharp, q75", 1, 0.0, 75, 0.0, 0.0},
        {"sharp, half size, q75", 2, 0.0, 75, 0.0, 0.0},
        {"blur 1.5", 1, 1.5, 0, 1.0, 1.0},
        {"blur 1.5, half size", 2, 1.5, 0, 1.0, 1.0},
        {"blur 1.5, quarter size", 4, 1.5, 0, 1.0, 1.0},
        {"blur 1", 1, 1.0, 0, 1.0, 1.0},
        {"blur 1, half size", 2, 1.0, 0, 1.0, 1.0},
        {"blur 1 + q40", 1, 1.0, 40, 0.5, 1.0},
    };
    for (const SourceCase& c : cases) {
        cv::Mat source = portrait;
        if (c.reduction > 1)
            cv::resize(portrait, source, cv::Size(portrait.cols / c.reduction, portrait.rows / c.reduction),
                       0, 0, cv::INTER_AREA);
        if (c.blur > 0) cv::GaussianBlur(source, source, cv::Size(0, 0), c.blur);
        if (c.quality > 0) source = Jpeg(source, c.quality);
        const cv::Rect box(kFace.x / c.reduction, kFace.y / c.reduction, kFace.width / c.reduction,
                           kFace.height / c.reduction);
        const double ratio = FaceSharpness::Ratio(source, box);
        const double weight = FaceSharpness::Weight(ratio);
        EXPECT_GE(weight, c.minWeight) << c.name << ": ratio " << ratio;
        EXPECT_LE(weight, c.maxWeight) << c.name << ": ratio " << ratio;
    }
}

// The training tools' measure (tools/train/face_sharpness.py, OpenCV's Python binding and NumPy)
// gives 1.311 for the portrait's face box and 2.214 for the 8-pixel square about (221, 110): the
// limits set there hold here.
TEST(FaceSharpness, TheRatioIsTheTrainingToolsOne) {
    const cv::Mat portrait = Portrait();
    ASSERT_FALSE(portrait.empty());
    EXPECT_NEAR(FaceSharpness::Ratio(portrait, kFace), 1.311, 0.002);
    EXPECT_NEAR(FaceSharpness::Ratio(portrait, cv::Rect(220, 110, 3, 0)), 2.214, 0.002);
}

// The ratio's edge cases: nothing measured gives weight 0, so such a face is left as it is.
TEST(FaceSharpness, UnmeasurableBoxesGiveNoRatio) {
    const cv::Mat portrait = Portrait();
    ASSERT_FALSE(portrait.empty());
    const cv::Mat flat(64, 64, CV_8UC3, cv::Scalar(90, 120, 150));
    EXPECT_LT(FaceSharpness::Ratio(flat, cv::Rect(8, 8, 40, 40)), 0.0) << "flat";
    EXPECT_LT(FaceSharpness::Ratio(portrait(cv::Rect(0, 0, 7, 40)).clone(), cv::Rect(0, 0, 7, 40)), 0.0)
        << "a picture narrower than the bands";
    cv::Mat grey;
    cv::cvtColor(portrait, grey, cv::COLOR_RGB2GRAY);
    EXPECT_LT(FaceSharpness::Ratio(grey, kFace), 0.0) << "one channel";
    EXPECT_LT(FaceSharpness::Ratio(portrait, cv::Rect(600, 600, 50, 50)), 0.0) << "outside the picture";
    EXPECT_EQ(FaceSharpness::Weight(-1.0), 0.0);
    // A box under the bands' side is measured on a square about its centre, also at the picture's edge.
    EXPECT_GT(FaceSharpness::Ratio(portrait, cv::Rect(220, 110, 3, 0)), 0.0);
    EXPECT_GT(FaceSharpness::Ratio(portrait, cv::Rect(510, 510, 2, 2)), 0.0);
    // A box partly outside is measured on its part inside.
    EXPECT_DOUBLE_EQ(FaceSharpness::Ratio(portrait, cv::Rect(-40, -40, 140, 140)),
                     FaceSharpness::Ratio(portrait, cv::Rect(0, 0, 100, 100)));
}

TEST(FaceSharpness, WeightFallsLinearlyBetweenTheLimits) {
    const struct {
        double ratio;
        double weight;
    } cases[] = {
        {0.0, 1.0}, {0.3, 1.0}, {FaceSharpness::kFull, 1.0}, {0.55, 0.5}, {FaceSharpness::kNone, 0.0},
        {2.0, 0.0}};
    for (const auto& c : cases) EXPECT_NEAR(FaceSharpness::Weight(c.ratio), c.weight, 1e-12) << c.ratio;
}

// The training tools' measure (tools/train/face_sharpness.py's compression, on the same OpenCV
// JPEGs through its Python binding) gives these scales: the limits set there hold here. The steps
// are whole numbers over the table's, so the figures agree exactly; the grid is found wherever the
// picture was cut and however small the face.
TEST(FaceCompression, TheScaleIsTheTrainingToolsOne) {
    const cv::Mat portrait = Portrait();
    ASSERT_FALSE(portrait.empty());
    const struct {
        const char* name;
        int quality;  // 0: the portrait as read (a JPEG of quality 90)
        double scale;
    } cases[] = {
        {"as read", 0, 1.0 / 11.0}, {"q75", 75, 0.5},         {"q70", 70, 7.0 / 12.0},
        {"q60", 60, 9.0 / 11.0},    {"q40", 40, 14.0 / 11.0}, {"q20", 20, 2.7},
    };
    for (const auto& c : cases) {
        const cv::Mat source = c.quality > 0 ? Jpeg(portrait, c.quality) : portrait;
        EXPECT_NEAR(FaceCompression::Scale(source, kFace), c.scale, 1e-9) << c.name;
    }
    const cv::Mat q40 = Jpeg(portrait, 40);
    EXPECT_NEAR(FaceCompression::Scale(q40(cv::Rect(3, 5, 509, 507)).clone(), cv::Rect(173, 60, 97, 97)),
                14.0 / 11.0, 1e-9)
        << "cut off the grid";
    EXPECT_NEAR(FaceCompression::Scale(q40, cv::Rect(0, 0, 4, 4)), 1.2857142857142858, 1e-9) << "a corner";
    cv::Mat quarter;
    cv::resize(portrait, quarter, cv::Size(128, 128), 0, 0, cv::INTER_AREA);
    EXPECT_NEAR(FaceCompression::Scale(quarter, cv::Rect(44, 16, 24, 24)), 1.0 / 12.0, 1e-9) << "quarter";
    EXPECT_NEAR(FaceCompression::Scale(Jpeg(quarter, 40), cv::Rect(44, 16, 24, 24)), 14.0 / 11.0, 1e-9)
        << "quarter, q40";
}

// Noise raises the sharpness, so a noisy JPEG's face counts as sharp there; its quantisation shows
// all the same. Noise alone is no quantisation.
TEST(FaceCompression, ANoisyJpegShowsItsQuantisationThoughItMeasuresSharp) {
    const cv::Mat portrait = Portrait();
    ASSERT_FALSE(portrait.empty());
    const cv::Mat noisy = facetest::Noisy(portrait);
    EXPECT_LT(FaceCompression::Scale(noisy, kFace), 0.1);
    const cv::Mat source = Jpeg(noisy, 60);
    EXPECT_EQ(FaceSharpness::Weight(FaceSharpness::Ratio(source, kFace)), 0.0);
    EXPECT_NEAR(FaceCompression::Scale(source, kFace), 9.0 / 11.0, 1e-9);
    EXPECT_EQ(FaceCompression::Weight(FaceCompression::Scale(source, kFace), 1.0), FaceCompression::kTop);
}

TEST(FaceCompression, TheWeightFallsWithTheScaleAndTheEnlargement) {
    const struct {
        double scale;
        double enlargement;
        double weight;
    } cases[] = {
        {0.08, 1.0, 0.0},
        {0.5, 1.0, 0.0},
        {FaceCompression::kNone, 1.0, 0.0},
        {0.7, 1.0, 0.25},
        {0.82, 1.0, 0.5},
        {2.7, 1.0, 0.5},
        {1.27, 0.5, 0.5},
        {1.27, FaceCompression::kEnlargedFull, 0.5},
        {1.27, 1.625, 0.25},
        {1.27, 2.0, 0.0},
        {1.27, 4.0, 0.0},
        {0.7, 1.625, 0.125},
        {-1.0, 1.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FaceCompression::Weight(c.scale, c.enlargement), c.weight, 1e-12)
            << c.scale << " at x" << c.enlargement;
}

// The second network takes compressed faces from quality about 70 to 50 that the export enlarges
// two to four times (what it was chosen on); the first network's faces, finer and coarser JPEGs,
// faces that keep their size and faces enlarged further stay where they were.
TEST(FaceCompression, TheSecondNetworkTakesCompressedFacesEnlargedTwoToFourTimes) {
    const struct {
        double scale;
        double enlargement;
        bool second;
    } cases[] = {
        {0.82, 2.0, true},   {0.82, 4.0, true},  {0.82, 3.0, true},  {FaceCompression::kNone, 2.0, true},
        {0.99, 4.0, true},   {0.82, 1.9995, true},  // an odd size's rounding
        {0.5, 2.0, false},   {0.59, 2.0, false}, {1.0, 2.0, false},  {1.27, 2.0, false},
        {0.82, 1.0, false},  {0.82, 1.9, false}, {0.82, 8.0, false}, {-1.0, 2.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaceCompression::ForSecondNetwork(c.scale, c.enlargement), c.second)
            << c.scale << " at x" << c.enlargement;
}

TEST(FaceCompression, PicturesItCannotMeasureGiveNoScale) {
    const cv::Mat portrait = Portrait();
    ASSERT_FALSE(portrait.empty());
    cv::Mat grey;
    cv::cvtColor(portrait, grey, cv::COLOR_RGB2GRAY);
    EXPECT_LT(FaceCompression::Scale(grey, kFace), 0.0) << "one channel";
    EXPECT_LT(FaceCompression::Scale(portrait(cv::Rect(0, 0, 7, 40)).clone(), cv::Rect(0, 0, 7, 40)), 0.0)
        << "narrower than a block";
    cv::Mat wide;
    portrait.convertTo(wide, CV_16UC3);
    EXPECT_LT(FaceCompression::Scale(wide, kFace), 0.0) << "16 bits";
    // A flat picture has no coefficients to measure: steps of 1, as an unquantised one.
    const cv::Mat flat(64, 64, CV_8UC3, cv::Scalar(90, 120, 150));
    EXPECT_NEAR(FaceCompression::Scale(flat, cv::Rect(8, 8, 40, 40)), 1.0 / 12.0, 1e-9);
}

}  // namespace
