// Model downloads through the update engine's download task against the loopback test server.

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <thread>

#include <QSignalSpy>

#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace {

// The path the server sees is put together from the base "m" given to SetUrls, the catalogue
// folder of the category and the package name with its ending.
const QByteArray kPath = "/m/super_resolution_v3/onnx/sr_a.brp";

// Builds a real package outside the model folder and announces it in the catalogue and the
// records, so that a request finds nothing installed and has to download. Each test decides
// through Serve what the server answers for that package.
class LoopbackDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        const std::string staging = env.modelPath + "/../staging";
        package = mmtest::ReadText(mmtest::MakePackage(std::string(PM_MODELS_DIR) + "/sr_x2.onnx", staging, "sr_a"));
        crc = mmtest::Md5Lower(staging + "/sr_a.brp");
        // The digest stands in the catalogue and in the version record, and the record adds the
        // size as hexadecimal text. Both are taken from the package just made, so a transfer of
        // exactly these bytes passes the check.
        env.WriteCatalogue("super_resolution_v3/onnx",
                           R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                               "models": {"smooth_x2": ["sr_a", ")" + crc + R"("]}})",
                           (R"({"smooth_x2": [")" + crc + R"(", ")" + mmtest::HexSize(package.size()) + R"("]})").c_str());
        // With this setting on, a missing package ends as a load failure and no transfer is tried.
        env.SetBool("UseLocalModelOnly", false);
        env.SetUrls({server.Url("m").toStdString()});
        target = env.modelPath + "/super_resolution/onnx/sr_a.brp";
    }
    void Serve(TestHttpResource resource) { server.SetResource(kPath, resource); }

    mmtest::ModelEnv env;
    TestHttpServer server;
    std::string package, crc, target;
};

TEST_F(LoopbackDownload, MissingPackageIsFetchedAndLoaded) {
    TestHttpResource resource;
    resource.body = QByteArray::fromStdString(package);
    Serve(resource);
    ModelManager manager("super_resolution", true);
    std::vector<QString> order;
    // A functor connected without a receiver object runs directly in the emitting thread, so the
    // order is completely recorded by the time requestModel returns. The download has to be
    // announced before the load.
    QObject::connect(&manager, &ModelManager::sig_model_downloaded, [&](QString k) { order.push_back("downloaded " + k); });
    QObject::connect(&manager, &ModelManager::sig_model_loaded, [&](QString k) { order.push_back("loaded " + k); });
    auto model = manager.requestModel("smooth_x2");
    ASSERT_NE(model, nullptr) << manager.getLastError();
    EXPECT_EQ(manager.getLastError(), None);
    EXPECT_EQ(order, (std::vector<QString>{"downloaded smooth_x2", "loaded smooth_x2"}));
    EXPECT_EQ(mmtest::ReadText(target), package);
    // The download's side file next to the package has to be gone once the package is installed.
    EXPECT_FALSE(std::filesystem::exists(target + ".json"));
    EXPECT_FALSE(server.Requests("GET", kPath).empty());
}

TEST_F(LoopbackDownload, NotFoundIsADownloadFailure) {
    TestHttpResource resource;
    resource.status = 404;
    Serve(resource);
    ModelManager manager("super_resolution", true);
    EXPECT_EQ(manager.requestModel("smooth_x2"), nullptr);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    // A refused transfer must not leave an empty or partial file under the final name, because a
    // later presence check would take it for an installed package.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(LoopbackDownload, ServedBytesWithAnotherDigestAreNotInstalled) {
    std::string wrong = package;
    // Flipping bits in one byte keeps the length, so the size still agrees with the record and the
    // digest alone can give the package away.
    wrong[wrong.size() / 2] ^= 0x21;
    TestHttpResource resource;
    resource.body = QByteArray::fromStdString(wrong);
    Serve(resource);
    // An older package is already in place. The failed download has to leave it as it was, which
    // means that the new bytes may not be written over it before they are checked.
    mmtest::WriteText(target, "old package");
    ModelManager manager("super_resolution", true);
    EXPECT_EQ(manager.requestModel("smooth_x2"), nullptr);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    EXPECT_EQ(mmtest::ReadText(target), "old package");
}

TEST_F(LoopbackDownload, CancelDuringAStalledTransfer) {
    TestHttpResource resource;
    resource.body = QByteArray::fromStdString(package);
    // The size query is answered; the transfer sends one chunk and then stalls.
    resource.chunkSize = 4096;
    // Ten minutes: a cancel that waited for the transfer would run into the test's time limit.
    resource.chunkDelayMs = 600000;
    Serve(resource);
    ModelManager manager("super_resolution", true);
    QSignalSpy finished(&manager, &ModelManager::sig_download_finished);
    // Written by the canceller thread and read by the test only after the join, so it needs no
    // lock.
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&]() {
        // Waits up to 6000 times 10 ms, about a minute, for the GET to reach the server.
        // Cancelling earlier would test a request that has not begun its transfer.
        for (int i = 0; i < 6000 && server.Requests("GET", kPath).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Taken before the cancel is sent, so a return caused by the cancel cannot carry an
        // earlier time.
        cancelledAt = std::chrono::steady_clock::now();
        manager.requestCancelDownload(true);
    });
    // The request blocks this thread until it ends, which is why the cancel has to come from
    // another one.
    EXPECT_EQ(manager.requestModel("smooth_x2"), nullptr);
    const auto returnedAt = std::chrono::steady_clock::now();
    canceller.join();
    // Shows that the canceller left its loop because the transfer had begun and not because its
    // minute ran out.
    EXPECT_FALSE(server.Requests("GET", kPath).empty());
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GE(returnedAt, cancelledAt);
}

}  // namespace

namespace {

// The registry's bulk download through the update engine's task manager.
class LoopbackBulk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        cache = env.modelPath + "/../cache";
        // On Linux Qt takes the cache location from this variable. Setting it moves the staging
        // folder of the bulk download into the test's own directory, where the tests can inspect
        // it or prepare it.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache));
        const std::string staging = env.modelPath + "/../made";
        srPackage = mmtest::ReadText(mmtest::MakePackage(std::string(PM_MODELS_DIR) + "/sr_x2.onnx", staging, "sr_a"));
        // These 3008 bytes are no real package. That is enough here, since the bulk run compares
        // size and digest and puts the file in place without having to unpack it.
        detPackage = std::string(3000, 'd') + "detector";
        mmtest::WriteText(staging + "/ya.brp", detPackage);
        const std::string srCrc = mmtest::Md5Lower(staging + "/sr_a.brp");
        const std::string detCrc = mmtest::Md5Lower(staging + "/ya.brp");
        env.WriteCatalogue("super_resolution_v3/onnx",
                           R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                               "models": {"smooth_x2": ["sr_a", ")" + srCrc + R"("]}})",
                           (R"({"smooth_x2": [")" + srCrc + R"(", ")" + mmtest::HexSize(srPackage.size()) + R"("]})").c_str());
        // The catalogue folder is "yolo_v2", but the package is installed under "yolo" in the
        // model folder; the tests below use both names.
        env.WriteCatalogue("yolo_v2", R"({"arguments": {"options": []}, "models": {"det": ["ya", ")" + detCrc + R"("]}})",
                           (R"({"det": [")" + detCrc + R"(", ")" + mmtest::HexSize(detPackage.size()) + R"("]})").c_str());
        // A category without models has to pass through the run without adding to the totals or
        // holding up its end.
        env.WriteCatalogue("faceenhance", R"({"arguments": {"options": []}, "models": {}})", "{}");
        env.SetBool("UseLocalModelOnly", false);
        env.SetUrls({server.Url("m").toStdString()});
        TestHttpResource sr;
        sr.body = QByteArray::fromStdString(srPackage);
        // Only the super resolution package is served from the start. Whether the detector is
        // served, and with which bytes, is up to each test.
        server.SetResource("/m/super_resolution_v3/onnx/sr_a.brp", sr);
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    template <typename Condition>
    static bool WaitFor(Condition condition) {
        // Polls for about a minute, 12000 times 5 ms. The check after the loop catches a condition
        // that became true during the last sleep.
        for (int i = 0; i < 12000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    // What the registry told of one bulk run.
    struct Counts {
        // The slots run in whichever thread emits while the test thread polls, hence the atomics.
        std::atomic<int> allDownloaded{0}, finished{0}, errors{0};
        // The start value of -1 tells a run that never reported progress from one that reported 0.
        std::atomic<qint64> lastCur{-1}, lastTotal{-1};
    };
    // Starts the registry's bulk download of the three categories with `threads` download threads
    // and waits for its end; false when it never ended.
    static bool RunBulk(AIModelManager& registry, Counts& counts, int threads) {
        registry.createModelManagers("CPU", {"super_resolution", "faceenhancer", "yolo"});
        // The waiting test thread sleeps and runs no event loop, so a queued slot would never be
        // called and the wait would time out.
        const auto direct = Qt::DirectConnection;
        QObject::connect(&registry, &AIModelManager::sig_model_all_downloaded, &registry,
                         [&counts]() { ++counts.allDownloaded; }, direct);
        QObject::connect(&registry, &AIModelManager::sig_download_finished, &registry,
                         [&counts]() { ++counts.finished; }, direct);
        QObject::connect(&registry, &AIModelManager::sig_model_download_error, &registry,
                         [&counts](QString) { ++counts.errors; }, direct);
        QObject::connect(&registry, &AIModelManager::sig_model_download_process, &registry,
                         [&counts](qint64 cur, qint64 total) {
                             counts.lastCur = cur;
                             counts.lastTotal = total;
                         },
                         direct);
        registry.downloadDeviceModels(threads);
        // The finished signal ends failed runs as well as good ones, so true says only that the
        // run is over. Whether it succeeded is in the other counters.
        return WaitFor([&counts]() { return counts.finished == 1; });
    }

    mmtest::ModelEnv env;
    TestHttpServer server;
    std::string cache, srPackage, detPackage;
};

TEST_F(LoopbackBulk, TwoCategoriesEndAtTheGrandTotal) {
    TestHttpResource det;
    det.body = QByteArray::fromStdString(detPackage);
    server.SetResource("/m/yolo_v2/ya.brp", det);
    AIModelManager registry;
    Counts counts;
    ASSERT_TRUE(RunBulk(registry, counts, 2));
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(counts.allDownloaded, 1);
    // Progress is counted over all categories together. Were it reported for each category on its
    // own, the last total would be the size of one package and not the sum of both.
    const qint64 grand = static_cast<qint64>(srPackage.size() + detPackage.size());
    EXPECT_EQ(counts.lastTotal, grand);
    EXPECT_EQ(counts.lastCur, grand);
    EXPECT_EQ(mmtest::ReadText(env.modelPath + "/super_resolution/onnx/sr_a.brp"), srPackage);
    EXPECT_EQ(mmtest::ReadText(env.modelPath + "/yolo/ya.brp"), detPackage);
    // Looks through the whole model folder, because a temporary or side file left in any
    // category's folder would count as a failure.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(env.modelPath)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with(".brp.json")) << entry.path();
    }
    // A completed copy removes the category's staging folder.
    EXPECT_FALSE(std::filesystem::exists(cache + "/Pixelmend/modelsDownload/super_resolution/onnx"));
    EXPECT_FALSE(std::filesystem::exists(cache + "/Pixelmend/modelsDownload/yolo"));
}

TEST_F(LoopbackBulk, AFolderThatCannotBeMadeIsTheRunsErrorNotACrash) {
    // The category's folder cannot be made: a file holds its name.
    mmtest::WriteText(env.modelPath + "/super_resolution", "not a folder");
    AIModelManager registry;
    Counts counts;
    ASSERT_TRUE(RunBulk(registry, counts, 1));
    // The detector is not served in this test either, yet one error is expected for the run as a
    // whole.
    EXPECT_EQ(counts.errors, 1);
    EXPECT_EQ(counts.allDownloaded, 0);
    EXPECT_EQ(mmtest::ReadText(env.modelPath + "/super_resolution"), "not a folder");
}

TEST_F(LoopbackBulk, WrongDigestKeepsThePresentFileAndIsNoCompletedRun) {
    TestHttpResource det;
    // As long as the real detector package, 3000 bytes plus the same 8 letters, so the size check
    // passes and the digest has to refuse it.
    det.body = QByteArray::fromStdString(std::string(3000, 'x') + "detector");
    server.SetResource("/m/yolo_v2/ya.brp", det);
    // These 12 bytes differ in size from the 3008 in the record, so the file counts as outdated
    // and is due for download.
    mmtest::WriteText(env.modelPath + "/yolo/ya.brp", "old detector");
    AIModelManager registry;
    Counts counts;
    ASSERT_TRUE(RunBulk(registry, counts, 1));
    EXPECT_EQ(counts.errors, 1);
    // The super resolution package is served correctly here, but a run with one failed package may
    // not announce that everything was downloaded.
    EXPECT_EQ(counts.allDownloaded, 0);
    EXPECT_EQ(mmtest::ReadText(env.modelPath + "/yolo/ya.brp"), "old detector");
}

TEST_F(LoopbackBulk, PlantedLinkInTheStagingFolderIsRefused) {
    const std::string staging = cache + "/Pixelmend/modelsDownload/super_resolution/onnx";
    std::filesystem::create_directories(staging);
    const std::string outside = env.modelPath + "/../outside.bin";
    mmtest::WriteText(outside, "not yours");
    // The link has the name of the temporary file that the download would open for writing.
    // Following it would overwrite the file outside the staging folder.
    std::filesystem::create_symlink(outside, staging + "/sr_a.brp.tmp");
    AIModelManager registry;
    Counts counts;
    ASSERT_TRUE(RunBulk(registry, counts, 1));
    EXPECT_EQ(counts.errors, 1);
    EXPECT_EQ(counts.allDownloaded, 0);
    EXPECT_EQ(mmtest::ReadText(outside), "not yours");
    // The refusal comes before the transfer: not a single GET went out, for the detector neither.
    EXPECT_TRUE(server.Requests("GET").empty());
}

}  // namespace
