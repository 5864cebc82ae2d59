// Model downloads through the update engine's download task against the loopback test server.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <QSignalSpy>

#include "modelmanager/ModelManager.h"
#include "tests/modelmanager/ModelTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace {

// The leading "/m" matches the base URL given to SetUrls(), and the rest follows the catalogue
// folder and package name used in SetUp().
const QByteArray kPath = "/m/super_resolution_v3/onnx/sr_a.brp";

class LoopbackDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        const std::string staging = env.modelPath + "/../staging";
        package = mmtest::ReadText(mmtest::MakePackage(std::string(PM_MODELS_DIR) + "/sr_x2.onnx", staging, "sr_a"));
        // Needs the file that MakePackage() has just written. The digest goes into both JSON texts
        // below, so only the unchanged package matches the catalogue.
        crc = mmtest::Md5Lower(staging + "/sr_a.brp");
        env.WriteCatalogue("super_resolution_v3/onnx",
                           R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                               "models": {"smooth_x2": ["sr_a", ")" + crc + R"("]}})",
                           (R"({"smooth_x2": [")" + crc + R"(", ")" + mmtest::HexSize(package.size()) + R"("]})").c_str());
        // Local-only mode would rule out the downloads under test.
        env.SetBool("UseLocalModelOnly", false);
        env.SetUrls({server.Url("m").toStdString()});
        // The installed path has no "_v3" in its folder, unlike the path on the server.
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
    // Both lambdas append to one list, so the comparison below checks the order of the signals as
    // well as their number. They are connected before requestModel(), which emits them.
    QObject::connect(&manager, &ModelManager::sig_model_downloaded, [&](QString k) { order.push_back("downloaded " + k); });
    QObject::connect(&manager, &ModelManager::sig_model_loaded, [&](QString k) { order.push_back("loaded " + k); });
    auto model = manager.requestModel("smooth_x2");
    ASSERT_NE(model, nullptr) << manager.getLastError();
    EXPECT_EQ(manager.getLastError(), None);
    EXPECT_EQ(order, (std::vector<QString>{"downloaded smooth_x2", "loaded smooth_x2"}));
    EXPECT_EQ(mmtest::ReadText(target), package);
    EXPECT_FALSE(std::filesystem::exists(target + ".json"));
    // Shows that the package came over HTTP and not from a copy already on disk.
    EXPECT_FALSE(server.Requests("GET", kPath).empty());
}

TEST_F(LoopbackDownload, NotFoundIsADownloadFailure) {
    TestHttpResource resource;
    resource.status = 404;
    Serve(resource);
    ModelManager manager("super_resolution", true);
    EXPECT_EQ(manager.requestModel("smooth_x2"), nullptr);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(LoopbackDownload, ServedBytesWithAnotherDigestAreNotInstalled) {
    std::string wrong = package;
    // XOR with a non-zero value always changes the byte but keeps the length, so the size still
    // agrees with the catalogue and only the digest can give the change away.
    wrong[wrong.size() / 2] ^= 0x21;
    TestHttpResource resource;
    resource.body = QByteArray::fromStdString(wrong);
    Serve(resource);
    // An older file stands at the target, so the last check can show that a rejected download
    // leaves it untouched.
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
    // A stall of 60 seconds is far beyond the 2 second limit below, so a prompt return can't come
    // from the transfer simply going on.
    resource.chunkDelayMs = 60000;
    Serve(resource);
    ModelManager manager("super_resolution", true);
    QSignalSpy finished(&manager, &ModelManager::sig_download_finished);
    std::chrono::steady_clock::time_point cancelledAt;
    // requestModel() blocks this thread until the download ends, so the cancel has to come from
    // another one.
    std::thread canceller([&]() {
        // Waits until the GET has reached the server, for at most 1000 x 10 ms, about 10 seconds.
        // After that it cancels anyway, and the check for a GET request below fails the test.
        for (int i = 0; i < 1000 && server.Requests("GET", kPath).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancelledAt = std::chrono::steady_clock::now();
        manager.requestCancelDownload(true);
    });
    EXPECT_EQ(manager.requestModel("smooth_x2"), nullptr);
    // Taken before join(), so the time the canceller needs to finish isn't counted.
    const auto returnedAt = std::chrono::steady_clock::now();
    // Joining first also makes it safe to read cancelledAt, which the other thread writes.
    canceller.join();
    EXPECT_FALSE(server.Requests("GET", kPath).empty());
    // A cancelled download reports the same error as a failed one.
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(2));
}

}  // namespace
