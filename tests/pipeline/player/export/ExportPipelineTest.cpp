// The export analysis of the player facade and the group export behind it, on real pictures, the
// CPU engine and the shipped x2 model: how a batch is cut into groups, what each group hands back,
// intermediate raw files between two passes, and the end marker in every way a group can end.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/inference/modelmanager/ModelInfo.h"
#include "src/pipeline/player/ExportGroup.h"
#include "src/pipeline/player/ImageAITask.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/ImageExporterMgr.h"
#include "src/pipeline/player/ImageRenderer.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "tests/host/export/ExportTestSupport.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace std::chrono_literals;
using namespace exporttest;

namespace {

// Pops with a time-out: a group that never ends fails the test instead of hanging it.
std::shared_ptr<ExportResource> PopFor(const std::shared_ptr<OutputQueue>& queue, bool* timedOut = nullptr) {
    // Pop blocks, so it runs on its own thread and the test thread waits on the future. The lambda
    // holds its own shared_ptr, which keeps the queue alive for as long as that thread uses it.
    auto popped = std::async(std::launch::async, [queue] { return queue->Pop(); });
    if (popped.wait_for(60s) != std::future_status::ready) {
        // The flag is only ever set to true, so the caller must start it at false. It tells a
        // time-out from an end marker, since a null result alone could be either.
        if (timedOut) *timedOut = true;
        // The queue has to be stopped before get(): a future made by std::async also waits for its
        // thread when it is destroyed, so leaving with Pop still blocked would hang the test after
        // all.
        queue->SetRunning(false);
        return popped.get();
    }
    return popped.get();
}

// Common ground of the export tests: it points the image cache at a folder of the test's own and
// makes pictures, plans and models. Without a display SetUp skips the test. That only leaves this
// SetUp, so a derived fixture has to ask IsSkipped() before it builds anything more.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        UseShippedModels();
        // The cache path is a setting that outlives the fixture, so each test redirects it into
        // its own folder. Raw files of one test then cannot be found by the next one.
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
        std::filesystem::create_directories(temp.path + "/cache");
    }
    // GoogleTest calls TearDown even when SetUp skipped the test, so this has to work without the
    // rest of the setup.
    void TearDown() override { storetest::Settings().SetString("STORAGED_IMAGE_PATH", ""); }

    // Writes a painted PNG and loads it as a resource. The name becomes the file name, so two
    // pictures of one test need different names or the second overwrites the first. The check is
    // an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    std::shared_ptr<OpenCVResource> Picture(const std::string& name, int width, int height, int seed = 1) {
        const std::string path = temp.path + "/" + name + ".png";
        EXPECT_TRUE(cv::imwrite(path, PaintPicture(width, height, 3, seed)));
        return LoadPicture(path);
    }
    // The scaling plan of a picture as the analysis makes it, bound to the CPU.
    std::shared_ptr<SRScalingPipeline> Plan(const PairF& size, int ratio) {
        return Plan(size, SRSScale::FromRatio(ratio));
    }
    // Builds the plan outside the player, for tests that need its passes, its effect or its cache
    // key. Init takes the size, style and scale first; CurrentOperations follows with the same -1
    // and memory figures that Analyze uses, so that the plan matches the one made by the analysis.
    std::shared_ptr<SRScalingPipeline> Plan(const PairF& size, const SRSScale& scale) {
        auto pipe = SRScalingPipeline::Create();
        EXPECT_TRUE(pipe->Init(size, "smooth", scale, ""));
        pipe->CurrentOperations(-1, RoomyMemory(), size);
        return pipe;
    }
    // The model of a plan's first pass, as the fast path prepares it.
    static std::shared_ptr<ModelSource> ModelOf(const std::shared_ptr<SRScalingPipeline>& pipe) {
        // at(0) throws on a plan without passes, which fails the test with a clear exception
        // instead of reading past the end.
        const ModelKey key = pipe->GetOperations().at(0).key;
        // The key is used in two halves: the category finds the model family, the name finds the
        // file within it.
        auto file = ImageAI::Instance().GetModelInfo(key.category)->requestModel(key.name);
        return std::make_shared<ModelSource>(key, file);
    }

    testsupport::TempFolder temp;
};

// ---- analysis --------------------------------------------------------------------------------------------

class Analysis : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        // Needed because a skip in the base SetUp returns here as usual; without the check a
        // player would be built although the environment is not ready.
        if (IsSkipped()) return;
        // The analysis is exercised with none of the five collaborators the constructor takes.
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The player goes before the base TearDown changes the cache path, so it never runs with a
        // setting that is not its test's.
        player.reset();
        ExportFixture::TearDown();
    }
    ExportAnalysis Analyze(const std::vector<std::shared_ptr<Resource>>& pictures, int ratio) {
        return Analyze(pictures, SRSScale::FromRatio(ratio));
    }
    // Covers the plain case of a style and a scale. Tests with face restoration or a second style
    // fill their own settings and call the player directly.
    ExportAnalysis Analyze(const std::vector<std::shared_ptr<Resource>>& pictures, const SRSScale& scale) {
        ExportAISettings settings;
        settings.style = "smooth";
        settings.scale = scale;
        DeviceMemoryInfo memory = RoomyMemory();
        return player->AnalyzeExportingResource2(pictures, settings, -1, memory);
    }
    std::unique_ptr<PlayerZELQ> player;
};

TEST_F(Analysis, OneModelMakesOneGroupOfEveryPicture) {
    std::vector<std::shared_ptr<Resource>> pictures;
    // The widths are 40, 48 and 56 at the same height, so the batch must land in one group by its
    // model although the sizes differ. The seed changes with the index, so the pictures differ in
    // content too.
    for (int i = 0; i < 3; ++i) pictures.push_back(Picture("p" + std::to_string(i), 40 + 8 * i, 30, i));
    const ExportAnalysis analysis = Analyze(pictures, 2);
    ASSERT_EQ(analysis.groups.size(), 1u);
    EXPECT_EQ(analysis.outputs, 3);
    const auto& group = *analysis.groups[0];
    EXPECT_EQ(group.key.name, "smooth_x2");
    EXPECT_EQ(group.model, nullptr);  // the caller fills it
    ASSERT_EQ(group.resources.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& record = *group.resources[i];
        EXPECT_EQ(record.resource, pictures[i]);
        // step is the index of the last finished pass and lastStep that of the final one. A fresh
        // picture therefore stands at -1, and with a single pass it is complete at 0.
        EXPECT_EQ(record.step, -1);
        EXPECT_EQ(record.lastStep, 0);
        EXPECT_EQ(record.inSize, PairF(40 + 8 * i, 30));
        // At x2 the planned sizes are 80x60, 96x60 and 112x60.
        EXPECT_EQ(record.outSize, PairF(2 * (40 + 8 * i), 60));
        EXPECT_NE(record.effect, nullptr);
        EXPECT_EQ(record.effect, group.resources[0]->effect);  // one effect for the batch
    }
}

// A picture whose plan cannot be made (a side beyond the longest the writers take, 65500) is refused
// with its reason; the pictures around it are planned as usual.
TEST_F(Analysis, APictureThatCannotBePlannedIsRefusedAndTheOthersArePlanned) {
    std::vector<std::shared_ptr<Resource>> pictures;
    for (int i = 0; i < 3; ++i) pictures.push_back(Picture("p" + std::to_string(i), 40, 30, i));
    auto stream = pictures[1]->GetVideoStream();
    // Only the figures of the stream change; the PNG on disk is still 40x30. The plan is thus made
    // from the stream's size, and 70000 is beyond the limit whatever the scale adds.
    stream->width = 70000;
    stream->height = 16;
    ExportAnalysis analysis;
    EXPECT_NO_THROW(analysis = Analyze(pictures, 2));
    ASSERT_EQ(analysis.refused.size(), 1u);
    EXPECT_EQ(analysis.refused[0].first, pictures[1]);
    EXPECT_FALSE(analysis.refused[0].second.empty());
    ASSERT_EQ(analysis.groups.size(), 1u);
    // Refused pictures do not count as outputs, and the order of the remaining ones is kept.
    EXPECT_EQ(analysis.outputs, 2);
    ASSERT_EQ(analysis.groups[0]->resources.size(), 2u);
    EXPECT_EQ(analysis.groups[0]->resources[0]->resource, pictures[0]);
    EXPECT_EQ(analysis.groups[0]->resources[1]->resource, pictures[2]);
}

TEST_F(Analysis, AQuarterTurnSwapsThePlannedSize) {
    auto picture = Picture("turned", 48, 32);
    // The stream stays 48x32 and only its rotation is set. The record must hold the size as seen
    // after the turn, 32x48, which x2 makes 64x96.
    picture->GetVideoStream()->rotate = 90;
    const ExportAnalysis analysis = Analyze({picture}, 2);
    ASSERT_EQ(analysis.groups.size(), 1u);
    const auto& record = *analysis.groups[0]->resources.at(0);
    EXPECT_EQ(record.inSize, PairF(32, 48));
    EXPECT_EQ(record.outSize, PairF(64, 96));
}

TEST_F(Analysis, ATrailingResizeFoldsIntoTheModelPass) {
    auto picture = Picture("custom", 40, 30);
    SRSScale custom;
    // 40x30 to 100x75 is a factor of 2.5, which the plan reaches with a model pass followed by a
    // plain resize.
    custom.SetCustomSize(PairF(100, 75));
    auto plan = Plan(PairF(40, 30), custom);
    const auto passes = plan->GetOperations();
    ASSERT_EQ(passes.size(), 2u);
    // Checked on a separate plan first: if the plan had no resize at the end, the expectations
    // below would hold without any folding having taken place.
    ASSERT_TRUE(passes[1].IsResize());
    const ExportAnalysis analysis = Analyze({picture}, custom);
    ASSERT_EQ(analysis.groups.size(), 1u);
    EXPECT_EQ(analysis.outputs, 1);
    const auto& record = *analysis.groups[0]->resources.at(0);
    EXPECT_EQ(record.step, -1);
    // The plan has two passes, yet the record ends at step 0 and already carries the final 100x75.
    // The resize gets no group and no output of its own.
    EXPECT_EQ(record.lastStep, 0);
    EXPECT_EQ(record.inSize, PairF(40, 30));
    EXPECT_EQ(record.outSize, PairF(100, 75));
}

TEST_F(Analysis, APictureStoredAtOutputSizeNeedsNoModel) {
    auto stored = Picture("stored", 40, 30);
    auto fresh = Picture("fresh", 40, 30, 2);
    // The cache key is built from the resource and the attribute of its plan, so this plan needs
    // the same size, style and ratio as the analysis below. With any other the stored file would
    // not be found and both pictures would share one group.
    auto pipe = Plan(PairF(40, 30), 2);
    RenderItem item;
    item.resource = stored;
    item.attribute = PlayerZELQ::BuildVideoAttribute(pipe, nullptr);
    // cv::Mat takes rows before columns: 60 by 80 is the 80x60 picture that x2 makes of 40x30.
    auto mat = std::make_shared<cv::Mat>(60, 80, CV_8UC3, cv::Scalar(1, 2, 3));
    // WriteRawImage returns the path it wrote, and an empty one means failure. The test stops here
    // in that case, as there would be nothing to find.
    ASSERT_FALSE(
        ImageCacheStore::WriteRawImage(ImageCacheStore::MakeCacheKey(item, nullptr, nullptr), mat).empty());
    const ExportAnalysis analysis = Analyze({stored, fresh}, 2);
    // One model would normally mean one group. The stored picture is split off into a group ahead
    // of the one that still has work for the model.
    ASSERT_EQ(analysis.groups.size(), 2u);
    EXPECT_EQ(analysis.outputs, 2);
    ASSERT_EQ(analysis.groups[0]->resources.size(), 1u);
    const auto& found = *analysis.groups[0]->resources[0];
    EXPECT_EQ(found.resource, stored);
    // Equal steps mean that no pass is left; the record brings its result along as an image backed
    // by the raw file.
    EXPECT_EQ(found.step, found.lastStep);
    ASSERT_NE(found.image, nullptr);
    EXPECT_FALSE(found.image->GetFilePath().empty());
    ASSERT_EQ(analysis.groups[1]->resources.size(), 1u);
    EXPECT_EQ(analysis.groups[1]->resources[0]->resource, fresh);
}

TEST_F(Analysis, AGroupWithoutItsModelIsRefusedAndNothingIsPosted) {
    auto picture = Picture("p", 40, 30);
    const ExportAnalysis analysis = Analyze({picture}, 2);
    // The analysis leaves the group's model null, and this test passes the group on without
    // filling it.
    ASSERT_EQ(analysis.groups.size(), 1u);
    EXPECT_EQ(imageaitest::FatalMessage([&] { player->ExportGroup(analysis.groups[0], nullptr); }),
              "Export Error: none group or model.");
    // An idle exporter shows that the check comes before the post: no task is queued or running
    // after the refusal.
    EXPECT_TRUE(player->GetExporter().IsIdle());
    // A later pass without its input is refused the same way.
    auto later = std::make_shared<ExportGroup>();
    // Step 0 of 1 means the first pass is done, so the second would have to read its result, but
    // the record has no image. The group lacks a model as well, and the message is still the one
    // about the resource.
    later->resources.push_back(MakeExportResource(picture, 0, 1, PairF(80, 60), nullptr));
    EXPECT_EQ(imageaitest::FatalMessage([&] { player->ExportGroup(later, nullptr); }),
              "Export Error: Invalid resource.");
    EXPECT_TRUE(player->GetExporter().IsIdle());
}

// ---- group export
// ------------------------------------------------------------------------------------------

class GroupExport : public ExportFixture {
protected:
    // Tests of this fixture work on the exporter directly, without a player, so they build their
    // groups and records by hand.
    void SetUp() override {
        ExportFixture::SetUp();
        if (IsSkipped()) return;
        manager = std::make_unique<ImageExporterMgr>(&store);
    }
    void TearDown() override {
        // The manager is null when SetUp skipped the test. Otherwise Cancel releases a group that
        // a failed test left waiting on its queue, before the manager itself goes.
        if (manager) manager->Cancel();
        manager.reset();
        ExportFixture::TearDown();
    }
    // Serves tests that only pop. Those that want progress make the queue themselves, because the
    // callback has to be in place before the group starts.
    std::shared_ptr<OutputQueue> Post(const std::shared_ptr<ExportGroup>& group) {
        return manager->Post(ImageAITask(group, nullptr, std::make_shared<OutputQueue>()));
    }

    // Declared before the manager, which holds a pointer to it. Members are destroyed in reverse
    // order, so the store outlives the manager.
    ImageCacheStore store;
    std::unique_ptr<ImageExporterMgr> manager;
};

TEST_F(GroupExport, AnEmptyGroupGivesOnlyTheEndMarker) {
    auto queue = Post(std::make_shared<ExportGroup>());
    bool timedOut = false;
    // The end marker is a null record. The flag must be checked too, because a stopped queue could
    // hand back null as well.
    EXPECT_EQ(PopFor(queue, &timedOut), nullptr);
    EXPECT_FALSE(timedOut);
}

TEST_F(GroupExport, APictureThatFailsToDecodeComesBackMarkedAndTheGroupGoesOn) {
    auto group = std::make_shared<ExportGroup>();
    std::vector<std::shared_ptr<Resource>> pictures{Picture("a", 40, 30), Picture("b", 40, 30),
                                                    Picture("c", 40, 30)};
    // The file disappears after the resource was loaded, so the failure comes up when the group
    // decodes the picture and not while the batch is put together.
    std::filesystem::remove(pictures[1]->GetFullPath());
    auto pipe = Plan(PairF(40, 30), 2);
    group->model = ModelOf(pipe);
    group->SetKey(group->model->key);
    std::vector<std::pair<double, std::shared_ptr<ExportResource>>> reports;
    for (const auto& picture : pictures)
        group->resources.push_back(
            MakeExportResource(picture, -1, 0, PairF(40, 30), pipe->GetSuperResolutionEffect()));
    auto queue = std::make_shared<OutputQueue>();
    queue->SetProgressCallback(
        [&](double value, std::shared_ptr<ExportResource> record) { reports.emplace_back(value, record); });
    // The records are popped from the test's own queue, so the value Post returns is not needed
    // here.
    manager->Post(ImageAITask(group, nullptr, queue));
    for (int i = 0; i < 3; ++i) {
        auto record = PopFor(queue);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->resource, pictures[i]);
        ASSERT_NE(record->image, nullptr);
        // A failed picture still carries an image that counts as ready; only its pixels are
        // missing. A consumer must therefore look at the pixels or at Failed(), not at IsReady()
        // alone.
        EXPECT_TRUE(record->image->IsReady());
        int format = 0, width = 0, height = 0, stride = 0;
        // Starts at null, so a call that leaves it untouched is seen as a picture without pixels.
        uint8_t* pixels = nullptr;
        record->image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr);
        EXPECT_EQ(pixels != nullptr, i != 1) << i;
        if (i != 1) {
            EXPECT_EQ(PairF(width, height), PairF(80, 60));
            EXPECT_FALSE(record->Failed()) << record->error;
        } else {
            // Marked as a missing source, so the export names it rather than taking it for a
            // failed render or a missing intermediate file.
            EXPECT_EQ(record->failure, ExportResource::Failure::SourceMissing);
            EXPECT_NE(record->error.find(pictures[1]->GetFullPath()), std::string::npos) << record->error;
        }
    }
    // reports is read only after the end marker: the callback fills it without a lock while the
    // group is running.
    EXPECT_EQ(PopFor(queue), nullptr);
    // The model's progress reached the queue for the pictures it ran on, never for the failed one.
    ASSERT_FALSE(reports.empty());
    for (const auto& [value, record] : reports) EXPECT_NE(record->resource, pictures[1]);
}

// A fatal check on one picture (here its pass has no effect) used to end the whole group after
// the pictures before it: the picture comes back marked with the reason and the rest is made.
TEST_F(GroupExport, AFatalCheckOnOnePictureMarksItAndTheGroupGoesOn) {
    auto group = std::make_shared<ExportGroup>();
    std::vector<std::shared_ptr<Resource>> pictures{Picture("a", 40, 30), Picture("b", 40, 30, 2),
                                                    Picture("c", 40, 30, 3)};
    // One plan serves all three pictures, as they have the same size; the middle record is simply
    // not given its effect.
    auto pipe = Plan(PairF(40, 30), 2);
    group->model = ModelOf(pipe);
    group->SetKey(group->model->key);
    for (size_t i = 0; i < pictures.size(); ++i)
        group->resources.push_back(MakeExportResource(pictures[i], -1, 0, PairF(40, 30),
                                                      i == 1 ? nullptr : pipe->GetSuperResolutionEffect()));
    // Created before the post, so that it is already listening when the group begins to log.
    imageaitest::LogCapture log;
    auto queue = Post(group);
    for (int i = 0; i < 3; ++i) {
        auto record = PopFor(queue);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->resource, pictures[i]);
        EXPECT_EQ(record->Failed(), i == 1) << i << ": " << record->error;
        ASSERT_NE(record->image, nullptr) << i;
        EXPECT_TRUE(record->image->IsReady()) << i;
        int format = 0, width = 0, height = 0, stride = 0;
        uint8_t* pixels = nullptr;
        record->image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr);
        EXPECT_EQ(pixels != nullptr, i != 1) << i;
        if (i == 1) {
            // The source decoded well here and the pass failed, hence Processing and not the
            // SourceMissing of a picture that cannot be read.
            EXPECT_EQ(record->failure, ExportResource::Failure::Processing);
            EXPECT_FALSE(record->error.empty());
        }
    }
    EXPECT_EQ(PopFor(queue), nullptr);
    // The log names the picture and the check that failed on it.
    EXPECT_TRUE(log.Contains("none effect"));
    EXPECT_TRUE(log.Contains(pictures[1]->GetFullPath() + " failed"));
}

TEST_F(GroupExport, AGroupWithoutModelReportsEachPictureDoneAtOnce) {
    auto group = std::make_shared<ExportGroup>();
    auto picture = Picture("stored", 40, 30);
    // Step and lastStep are both 0, so the record is complete and the group needs neither model
    // nor effect to pass it on.
    group->resources.push_back(MakeExportResource(picture, 0, 0, PairF(40, 30), nullptr));
    std::vector<double> values;
    auto queue = std::make_shared<OutputQueue>();
    queue->SetProgressCallback(
        [&](double value, std::shared_ptr<ExportResource>) { values.push_back(value); });
    manager->Post(ImageAITask(group, nullptr, queue));
    auto record = PopFor(queue);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->step, 0);
    EXPECT_EQ(PopFor(queue), nullptr);
    // A single report of 1.0 and nothing before it: there is no model run whose progress could be
    // told in parts.
    EXPECT_EQ(values, std::vector<double>{1.0});
}

TEST_F(GroupExport, ATwoPassPictureHandsItsRawFileToTheNextGroupWhichRemovesIt) {
    auto picture = Picture("two", 40, 30);
    auto pipe = Plan(PairF(40, 30), 2);
    auto model = ModelOf(pipe);
    // lastStep is 1 although the plan has one pass. The test runs the same x2 model twice, so the
    // picture grows from 40x30 to 80x60 and then to 160x120.
    auto record = MakeExportResource(picture, -1, 1, PairF(40, 30), pipe->GetSuperResolutionEffect());

    auto first = std::make_shared<ExportGroup>();
    first->SetKey(model->key);
    first->model = model;
    first->resources.push_back(record);
    auto queue = Post(first);
    auto out = PopFor(queue);
    // The queue returns the very record that went in, with step and image updated in place. That
    // is why it can be put straight into the next group.
    ASSERT_EQ(out, record);
    EXPECT_EQ(PopFor(queue), nullptr);
    EXPECT_EQ(record->step, 0);
    ASSERT_NE(record->image, nullptr);
    // Kept as a string because record->image stands for the result of the second pass later on,
    // when the test asks whether this file is gone.
    const std::string raw = record->image->GetFilePath();
    ASSERT_FALSE(raw.empty());
    EXPECT_TRUE(std::filesystem::exists(raw));

    auto second = std::make_shared<ExportGroup>();
    // The second group is told nothing of being the second; the record's step 0 says which pass
    // comes next and its image says where the input is.
    second->SetKey(model->key);
    second->model = model;
    second->resources.push_back(record);
    queue = Post(second);
    out = PopFor(queue);
    ASSERT_EQ(out, record);
    EXPECT_EQ(PopFor(queue), nullptr);
    EXPECT_EQ(record->step, 1);
    EXPECT_FALSE(std::filesystem::exists(raw)) << "an intermediate file is read once";
    int format = 0, width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    ASSERT_TRUE(record->image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    ASSERT_NE(pixels, nullptr);
    // Twice the 80x60 of the raw file. Had the group read the source picture again, this would be
    // 80x60.
    EXPECT_EQ(PairF(width, height), PairF(160, 120));
}

TEST_F(GroupExport, CancelEndsAWaitingPopAndAReplacedTaskGetsItsEndMarker) {
    // A group that blocks: three pictures into a queue nobody pops.
    auto busy = std::make_shared<ExportGroup>();
    // The records have no effect and the group no model, since the results do not matter. Each one
    // is pushed all the same, and three are more than the queue takes while nobody pops.
    for (int i = 0; i < 3; ++i)
        busy->resources.push_back(
            MakeExportResource(Picture("b" + std::to_string(i), 40, 30), -1, 0, PairF(40, 30), nullptr));
    auto busyQueue = Post(busy);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // Waits until the worker is really stuck in a push. Posting earlier could let the next task
    // start instead of waiting behind the busy one. The deadline turns a worker that never blocks
    // into a failed assertion.
    while (busyQueue->WaitingPushers() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(busyQueue->WaitingPushers(), 1u);
    EXPECT_FALSE(manager->IsIdle());

    // Only one task waits behind the running one, so the second post pushes the first out.
    auto replaced = Post(std::make_shared<ExportGroup>());
    auto waiting = Post(std::make_shared<ExportGroup>());
    bool timedOut = false;
    // The busy group is still blocked at this point, so the marker can only come from the
    // replacement and not from the task having had its turn.
    EXPECT_EQ(PopFor(replaced, &timedOut), nullptr);
    EXPECT_FALSE(timedOut) << "a replaced task must get its end marker";

    auto popped = std::async(std::launch::async, [waiting] { return waiting->Pop(); });
    // Gives the other thread time to enter Pop, so that Cancel meets a pop that is already
    // waiting.
    std::this_thread::sleep_for(20ms);
    manager->Cancel();
    ASSERT_EQ(popped.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(popped.get(), nullptr);
    // Nobody ever popped from busyQueue, so being idle also means that Cancel released the worker
    // from its blocked push.
    EXPECT_TRUE(manager->IsIdle());
}

TEST(ImageRendererResize, AreaResizeTruncatesAndKeepsMatchingOrZeroSizes) {
    // The frame is 40 wide and 30 high, as cv::Mat takes rows first. The comparisons below are of
    // pointers: an unchanged size must return the same frame, not a copy.
    auto frame = CVFrame::Create(std::make_shared<cv::Mat>(30, 40, CV_8UC3, cv::Scalar(9, 9, 9)));
    EXPECT_EQ(ImageRenderer::ResizeFrame(frame, PairF(0, 0)), frame);
    EXPECT_EQ(ImageRenderer::ResizeFrame(frame, PairF(40, 30)), frame);
    // One zero side is enough to leave the frame alone; the other side is not scaled to fit.
    EXPECT_EQ(ImageRenderer::ResizeFrame(frame, PairF(0, 60)), frame);
    auto resized = std::dynamic_pointer_cast<CVFrame>(ImageRenderer::ResizeFrame(frame, PairF(20.9, 15.2)));
    ASSERT_NE(resized, nullptr);
    // 20.9 becomes 20 where rounding would give 21, which is what tells the two apart.
    EXPECT_EQ(resized->GetMat()->cols, 20);
    EXPECT_EQ(resized->GetMat()->rows, 15);
    // A frame without a picture has nothing to resize and gives null, even though the size asked
    // for is valid.
    EXPECT_EQ(ImageRenderer::ResizeFrame(CVFrame::Create(), PairF(10, 10)), nullptr);
}

}  // namespace

namespace {

TEST_F(Analysis, FaceRestorationAddsAPassBeforeAndAfterTheModel) {
    std::vector<std::shared_ptr<Resource>> pictures{Picture("f0", 40, 30), Picture("f1", 48, 32, 2)};
    ExportAISettings settings;
    settings.style = "smooth";
    settings.scale = SRSScale::FromRatio(2);
    settings.faceEnhance = true;
    settings.faceBlendMode = 0;
    DeviceMemoryInfo memory = RoomyMemory();
    const ExportAnalysis analysis = player->AnalyzeExportingResource2(pictures, settings, -1, memory);
    ASSERT_EQ(analysis.groups.size(), 3u);
    // outputs counts one per picture and pass, here 2 times 3, and not the number of finished
    // pictures.
    EXPECT_EQ(analysis.outputs, 6);
    // The step each group starts from: the first takes the sources, the others take what the group
    // before them left.
    const std::vector<int> steps{-1, 0, 1};
    for (size_t g = 0; g < 3; ++g) {
        ASSERT_EQ(analysis.groups[g]->resources.size(), 2u) << g;
        for (size_t p = 0; p < 2; ++p) {
            const auto& record = *analysis.groups[g]->resources[p];
            EXPECT_EQ(record.resource, pictures[p]);
            EXPECT_EQ(record.step, steps[g]) << g;
            EXPECT_EQ(record.lastStep, 2);
        }
    }
    EXPECT_EQ(analysis.groups[0]->key.category, "faceenhancer");
    EXPECT_EQ(analysis.groups[1]->key.name, "smooth_x2");
    // The first and last group use the same model but stay apart, because the last one needs the
    // result of the scaling between them.
    EXPECT_EQ(analysis.groups[2]->key.name, analysis.groups[0]->key.name);
    // The face passes keep their picture's size: before scaling the source's, after it the output's.
    EXPECT_EQ(analysis.groups[0]->resources[0]->outSize, PairF(40, 30));
    EXPECT_EQ(analysis.groups[2]->resources[0]->outSize, PairF(80, 60));
    // The two face passes share a model name but not an effect, as one works at 40x30 and the
    // other at 80x60.
    EXPECT_NE(analysis.groups[0]->resources[0]->effect, analysis.groups[2]->resources[0]->effect);
}

TEST_F(Analysis, TwoModelPassesMakeTwoGroupsInStepOrder) {
    auto picture = Picture("two", 40, 30);
    ExportAISettings settings;
    settings.style = "smooth";
    settings.scale = SRSScale::FromRatio(2);
    settings.twoPassStyle = "photo";
    DeviceMemoryInfo memory = RoomyMemory();
    auto plan = SRScalingPipeline::Create();
    ASSERT_TRUE(plan->Init(PairF(40, 30), "smooth", SRSScale::FromRatio(2), "photo"));
    plan->CurrentOperations(-1, memory, PairF(40, 30));
    // Used only as the message of the group count below, so that a failure shows which passes the
    // plan really had.
    std::string passes;
    for (const auto& pass : plan->GetOperations())
        passes += pass.IsResize() ? "R " : pass.style + pass.scale + " ";
    const ExportAnalysis analysis = player->AnalyzeExportingResource2({picture}, settings, -1, memory);
    ASSERT_EQ(analysis.groups.size(), 2u) << passes;
    // One picture with two passes counts as two outputs.
    EXPECT_EQ(analysis.outputs, 2);
    EXPECT_EQ(analysis.groups[0]->resources.at(0)->step, -1);
    EXPECT_EQ(analysis.groups[1]->resources.at(0)->step, 0);
    EXPECT_EQ(analysis.groups[1]->resources.at(0)->lastStep, 1);
    // The second style runs first and at x1, so it leaves the picture at 40x30; the x2 model after
    // it makes the 80x60 checked below.
    EXPECT_EQ(analysis.groups[0]->key.name, "photo_x1");
    EXPECT_EQ(analysis.groups[1]->key.name, "smooth_x2");
    EXPECT_EQ(analysis.groups[1]->resources.at(0)->outSize, PairF(80, 60));
}

}  // namespace
