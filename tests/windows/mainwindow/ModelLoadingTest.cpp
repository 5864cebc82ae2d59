// The model-loading overlay and the model information thread on real model managers that fetch
// packages from the loopback test server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>

#include "src/inference/imageai/ModelKey.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/LoadedModelCache.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CPngButton.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"
#include "tests/support/TestHttpServer.h"
#include "tests/windows/mainwindow/DetachedServices.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"
#include "src/windows/mainwindow/CLoadModelInfoThread.h"
#include "src/windows/mainwindow/CheckWidget.h"
#include "src/windows/mainwindow/DownloadProcessWidget.h"
#include "src/windows/mainwindow/ModelDownAllDialog.h"
#include "src/windows/mainwindow/NuvrelSuperLoadWidget.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

// This program runs on a plain QApplication: its dialogs and overlays get the services without an
// application object (kept for the whole run, as an application would be).
AppServices detachedServices() {
    static auto* services = new DetachedServices();
    return services->services();
}

}  // namespace

namespace {

// Two models of one category, both served as packages made from the shipped x2 model.
class OverlayModels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        ConfigWin::getInstance()->setStoreSource([this] { return env.store; });
        const std::string staging = env.modelPath + "/../staging";
        std::string records = "{";
        std::string models;
        for (const char* name : {"sr_a", "sr_b"}) {
            const std::string package = mmtest::ReadText(
                mmtest::MakePackage(std::string(PM_MODELS_DIR) + "/sr_x2.onnx", staging, name));
            const std::string crc = mmtest::Md5Lower(staging + "/" + name + ".brp");
            const std::string key = std::string(name) == "sr_a" ? "smooth_x2" : "sharp_x2";
            models += (models.empty() ? "" : ", ") + ("\"" + key + "\": [\"" + name + "\", \"" + crc + "\"]");
            records += (records.size() > 1 ? ", " : "") +
                       ("\"" + key + "\": [\"" + crc + "\", \"" + mmtest::HexSize(package.size()) + "\"]");
            TestHttpResource resource;
            resource.body = QByteArray::fromStdString(package);
            resources[name] = resource;
        }
        records += "}";
        env.WriteCatalogue("super_resolution_v3/onnx",
                           R"({"arguments": {"options": ["style", "scale"], "style": ["smooth", "sharp"],
                               "scale": ["x2"]}, "models": {)" +
                               models + "}}",
                           records.c_str());
        env.SetBool("UseLocalModelOnly", false);
        env.SetUrls({server.Url("m").toStdString()});
        manager = std::make_shared<ModelManager>("super_resolution", true);
        ASSERT_TRUE(manager->isValid());
    }
    void TearDown() override { ConfigWin::getInstance()->setStoreSource(nullptr); }

    void serveAll() {
        for (const auto& [name, resource] : resources)
            server.SetResource("/m/super_resolution_v3/onnx/" + QByteArray(name.c_str()) + ".brp", resource);
    }
    static VideoAIEffect::Operation operation(const std::string& key) {
        auto modelKey = std::make_shared<ModelKey>();
        modelKey->category = "super_resolution";
        modelKey->name = key;
        modelKey->scale = 2;
        modelKey->width = -1;
        modelKey->height = -1;
        return {"super_resolution", modelKey, nullptr};
    }
    std::unique_ptr<NuvrelSuperLoadWidget> overlay() {
        auto widget = std::make_unique<NuvrelSuperLoadWidget>(detachedServices());
        widget->setManagerLookup([this](const std::string&) { return manager; });
        widget->initSize(300, 188);
        widget->updateUI(1.0);
        widget->show();
        return widget;
    }
    bool installed(const char* name) const {
        return std::filesystem::exists(env.modelPath + "/super_resolution/onnx/" + name + ".brp");
    }

    mmtest::ModelEnv env;
    TestHttpServer server;
    std::map<std::string, TestHttpResource> resources;
    std::shared_ptr<ModelManager> manager;
};

TEST_F(OverlayModels, DownloadsTheMissingModelsThenReportsThemLoadable) {
    serveAll();
    auto widget = overlay();
    QSignalSpy finish(widget.get(), &NuvrelSuperLoadWidget::sendLoadFinish);
    widget->startLoadModels({operation("smooth_x2"), operation("sharp_x2")});
    EXPECT_EQ(widget->statusText(), "Downloading AI models ( 1/2 ) ...");
    EXPECT_EQ(widget->getLoadState(), 2);
    EXPECT_TRUE(widget->isProgressVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finish.count() == 1; }, 30000));
    EXPECT_TRUE(finish.at(0).at(0).toBool());
    EXPECT_TRUE(installed("sr_a"));
    EXPECT_TRUE(installed("sr_b"));
    EXPECT_EQ(widget->statusText(), "Loading AI Models...");
    EXPECT_FALSE(widget->isProgressVisible());
    widget->showLoadSuccess(true);
    EXPECT_EQ(widget->statusText(), "Load AI Models OK!");
    EXPECT_EQ(widget->getLoadState(), 3);
    // The finished animation moves the display on to waiting for inference.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->getLoadState() == 4; }, 10000));
    EXPECT_EQ(widget->inferenceText(), "Waiting for inference...");
    QTest::qWait(50);
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots/panels");
    widget->grab().save(QCoreApplication::applicationDirPath() + "/screenshots/panels/model_overlay.png");
}

TEST_F(OverlayModels, AStoppedServerShowsTheReasonTheHintAndTheSmallRetry) {
    server.Stop();
    auto widget = overlay();
    QSignalSpy finish(widget.get(), &NuvrelSuperLoadWidget::sendLoadFinish);
    widget->startLoadModels({operation("smooth_x2")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isSmallRetryVisible(); }, 30000));
    EXPECT_EQ(widget->statusText(), "Model download failed!");
    EXPECT_TRUE(widget->isHintVisible());
    EXPECT_EQ(widget->hintText(), "Please check the network proxy settings.");
    EXPECT_FALSE(widget->isLoadAnimationVisible());
    EXPECT_EQ(widget->getLoadState(), 0);
    EXPECT_EQ(finish.count(), 0);
}

TEST_F(OverlayModels, PresentOrLocalOnlyModelsStartNoThreadAndAnswerAfterTheCall) {
    for (bool localOnly : {true, false}) {
        SCOPED_TRACE(localOnly);
        env.SetBool("UseLocalModelOnly", localOnly);
        if (!localOnly) {
            // Present and complete: the first request installs it.
            serveAll();
            ASSERT_NE(manager->requestModel("smooth_x2"), nullptr);
            server.Stop();
        }
        auto widget = overlay();
        QSignalSpy finish(widget.get(), &NuvrelSuperLoadWidget::sendLoadFinish);
        widget->startLoadModels({operation("smooth_x2")});
        EXPECT_EQ(widget->loadThread(), nullptr);
        EXPECT_EQ(finish.count(), 0) << "answered inside the call";
        EXPECT_EQ(widget->statusText(), "Loading AI Models...");
        EXPECT_FALSE(widget->isProgressVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return finish.count() == 1; }, 30000));
        EXPECT_TRUE(finish.at(0).at(0).toBool());
        EXPECT_TRUE(finish.at(0).at(1).toBool());
    }
}

TEST_F(OverlayModels, AbortDuringADownloadSendsNoResult) {
    TestHttpResource stalled = resources["sr_a"];
    stalled.chunkSize = 4096;
    // The server holds the rest for ten minutes: a cancel that waited for it would run into the
    // test's time limit.
    stalled.chunkDelayMs = 600000;
    server.SetResource("/m/super_resolution_v3/onnx/sr_a.brp", stalled);
    auto widget = overlay();
    QSignalSpy finish(widget.get(), &NuvrelSuperLoadWidget::sendLoadFinish);
    QSignalSpy cancel(widget.get(), &NuvrelSuperLoadWidget::sendLoadCancel);
    widget->startLoadModels({operation("smooth_x2")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !server.Requests("GET", "/m/super_resolution_v3/onnx/sr_a.brp").empty(); }, 10000));
    widget->onLoadCancelBtnSlt();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_TRUE(widget->isStoppingVisible());
    EXPECT_FALSE(widget->isAbortVisible());
    // State 0 from the dialog is stored but "Stopping..." stays; 5 applies at once.
    widget->setLoadState(0);
    EXPECT_TRUE(widget->isStoppingVisible());
    widget->setLoadState(5);
    EXPECT_EQ(widget->inferenceText(), "Inference completed.");
    QTest::qWait(300);
    EXPECT_EQ(finish.count(), 0);
    EXPECT_FALSE(installed("sr_a"));
}

// An AI effect that lists the operations a test gives it and records what it is handed.
class ListedEffect : public VideoAIEffect {
public:
    ListedEffect() : VideoAIEffect(nullptr, static_cast<Effect*>(nullptr)) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return false;
    }
    const std::string& GetCategory() override {
        static const std::string name = "super_resolution";
        return name;
    }
    RefreshInformation GetRefreshInformation(const PairF&) override { return {}; }
    std::vector<Operation> CurrentOperations(int, const DeviceMemoryInfo&, PairF) override { return listed; }
    bool SetModels(std::vector<Operation> operations) override {
        given.push_back(std::move(operations));
        return true;
    }
    void ReleaseModels() override {}
    bool IsModelsReady() override { return false; }

    std::vector<Operation> listed;
    std::vector<std::vector<Operation>> given;
};

struct ThreadResult {
    bool finished = false;
    bool finish = false;
    int error = -1;
    bool cancelled = false;
};

ThreadResult runThread(CLoadModelInfoThread& thread) {
    ThreadResult result;
    // The connections end with this call: the thread object is run again, and an earlier call's
    // handlers would write into a result that is gone.
    QObject scope;
    QObject::connect(&thread, &CLoadModelInfoThread::sendLoadModelInfoFinish, &scope,
                     [&](bool finish, ModelError error, bool) {
                         result.finished = true;
                         result.finish = finish;
                         result.error = error;
                     });
    QObject::connect(&thread, &CLoadModelInfoThread::sendLoadModelCancel, &scope,
                     [&](LoadModelState) { result.cancelled = true; });
    thread.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.finished || result.cancelled; }, 30000))
        << "the loading thread reported no end";
    thread.wait();
    return result;
}

TEST_F(OverlayModels, InformationThreadAttachesModelsOrReportsTheFirstFailure) {
    serveAll();
    auto sr = std::make_shared<ListedEffect>();
    auto face = std::make_shared<ListedEffect>();
    CLoadModelInfoThread thread(detachedServices());
    thread.setManagerLookup([this](const std::string&) { return manager; });
    thread.setDevice(-1);

    // Both lists empty: finished, and both effects get their (empty) lists.
    thread.setLoadParams(sr, face, false);
    ThreadResult result = runThread(thread);
    EXPECT_TRUE(result.finished && result.finish);
    EXPECT_EQ(result.error, 0);
    ASSERT_EQ(sr->given.size(), 1u);
    ASSERT_EQ(face->given.size(), 1u);

    // Two models: both come with their sources.
    sr->listed = {operation("smooth_x2"), operation("sharp_x2")};
    thread.setLoadParams(sr, face, true);
    result = runThread(thread);
    EXPECT_TRUE(result.finish);
    ASSERT_EQ(sr->given.size(), 2u);
    ASSERT_EQ(sr->given[1].size(), 2u);
    ASSERT_NE(sr->given[1][1].model, nullptr);
    EXPECT_EQ(sr->given[1][1].model->key.name, "sharp_x2");

    // The second model of the first list is unknown; the face list is still asked; nobody is given
    // models and the error is the manager's.
    sr->listed = {operation("smooth_x2"), operation("nothing_x2")};
    face->listed = {operation("sharp_x2")};
    thread.setLoadParams(sr, face, false);
    result = runThread(thread);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.finish);
    EXPECT_NE(result.error, 0);
    EXPECT_EQ(sr->given.size(), 2u);
    EXPECT_EQ(face->given.size(), 2u);

    // A key the model source refuses (no scale) is a bad key, not a crash of the thread.
    auto bad = operation("smooth_x2");
    bad.key->scale = 0;
    sr->listed = {bad};
    face->listed = {};
    thread.setLoadParams(sr, face, false);
    result = runThread(thread);
    EXPECT_FALSE(result.finish);
    EXPECT_EQ(result.error, InvalidKey);
}

// The files of the models a preview will attach are read beside the picture's decode
// (CLoadModelInfoThread::prefetch): present ones into the managers' cache, whose file the attach then
// hands on; none while one of them is missing (its download is the overlay's), and nothing is
// downloaded. A thread object waits for its prefetch when it goes.
TEST_F(OverlayModels, PrefetchReadsThePresentModelsAndDownloadsNone) {
    serveAll();
    auto sr = std::make_shared<ListedEffect>();
    auto face = std::make_shared<ListedEffect>();
    CLoadModelInfoThread thread(detachedServices());
    thread.setManagerLookup([this](const std::string&) { return manager; });
    thread.setDevice(-1);
    sr->listed = {operation("smooth_x2")};
    thread.setLoadParams(sr, face, false);
    ASSERT_TRUE(runThread(thread).finish);
    ASSERT_TRUE(installed("sr_a"));
    ASSERT_FALSE(installed("sr_b"));
    const auto prefetchAndWait = [this](const std::shared_ptr<ListedEffect>& effect) {
        CLoadModelInfoThread ahead(detachedServices());
        ahead.setManagerLookup([this](const std::string&) { return manager; });
        ahead.setDevice(-1);
        ahead.prefetch(effect, PairF(64, 64));
    };

    LoadedModelCache::Instance().Clear();
    sr->listed = {operation("smooth_x2"), operation("sharp_x2")};
    prefetchAndWait(sr);
    EXPECT_EQ(manager->getCachedModel("smooth_x2"), nullptr);
    EXPECT_TRUE(server.Requests("GET", "/m/super_resolution_v3/onnx/sr_b.brp").empty());
    EXPECT_FALSE(installed("sr_b"));

    sr->listed = {operation("smooth_x2")};
    prefetchAndWait(sr);
    const std::shared_ptr<ModelFile> read = manager->getCachedModel("smooth_x2");
    ASSERT_NE(read, nullptr);
    // The attach takes the file read ahead.
    thread.setLoadParams(sr, face, false);
    ASSERT_TRUE(runThread(thread).finish);
    ASSERT_EQ(sr->given.back().size(), 1u);
    ASSERT_NE(sr->given.back()[0].model, nullptr);
    EXPECT_EQ(sr->given.back()[0].model->file, read);
}

TEST_F(OverlayModels, InformationThreadStopsAtOnceWithoutAPlayerAndAfterACancel) {
    CLoadModelInfoThread thread(detachedServices());
    thread.stopMode = true;
    thread.reportedState = LoadModelStopped;
    ThreadResult result = runThread(thread);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.finished);

    serveAll();
    auto sr = std::make_shared<ListedEffect>();
    auto face = std::make_shared<ListedEffect>();
    sr->listed = {operation("smooth_x2")};
    face->listed = {operation("sharp_x2")};
    thread.setManagerLookup([this](const std::string&) { return manager; });
    thread.setDevice(-1);
    thread.setLoadParams(sr, face, false);
    // Cancelled before the first model returns: the face model is still asked once, then the stop.
    thread.cancelRequested = true;
    result = runThread(thread);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(sr->given.empty());
    EXPECT_TRUE(face->given.empty());
    EXPECT_TRUE(installed("sr_b"));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    UIStyle::getInstance()->setUiStyle("Dark", "en");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// The download-all dialog over a registry of its own (no categories: nothing is missing).
TEST(DownloadAll, NothingMissingSaysSoWithoutANetworkStepAndFinishGivesMinusOne) {
    mmtest::ModelEnv env;
    ConfigWin::getInstance()->setStoreSource([&env] { return env.store; });
    AIModelManager registry;
    ModelDownAllDialog dialog(detachedServices(), nullptr, &registry);
    EXPECT_EQ(dialog.buttonText(), "Download");
    // Before Download the box says what the button does.
    EXPECT_EQ(dialog.messageText(),
              "Download fetches every model this device uses that is not on this computer yet.");
    dialog.show();
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots/models");
    dialog.grab().save(QCoreApplication::applicationDirPath() +
                       "/screenshots/models/download_all_before.png");
    int result = -2;
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.button(), Qt::LeftButton); });
    auto ended = std::make_shared<bool>(false);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, ended] {
        if (*ended || dialog.buttonText() != "Finish") return;
        *ended = true;
        QTest::mouseClick(dialog.button(), Qt::LeftButton);
    });
    poll.start(20);
    QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(-3); });
    result = dialog.exec();
    EXPECT_EQ(result, -1);
    // Only the files on this computer were looked at (no network): it says so, and the network
    // step is neither ticked nor shown.
    EXPECT_EQ(dialog.messageText(),
              "Every model this device uses is already on this computer: nothing to download.");
    EXPECT_EQ(dialog.progressValue(), 1000);
    const QList<CheckWidget*> rows = dialog.checkRows();
    ASSERT_EQ(rows.size(), 3);
    for (int i : {0, 2}) {
        EXPECT_TRUE(rows[i]->isDone()) << rows[i]->text().toStdString();
        EXPECT_TRUE(rows[i]->isFinishedVisible());
    }
    EXPECT_EQ(rows[1]->text(), "Check network connection");
    EXPECT_FALSE(rows[1]->isDone());
    EXPECT_TRUE(rows[1]->isHidden());
    ConfigWin::getInstance()->setStoreSource(nullptr);
}

TEST(DownloadAll, FileRowsProgressTextAndSteps) {
    mmtest::ModelEnv env;
    ConfigWin::getInstance()->setStoreSource([&env] { return env.store; });
    AIModelManager registry;
    ModelDownAllDialog dialog(detachedServices(), nullptr, &registry);
    dialog.show();
    // A file reported with nothing downloaded gets its progress row and a red end row, once.
    QMetaObject::invokeMethod(&dialog, "onSingleFileDownloadProcess", Q_ARG(QString, "sr_a.brp"),
                              Q_ARG(qint64, 0), Q_ARG(qint64, 5000));
    QMetaObject::invokeMethod(&dialog, "onSingleFileDownloadProcess", Q_ARG(QString, "sr_a.brp"),
                              Q_ARG(qint64, 0), Q_ARG(qint64, 5000));
    ASSERT_EQ(dialog.fileRows().size(), 2);
    EXPECT_FALSE(dialog.fileRows()[0]->isEndRow());
    EXPECT_EQ(dialog.fileRows()[0]->stateText(), "0.00%");
    EXPECT_TRUE(dialog.fileRows()[1]->isEndRow());
    EXPECT_EQ(dialog.fileRows()[1]->stateText(), "Failed");
    // A second file halfway, then done.
    QMetaObject::invokeMethod(&dialog, "onSingleFileDownloadProcess", Q_ARG(QString, "sr_b.brp"),
                              Q_ARG(qint64, 2500), Q_ARG(qint64, 5000));
    ASSERT_EQ(dialog.fileRows().size(), 3);
    EXPECT_EQ(dialog.fileRows()[2]->stateText(), "50.00%");
    QMetaObject::invokeMethod(&dialog, "onSingleFileDownloadProcess", Q_ARG(QString, "sr_b.brp"),
                              Q_ARG(qint64, 5000), Q_ARG(qint64, 5000));
    ASSERT_EQ(dialog.fileRows().size(), 4);
    EXPECT_EQ(dialog.fileRows()[2]->stateText(), "100.00%");
    EXPECT_EQ(dialog.fileRows()[3]->stateText(), "Done");

    for (CheckWidget* row : dialog.checkRows()) EXPECT_FALSE(row->isDone());
    QMetaObject::invokeMethod(&dialog, "onModelDownProcess", Q_ARG(qint64, 250), Q_ARG(qint64, 1000));
    EXPECT_EQ(dialog.messageText(), "Downloading: 25.00 %");
    // Bytes arrived: the network step is done, the others are not.
    EXPECT_TRUE(dialog.checkRows()[1]->isDone());
    EXPECT_FALSE(dialog.checkRows()[0]->isDone());
    QMetaObject::invokeMethod(&dialog, "onModelDownProcess", Q_ARG(qint64, 1000), Q_ARG(qint64, 1000));
    EXPECT_EQ(dialog.messageText(), "Copying files...");
    EXPECT_EQ(dialog.progressValue(), 1000);

    // Steps outside 0..2 change nothing; a step reported twice completes once.
    for (int step : {3, -1})
        QMetaObject::invokeMethod(&dialog, "onDownloadProcessFinished", Q_ARG(int, step));
    EXPECT_FALSE(dialog.checkRows()[0]->isDone());
    EXPECT_FALSE(dialog.checkRows()[2]->isDone());
    QMetaObject::invokeMethod(&dialog, "onDownloadProcessFinished", Q_ARG(int, 2));
    QMetaObject::invokeMethod(&dialog, "onDownloadProcessFinished", Q_ARG(int, 2));
    EXPECT_TRUE(dialog.checkRows()[2]->isDone());
    EXPECT_FALSE(dialog.checkRows()[0]->isDone());

    QMetaObject::invokeMethod(&dialog, "onModelDownError", Q_ARG(QString, "network gone"));
    EXPECT_EQ(dialog.messageText(), "Download failed. Error information: network gone");
    EXPECT_EQ(dialog.buttonText(), "Retry");
    QMetaObject::invokeMethod(&dialog, "onModelDownFinish");
    EXPECT_EQ(dialog.messageText(), "All models downloaded.");
    EXPECT_EQ(dialog.buttonText(), "Finish");
    dialog.grab().save(QCoreApplication::applicationDirPath() + "/screenshots/panels/download_all.png");
    ConfigWin::getInstance()->setStoreSource(nullptr);
}

}  // namespace

namespace {

class ExportDownload : public OverlayModels {
protected:
    std::unique_ptr<CExpProcessWidget> dialog() {
        auto widget = std::make_unique<CExpProcessWidget>(detachedServices(), std::vector<CellPtr>{}, false);
        widget->releaseExporter();  // only its model download is used here
        widget->setModelSources([this](const std::string&) { return manager; },
                                [this](const std::vector<std::string>& names) {
                                    std::vector<std::string> needed;
                                    for (const auto& name : names)
                                        if (manager->checkModelKey(name, true)) needed.push_back(name);
                                    return needed;
                                });
        return widget;
    }
    static ModelKey key(const std::string& name) {
        ModelKey k;
        k.category = "super_resolution";
        k.name = name;
        return k;
    }
};

TEST_F(ExportDownload, AFailingServerIsRetriedFiveTimesWithTheCountdown) {
    TestHttpResource missing;
    missing.status = 404;
    server.SetResource("/m/super_resolution_v3/onnx/sr_a.brp", missing);
    auto widget = dialog();
    widget->setSecondMs(100);
    QStringList shown;
    std::atomic<bool> done{false};
    bool result = true;
    std::thread worker([&] {
        result = widget->downloadModels({key("smooth_x2")});
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QString text = widget->statusText();
        if (shown.isEmpty() || shown.last() != text) shown << text;
    }
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    // One request and five retries.
    // The download asks for the package's size first; the 404 ends each attempt there.
    EXPECT_EQ(server.Requests("HEAD", "/m/super_resolution_v3/onnx/sr_a.brp").size(), 6u);
    EXPECT_TRUE(shown.contains("Model download failed, automatic retry after 2 seconds"))
        << shown.join(" | ").toStdString();
    EXPECT_EQ(widget->statusText(), "Model download failed.");
    EXPECT_EQ(widget->sliderText(), "Model: smooth_x2");
    widget->show();
    QCoreApplication::processEvents();
    widget->grab().save(QCoreApplication::applicationDirPath() + "/screenshots/panels/export_dialog.png");
}

TEST_F(ExportDownload, StopDuringAWaitEndsItAtOnce) {
    TestHttpResource missing;
    missing.status = 404;
    server.SetResource("/m/super_resolution_v3/onnx/sr_a.brp", missing);
    auto widget = dialog();
    // The first wait would last a minute: only the stop can end the download within the limit
    // below, however slow the machine.
    widget->setSecondMs(20000);
    std::atomic<bool> done{false};
    bool result = true;
    std::thread worker([&] {
        result = widget->downloadModels({key("smooth_x2")});
        done = true;
    });
    const auto pumpUntil = [](const std::function<bool()>& condition, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() >= ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    };
    // The first attempt failed; the worker goes into its wait right after. A stop that still came
    // before the wait would end the download as well, so the short pause only makes the wait likely.
    const bool attempted = pumpUntil(
        [&] { return done || !server.Requests("HEAD", "/m/super_resolution_v3/onnx/sr_a.brp").empty(); }, 30000);
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(attempted);
    EXPECT_FALSE(done.load());
    widget->requestStop();
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 30000)) << "the stop did not end the wait";
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(server.Requests("HEAD", "/m/super_resolution_v3/onnx/sr_a.brp").size(), 1u);
}

// An export that ended with pictures not exported (a full disk) is in a finished state: every
// picture named, and a close button where the red stop button was (stopping was the only way out).
TEST_F(ExportDownload, AnExportThatEndedWithPicturesNotExportedOffersCloseInsteadOfStop) {
    auto widget = dialog();
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    for (const char* source : {"/photos/first.jpg", "/photos/second.jpg"})
        QMetaObject::invokeMethod(widget.get(), "onPictureFailedSlt", Q_ARG(CellPtr, nullptr),
                                  Q_ARG(std::string, source), Q_ARG(PictureOutputError, SaveFailed));
    QMetaObject::invokeMethod(widget.get(), "onFinishCallBackSlt", Q_ARG(PictureOutputError, PicturesSkipped));
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->statusText(), "Export finished: Some pictures could not be exported.");
    ASSERT_EQ(widget->failureLines().size(), 2);
    EXPECT_TRUE(widget->failureLines()[1].startsWith("/photos/second.jpg: Failed to save the image"));
    ASSERT_NE(widget->closeButton(), nullptr);
    EXPECT_TRUE(widget->closeButton()->isVisible());
    EXPECT_FALSE(widget->stopButton()->isVisible());
    EXPECT_EQ(widget->closeButton()->getText(), "Close");
    // What the X server shows where the button is: its blue face, inside the dialog.
    const QRect place(widget->closeButton()->mapToGlobal(QPoint(0, 0)), widget->closeButton()->size());
    EXPECT_TRUE(widget->geometry().contains(place)) << "the button lies outside the dialog";
    QImage screen;
    QElapsedTimer clock;
    clock.start();
    int blue = 0;
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        screen = QApplication::primaryScreen()
                     ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                     .toImage();
        blue = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QColor pixel = screen.pixelColor(x, y);
                if (pixel.blue() > 180 && pixel.red() < 60) ++blue;
            }
        if (blue > place.width() * place.height() / 3) break;
    }
    EXPECT_GT(blue, place.width() * place.height() / 3) << "the close button is not on the screen";
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots/panels");
    QApplication::primaryScreen()->grabWindow(0).save(QCoreApplication::applicationDirPath() +
                                                      "/screenshots/panels/export_finished_close.png");
    QTest::mouseClick(widget->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget->isVisible());
}

TEST_F(ExportDownload, NothingToDownloadNamesTheFirstModel) {
    serveAll();
    ASSERT_NE(manager->requestModel("smooth_x2"), nullptr);
    auto widget = dialog();
    EXPECT_TRUE(widget->downloadModels({key("smooth_x2")}));
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->sliderText(), "Model: smooth_x2");
    EXPECT_FALSE(widget->isBadgeVisible());
    EXPECT_TRUE(widget->downloadModels({key("")}));
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->sliderText(), "Model: Using cache");
}

}  // namespace

namespace {

TEST(ExportTarget, ThousandsPickPresetResolutionsAndMinusOneTheCustomSize) {
    // 1000 to 4000 are the preset resolutions 1 to 4, not ratios (ratios stop below 9).
    for (const int resolution : {1, 2, 3, 4}) {
        SCOPED_TRACE(resolution);
        const SRSScale target = CExpProcessWidget::targetScaleFor(resolution * 1000, -1, -1);
        EXPECT_TRUE(target.UsesResolution());
        EXPECT_EQ(target.GetResolution(), resolution);
        EXPECT_EQ(target.GetTargetBox(), SRSScale::FromResolution(resolution).GetTargetBox());
    }
    const SRSScale custom = CExpProcessWidget::targetScaleFor(-1, 1234, 566);
    EXPECT_TRUE(custom.HasCustomSize());
    EXPECT_FALSE(custom.UsesResolution());
    EXPECT_EQ(static_cast<int>(custom.GetCustomSize().x.value), 1234);
    EXPECT_EQ(static_cast<int>(custom.GetCustomSize().y.value), 566);
}

}  // namespace

namespace {

// The export dialog with a picture of a long name in a long folder, exported under a long name:
// the status line and both names wrap (inside the path too) instead of being cut off, and nothing
// below them is covered. What the X server shows of it is kept as export_dialog_long_names.png.
TEST(ExportDialogTexts, LongPathsAndNamesAreShownWhole) {
    QTemporaryDir folder;
    const QString deep = folder.filePath("an_uncommonly_long_folder_name_for_holiday_pictures_2026/and_another_level");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString source = deep + "/harbour_at_dusk_with_the_lighthouse_and_three_small_boats_original.png";
    ASSERT_TRUE(cv::imwrite(source.toStdString(), cv::Mat(40, 60, CV_8UC3, cv::Scalar(30, 90, 160))));
    auto picture = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(picture->Load(source.toStdString()));
    auto cell = std::make_shared<ProjectResource>(std::make_shared<PackResource>(picture), "harbour");
    CExpProcessWidget dialog(detachedServices(), std::vector<CellPtr>{}, false);
    dialog.releaseExporter();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const std::string output =
        (deep + "/harbour_at_dusk_with_the_lighthouse_and_three_small_boats_original_smooth_x4_240x160.png")
            .toStdString();
    QMetaObject::invokeMethod(&dialog, "onImageProcessSlt", Q_ARG(CellPtr, cell), Q_ARG(std::string, output),
                              Q_ARG(SizeF, SizeF(240, 160)), Q_ARG(int, 1), Q_ARG(int, 2));
    EXPECT_TRUE(dialog.statusText().contains("harbour_at_dusk")) << dialog.statusText().toStdString();
    QStringList cut;
    QList<QRect> shown;
    for (CTextLabel* label : dialog.findChildren<CTextLabel*>()) {
        if (!label->isVisible() || label->getText().isEmpty()) continue;
        if (!label->showsWholeText()) cut << label->getText();
        shown << QRect(label->mapTo(&dialog, QPoint()), label->size());
    }
    EXPECT_EQ(cut, QStringList());
    // The check boxes under the grown status line stay inside the dialog.
    for (CCheckBox* box : dialog.findChildren<CCheckBox*>()) {
        if (!box->isVisible()) continue;
        const QRect rect(box->mapTo(&dialog, QPoint()), box->size());
        EXPECT_TRUE(dialog.rect().contains(rect)) << box->getText().toStdString() << " lies outside the dialog";
        shown << rect;
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].intersects(shown[j])) << "two texts overlap";
    // The progress bar under a status of several lines ends before the stop button.
    for (CProgressBar* bar : dialog.findChildren<CProgressBar*>()) {
        if (!bar->isVisible() || !dialog.stopButton()->isVisible()) continue;
        const QRect barRect(bar->mapTo(&dialog, QPoint()), bar->size());
        const QRect stopRect(dialog.stopButton()->mapTo(&dialog, QPoint()), dialog.stopButton()->size());
        EXPECT_FALSE(barRect.intersects(stopRect)) << "the progress bar runs under the stop button";
    }
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots/panels");
    QTest::qWait(200);
    QProcess::execute("import", {"-silent", "-window", "root",
                                 QCoreApplication::applicationDirPath() + "/screenshots/panels/export_dialog_long_names.png"});
}

}  // namespace

namespace {

// A run that went through but gave some pictures shorter names than composed (this system's limits)
// does not close as if all went as planned: it stays finished with a close button and lists each
// picture, whole, with the name its file got, inside the dialog as the X server shows it.
TEST_F(ExportDownload, ShortenedNamesAreListedWhenTheRunEnds) {
    // Nothing opened or powered off at the end (the settings live in the fixture's store).
    CGlobal::getInstance()->exportSettings().setExpOpenFolder(false);
    CGlobal::getInstance()->exportSettings().setExpShutdown(false);
    QTemporaryDir folder;
    const QString longStem = QString(200, QLatin1Char('w')) + QStringLiteral("_harbour_at_dusk");
    struct Picture {
        QString source;
        QString composed;
        QString written;
    };
    std::vector<Picture> pictures;
    for (const char* sub : {"first_trip", "second_trip"}) {
        const QString source = folder.filePath(QStringLiteral("%1/%2.png").arg(sub, longStem));
        const QString composed = longStem + QStringLiteral("_smooth_x4_with_a_long_custom_text.jpeg");
        const QString written = folder.filePath(
            QStringLiteral("out/%1%2.jpeg").arg(composed.left(230), pictures.empty() ? "" : "_1"));
        pictures.push_back({source, composed, written});
    }
    auto widget = dialog();
    CExpProcessWidget& dialog = *widget;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Picture& picture : pictures)
        QMetaObject::invokeMethod(&dialog, "onNameShortenedSlt", Q_ARG(CellPtr, nullptr),
                                  Q_ARG(std::string, picture.source.toStdString()),
                                  Q_ARG(std::string, picture.composed.toStdString()),
                                  Q_ARG(std::string, picture.written.toStdString()));
    QMetaObject::invokeMethod(&dialog, "onFinishCallBackSlt", Q_ARG(PictureOutputError, NoError));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.isVisible()) << "the dialog closed before the names could be read";
    EXPECT_EQ(dialog.statusText(), "Export finished. Some names were shortened to fit the system's limits.");
    ASSERT_EQ(dialog.shortenedLines().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString line = dialog.shortenedLines()[i];
        EXPECT_TRUE(
            line.startsWith(pictures[i].source + ": saved as " + QFileInfo(pictures[i].written).fileName()))
            << line.toStdString();
        EXPECT_TRUE(line.contains(pictures[i].composed)) << line.toStdString();
    }
    QPlainTextEdit* list = dialog.finishedList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(list->toPlainText().startsWith("Names shortened to fit:\n"))
        << list->toPlainText().toStdString();
    for (const QString& line : dialog.shortenedLines()) EXPECT_TRUE(list->toPlainText().contains(line));
    // Wrapped, never cut: every line of the list's layout is inside its view.
    for (QTextBlock block = list->document()->begin(); block.isValid(); block = block.next())
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            EXPECT_LE(block.layout()->lineAt(i).naturalTextWidth(), list->viewport()->width());
    EXPECT_TRUE(dialog.closeButton()->isVisible());
    EXPECT_FALSE(dialog.stopButton()->isVisible());
    const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
    EXPECT_TRUE(dialog.geometry().contains(listRect)) << "the list lies outside the dialog";
    // What the X server shows there: the list's light text on its dark ground.
    int light = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QImage screen =
            QApplication::primaryScreen()
                ->grabWindow(0, listRect.x(), listRect.y(), listRect.width(), listRect.height())
                .toImage();
        light = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (qGray(screen.pixel(x, y)) > 150) ++light;
        if (light > 200) break;
    }
    EXPECT_GT(light, 200) << "no text of the list on the screen";
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots/panels");
    QProcess::execute("import", {"-silent", "-window", "root",
                                 QCoreApplication::applicationDirPath() +
                                     "/screenshots/panels/export_names_shortened.png"});
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

}  // namespace
