// The registry: building and re-targeting the managers, the checks over all categories, the
// relays during destruction and the bulk download with a scripted engine.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/BulkModelDownloader.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/inference/modelmanager/RealModelFile.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"

namespace {

using Keys = std::vector<std::string>;

// Waits for a condition with a time-out, letting other threads run.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 10000) {
    // The default of 10000 ms gives 2000 polls of 5 ms. Slow conditions and late wake-ups make the
    // real wait longer.
    for (int i = 0; i < milliseconds / 5; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look covers a condition that became true during the final sleep.
    return condition();
}

// Replaces the network engine in bulk runs. It ignores the servers and reports its whole download
// from inside DownloadAllModel, or reports nothing when `stall` is set, which leaves the run
// waiting until it is cancelled. No file is written, so only the signals can be tested with it.
class ScriptedEngine : public BulkModelDownloader {
public:
    // Static because the factory hands the engines to the registry and the test never holds one.
    // Atomic because tests poll the count while a run is going on.
    static std::atomic<int> made;
    static std::atomic<bool> stall;
    ScriptedEngine() { ++made; }
    void DownloadAllModel(QStringList, QString subUrl, QString, QString, int, QString) override {
        if (stall) return;
        // The totals match the record sizes in SetUp: hexadecimal 10 is 16 bytes and 20 is 32.
        const qint64 total = subUrl.startsWith("super") ? 16 : 32;
        emit sig_task_process("models", 0, total / 2, total);
        emit sig_task_process("models", 0, total, total);
        emit sig_task_all_done();
    }
};
std::atomic<int> ScriptedEngine::made{0};
std::atomic<bool> ScriptedEngine::stall{false};

// Two categories have one model each and the third, faceenhance, has an empty catalogue, so a full
// run has exactly two downloads to make.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        env.WriteCatalogue("super_resolution_v3/onnx",
                           R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                               "models": {"smooth_x2": ["sa", "C1"]}})",
                           R"({"smooth_x2": ["C1", "10"]})");
        env.WriteCatalogue("yolo_v2", R"({"arguments": {"options": []}, "models": {"det": ["ya", "C2"]}})",
                           R"({"det": ["C2", "20"]})");
        env.WriteCatalogue("faceenhance", R"({"arguments": {"options": []}, "models": {}})", "{}");
        env.SetUrls({"http://127.0.0.1:9"});
        // The statics keep their values from the previous test, and a leftover `stall` would hang
        // the next run.
        ScriptedEngine::made = 0;
        ScriptedEngine::stall = false;
    }
    void Build(AIModelManager& registry) {
        // The factory has to be in place before a bulk run starts, or the run would not use the
        // scripted engines.
        registry.setBulkDownloaderFactory([]() { return std::make_unique<ScriptedEngine>(); });
        registry.createModelManagers("CPU", {"super_resolution", "faceenhancer", "yolo"});
    }
    // As a fixture member it outlives the registries that the test bodies create, so the
    // application stays installed while they shut down.
    mmtest::ModelEnv env;
};

TEST_F(Registry, BuildsAndRetargetsTheManagers) {
    AIModelManager registry;
    {
        mmtest::LogCapture log;
        registry.createModelManagers("CPU", {});
        EXPECT_TRUE(log.Contains("AI model functions is empty, can't continue!!!"));
        EXPECT_TRUE(registry.getModelManagers().empty());
    }
    Build(registry);
    auto before = registry.getModelManagers();
    ASSERT_EQ(before.size(), 3u);
    registry.createModelManagers("CPU", {"super_resolution"});
    // A second create call changes nothing once managers exist, even with a shorter category list.
    EXPECT_EQ(registry.getModelManagers(), before);
    EXPECT_EQ(registry.getModelManager("nothing"), nullptr);

    // Re-targeting needs both a different device and the force flag. The same device with force is
    // refused here, a different device without force is refused next, and only the third call has
    // both.
    EXPECT_FALSE(registry.initModelManagers("CPU", true));
    {
        mmtest::LogCapture log;
        EXPECT_FALSE(registry.initModelManagers("Other device", false));
        EXPECT_TRUE(log.Contains("model manager for Other device don't need update."));
    }
    EXPECT_EQ(registry.getModelManagers(), before);
    EXPECT_TRUE(registry.initModelManagers("Third device", true));
    const auto after = registry.getModelManagers();
    // Every category gets a new manager object, so a pointer kept from before the re-target no
    // longer belongs to the registry.
    for (const auto& [name, entry] : after) EXPECT_NE(entry.manager, before.at(name).manager) << name;
}

TEST_F(Registry, ChecksOverAllCategories) {
    AIModelManager registry;
    Build(registry);
    EXPECT_TRUE(registry.filterValidModelKeys({}).empty());
    EXPECT_TRUE(registry.filterValidModelKeys({"unknown", "other"}).empty());
    // Unknown keys are dropped and the result follows the categories, not the request: smooth_x2
    // comes first although det was asked for first. Both are returned because neither has a local
    // file yet; the last check of this test shows the list empty once the files exist.
    EXPECT_EQ(registry.filterValidModelKeys({"det", "unknown", "smooth_x2"}), (Keys{"smooth_x2", "det"}));
    EXPECT_TRUE(registry.needDownloadModels());
    EXPECT_FALSE(registry.hasAllLocalModels());
    // Local files go under the folder name without its version: the catalogue is in
    // super_resolution_v3/onnx, the model in super_resolution/onnx.
    mmtest::WriteText(env.modelPath + "/super_resolution/onnx/sa.brp", std::string(16, 'a'));
    // This already holds while the yolo file is absent, so it must not be read as the opposite of
    // needDownloadModels.
    EXPECT_TRUE(registry.hasAllLocalModels());
    mmtest::WriteText(env.modelPath + "/yolo/ya.brp", std::string(32, 'b'));
    EXPECT_FALSE(registry.needDownloadModels());
    EXPECT_TRUE(registry.filterValidModelKeys({"det", "smooth_x2"}).empty());
}

// A second thread keeps emitting from a manager while the registry is destroyed. No relay may
// arrive once isClosing() is true, and none after the destructor has returned.
TEST_F(Registry, RelaysStopOnceDestructionBegins) {
    auto registry = std::make_unique<AIModelManager>();
    Build(*registry);
    auto manager = registry->getModelManager("yolo");
    AIModelManager* raw = registry.get();
    std::atomic<int> relayed{0};
    std::atomic<bool> relayedWhileClosing{false};
    QObject::connect(raw, &AIModelManager::sig_download_log, raw,
                     [&, raw](int, QString) {
                         ++relayed;
                         if (raw->isClosing()) relayedWhileClosing = true;
                     },
                     Qt::DirectConnection);
    std::atomic<bool> stop{false};
    std::thread emitter([&]() {
        while (!stop) emit manager->sig_download_log(0, "line");
    });
    // Proves that relays are flowing before destruction starts; otherwise the test could pass
    // without any overlap.
    ASSERT_TRUE(WaitFor([&]() { return relayed > 100; }));
    registry.reset();
    const int afterDestruction = relayed;
    // The emitter is still running during this pause, so a relay that survived the destructor
    // would raise the count above afterDestruction.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    emitter.join();
    EXPECT_FALSE(relayedWhileClosing);
    EXPECT_EQ(relayed, afterDestruction);
}

// Counts the signals of a bulk run. The start value -1 cannot come from real progress, so it shows
// that no progress was reported.
struct BulkRecorder {
    std::atomic<int> allDownloaded{0}, finished{0}, errors{0};
    std::atomic<qint64> lastCur{-1}, lastTotal{-1};
    void Attach(AIModelManager& registry) {
        // WaitFor only sleeps and runs no event loop, so queued slots would never be called.
        const auto direct = Qt::DirectConnection;
        QObject::connect(&registry, &AIModelManager::sig_model_all_downloaded, &registry, [this]() { ++allDownloaded; }, direct);
        QObject::connect(&registry, &AIModelManager::sig_download_finished, &registry, [this]() { ++finished; }, direct);
        QObject::connect(&registry, &AIModelManager::sig_model_download_error, &registry, [this](QString) { ++errors; }, direct);
        QObject::connect(&registry, &AIModelManager::sig_model_download_process, &registry,
                         [this](qint64 cur, qint64 total) {
                             lastCur = cur;
                             lastTotal = total;
                         },
                         direct);
    }
};

// With both files in place no engine is made and no progress is sent, yet the run still reports
// all models downloaded and then finished.
TEST_F(Registry, BulkRunWithNothingToFetch) {
    mmtest::WriteText(env.modelPath + "/super_resolution/onnx/sa.brp", std::string(16, 'a'));
    mmtest::WriteText(env.modelPath + "/yolo/ya.brp", std::string(32, 'b'));
    AIModelManager registry;
    Build(registry);
    BulkRecorder recorder;
    recorder.Attach(registry);
    registry.downloadDeviceModels(1);
    // `finished` is the signal to wait for, because the other counts are checked right after it
    // without waiting.
    ASSERT_TRUE(WaitFor([&]() { return recorder.finished == 1; }));
    EXPECT_EQ(recorder.allDownloaded, 1);
    EXPECT_EQ(recorder.lastCur, -1);
    EXPECT_EQ(ScriptedEngine::made, 0);
}

TEST_F(Registry, BulkRunOverTwoCategoriesReachesTheGrandTotal) {
    AIModelManager registry;
    Build(registry);
    BulkRecorder recorder;
    recorder.Attach(registry);
    registry.downloadDeviceModels(1);
    ASSERT_TRUE(WaitFor([&]() { return recorder.finished == 1; }));
    EXPECT_EQ(ScriptedEngine::made, 2);
    EXPECT_EQ(recorder.allDownloaded, 1);
    // Progress is summed over the categories: 16 for super_resolution plus 32 for yolo. Passing on
    // the last engine's own numbers would give 32.
    EXPECT_EQ(recorder.lastCur, 48);
    EXPECT_EQ(recorder.lastTotal, 48);
}

TEST_F(Registry, CancelledRunIsNoCompletedRun) {
    ScriptedEngine::stall = true;
    AIModelManager registry;
    Build(registry);
    BulkRecorder recorder;
    recorder.Attach(registry);
    registry.downloadDeviceModels(1);
    // Cancelling only after the first engine exists makes sure that a waiting run is cancelled,
    // not one that has yet to start.
    ASSERT_TRUE(WaitFor([&]() { return ScriptedEngine::made == 1; }));
    registry.cancelAllDownloads();
    ASSERT_TRUE(WaitFor([&]() { return recorder.finished == 1; }));
    // A cancelled run still sends the finished signal, so only sig_model_all_downloaded tells a
    // listener that the run was completed.
    EXPECT_EQ(recorder.allDownloaded, 0);
    EXPECT_EQ(ScriptedEngine::made, 1);  // the later category was skipped
}

TEST_F(Registry, DestructionDuringAWaitingRunReturns) {
    ScriptedEngine::stall = true;
    auto registry = std::make_unique<AIModelManager>();
    Build(*registry);
    registry->downloadDeviceModels(1);
    ASSERT_TRUE(WaitFor([&]() { return ScriptedEngine::made == 1; }));
    registry.reset();  // cancels the run and joins it
    // Reaching this line is the test: a destructor that waited for the stalled engine would never
    // return.
    SUCCEED();
}

}  // namespace

namespace {

TEST_F(Registry, ForcedRetargetEmptiesTheModelCache) {
    AIModelManager registry;
    Build(registry);
    auto manager = registry.getModelManager("yolo");
    manager->cacheModel("det", std::make_shared<RealModelFile>("det"));
    EXPECT_NE(manager->getCachedModel("det"), nullptr);
    EXPECT_TRUE(registry.initModelManagers("Another device", true));
    // The lookup goes through the new manager with the same key, so a model loaded for the old
    // device can't be handed out for the new one.
    EXPECT_EQ(registry.getModelManager("yolo")->getCachedModel("det"), nullptr);
}

}  // namespace
