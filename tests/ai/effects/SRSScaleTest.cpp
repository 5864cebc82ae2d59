#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "src/model/effectmodel/PixelBudget.h"
#include "src/ai/effects/SRSScale.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"

namespace {

using imageaitest::FatalMessage;
using scaletest::ScalingHost;

class ScalingTarget : public ::testing::Test {
protected:
    ScalingHost kit{scaletest::kKit};  // model scales 1, 2, 4
    IImageAI& host = kit.host;
};

TEST_F(ScalingTarget, DerivesTargetScaleAndModelScaleFromTheMode) {
    struct Case {
        const char* name;
        std::function<SRSScale()> make;
        PairF input;
        PairF target;
        double targetScale;
        int modelScale;
        bool resize;
        const char* label;
    };
    auto custom = [](double w, double h) {
        SRSScale s;
        s.SetCustomSize(PairF(w, h));
        return s;
    };
    const std::vector<Case> cases = {
        {"ratio 2", [] { return SRSScale::FromRatio(2); }, PairF(1000, 750), PairF(2000, 1500), 2, 2, false,
         "x2"},
        {"4k", [] { return SRSScale::FromResolution(3); }, PairF(1000, 750), PairF(4096, 3072), 4.096, 4,
         true, "4k"},
        // The fitted factor (about 0.34) is below the smallest model scale 1.
        {"1k", [] { return SRSScale::FromResolution(1); }, PairF(3000, 2000), PairF(3000, 2000), 1, 1, false,
         "1k"},
        {"custom", [&] { return custom(3000, 3000); }, PairF(1000, 750), PairF(3000, 2250), 3, 4, true,
         "3000*3000"},
        // 2k on 1000x750: 2.048 is nearer 2 than 4.
        {"2k", [] { return SRSScale::FromResolution(2); }, PairF(1000, 750), PairF(2048, 1536), 2.048, 2,
         true, "2k"},
        // 8k on 1000x750: 8.192 is beyond the largest ratio.
        {"8k", [] { return SRSScale::FromResolution(4); }, PairF(1000, 750), PairF(8192, 6144), 8.192, 8,
         true, "8k"},
        // 4k on 1365x1000: 3.0007 lies just past the midpoint of 2 and 4.
        {"4k midpoint", [] { return SRSScale::FromResolution(3); }, PairF(1365, 1000),
         PairF(4096 * 1365 / 1365.0, 4096 * 1000 / 1365.0), 4096 / 1365.0, 4, true, "4k"},
        // A custom size below the input: model scale 1, then a resize.
        {"smaller", [&] { return custom(500, 500); }, PairF(1000, 750), PairF(500, 375), 0.5, 1, true,
         "500*500"},
        // Ratio 4 beyond the texture side but within the pixel budget (192 megapixels) is kept: the
        // enlargement runs on the host.
        {"ratio 4 large", [] { return SRSScale::FromRatio(4); }, PairF(4000, 3000), PairF(16000, 12000), 4,
         4, false, "x4"},
        // A panorama wider than any texture, doubled (163 megapixels).
        {"panorama x2", [] { return SRSScale::FromRatio(2); }, PairF(17000, 2400), PairF(34000, 4800), 2, 2,
         false, "x2"},
        // At the longest side: ratio 1 whatever was asked.
        {"at limit", [] { return SRSScale::FromResolution(3); }, PairF(65500, 100), PairF(65500, 100), 1, 1,
         false, "x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRSScale scale = c.make();
        scale.SetInputSize(c.input);
        EXPECT_EQ(scale.GetLabel(), c.label);
        const PairF target = scale.GetTargetSize(host);
        EXPECT_NEAR(target.x.value, c.target.x.value, 1e-6);
        EXPECT_NEAR(target.y.value, c.target.y.value, 1e-6);
        EXPECT_NEAR(scale.GetTargetScale(host).value, c.targetScale, 1e-9);
        EXPECT_EQ(scale.GetModelScale(host).ToInt(), c.modelScale);
        EXPECT_EQ(scale.NeedsResize(host), c.resize);
    }
}

TEST_F(ScalingTarget, NormalisesCustomSizesAndCompletesWithTheInput) {
    SRSScale scale = SRSScale::FromRatio(2);
    scale.SetCustomSize(PairF(1001, 20));
    EXPECT_EQ(scale.GetCustomSize(), PairF(1002, 32));
    EXPECT_TRUE(scale.HasCustomSize());
    EXPECT_FALSE(scale.UsesRatio());
    EXPECT_EQ(scale.GetRatio(), 1);  // the setter cleared the ratio
    // Sides beyond the texture side are kept (the host makes them); the longest side bounds them.
    scale.SetCustomSize(PairF(9000, 9000));
    EXPECT_EQ(scale.GetCustomSize(), PairF(9000, 9000));
    scale.SetCustomSize(PairF(70000, 65501));
    EXPECT_EQ(scale.GetCustomSize(), PairF(65500, 65500));
    scale.SetCustomSize(PairF(101.4, 99.9999999999));
    EXPECT_EQ(scale.GetCustomSize(), PairF(102, 100));

    // A width at the longest side, or a picture at the pixel budget, switches to ratio 1.
    for (const PairF& full : {PairF(65500, 300), PairF(20000, 10000)}) {
        scale = SRSScale::FromRatio(2);
        scale.SetInputSize(full);
        EXPECT_TRUE(scale.UsesRatio());
        EXPECT_EQ(scale.GetRatio(), 1);
        EXPECT_EQ(scale.GetInputSize(), full);
    }

    // (0, 500) clears the value, mode included.
    scale = SRSScale::FromResolution(3);
    scale.SetInputSize(PairF(1000, 750));
    scale.SetInputSize(PairF(0, 500));
    EXPECT_EQ(scale, SRSScale());
    EXPECT_TRUE(scale.UsesRatio());
    EXPECT_EQ(scale.GetTargetSize(host), PairF(0, 0));

    // Every setter but SetInputSize clears the input size.
    scale.SetInputSize(PairF(100, 100));
    scale.SetResolution(2);
    EXPECT_EQ(scale.GetInputSize(), PairF(0, 0));
    EXPECT_TRUE(scale.UsesResolution());
    EXPECT_EQ(scale.GetTargetBox(), PairF(2048, 2048));
    EXPECT_TRUE(scale.IsSet());
    EXPECT_FALSE(SRSScale::FromRatio(0).IsSet());
    EXPECT_EQ(SRSScale::FromRatio(0).GetTargetBox(), PairF(0, 0));
}

// A ratio whose output would pass the pixel budget or the longest side gives the largest output of
// the picture's shape within both (the texture side of these tests, 8192, allows less), never one
// pixel over once its sides are rounded up, and the plan still runs a model pass.
TEST_F(ScalingTarget, ARatioBeyondThePixelBudgetGivesTheLargestOutputWithinIt) {
    struct Case {
        PairF input;
        int ratio;
    };
    const Case cases[] = {
        {PairF(17000, 2400), 4},   // 68000 x 9600 would be 653 megapixels
        {PairF(12000, 9000), 4},   // 48000 x 36000
        {PairF(30000, 1000), 4},   // the longest side (120000) limits before the budget
        {PairF(14001, 12497), 2},  // odd sides, 175 megapixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.x.ToInt());
        SRSScale scale = SRSScale::FromRatio(c.ratio);
        scale.SetInputSize(c.input);
        ASSERT_TRUE(scale.HasCustomSize());
        const PairF target = scale.GetTargetSize(host);
        const int64_t w = static_cast<int64_t>(std::ceil(target.x.value - 1e-9));
        const int64_t h = static_cast<int64_t>(std::ceil(target.y.value - 1e-9));
        EXPECT_LE(w * h, PixelBudget::kMaxPixels);
        EXPECT_LE(std::max(w, h), PixelBudget::kMaxSide);
        // Largest, but for the whole pixel of the box: two pixels more on the longer side cross a limit.
        const double longer = std::max(target.x.value, target.y.value);
        const double grown = (longer + 2) / longer;
        EXPECT_FALSE(PixelBudget::FitsHost(static_cast<int64_t>(std::ceil(target.x.value * grown)),
                                           static_cast<int64_t>(std::ceil(target.y.value * grown))));
        // The shape is kept to within a pixel.
        EXPECT_NEAR(target.y.value, target.x.value * c.input.y.value / c.input.x.value, 1.0);
        EXPECT_GT(scale.GetTargetScale(host).value, 1.0);
        EXPECT_LT(scale.GetTargetScale(host).value, c.ratio);
        EXPECT_GE(scale.GetModelScale(host).ToInt(), 2);
    }
}

// A custom size is held to the host's limits as a ratio is, not to the texture side (8192 in these
// tests): a panorama's custom width of 30000 is kept; a box whose fit would pass the pixel budget
// gives the budget's largest output of the picture's shape; what the texture square allowed before
// stays as it was.
TEST_F(ScalingTarget, ACustomSizeBeyondTheTextureSideIsKeptWithinTheHostsLimits) {
    struct Case {
        const char* name;
        PairF input;
        PairF custom;
        PairF target;  // (0, 0): the budget's largest output, checked by its limits
        int modelScale;
    };
    const Case cases[] = {
        {"panorama 30000 wide", PairF(17000, 2400), PairF(30000, 30000), PairF(30000, 2400 * 30000 / 17000.0),
         2},
        {"box within the side, fit within the budget", PairF(8600, 400), PairF(17000, 1000),
         PairF(17000, 400 * 17000 / 8600.0), 2},
        {"box beyond the budget", PairF(17000, 2400), PairF(65500, 65500), PairF(), 4},
        {"side beyond the longest", PairF(17000, 2400), PairF(70000, 10000), PairF(), 4},
        // A strip the longest side bounds before the budget: 65500 x 655 is 43 megapixels.
        {"strip", PairF(1000, 10), PairF(70000, 700), PairF(65500, 655), 8},
        // Within the texture square, as before.
        {"texture square", PairF(4000, 3000), PairF(8192, 8192), PairF(8192, 6144), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRSScale scale;
        scale.SetCustomSize(c.custom);
        scale.SetInputSize(c.input);
        ASSERT_TRUE(scale.HasCustomSize());
        const PairF target = scale.GetTargetSize(host);
        if (c.target.x > 0) {
            EXPECT_NEAR(target.x.value, c.target.x.value, 1e-6);
            EXPECT_NEAR(target.y.value, c.target.y.value, 1e-6);
        } else {
            const int64_t w = static_cast<int64_t>(std::ceil(target.x.value - 1e-9));
            const int64_t h = static_cast<int64_t>(std::ceil(target.y.value - 1e-9));
            EXPECT_TRUE(PixelBudget::FitsHost(w, h)) << w << " x " << h;
            // The same largest output a ratio beyond the budget gives.
            SRSScale ratio = SRSScale::FromRatio(8);
            ratio.SetInputSize(c.input);
            EXPECT_EQ(target, ratio.GetTargetSize(host));
        }
        EXPECT_EQ(scale.GetModelScale(host).ToInt(), c.modelScale);
    }
}

TEST_F(ScalingTarget, FatalChecksLeaveTheValueAsItWas) {
    SRSScale scale = SRSScale::FromRatio(2);
    scale.SetInputSize(PairF(100, 80));
    const SRSScale before = scale;
    EXPECT_EQ(FatalMessage([&] { scale.SetResolution(5); }),
              "SRSScale Error: Invalid picture resolution, 5.");
    EXPECT_EQ(FatalMessage([&] { scale.SetResolution(0); }),
              "SRSScale Error: Invalid picture resolution, 0.");
    EXPECT_EQ(FatalMessage([&] { scale.SetRatio(3, host); }), "SRSScale Error: Invalid scaling ratio, 3");
    EXPECT_EQ(FatalMessage([&] { scale.SetRatio(0, host); }), "SRSScale Error: Invalid scaling ratio, 0");
    EXPECT_EQ(FatalMessage([&] { scale.SetRatio(16, host); }), "SRSScale Error: Invalid scaling ratio, 16");
    EXPECT_EQ(FatalMessage([&] { scale.SetInputSize(PairF(65501, 10)); }), "SRSSCale: Invalid Input Size.");
    EXPECT_EQ(FatalMessage([&] { scale.SetInputSize(PairF(20000, 10001)); }), "SRSSCale: Invalid Input Size.");
    EXPECT_EQ(FatalMessage([&] { scale.SetInputSize(PairF(100.5, 10)); }), "SRSSCale: Invalid Input Size.");
    EXPECT_EQ(scale, before);

    SRSScale empty = SRSScale::FromRatio(2);
    EXPECT_EQ(FatalMessage([&] { empty.GetTargetScale(host); }), "Invalid input for GetTargetSize");
    SRSScale zero = SRSScale::FromRatio(0);
    zero.SetInputSize(PairF(10, 10));
    EXPECT_EQ(FatalMessage([&] { zero.GetTargetSize(host); }), "Invalid SRSScale");
    scale.SetRatio(8, host);
    EXPECT_EQ(scale.GetRatio(), 8);
}

TEST(ScalingTargetRatios, SupportedRatiosAreProductsUpToEight) {
    using Set = std::set<int>;
    EXPECT_EQ(SRSScale::SupportedRatios({1, 2, 4}), (Set{1, 2, 4, 8}));
    EXPECT_EQ(SRSScale::SupportedRatios({1, 4}), (Set{1, 4}));
    EXPECT_EQ(SRSScale::SupportedRatios({}), (Set{1}));
    EXPECT_EQ(SRSScale::SupportedRatios({2}), (Set{1, 2, 4, 8}));
    EXPECT_EQ(SRSScale::SupportedRatios({3}), (Set{1, 3}));

    ScalingHost onlyTwo(scaletest::kOnlyX2);
    EXPECT_EQ(GetModelScales(onlyTwo.host), (Set{2}));
    ScalingHost oneFour(scaletest::kOneAndFour);
    EXPECT_EQ(GetModelScales(oneFour.host), (Set{1, 4}));
    // A host without the category lists no scale.
    ImageAI bare(PM_TEST_BIN_DIR);
    EXPECT_TRUE(GetModelScales(bare).empty());

    // Without an x1 model a resolution never asks for less than x2.
    SRSScale scale = SRSScale::FromResolution(1);
    scale.SetInputSize(PairF(3000, 2000));
    EXPECT_EQ(scale.GetTargetSize(onlyTwo.host), PairF(6000, 4000));
    // With scales 1 and 4, a custom 3x target rounds up to 4.
    SRSScale custom;
    custom.SetCustomSize(PairF(3000, 3000));
    custom.SetInputSize(PairF(1000, 750));
    EXPECT_EQ(custom.GetModelScale(oneFour.host).ToInt(), 4);
    EXPECT_EQ(FatalMessage([&] { custom.SetRatio(2, oneFour.host); }),
              "SRSScale Error: Invalid scaling ratio, 2");
}

}  // namespace
