/*
 * Checks the preview player on a real display, first through the PlayerZELQ facade and then
 * through ImagePlayer alone, with a fake scaling effect in place of the real model. A test posts a
 * request, waits until the Recorder has the expected number of reports, and then compares those
 * reports with the effect's run count, the screens' last tasks and the cached results. Where the
 * order of requests matters, the effect is gated: the test waits until the run has started, posts
 * more, and only then opens the gate. Settings, the built-in text resource and AIProcessingEnabled
 * are process-wide, so they have to be back at their resting values when a test ends. The last
 * test covers the start-up of the GL devices and the OpenCV bridge.
 */
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "src/pipeline/player/ExportGroup.h"
#include "src/pipeline/player/ImageAITask.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/Viewport.h"

using namespace previewtest;

namespace {

// A task without levels of that picture.
bool None(const std::shared_ptr<MipmapLevels>& levels) {
    // A null pointer and an object without levels count the same, so a test need not care which of
    // the two a screen was given.
    return !levels || levels->Empty();
}

// Common ground of both fixtures: a cache folder of the test's own, a 64 x 48 source picture and
// the fake scaling effect. It makes no player, since the derived fixtures differ in which one they
// drive.
class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip only returns from this function. A derived SetUp goes on running after it and
        // has to ask IsSkipped() itself.
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
        resource = MakePicture(temp.path + "/picture.png", 64, 48, cv::Scalar(200, 100, 50));
        ASSERT_NE(resource, nullptr);
        // Naming the effect after the running test gives each test a differently named one, just
        // as "later0" to "later2" below are told apart by name.
        scaling =
            std::make_shared<FakeScaling>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // GoogleTest calls TearDown even after a skip or a fatal failure in SetUp, so the process-wide
    // path is put back in those cases too.
    void TearDown() override { storetest::Settings().SetString("STORAGED_IMAGE_PATH", ""); }

    testsupport::TempFolder temp;
    std::shared_ptr<OpenCVResource> resource;
    std::shared_ptr<FakeScaling> scaling;
};

// Fixture for tests that go through PlayerZELQ, which numbers the requests, keeps the current item
// and owns both the preview player and the exporter.
class PlayerFacade : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        // Without this check a skipped or failed base SetUp would still lead to a player being
        // built, with no display or no picture to work on.
        if (IsSkipped() || HasFatalFailure()) return;
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
        player->SetRenderCallback(&Recorder::Callback, &recorder);
    }
    void TearDown() override {
        // A run still held at the gate is let go before the player is destroyed, so that
        // destruction does not meet a blocked effect. The pointer is null when SetUp was skipped.
        if (scaling) scaling->Open();
        // The player goes before the base class resets the cache path, so the path does not change
        // under a player that is still alive.
        player.reset();
        PreviewFixture::TearDown();
    }

    // The player's callback holds a plain pointer to the recorder. Declared first, the recorder is
    // destroyed after the player even without the explicit reset.
    Recorder recorder;
    std::unique_ptr<PlayerZELQ> player;
};

TEST_F(PlayerFacade, RefreshesPostedDuringARunGiveOneResult) {
    scaling->gated = true;
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    // The first request must be running, not merely waiting. If it were still waiting, a later one
    // could replace it and its run count would be 0 instead of 1.
    ASSERT_TRUE(scaling->WaitStarted(1));
    // Each later request scales with settings of its own, so each has a chain of its own to run.
    std::vector<std::shared_ptr<FakeScaling>> later;
    for (int i = 0; i < 3; ++i) {
        later.push_back(std::make_shared<FakeScaling>("later" + std::to_string(i)));
        player->Refresh(resource, later.back(), nullptr, nullptr, nullptr, nullptr);
    }
    scaling->Open();
    ASSERT_TRUE(recorder.WaitCount(1));
    // The count is only final once the player is idle: a surplus second report could otherwise
    // arrive after the check.
    ASSERT_TRUE(Idle(player->GetPlayer()));
    const auto results = recorder.Get();
    // Two runs but one report: the first run belongs to a request that has been replaced by then,
    // so the facade keeps quiet about it.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].finished);
    EXPECT_FALSE(results[0].failed);
    // The running one and the last posted one ran; the two in between never did.
    EXPECT_EQ(scaling->runs.load(), 1);
    EXPECT_EQ(later[0]->runs.load(), 0);
    EXPECT_EQ(later[1]->runs.load(), 0);
    EXPECT_EQ(later[2]->runs.load(), 1);
    // Replaced requests use up a number as well: one running plus three posted later makes 4.
    EXPECT_EQ(player->GetRequestSeq(), 4u);
}

TEST_F(PlayerFacade, TwoQuickRefreshesGiveOneResult) {
    // The first run is held until the second request is in: otherwise a fast first run may
    // rightly report before the second click arrives, and the test would race the pass.
    scaling->gated = true;
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(scaling->WaitStarted(1));
    // This is the same picture and effect as before, so the second request may find a stored
    // result. The test therefore checks the number of reports and not the number of runs.
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    scaling->Open();
    ASSERT_TRUE(recorder.WaitCount(1));
    ASSERT_TRUE(Idle(player->GetPlayer()));
    ASSERT_EQ(recorder.Get().size(), 1u);
    EXPECT_TRUE(recorder.Get()[0].finished);
}

TEST_F(PlayerFacade, WaitUntilIdleStopsALongRunAndDropsItsFailure) {
    scaling->gated = true;
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(scaling->WaitStarted(1));
    // WaitUntilIdle blocks its caller, so it runs on another thread and the test can give up after
    // a time limit instead of hanging.
    auto wait = std::async(std::launch::async, [&] { return player->WaitUntilIdle(); });
    const bool returned = wait.wait_for(20s) == std::future_status::ready;
    // It must come before the assertion below: leaving the test destroys the future, and the
    // destructor of a future from std::async waits for its thread.
    if (!returned) scaling->Open();  // lets the run end so the test can finish
    ASSERT_TRUE(returned);
    // The answer is false here, where a run was in progress at the call and had to be stopped.
    EXPECT_FALSE(wait.get());
    // The flag is process-wide and has to be on again afterwards, or later AI passes that read it
    // would stop as well.
    EXPECT_TRUE(AIProcessingEnabled.load());
    // Stopping makes the effect end without a result, but that is not passed on to the user as a
    // failure.
    EXPECT_TRUE(recorder.Get().empty());
    EXPECT_EQ(scaling->runs.load(), 1);
}

// Keeps the group export busy: three pictures into a queue nobody pops (it holds two).
std::shared_ptr<OutputQueue> PostBusyGroup(PlayerZELQ& player, const std::shared_ptr<Resource>& resource) {
    auto group = std::make_shared<ExportGroup>();
    // With room for two, the first two pictures go in and the push of the third blocks. That gives
    // exactly one waiting pusher and an exporter that stays busy until it is cancelled.
    for (int i = 0; i < 3; ++i)
        group->resources.push_back(MakeExportResource(resource, -1, 0, PairF(64, 48), nullptr));
    auto queue = std::make_shared<OutputQueue>();
    player.GetExporter().Post(ImageAITask(group, nullptr, queue));
    // The outcome of the poll is not returned, so callers assert for themselves that the exporter
    // is busy before they rely on it.
    PollFor([&] { return queue->WaitingPushers() > 0; });
    return queue;
}

// While the exporter is busy the facade turns away every kind of request. The cases cover a single
// export, a refresh, a cache-only refresh and a refresh without a scaling effect.
TEST_F(PlayerFacade, ARefreshWhileAnExportRunsReachesNothing) {
    auto queue = PostBusyGroup(*player, resource);
    ASSERT_EQ(queue->WaitingPushers(), 1u);
    ASSERT_FALSE(player->GetExporter().IsIdle());
    auto target = HostImage::Create(nullptr, "");
    EXPECT_FALSE(player->ExportSingle(resource, scaling, nullptr, nullptr, nullptr, nullptr, target));
    // Each says that nothing was posted, so that the window does not wait for a report.
    EXPECT_FALSE(player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(player->TryRefresh(resource, scaling, nullptr, nullptr));
    EXPECT_FALSE(player->Refresh(resource, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(Idle(player->GetPlayer()));
    // A refused request takes no number, unlike a replaced one, which does.
    EXPECT_EQ(player->GetRequestSeq(), 0u);
    // This includes the refresh without scaling, which reports done at once when no export is
    // running.
    EXPECT_TRUE(recorder.Get().empty());
    EXPECT_EQ(scaling->runs.load(), 0);

    // The refresh that follows is expected to be accepted straight away, so Cancel must have
    // released the blocked push and left the exporter idle by the time it returns.
    player->GetExporter().Cancel();
    EXPECT_TRUE(player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(recorder.WaitCount(1));
    EXPECT_TRUE(recorder.Get()[0].finished);
}

TEST_F(PlayerFacade, NoScalingEffectClearsAndReportsDone) {
    player->Refresh(resource, nullptr, nullptr, nullptr, nullptr, nullptr);
    // There is no wait before this check: with nothing to compute, the report is made inside the
    // Refresh call itself and no request number is used.
    ASSERT_EQ(recorder.Get().size(), 1u);
    EXPECT_TRUE(recorder.Get()[0].finished);
    EXPECT_EQ(player->GetCurrentItem().resource, nullptr);
    EXPECT_EQ(player->GetRequestSeq(), 0u);
}

TEST_F(PlayerFacade, AnEmptyBlockListBecomesNoBlocks) {
    // The facade stores null for an empty list, so code that reads the current item has one form
    // of "no blocks" to deal with.
    player->TryRefresh(resource, scaling, nullptr, std::make_shared<IPlayerZELQ::BlockList>());
    EXPECT_EQ(player->GetCurrentItem().blocks, nullptr);
    auto blocks = std::make_shared<IPlayerZELQ::BlockList>();
    blocks->push_back(player->CreateTextBlock());
    player->TryRefresh(resource, scaling, nullptr, blocks);
    ASSERT_NE(player->GetCurrentItem().blocks, nullptr);
    EXPECT_NE(player->GetCurrentItem().blocks, blocks);  // a copy of the caller's list
    EXPECT_EQ(*player->GetCurrentItem().blocks, *blocks);
}

TEST_F(PlayerFacade, TheChainHasFaceRestorationAroundScalingOnlyWhenEnabled) {
    auto face =
        std::dynamic_pointer_cast<FaceEnhancer>(FaceEnhancerResource::Shared()->CreateEffect(nullptr));
    ASSERT_NE(face, nullptr);
    face->SetEnable(false);
    auto attribute = PlayerZELQ::BuildVideoAttribute(scaling, face);
    auto chain = attribute->GetRenderEffects();
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], scaling);
    // Group 5 is the effect group the chain is built in. With face restoration disabled it holds
    // the scaling effect alone.
    EXPECT_EQ(attribute->GetEffectGroups()[5].size(), 1u);

    face->SetEnable(true);
    chain = PlayerZELQ::BuildVideoAttribute(scaling, face)->GetRenderEffects();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], face);
    EXPECT_EQ(chain[1], scaling);
    auto after = std::dynamic_pointer_cast<FaceEnhancer>(chain[2]);
    ASSERT_NE(after, nullptr);
    // The two face effects must be separate objects, because the after-process flag is off on the
    // one before scaling and on for the one behind it.
    EXPECT_NE(after, face);
    EXPECT_FALSE(face->GetAfterProcess());
    EXPECT_TRUE(after->GetAfterProcess());
    EXPECT_TRUE(after->GetEnable());
    // Both face effects are told the enlargement of the scaling between them, which is 2 for the
    // fake: 64 x 48 becomes 128 x 96.
    EXPECT_EQ(face->GetTargetScale(), ValueKey(2.0));
    EXPECT_EQ(after->GetTargetScale(), ValueKey(2.0));
    // The face-after effect is one instance for every refresh.
    EXPECT_EQ(PlayerZELQ::BuildVideoAttribute(scaling, face)->GetRenderEffects()[2], after);
}

TEST_F(PlayerFacade, AnExportRefreshFillsItsHostImageAndLeavesTheScreensAlone) {
    auto target = HostImage::Create(nullptr, "");
    EXPECT_TRUE(player->ExportSingle(resource, scaling, nullptr, nullptr, nullptr, nullptr, target));
    // The export runs on another thread, so the host image is polled until it has been filled.
    ASSERT_TRUE(PollFor([&] { return target->IsReady(); }));
    ASSERT_TRUE(Idle(player->GetPlayer()));
    int format = -1, width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    ASSERT_TRUE(target->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 96);
    EXPECT_EQ(pixels[0], 200);  // R, G, B
    EXPECT_EQ(pixels[1], 100);
    // The result of an export goes into its host image and is not reported through the render
    // callback as well.
    EXPECT_TRUE(recorder.Get().empty());
    // The screens only ever saw empty repaints, never the exported picture.
    for (int index : {0, 1, 2}) {
        auto shown = player->GetPlayer().GetScreen(index)->LastTask();
        // A screen that has not been given a task yet has none to return, which is as good as an
        // empty one here.
        if (shown) {
            EXPECT_TRUE(None(shown->sourceMipmaps) && None(shown->targetMipmaps)) << index;
        }
    }
}

TEST_F(PlayerFacade, CreateTextBlockGivesAFiveSecondTextBlock) {
    auto builtin = std::make_shared<TextResource>();
    builtin->SetName("Title");
    // Without the built-in text resource group 5 holds no text effect; with it, one main text effect.
    for (const std::shared_ptr<TextResource>& resource : {std::shared_ptr<TextResource>(), builtin}) {
        SCOPED_TRACE(resource ? "built-in resource" : "no built-in resource");
        SetBuiltinTextResource(resource);
        auto block = player->CreateTextBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetBlockDuration()->GetPlayDuration(), TimeKey(5000));
        ASSERT_EQ(block->GetMediaAttributes().size(), 1u);
        auto text = std::dynamic_pointer_cast<TextAttribute>(block->GetMediaAttributes()[0]);
        ASSERT_NE(text, nullptr);
        auto groups = text->GetEffectGroups();
        // Group 5 has to exist even when it is empty, so code that looks it up finds a group in
        // both cases.
        ASSERT_EQ(groups.count(5), 1u);
        if (!resource) {
            EXPECT_TRUE(groups[5].empty());
            continue;
        }
        ASSERT_EQ(groups[5].size(), 1u);
        auto main = std::dynamic_pointer_cast<TextMainEffect>(groups[5].front());
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->GetName(), "Title");
    }
    // The resource is set for the whole process, so it is cleared again for the tests that follow.
    SetBuiltinTextResource(nullptr);
}

TEST_F(PlayerFacade, ResetForgetsTheImageAndARerenderThenClears) {
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    ASSERT_TRUE(Idle(player->GetPlayer()));
    // An edit on the canvas asks for a search-only render of the current image: found in the store.
    player->GetPlayer().GetScreen(0)->GetController()->RequestRepaint();
    ASSERT_TRUE(recorder.WaitCount(2));
    EXPECT_TRUE(recorder.Get()[1].finished);
    // The count is still 1 after the second finished report, which shows that the re-render was
    // answered from the store.
    EXPECT_EQ(scaling->runs.load(), 1);

    PostBusyGroup(*player, resource);
    ASSERT_FALSE(player->GetExporter().IsIdle());
    // Reset has to end a blocked export as well as forget the picture, hence the busy group posted
    // just before it.
    player->Reset(true);
    EXPECT_TRUE(player->GetExporter().IsIdle());
    EXPECT_EQ(player->GetCurrentItem().resource, nullptr);
    for (int index : {0, 1}) {
        auto shown = player->GetPlayer().GetScreen(index)->LastTask();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->item.resource, nullptr) << index;
    }
    // Without a current image the re-render only clears the screens and reports done.
    player->GetPlayer().GetScreen(0)->GetController()->RequestRepaint();
    ASSERT_TRUE(recorder.WaitCount(3));
    EXPECT_TRUE(recorder.Get()[2].finished);
}

TEST_F(PlayerFacade, ClearingTheCacheLeavesNothingToShow) {
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    // TryRefresh only looks for a finished result. The first refresh has stored one, so this
    // reports finished without a second run.
    player->TryRefresh(resource, scaling, nullptr, nullptr);
    ASSERT_TRUE(recorder.WaitCount(2));
    EXPECT_TRUE(recorder.Get()[1].finished);  // answered from the cache
    player->ClearTargetCache(resource, scaling, nullptr);
    ASSERT_TRUE(recorder.WaitCount(3));
    const Result cleared = recorder.Get()[2];
    // Neither finished nor failed is the report for a search that found nothing: the source is on
    // screen and no error has occurred.
    EXPECT_FALSE(cleared.finished);
    EXPECT_FALSE(cleared.failed);
    EXPECT_EQ(scaling->runs.load(), 1);  // a cleared cache is not refilled by a search
}

// ---- the preview thread on its own ---------------------------------------------------------------------

class PreviewThread : public PreviewFixture {
protected:
    // Sets up ImagePlayer without the facade. The tests choose the request numbers themselves and
    // see every report the player makes, including those the facade would hold back.
    void SetUp() override {
        PreviewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        player = std::make_unique<ImagePlayer>(
            &store, nullptr, nullptr, nullptr, nullptr, nullptr,
            [this](uint64_t seq, bool finished, bool failed, std::string message) {
                recorder.Add({seq, finished, failed, std::move(message)});
            });
    }
    void TearDown() override {
        if (scaling) scaling->Open();
        player.reset();
        PreviewFixture::TearDown();
    }
    // Builds a request by hand: the fixture's picture, the given effects in group 5 as the
    // facade's chain has them, and no text blocks. The order of the list is the order of the
    // chain.
    RenderItem Item(MediaAttribute::EffectList chain) {
        MediaAttribute::EffectGroups groups{{5, std::move(chain)}};
        return {resource, std::make_shared<VideoAttribute>(nullptr, nullptr, groups, nullptr), nullptr};
    }

    // Each screen's view at its own device's size: the screens' passes (at start-up, on a repaint)
    // set the view to that size whenever they run, so a test view of another size would race them.
    void ShowPictureOfSize(const PairF& image) {
        for (int index : {0, 1, 2}) {
            ScreenRenderer* screen = player->GetScreen(index);
            Viewport& view = screen->GetViewport();
            view.SetViewSize(PairF(screen->GetDevice()->width(), screen->GetDevice()->height()));
            view.SetImageSize(image, true);
        }
    }

    // The player is given the address of this store, so the store is declared before it and
    // outlives it.
    ImageCacheStore store;
    Recorder recorder;
    std::unique_ptr<ImagePlayer> player;
};

TEST_F(PreviewThread, OnlyTheLatestOfRequestsPostedDuringARunIsRun) {
    scaling->gated = true;
    const RenderItem item = Item({scaling});
    player->PostTask(nullptr, 1, item, false, false, nullptr);
    ASSERT_TRUE(scaling->WaitStarted(1));
    for (uint64_t seq = 2; seq <= 4; ++seq) player->PostTask(nullptr, seq, item, false, false, nullptr);
    scaling->Open();
    // Two reports are expected here, numbers 1 and 4. The player itself also reports the run that
    // was overtaken, while numbers 2 and 3 were replaced before they began.
    ASSERT_TRUE(recorder.WaitCount(2));
    ASSERT_TRUE(Idle(*player));
    const auto results = recorder.Get();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].seq, 1u);
    EXPECT_EQ(results[1].seq, 4u);
    EXPECT_TRUE(results[1].finished);
}

TEST_F(PreviewThread, SearchOnlyWithOnlyAPrefixCachedShowsTheSourceUnprocessed) {
    auto invert = std::make_shared<storetest::InvertAIEffect>();
    const RenderItem item = Item({invert, scaling});
    // The case depends on the two ids being different. With equal ones, the picture stored for the
    // first effect could not be told from the result of the whole chain.
    ASSERT_NE(invert->GetId(), scaling->GetId());
    store.StoreTarget(item, invert,
                      CVFrame::Create(std::make_shared<cv::Mat>(48, 64, CV_8UC3, cv::Scalar(1, 2, 3))));
    // The fifth argument makes this a search: the player may use what the store holds but must not
    // run an effect.
    player->PostTask(nullptr, 7, item, false, true, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    ASSERT_TRUE(Idle(*player));
    ASSERT_EQ(recorder.Get().size(), 1u);
    const Result result = recorder.Get()[0];
    EXPECT_EQ(result.seq, 7u);
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.message, "");
    auto shown = player->GetScreen(0)->LastTask();
    ASSERT_NE(shown, nullptr);
    // The picture stored after the first effect is only an intermediate one and must not appear as
    // the result, so the screen gets the source alone.
    EXPECT_TRUE(None(shown->targetMipmaps));
    EXPECT_FALSE(None(shown->sourceMipmaps));
    EXPECT_EQ(invert->runs + scaling->runs.load(), 0);
}

TEST_F(PreviewThread, AWholeCachedChainIsShownAsFinished) {
    scaling->ready = false;  // nothing may run: the answer must come from the store
    const RenderItem item = Item({scaling});
    store.StoreTarget(item, scaling,
                      CVFrame::Create(std::make_shared<cv::Mat>(96, 128, CV_8UC3, cv::Scalar(9, 9, 9))));
    player->PostTask(nullptr, 3, item, false, true, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    const Result result = recorder.Get()[0];
    EXPECT_EQ(result.seq, 3u);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(scaling->runs.load(), 0);
    // The report may arrive before the screen has been given its task, so the target is polled for
    // rather than read once.
    ASSERT_TRUE(PollFor([&] {
        auto shown = player->GetScreen(0)->LastTask();
        return shown && !None(shown->targetMipmaps);
    }));
    auto shown = player->GetScreen(0)->LastTask();
    // The size comes from the stored 128 x 96 result and not from the 64 x 48 source.
    EXPECT_EQ(shown->width, ValueKey(128));
    EXPECT_EQ(shown->height, ValueKey(96));
}

TEST_F(PreviewThread, NoSourceIsAFailureWithAWarning) {
    LogCapture log;
    RenderItem item = Item({scaling});
    // This resource has no picture behind it, so the run fails before it reaches the effect.
    item.resource = std::make_shared<storetest::FileResource>();
    player->PostTask(nullptr, 5, item, false, false, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    const Result result = recorder.Get()[0];
    EXPECT_EQ(result.seq, 5u);
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.failed);
    // The cause is written to the log only. The report carries the failure flag with an empty
    // text, unlike a failing effect, whose own message is passed on.
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(log.Contains("ImagePlayer Run: None origin frame."));
}

TEST_F(PreviewThread, AFailingEffectIsReportedAndTheSourceShownAgain) {
    LogCapture log;
    scaling->fail = true;
    player->PostTask(nullptr, 9, Item({scaling}), false, false, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    ASSERT_TRUE(Idle(*player));
    ASSERT_EQ(recorder.Get().size(), 1u);
    const Result result = recorder.Get()[0];
    EXPECT_EQ(result.seq, 9u);
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.message, "fake failure");
    EXPECT_TRUE(log.Contains("ImagePlayer Run RenderImage Failed: fake failure"));
    // After the failure the screen is back to the source with no target, so no half-made result is
    // left in view.
    auto shown = player->GetScreen(0)->LastTask();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(None(shown->targetMipmaps));
    EXPECT_FALSE(None(shown->sourceMipmaps));
}

TEST_F(PreviewThread, AFatalCheckInAnEffectFailsTheRunAndTheThreadGoesOn) {
    scaling->throwFatal = true;
    player->PostTask(nullptr, 1, Item({scaling}), false, false, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    EXPECT_FALSE(recorder.Get()[0].finished);
    EXPECT_TRUE(recorder.Get()[0].failed);
    // A fatal check arrives as an ordinary failed report with this fixed text instead of ending
    // the preview thread.
    EXPECT_EQ(recorder.Get()[0].message, "CHECK_FATAL");

    // The flag is changed only after the first report is in, so the failing run is certain to have
    // seen it set. The second request then shows that the same thread still works.
    scaling->throwFatal = false;
    player->PostTask(nullptr, 2, Item({scaling}), false, false, nullptr);
    ASSERT_TRUE(recorder.WaitCount(2));
    EXPECT_EQ(recorder.Get()[1].seq, 2u);
    EXPECT_TRUE(recorder.Get()[1].finished);
}

// The request asks for a full run, yet with models missing it ends like a search that found
// nothing: no run, no failure and the report not finished.
TEST_F(PreviewThread, ModelsNotReadyMakeARefreshSearchOnly) {
    scaling->ready = false;
    player->PostTask(nullptr, 1, Item({scaling}), false, false, nullptr);
    ASSERT_TRUE(recorder.WaitCount(1));
    EXPECT_FALSE(recorder.Get()[0].finished);
    EXPECT_FALSE(recorder.Get()[0].failed);
    EXPECT_EQ(scaling->runs.load(), 0);
}

// ---- views kept in step ------------------------------------------------------------------------------

TEST_F(PreviewThread, SwitchingModesKeepsTheView) {
    ShowPictureOfSize(PairF(2560, 1920));
    // Zoom and offset are set on all the screens, so the screen that becomes active after a mode
    // switch should already have the same view.
    player->ZoomToAll(ValueKey(0.5), PairF(-1, -1));
    player->SetOffsetAll(PairF(60, 40));
    ValueKey scale;
    PairF offset;
    player->GetActiveScaleOffset(scale, offset);
    EXPECT_EQ(scale, ValueKey(0.5));
    player->SetScreenMode(1);
    EXPECT_EQ(player->GetScreenMode(), 1);
    ValueKey compareScale;
    PairF compareOffset;
    player->GetActiveScaleOffset(compareScale, compareOffset);
    EXPECT_EQ(compareScale, scale);
    EXPECT_EQ(compareOffset, offset);
    player->SetScreenMode(0);
    ValueKey back;
    PairF backOffset;
    player->GetActiveScaleOffset(back, backOffset);
    EXPECT_EQ(back, scale);
    EXPECT_EQ(backOffset, offset);
    GLDevice* second = nullptr;
    // These checks fix which screen serves which use: 0 and 1 form the pair returned for false,
    // and 2 is the one returned for true.
    EXPECT_EQ(player->GetScreenDevice(false, &second), player->GetScreen(0)->GetDevice());
    EXPECT_EQ(second, player->GetScreen(1)->GetDevice());
    EXPECT_EQ(player->GetScreenDevice(true, nullptr), player->GetScreen(2)->GetDevice());
}

TEST_F(PreviewThread, PanAndZoomFromOneScreenMoveAllThree) {
    ShowPictureOfSize(PairF(2560, 1920));
    // The gestures enter through the controller of screen 1, as a user's would, and not through
    // the player's own methods for all screens.
    GLController* controller = player->GetScreen(1)->GetController();
    controller->NotifyPointPair(ValueKey(2.0), PairF(-1, -1));
    controller->NotifyPointA(PairF(30, 20));
    ValueKey scale;
    PairF offset;
    player->GetScreen(1)->GetViewport().GetScaleOffset(scale, offset);
    // The test does not fix the resulting scale, only that it has moved away from 1. What counts
    // is that the other two screens end up with the same value.
    EXPECT_NE(scale, ValueKey(1.0));
    EXPECT_EQ(offset, PairF(30, 20));
    for (int index : {0, 2}) {
        ValueKey other;
        PairF otherOffset;
        player->GetScreen(index)->GetViewport().GetScaleOffset(other, otherOffset);
        EXPECT_EQ(other, scale) << index;
        EXPECT_EQ(otherOffset, offset) << index;
    }
}

// ---- start-up --------------------------------------------------------------------------------------------

TEST(PlayerDevices, InitRunsOnceAndKeepsTheTextureLimit) {
    // The capture has to start before the devices do, because the checks below count lines written
    // during start-up.
    LogCapture log;
    GLInfo info;
    // The process's context and the workers' spares, made on this thread in this program.
    DeviceCreator::Instance()->StockSpares(&GlobalOpenGL::Instance());
    // The count is taken after the spares have been made, so any increase later on can only come
    // from the start-up under test.
    const int guiContexts = DeviceCreator::Instance()->GuiThreadContexts();
    ASSERT_TRUE(InitPlayerDevices(info));
    // The bridge makes its device and asks about OpenCL on a thread of its own.
    WaitOpenCVBridge();
    EXPECT_EQ(DeviceCreator::Instance()->GuiThreadContexts(), guiContexts)
        << "the bridge's context was made on the calling thread";
    EXPECT_GT(info.maxTextureWidth, 0);
    // The smaller side is kept, so that one number holds for both directions: limits of 16384 x
    // 8192 would give 8192.
    EXPECT_EQ(GetMaxTextureSize(), std::min(info.maxTextureWidth, info.maxTextureHeight));
    EXPECT_FALSE(info.version.empty());
    const int bridgeLines = log.Count("HaveOpenCL");
    EXPECT_EQ(bridgeLines, 1);
    // OpenCV's own facts, for a support log: its optimised code and the processor features it uses.
    EXPECT_EQ(log.Count(cv::useOptimized() ? "UseOptimized(): True" : "UseOptimized(): False"), 1);
    // The search text is also part of "OpenCV CPU features: ", so that line is counted here too
    // and makes up one of the two.
    EXPECT_EQ(log.Count("CPU features: "), 2);  // the processor's and the build's
    EXPECT_EQ(log.Count("OpenCV CPU features: " + cv::getCPUFeaturesLine()), 1);
    // The check is made only where the processor has SSE2, so the test also passes on other kinds
    // of processor.
    if (cv::checkHardwareSupport(CV_CPU_SSE2)) {
        EXPECT_EQ(log.Count("SSE2"), 2) << "named among the processor's features and the build's";
    }
    GLInfo second;
    EXPECT_TRUE(InitPlayerDevices(&second));
    EXPECT_EQ(log.Count("HaveOpenCL"), bridgeLines);  // no second device, no second bridge start
}

}  // namespace
