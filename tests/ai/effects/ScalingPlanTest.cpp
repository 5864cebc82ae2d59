/*
 * Checks how a scaling request (input size, style, target, two-pass style) becomes an ordered list
 * of passes, and when it is refused; no image goes through a network here. Each test builds a
 * ScalingHost from a small catalogue text, makes a pipeline on it and calls Init, then compares
 * the plan in its PlanText form, such as "photo x1, R, smooth x4", where R is a resize. Later
 * tests empty the pending list and append passes by hand, compare plan keys, and replan on one
 * thread while another reads. Hosts are declared before their pipelines, which work on the host's
 * ImageAI object.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <atomic>
#include <functional>
#include <thread>

#include "src/ai/effects/SRScalingPipeline.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"

namespace {

using imageaitest::FatalMessage;
using imageaitest::LogCapture;
using scaletest::PlanText;
using scaletest::ScalingHost;

// SetCustomSize changes an existing object, so this wrapper lets a table row or a call build the
// scale in one expression.
SRSScale Custom(double w, double h) {
    SRSScale scale;
    scale.SetCustomSize(PairF(w, h));
    return scale;
}

TEST(ScalingPlan, PlansEveryKindOfRequest) {
    ScalingHost kit(scaletest::kKit);
    ScalingHost onlyTwo(scaletest::kOnlyX2);
    // The target is held as a function, so that a new scale is built when the row runs. The
    // expected plan is spelled as PlanText prints it and also names the row in the trace.
    struct Row {
        ImageAI* host;
        const char* style;
        std::function<SRSScale()> target;
        PairF input;
        const char* twoPass;
        const char* plan;
    };
    // A 4:3 input. The 3000x3000 box holds it as 3000x2250, a factor of 3 that no product of 1, 2
    // and 4 gives, so x4 overshoots to 4000x3000 and the resize comes last. The 500x500 box holds
    // it as 500x375, below the input, so the plan is x1 and a resize down.
    const PairF small(1000, 750);
    auto ratio = [](int r) { return [r] { return SRSScale::FromRatio(r); }; };
    const std::vector<Row> rows = {
        {&kit.host, "smooth", ratio(1), small, "", "smooth x1"},
        {&kit.host, "smooth", ratio(1), small, "photo", "smooth x1"},  // a scale-1 pass exists already
        {&kit.host, "smooth", ratio(2), small, "", "smooth x2"},
        {&kit.host, "smooth", ratio(2), small, "photo", "photo x1, smooth x2"},
        {&kit.host, "smooth", ratio(4), small, "", "smooth x4"},
        {&kit.host, "smooth", ratio(4), small, "photo", "photo x1, smooth x4"},
        {&kit.host, "smooth", ratio(8), small, "", "smooth x2, smooth x4"},
        {&kit.host, "smooth", ratio(8), small, "photo", "photo x1, smooth x2, smooth x4"},
        {&kit.host, "smooth", [] { return SRSScale::FromResolution(3); }, small, "", "R, smooth x4"},
        {&kit.host, "smooth", [] { return SRSScale::FromResolution(3); }, small, "photo",
         "photo x1, R, smooth x4"},
        {&kit.host, "smooth", [] { return Custom(3000, 3000); }, small, "", "smooth x4, R"},
        {&kit.host, "smooth", [] { return Custom(3000, 3000); }, small, "photo", "photo x1, smooth x4, R"},
        {&kit.host, "smooth", [] { return Custom(500, 500); }, small, "", "smooth x1, R"},
        {&kit.host, "smooth", [] { return Custom(500, 500); }, small, "photo", "smooth x1, R"},
        // 8k: the resize sits before the last model pass.
        {&kit.host, "smooth", [] { return SRSScale::FromResolution(4); }, small, "",
         "smooth x2, R, smooth x4"},
        // A style with the x2 model only, at x2 (no other style's network ever stands in: below).
        {&kit.host, "sharp", ratio(2), small, "", "sharp x2"},
        // A style without an x1 model as the two-pass style: no prefix.
        {&kit.host, "smooth", ratio(2), small, "broken", "smooth x2"},
        // Only x2 models: a scale repeats.
        {&onlyTwo.host, "smooth", ratio(2), small, "", "smooth x2"},
        {&onlyTwo.host, "smooth", ratio(4), small, "", "smooth x2, smooth x2"},
        {&onlyTwo.host, "smooth", ratio(8), small, "", "smooth x2, smooth x2, smooth x2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.style) + " -> " + row.plan);
        // A new pipeline for each row, so that no plan is carried over from the row before.
        auto pipeline = scaletest::MakePipeline(*row.host);
        ASSERT_TRUE(pipeline->Init(row.input, row.style, row.target(), row.twoPass));
        EXPECT_EQ(PlanText(pipeline->GetOperations()), row.plan);
        // Init fills the committed and the pending list alike, which is why the plan already
        // counts as complete.
        EXPECT_EQ(PlanText(pipeline->GetPendingOperations()), row.plan);
        EXPECT_TRUE(pipeline->IsPlanComplete());
        EXPECT_FALSE(pipeline->IsUsingDefaultQueue());
        std::string style, twoPass;
        SRSScale target;
        pipeline->GetParameters(style, target, twoPass);
        EXPECT_EQ(style, row.style);
        EXPECT_EQ(twoPass, row.twoPass);
        // The target read back carries the input size given to Init, which the row's own scale was
        // not told.
        EXPECT_EQ(target.GetInputSize(), row.input);
    }
}

TEST(ScalingPlan, RefusesWhatCannotBePlanned) {
    ScalingHost kit(scaletest::kKit);
    auto pipeline = scaletest::MakePipeline(kit.host);
    // Started before Init, whose log line is checked below. That check has to come before the
    // first FatalMessage, which ends this capture.
    LogCapture log;
    // No size: the empty pipeline.
    ASSERT_TRUE(pipeline->Init(PairF(0, 0), "smooth", SRSScale::FromRatio(2), "photo"));
    EXPECT_TRUE(pipeline->GetOperations().empty());
    EXPECT_FALSE(pipeline->IsInputSizeValid());
    std::string style, twoPass;
    SRSScale target;
    pipeline->GetParameters(style, target, twoPass);
    EXPECT_EQ(style, "");
    EXPECT_EQ(twoPass, "");
    // The request asked for x2, but a pipeline without a size logs x1.
    EXPECT_TRUE(log.Contains("ScalingPipilne Init, Style: smooth, Scale: x1", LOGLEVEL_INFO));

    // A style the category does not offer.
    EXPECT_EQ(
        FatalMessage([&] { pipeline->Init(PairF(100, 100), "moreDetail", SRSScale::FromRatio(2), ""); }),
        "SRScalingPipeline::Init Error: Invalid parameters.");
    // Bad parameters end in a fatal message, unlike the missing networks further down, for which
    // Init returns false and leaves the plan empty.
    EXPECT_EQ(FatalMessage([&] { pipeline->Init(PairF(70000, 100), "smooth", SRSScale::FromRatio(2), ""); }),
              "SRSSCale: Invalid Input Size.");

    // No style has an x1 model: ratio 1 and a custom size below the input cannot be planned.
    ScalingHost onlyTwo(scaletest::kOnlyX2);
    auto noUnit = scaletest::MakePipeline(onlyTwo.host);
    LogCapture warnings;  // FatalMessage above ended the first capture
    EXPECT_FALSE(noUnit->Init(PairF(100, 100), "smooth", SRSScale::FromRatio(1), ""));
    EXPECT_TRUE(warnings.Contains("The style smooth has no network at x1 on this machine.", LOGLEVEL_WARN));
    EXPECT_TRUE(noUnit->GetOperations().empty());
    // The box holds 1000x750 as 500x375. Shrinking still starts with an x1 model pass, and this
    // catalogue has none.
    EXPECT_FALSE(noUnit->Init(PairF(1000, 750), "smooth", Custom(500, 500), ""));
    EXPECT_TRUE(noUnit->GetOperations().empty());

    // A style without a network for a pass is refused: no other style's network runs under its
    // name, and the plan stays empty.
    for (const auto& [host, style, ratio] :
         {std::tuple{&kit.host, "sharp", 4}, std::tuple{&kit.host, "sharp", 8},
          std::tuple{&onlyTwo.host, "moreDetail", 2}}) {
        // "sharp" has x2, and x2 twice would make 4, yet x4 is refused here: this catalogue lists
        // x4 as a scale, so the plan asks for it. With the x2-only catalogue the same ratio is
        // planned as two x2 passes. "moreDetail" is listed as a style there but has no model at
        // all.
        SCOPED_TRACE(std::string(style) + " x" + std::to_string(ratio));
        auto refused = scaletest::MakePipeline(*host);
        EXPECT_FALSE(refused->Init(PairF(100, 100), style, SRSScale::FromRatio(ratio), ""));
        EXPECT_TRUE(refused->GetOperations().empty()) << PlanText(refused->GetOperations());
        EXPECT_NE(refused->GetLastError().find("has no network"), std::string::npos)
            << refused->GetLastError();
    }
    // The answer keeps the order of the catalogue's style list. "photo" drops out for want of an
    // x2 model, while "broken" stays, because its model is listed and nothing is loaded to find
    // out whether it works.
    EXPECT_EQ(SRScalingPipeline::RunnableStyles(kit.host, "super_resolution", {2}),
              (std::vector<std::string>{"smooth", "sharp", "broken"}));
    // A style needs a model for each scale asked for: "sharp" has x2 but no x4.
    EXPECT_EQ(SRScalingPipeline::RunnableStyles(kit.host, "super_resolution", {4, 2}),
              (std::vector<std::string>{"smooth"}));
    EXPECT_EQ(SRScalingPipeline::RunnableStyles(onlyTwo.host, "super_resolution", {2}),
              (std::vector<std::string>{"smooth"}));

    // Scales 1 and 4 cannot make 2.
    ScalingHost oneFour(scaletest::kOneAndFour);
    auto noTwo = scaletest::MakePipeline(oneFour.host);
    // The box holds the input as 2000x1500, an exact factor of 2. Without an x2 model the plan
    // goes up to 4000x3000 and resizes down.
    EXPECT_TRUE(noTwo->Init(PairF(1000, 750), "smooth", Custom(2000, 2000), ""));
    EXPECT_EQ(PlanText(noTwo->GetOperations()), "smooth x4, R");
}

TEST(ScalingPlan, EditsThePendingPlanStepByStep) {
    ScalingHost kit(scaletest::kKit);
    auto pipeline = scaletest::MakePipeline(kit.host);
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", SRSScale::FromRatio(8), ""));
    pipeline->ClearPendingOperations();
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "smooth x2, smooth x4");  // the committed plan stays
    // The scales that may come next for a ratio of 8 with nothing pending yet.
    EXPECT_EQ(pipeline->GetNextScales(), (std::vector<int>{1, 2, 4}));
    ASSERT_TRUE(pipeline->AppendOperation(ScalingOperation("smooth", "x4")));
    // With x4 pending a factor of 2 is left, so 4 is no longer offered; x1 does not change the
    // product and stays.
    EXPECT_EQ(pipeline->GetNextScales(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(pipeline->IsPlanComplete());

    // Refused: neither list changes.
    EXPECT_FALSE(pipeline->AppendOperation(ScalingOperation("smooth", "x4")));
    EXPECT_FALSE(pipeline->AppendOperation(ScalingOperation()));  // ratio mode needs no resize
    EXPECT_EQ(PlanText(pipeline->GetPendingOperations()), "smooth x4");
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "smooth x2, smooth x4");

    // x1 is accepted once: it is gone from the next list, while the factor of 2 is still open.
    ASSERT_TRUE(pipeline->AppendOperation(ScalingOperation("smooth", "x1")));
    EXPECT_EQ(pipeline->GetNextScales(), (std::vector<int>{2}));
    // The last missing factor: 4 * 1 * 2 = 8 completes the plan. Only now does the pending list
    // replace the committed one, in the order of the appends and not in the order Init chose.
    ASSERT_TRUE(pipeline->AppendOperation(ScalingOperation("smooth", "x2")));
    EXPECT_TRUE(pipeline->IsPlanComplete());
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "smooth x4, smooth x1, smooth x2");
    EXPECT_EQ(pipeline->GetNextScales(), (std::vector<int>{}));

    // A resolution offers the resize until one is pending.
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", SRSScale::FromResolution(3), ""));
    pipeline->ClearPendingOperations();
    // -1 stands for the resize, which AppendOperation takes as a default-built ScalingOperation.
    EXPECT_EQ(pipeline->GetNextScales(), (std::vector<int>{1, -1, 2, 4}));
    ASSERT_TRUE(pipeline->AppendOperation(ScalingOperation()));
    EXPECT_EQ(pipeline->GetNextScales(), (std::vector<int>{1, 2, 4}));

    // Only x2 models: 8 is offered as 2 three times.
    ScalingHost onlyTwo(scaletest::kOnlyX2);
    auto twos = scaletest::MakePipeline(onlyTwo.host);
    ASSERT_TRUE(twos->Init(PairF(100, 100), "smooth", SRSScale::FromRatio(8), ""));
    twos->ClearPendingOperations();
    for (int i = 0; i < 3; ++i) {
        // The same answer all three times, since 2 * 2 * 2 = 8, and x1 is not offered because
        // there is no such model.
        EXPECT_EQ(twos->GetNextScales(), (std::vector<int>{2}));
        ASSERT_TRUE(twos->AppendOperation(ScalingOperation("smooth", "x2")));
    }
    EXPECT_TRUE(twos->IsPlanComplete());
    EXPECT_EQ(twos->GetSupportedRatios(), (std::set<int>{1, 2, 4, 8}));
}

TEST(ScalingPlan, ListsModelsAndOrdersPlanKeys) {
    ScalingHost kit(scaletest::kKit);
    auto pipeline = scaletest::MakePipeline(kit.host);
    // Sorted by style name and then by scale, unlike the style list of the catalogue, which starts
    // with "smooth".
    EXPECT_EQ(PlanText(pipeline->GetModelOperations()),
              "broken x2, photo x1, sharp x1, sharp x2, smooth x1, smooth x2, smooth x4");
    EXPECT_EQ(pipeline->GetCategory(), "super_resolution");
    EXPECT_NE(pipeline->GetSuperResolutionEffect(), nullptr);

    // The comparison needs the host because the order of styles comes from the host's catalogue.
    SRScalingPipeline::DefaultQueueLess less{&kit.host};
    const SRScalingPipeline::DefaultQueueKey smooth{"super_resolution", "smooth", SRSScale::FromRatio(2)};
    const SRScalingPipeline::DefaultQueueKey photo{"super_resolution", "photo", SRSScale::FromRatio(2)};
    const SRScalingPipeline::DefaultQueueKey smooth4{"super_resolution", "smooth", SRSScale::FromRatio(4)};
    EXPECT_TRUE(less(smooth, photo));  // by the position in the style list, not by name
    EXPECT_FALSE(less(photo, smooth));
    // One of the two must come first, whichever it is. If neither did, an ordered container would
    // take both keys for the same one.
    EXPECT_TRUE(less(smooth, smooth4) != less(smooth4, smooth));
    const SRScalingPipeline::DefaultQueueKey other{"face", "smooth", SRSScale::FromRatio(2)};
    // Keys of two categories have no common style list to be ordered by, so comparing them is
    // fatal.
    EXPECT_EQ(FatalMessage([&] { less(smooth, other); }),
              "SRScalingPipeline::DefaultQueueKey category error.");
    EXPECT_TRUE(SRScalingPipeline::DefaultQueues().empty());
}

// Plans are built under the effect mutex: a reader on another thread sees one whole plan or the
// other, never a half-built one.
TEST(ScalingPlan, ReadersNeverSeeAHalfBuiltPlan) {
    ScalingHost kit(scaletest::kKit);
    auto pipeline = scaletest::MakePipeline(kit.host);
    // A plan must exist before the reader starts; otherwise it could record an empty plan, which
    // the check at the end does not accept.
    ASSERT_TRUE(pipeline->Init(PairF(100, 80), "smooth", SRSScale::FromRatio(2), ""));
    std::atomic<bool> done{false};
    // Filled by the reader alone and looked at here after join, so it needs no lock.
    std::vector<std::string> seen;
    std::thread reader([&] {
        while (!done.load()) seen.push_back(PlanText(pipeline->GetOperations()));
    });
    for (int i = 0; i < 200; ++i) {
        // Even rounds plan 8 and odd rounds 2, so each call replaces the plan by a different one
        // while the reader is running.
        ASSERT_TRUE(
            pipeline->Init(PairF(100, 80), "smooth", SRSScale::FromRatio(i % 2 == 0 ? 8 : 2), "photo"));
    }
    done.store(true);
    reader.join();
    for (const std::string& plan : seen) {
        // The first text is the plan made before the loop, without a two-pass style; the other two
        // are those of the loop. A cut-off list such as "photo x1" would fail.
        EXPECT_TRUE(plan == "smooth x2" || plan == "photo x1, smooth x2" ||
                    plan == "photo x1, smooth x2, smooth x4")
            << plan;
    }
}

}  // namespace
