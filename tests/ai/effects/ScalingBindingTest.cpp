/*
 * Checks the step between planning a scaling and running it. Init fixes the plan for one input
 * size, CurrentOperations resolves a model key for the model passes of that plan, and SetModels
 * attaches the loaded models, after which IsModelsReady reports true. A changed input size makes
 * CurrentOperations plan again and drops the models, so the caller has to bind anew. The tests
 * observe this through recorded size requests, captured log lines and the pass list.
 */
#include <gtest/gtest.h>

#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"

namespace {

using imageaitest::FatalMessage;
using imageaitest::LogCapture;
using scaletest::PlanText;
using scaletest::ScalingHost;

// Records the sizes the inference host asks the pipeline to choose a model input size for.
class RecordingPipeline : public SRScalingPipeline {
public:
    using SRScalingPipeline::SRScalingPipeline;
    // Notes the requested size and then hands the arguments on to the base class, so the choice of
    // model stays the real one and the test only listens in.
    void ChooseInputSize(const ModelParams& params, const PairF& requested,
                         const std::vector<std::pair<int, int>>& candidates, int platform, int device,
                         const DeviceMemoryInfo& memory, bool flag, int& width, int& height) override {
        requests.push_back(requested);
        SRScalingPipeline::ChooseInputSize(params, requested, candidates, platform, device, memory, flag,
                                           width, height);
    }
    std::vector<PairF> requests;
};

std::shared_ptr<RecordingPipeline> MakeRecording(ImageAI& host) {
    return std::make_shared<RecordingPipeline>(std::make_shared<SRScalingPipelineResource>(), nullptr, host);
}

// Ratio 8 is planned as x2 and then x4. The second pass is resolved for what the first one puts
// out: 1000x750 doubled is 2000x1500.
TEST(ScalingBinding, ResolvesEachModelPassForItsOwnInputSize) {
    ScalingHost sized(scaletest::kSizedKit);
    auto pipeline = MakeRecording(sized.host);
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", SRSScale::FromRatio(8), ""));
    // Capture starts after Init, so the checks for a missing Init line below concern only what
    // CurrentOperations logs.
    LogCapture log;
    auto operations = pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(1000, 750));
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(pipeline->requests, (std::vector<PairF>{PairF(1000, 750), PairF(2000, 1500)}));
    EXPECT_EQ(operations[0].category, "super_resolution");
    EXPECT_EQ(operations[0].key->params.options.at("scale"), "x2");
    EXPECT_EQ(operations[1].key->params.options.at("scale"), "x4");
    EXPECT_FALSE(operations[1].key->name.empty());
    // CurrentOperations gives back keys only; loading the model and filling in this pointer is
    // left to the caller.
    EXPECT_EQ(operations[1].model, nullptr);
    // Keys are stored in the passes too.
    const auto passes = pipeline->GetOperations();
    EXPECT_EQ(passes[0].key.name, operations[0].key->name);
    EXPECT_EQ(passes[1].key.name, operations[1].key->name);
    EXPECT_FALSE(log.Contains("ScalingPipilne Init"));  // no re-plan

    // A fractional size is taken in its integral form: still no re-plan, models stay attached.
    scaletest::Bind(*pipeline, sized.host, PairF(1000, 750));
    // The list only grows, so it is emptied here to leave just the requests of the next call.
    pipeline->requests.clear();
    operations = pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(1000.4, 750));
    EXPECT_EQ(operations.size(), 2u);
    // 1000.4 was taken as 1000 before the first pass, so the second is asked for 2000 and not
    // 2000.8.
    EXPECT_EQ(pipeline->requests, (std::vector<PairF>{PairF(1000, 750), PairF(2000, 1500)}));
    EXPECT_FALSE(log.Contains("ScalingPipilne Init"));
    EXPECT_TRUE(pipeline->IsModelsReady());

    // Another size re-plans, and the models are gone.
    operations = pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(500, 400));
    EXPECT_TRUE(log.Contains("ScalingPipilne Init, Style: smooth, Scale: x8"));
    EXPECT_EQ(pipeline->GetInputSize(), PairF(500, 400));
    EXPECT_FALSE(pipeline->IsModelsReady());
}

TEST(ScalingBinding, ResizePassesNeedNoModel) {
    ScalingHost sized(scaletest::kSizedKit);
    auto pipeline = MakeRecording(sized.host);
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", SRSScale::FromResolution(4), ""));
    ASSERT_EQ(PlanText(pipeline->GetOperations()), "smooth x2, R, smooth x4");
    auto operations = pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(1000, 750));
    // Three passes give two operations, because the resize is left out. The indices therefore part
    // ways: operations[1] belongs to pass 2 of the plan.
    ASSERT_EQ(operations.size(), 2u);
    // 2000x1500 resized by 8.192 / 8 to 2048x1536 before the x4 pass.
    EXPECT_EQ(pipeline->requests, (std::vector<PairF>{PairF(1000, 750), PairF(2048, 1536)}));
    EXPECT_TRUE(pipeline->GetOperations()[1].key.IsEmpty());
    scaletest::Bind(*pipeline, sized.host, PairF(1000, 750));
    EXPECT_TRUE(pipeline->IsModelsReady());
    // Releasing drops the models but keeps the plan, as the unchanged pass list shows.
    pipeline->ReleaseModels();
    EXPECT_FALSE(pipeline->IsModelsReady());
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "smooth x2, R, smooth x4");
}

TEST(ScalingBinding, WarmUpFollowsTheDeviceAndItsMemory) {
    ScalingHost kit(scaletest::kKit);
    auto pipeline = scaletest::MakePipeline(kit.host);
    ASSERT_TRUE(pipeline->Init(PairF(100, 100), "smooth", SRSScale::FromRatio(2), ""));
    auto inner = pipeline->GetSuperResolutionEffect();
    DeviceMemoryInfo memory;
    // The cast comes before the shift because 2048 << 20 is 2^31, one more than a 32-bit int can
    // hold.
    memory.dedicatedTotal = int64_t(2048) << 20;
    // Set to true first, so that the false read below must come from CurrentOperations and not
    // from a default.
    inner->SetWarmUpFirstTile(true);
    pipeline->CurrentOperations(-1, memory, PairF(100, 100));
    EXPECT_FALSE(inner->GetWarmUpFirstTile());
    pipeline->CurrentOperations(0, memory, PairF(100, 100));
    EXPECT_TRUE(inner->GetWarmUpFirstTile());
    // One step above the boundary: on device 0, 2048 MiB still turns the warm-up on and 2049 MiB
    // turns it off.
    memory.dedicatedTotal = int64_t(2049) << 20;
    pipeline->CurrentOperations(0, memory, PairF(100, 100));
    EXPECT_FALSE(inner->GetWarmUpFirstTile());
}

TEST(ScalingBinding, SetModelsRefusesListsOfAnotherPlan) {
    ScalingHost kit(scaletest::kKit);
    auto pipeline = scaletest::MakePipeline(kit.host);
    EXPECT_FALSE(pipeline->IsModelsReady());  // empty pipeline
    EXPECT_EQ(FatalMessage([&] { pipeline->SetModels({}); }),
              "UI Error: Pipeline SetModels while it's not inited.");

    ASSERT_TRUE(pipeline->Init(PairF(100, 100), "smooth", SRSScale::FromRatio(8), ""));
    auto operations = pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(100, 100));
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(FatalMessage([&] { pipeline->SetModels({}); }), "UI Error: Pipeline Set Wrong Models.");

    auto info = kit.host.GetModelInfo("super_resolution");
    // The keys must have been resolved by CurrentOperations before this loop, since the model is
    // requested by the key's name.
    for (auto& operation : operations)
        operation.model =
            std::make_shared<ModelSource>(*operation.key, info->requestModel(operation.key->name));
    // Swapped entries: the first matches nothing; nothing is attached.
    LogCapture log;
    auto swapped = operations;
    std::swap(swapped[0], swapped[1]);
    EXPECT_THROW(pipeline->SetModels(swapped), std::runtime_error);
    EXPECT_TRUE(log.Contains(
        "SetModels Error: has key: smooth_x4, has model: smooth_x4, target key: smooth_x2", LOGLEVEL_WARN));
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR).back(), "UI Error: Pipeline Set Wrong Models");
    // The second entry without a model: the first stays attached.
    auto partial = operations;
    // Entries are attached one by one in order, so a failure at the second does not undo the
    // first. IsModelsReady still reports false, as it needs a model for both passes.
    partial[1].model = nullptr;
    EXPECT_THROW(pipeline->SetModels(partial), std::runtime_error);
    EXPECT_TRUE(log.Contains("has key: smooth_x4, has model: false, target key: smooth_x4", LOGLEVEL_WARN));
    EXPECT_NE(pipeline->GetOperations()[0].model, nullptr);
    EXPECT_FALSE(pipeline->IsModelsReady());

    // The full list is accepted straight after the failed attempts, with no new Init in between.
    EXPECT_TRUE(pipeline->SetModels(operations));
    EXPECT_TRUE(pipeline->IsModelsReady());
}

}  // namespace
