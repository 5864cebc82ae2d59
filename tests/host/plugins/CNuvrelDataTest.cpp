/*
 * Drives the start-up of CNuvrelData through a subclass with adjustable hooks, and checks its
 * settings store and the process-wide instance. initPluginEnvironment first asks preLoad, then a
 * loading thread prepares the environment, registers the plug-ins and loads the samples, while
 * prepareBesideLoading runs on the caller's thread. Progress reaches a ProgressRecorder through a
 * callback. Results written by the loading thread are read only after that thread has finished,
 * and tests that set the instance hold a DataInstanceGuard.
 */
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "src/host/plugins/AppPluginManager.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/plugins/Plugin.h"
#include "tests/host/plugins/DataInstanceGuard.h"
#include "tests/host/plugins/PluginTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/Configurations.h"

using namespace plugintest;

namespace {

// A data root whose hooks the tests steer.
class TestData : public CNuvrelData {
public:
    // The flags are plain values that the loading thread reads without a lock, so set them before
    // initPluginEnvironment is called.
    bool allowPreLoad = true;
    bool environmentReady = true;
    bool samplesThrow = false;
    bool samplesThrowNonStd = false;
    // Raised on the loading thread and read by the test thread, hence atomic.
    std::atomic<int> samplesLoaded{0};
    bool besideAgrees = true;
    // Set by the loading thread's first step; the step beside it waits for it when asked to.
    std::promise<std::thread::id> environmentThread;
    bool besideWaitsForTheEnvironment = false;
    std::thread::id besideThread;
    bool besideSawTheEnvironment = false;

protected:
    bool preLoad() override { return allowPreLoad; }
    bool prepareBesideLoading() override {
        besideThread = std::this_thread::get_id();
        if (besideWaitsForTheEnvironment) {
            // The wait is bounded: if loading only began after this step, the test would fail
            // after 20 seconds instead of hanging.
            besideSawTheEnvironment = environmentThread.get_future().wait_for(std::chrono::seconds(20)) ==
                                      std::future_status::ready;
        }
        return besideAgrees;
    }
    bool initEnvironment() override {
        // A promise can be set only once, so one TestData object serves one start-up; a second
        // would throw std::future_error here.
        environmentThread.set_value(std::this_thread::get_id());
        return environmentReady;
    }
    void loadSamples() override {
        // Both throws come before the counter is raised, so samplesLoaded counts completed loads
        // only.
        if (samplesThrow) throw std::runtime_error("samples folder vanished");
        // An int does not derive from std::exception, so only a catch-all handler can stop it.
        if (samplesThrowNonStd) throw 42;
        ++samplesLoaded;
    }
};

std::shared_ptr<TestData> MakeData(std::vector<StaticPluginLibrary> libraries = FakeLibraries()) {
    auto data = std::make_shared<TestData>();
    // Replaces the library list before any start-up, so the loading thread registers the fakes.
    data->SetStaticPluginLibraries(std::move(libraries));
    return data;
}

void Start(const std::shared_ptr<TestData>& data, ProgressRecorder& recorder) {
    data->initPluginEnvironment(recorder.Callback(), recorder.User());
    ASSERT_TRUE(recorder.WaitForEnd());
    // The final report is sent from the loading thread, which may still be running when the
    // recorder sees it. Waiting for the thread as well makes it fine to read the data's plain
    // fields afterwards.
    ASSERT_TRUE(data->WaitLoadingFinished(std::chrono::seconds(20)));
}

using Status = ProgressBase::ProgressStep;

}  // namespace

// A store without CurVersionNum loses its MODEL_PATH and gets version 1.0, while other keys such
// as "lang" stay. The change is in memory only, so the file still reads as it was written.
TEST(CNuvrelData, InitDropsTheModelPathOfAnUnversionedStore) {
    testsupport::TempFolder folder;
    testsupport::WriteText(folder / "config.json", R"({"MODEL_PATH":"x","lang":"en"})");
    CNuvrelData data;
    data.Init(folder.path);
    auto store = data.GetConfigurations().lock();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->Contains("MODEL_PATH"));
    EXPECT_EQ(store->GetString("CurVersionNum", "?"), "1.0");
    EXPECT_EQ(store->GetString("lang", "?"), "en");
    EXPECT_EQ(data.GetDataFolder(), folder.path);
    // The store is not saved by Init.
    EXPECT_EQ(testsupport::ReadText(folder / "config.json"), R"({"MODEL_PATH":"x","lang":"en"})");
}

// Here a version is present, so the model path survives although 2.3 is not the version Init
// writes. The version itself is still replaced by 1.0.
TEST(CNuvrelData, InitKeepsTheModelPathOfAVersionedStore) {
    testsupport::TempFolder folder;
    testsupport::WriteText(folder / "config.json", R"({"MODEL_PATH":"x","CurVersionNum":"2.3"})");
    CNuvrelData data;
    data.Init(folder.path);
    auto store = data.GetConfigurations().lock();
    EXPECT_EQ(store->GetString("MODEL_PATH", "?"), "x");
    EXPECT_EQ(store->GetString("CurVersionNum", "?"), "1.0");
}

TEST(CNuvrelData, InitWithoutASettingsFileHoldsOnlyTheVersion) {
    testsupport::TempFolder folder;
    CNuvrelData data;
    // A missing config.json is no error: Init still creates a store and puts the version into it.
    data.Init(folder.path);
    auto store = data.GetConfigurations().lock();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("CurVersionNum", "?"), "1.0");
    EXPECT_FALSE(store->Contains("MODEL_PATH"));
}

TEST(CNuvrelData, StartUpReportsStartProgressTwicePerReportThenDone) {
    DataInstanceGuard restore;
    LogCapture log;
    FakeEffect::created = 0;
    auto data = MakeData();
    ProgressRecorder recorder;
    Start(data, recorder);
    EXPECT_TRUE(data->IsLoadingStarted());

    const auto seen = recorder.Seen();
    // One START, two reports for begin-loading, two for end-loading and one DONE: 1 + 2 + 2 + 1 =
    // 6. The assertion guards the indexing below.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].status, Status::START);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].status, Status::PROGRESSING);
        ASSERT_TRUE(seen[i].hasSub);
        // Begin-loading reports START, end-loading DONE; type and name stay empty.
        EXPECT_EQ(seen[i].subStatus, i <= 2 ? Status::START : Status::DONE);
        EXPECT_EQ(seen[i].subType, "");
    }
    EXPECT_EQ(seen[5].status, Status::DONE);
    EXPECT_EQ(seen[5].message, "");

    auto manager = data->GetPluginManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(data->GetLocalResourceManager(), nullptr);
    // Compares addresses: the data root passes on the manager's own decoder registry.
    EXPECT_EQ(data->GetDecoderManager(), &manager->GetDecoderManager());
    EXPECT_NE(manager->FindPlugin("TextPlugin", "Text Style"), nullptr);
    EXPECT_EQ(data->samplesLoaded, 1);
    // Each of the text plug-in's two items was made once.
    EXPECT_EQ(FakeEffect::created, 2);
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "========================Loading Plug-in====================="),
              2);

    // GetDecodersForExtension takes no data argument and looks at the process-wide instance, so
    // the data must be installed first.
    CNuvrelData::SetInstance(data);
    // Given in capitals and without a dot, while other tests pass ".jpg": the lookup accepts this
    // form as well.
    auto decoders = GetDecodersForExtension("PNG");
    ASSERT_EQ(decoders.size(), 1u);
    EXPECT_EQ(decoders[0], manager->GetDecoderManager().GetDefaultDecoder());

    // The manager no longer reports to the finished start-up record.
    manager->BeginLoading();
    EXPECT_EQ(recorder.Seen().size(), 6u);
}

TEST(CNuvrelData, RefusedPreLoadStartsNothing) {
    auto data = MakeData();
    data->allowPreLoad = false;
    ProgressRecorder recorder;
    data->initPluginEnvironment(recorder.Callback(), recorder.User());
    // A zero timeout asks without waiting. Loading that was refused counts as finished, so
    // IsLoadingStarted is needed to tell it from a completed start-up.
    EXPECT_TRUE(data->WaitLoadingFinished(std::chrono::seconds(0)));
    EXPECT_FALSE(data->IsLoadingStarted());
    EXPECT_TRUE(recorder.Seen().empty());
    EXPECT_EQ(data->GetPluginManager(), nullptr);
}

// The step beside the loading thread runs on the caller's thread while the loading thread has
// begun (it waits for the loading thread's first step), and the start-up then ends as usual.
TEST(CNuvrelData, TheStepBesideLoadingRunsOnTheCallersThreadWhileTheLoadingRuns) {
    DataInstanceGuard restore;
    auto data = MakeData();
    data->besideWaitsForTheEnvironment = true;
    ProgressRecorder recorder;
    // An ASSERT inside Start only returns from Start. This wrapper ends the test too, so the
    // fields below are not read while the loading thread might still be running.
    ASSERT_NO_FATAL_FAILURE(Start(data, recorder));
    EXPECT_EQ(data->besideThread, std::this_thread::get_id());
    EXPECT_TRUE(data->besideSawTheEnvironment) << "the loading thread had not begun beside the step";
    EXPECT_EQ(recorder.Statuses().back(), ProgressBase::DONE);
    EXPECT_TRUE(data->IsLoadingStarted());
    EXPECT_NE(data->GetPluginManager(), nullptr);
}

// A failed step beside the loading thread gives the start-up up: the call returns only once the
// loading thread has ended, so nothing of it outlives the caller's objects.
TEST(CNuvrelData, AFailedStepBesideLoadingWaitsForTheLoadingThreadToEnd) {
    DataInstanceGuard restore;
    auto data = MakeData();
    data->besideAgrees = false;
    ProgressRecorder recorder;
    data->initPluginEnvironment(recorder.Callback(), recorder.User());
    EXPECT_TRUE(data->WaitLoadingFinished(std::chrono::seconds(0))) << "the loading thread still runs";
    // The failed step does not cancel the loading: the thread runs through to the samples before
    // the call returns.
    EXPECT_EQ(data->samplesLoaded.load(), 1);
    // False although loading did run, so this answer reports whether the start-up was accepted,
    // not whether a thread was ever started.
    EXPECT_FALSE(data->IsLoadingStarted());
}

TEST(CNuvrelData, RefusedEnvironmentEndsWithExceptionAndNothingRegistered) {
    auto data = MakeData();
    data->environmentReady = false;
    ProgressRecorder recorder;
    Start(data, recorder);
    const auto seen = recorder.Seen();
    // No PROGRESSING report in between: the start-up ends before a plug-in manager is made, as the
    // null getters below confirm.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, Status::START);
    EXPECT_TRUE(seen[0].environmentReady);
    EXPECT_EQ(seen[1].status, Status::EXCEPTION);
    // An empty message together with a cleared environmentReady marks a refused environment.
    // Start-ups that fail through a thrown exception keep the flag set and carry a message.
    EXPECT_FALSE(seen[1].environmentReady);
    EXPECT_EQ(seen[1].message, "");
    EXPECT_EQ(data->GetPluginManager(), nullptr);
    EXPECT_EQ(data->GetLocalResourceManager(), nullptr);
    EXPECT_EQ(data->samplesLoaded, 0);
}

TEST(CNuvrelData, FailingStaticPluginEndsWithItsNameAndStopsRegistration) {
    LogCapture log;
    // The throwing init takes the FFmpeg place, after the RAW and OpenCV libraries and before HEIC
    // and text.
    auto data = MakeData(FakeLibraries(ThrowingInit));
    ProgressRecorder recorder;
    Start(data, recorder);
    const auto statuses = recorder.Statuses();
    // The two PROGRESSING reports belong to begin-loading. The failure comes before end-loading,
    // so its two reports are missing and four remain.
    EXPECT_EQ(statuses, (std::vector<int32_t>{Status::START, Status::PROGRESSING, Status::PROGRESSING,
                                              Status::EXCEPTION}));
    const std::string expected = "failed to initialize FFmpeg Decoder static plug-in : codec table missing";
    EXPECT_EQ(recorder.Seen().back().message, expected);
    EXPECT_TRUE(recorder.Seen().back().environmentReady);
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "init progress catch exception: " + expected), 1);

    auto manager = data->GetPluginManager();
    ASSERT_NE(manager, nullptr);
    // Nothing is rolled back: the manager stays reachable and keeps what was registered before the
    // failure, while later libraries and the samples are skipped.
    EXPECT_NE(manager->FindPlugin("decoder", "opencvdecoder"), nullptr);
    EXPECT_EQ(manager->FindPlugin("decoder", "HEICDecoder"), nullptr);
    EXPECT_EQ(manager->FindPlugin("TextPlugin", "Text Style"), nullptr);
    EXPECT_EQ(data->samplesLoaded, 0);
}

TEST(CNuvrelData, HookThrowingAStandardExceptionIsReported) {
    auto data = MakeData();
    data->samplesThrow = true;
    ProgressRecorder recorder;
    Start(data, recorder);
    const auto seen = recorder.Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().status, Status::EXCEPTION);
    // The text of what() is passed on unchanged, even though the exception was thrown on another
    // thread.
    EXPECT_EQ(seen.back().message, "samples folder vanished");
    EXPECT_TRUE(seen.back().environmentReady);
}

TEST(CNuvrelData, HookThrowingSomethingElseIsReported) {
    auto data = MakeData();
    data->samplesThrowNonStd = true;
    ProgressRecorder recorder;
    Start(data, recorder);
    EXPECT_EQ(recorder.Seen().back().status, Status::EXCEPTION);
    // A thrown int has no what(), so a fixed text takes its place.
    EXPECT_EQ(recorder.Seen().back().message, "unknown exception");
}

TEST(CNuvrelData, FirstInstanceStays) {
    DataInstanceGuard restore;
    auto first = std::make_shared<CNuvrelData>();
    auto second = std::make_shared<CNuvrelData>();
    EXPECT_EQ(CNuvrelData::GetInstance(), nullptr);
    // A null instance is ignored and does not take the one place, so the next call can still
    // install the first real one.
    CNuvrelData::SetInstance(nullptr);
    EXPECT_EQ(CNuvrelData::GetInstance(), nullptr);
    CNuvrelData::SetInstance(first);
    // Has no effect because an instance is already set; the earlier one is kept and no error is
    // raised.
    CNuvrelData::SetInstance(second);
    EXPECT_EQ(CNuvrelData::GetInstance(), first);
}

TEST(CNuvrelData, GettersBeforeLoadingAreEmpty) {
    DataInstanceGuard restore;
    auto data = std::make_shared<CNuvrelData>();
    // Asked twice on purpose: here with no instance at all, and below with one whose plug-in
    // manager has not been made. Both must give an empty list.
    EXPECT_TRUE(GetDecodersForExtension(".jpg").empty());
    CNuvrelData::SetInstance(data);
    // GetConfigurations returns a weak reference, so a store that does not exist yet shows up as a
    // null lock().
    EXPECT_EQ(data->GetConfigurations().lock(), nullptr);
    EXPECT_EQ(data->GetPluginManager(), nullptr);
    EXPECT_EQ(data->GetDecoderManager(), nullptr);
    EXPECT_EQ(data->GetLocalResourceManager(), nullptr);
    EXPECT_TRUE(GetDecodersForExtension(".jpg").empty());
    EXPECT_FALSE(data->IsLoadingStarted());
}
