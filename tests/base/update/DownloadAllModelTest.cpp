// The bulk model download of one category on loopback: only missing or damaged packages are
// fetched, the destination ends byte-identical without download leftovers, and the "v2" rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/UpdateTaskManager.h"

namespace {

namespace fs = std::filesystem;

class DownloadAllModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(root.isValid());
        qputenv("XDG_CACHE_HOME", (root.path() + "/cache").toUtf8());
        catalogue = root.path() + "/catalogue";
        destination = root.path() + "/models";
        QDir().mkpath(catalogue);
        manager.SetCatalogueLocator([this](const QString&) {
            return std::make_pair((catalogue + "/config.json").toStdString(),
                                  (catalogue + "/updateinfo.json").toStdString());
        });
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // Writes the catalogue of `packages` (key -> (package path, bytes)) and serves them.
    void Publish(const std::map<std::string, std::pair<std::string, QByteArray>>& packages,
                 const std::map<std::string, std::string>& digestOverride = {}) {
        QByteArray config = R"({"models": {)", records = "{";
        bool first = true;
        for (const auto& [key, package] : packages) {
            std::string digest = Md5Of(package.second);
            if (digestOverride.count(key)) digest = digestOverride.at(key);
            if (!first) {
                config += ",";
                records += ",";
            }
            first = false;
            config += QString(R"("%1": ["%2", "%3"])").arg(key.c_str(), package.first.c_str(), digest.c_str()).toUtf8();
            records += QString(R"("%1": ["%2", "%3"])")
                           .arg(key.c_str(), digest.c_str(), QString::number(package.second.size(), 16))
                           .toUtf8();
            TestHttpResource resource;
            resource.body = package.second;
            server.SetResource(QByteArray("/m/cat_v1/") + package.first.c_str() + ".brp", resource);
        }
        ASSERT_TRUE(WriteFileBytes(catalogue + "/config.json", config + "}}"));
        ASSERT_TRUE(WriteFileBytes(catalogue + "/updateinfo.json", records + "}"));
    }
    // Runs one category and waits for its end; true on sig_task_all_done.
    bool Run(const QString& except = QString()) {
        QSignalSpy done(&manager, &UpdateTaskManager::sig_task_all_done);
        QSignalSpy error(&manager, &UpdateTaskManager::sig_task_error);
        manager.DownloadAllModel({server.Url("m")}, "cat_v1", "cat", destination, 2, except);
        static_cast<void>(QTest::qWaitFor([&] { return !done.isEmpty() || !error.isEmpty(); }, 60000));
        if (!error.isEmpty()) {
            lastError = error.first().at(1).toString();
            EXPECT_EQ(error.first().at(0).toString(), "Download Model");
        }
        return done.count() == 1 && error.isEmpty();
    }
    QString Staging() const { return root.path() + "/cache/Pixelmend/modelsDownload/cat"; }

    TestHttpServer server;
    QTemporaryDir root;
    QString catalogue, destination, lastError;
    UpdateTaskManager manager;
};

TEST_F(DownloadAllModelTest, FetchesOnlyWhatIsMissingAndInstallsIt) {
    const QByteArray a = RandomBytes(5000, 1), b = RandomBytes(7000, 2), c = RandomBytes(90000, 3);
    Publish({{"a_x", {"pa", a}}, {"b_x", {"pb", b}}, {"c_x", {"pc", c}}},
            {{"a_x", QString::fromStdString(Md5Of(a)).toUpper().toStdString()}});
    QDir().mkpath(destination + "/cat");
    ASSERT_TRUE(WriteFileBytes(destination + "/cat/pa.brp", a));
    QSignalSpy log(&manager, &UpdateTaskManager::sig_download_log);
    ASSERT_TRUE(Run()) << lastError.toStdString();
    const auto gets = server.Requests("GET");
    for (const auto& request : gets) EXPECT_NE(request.path, "/m/cat_v1/pa.brp");
    EXPECT_FALSE(server.Requests("GET", "/m/cat_v1/pb.brp").empty());
    EXPECT_FALSE(server.Requests("GET", "/m/cat_v1/pc.brp").empty());
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pa.brp"), a);
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pb.brp"), b);
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pc.brp"), c);
    for (const auto& entry : fs::recursive_directory_iterator(destination.toStdString())) {
        const std::string ext = entry.path().extension().string();
        EXPECT_TRUE(ext != ".json" && ext != ".tmp") << entry.path();
    }
    EXPECT_FALSE(fs::exists(Staging().toStdString()));
    bool finishedLine = false;
    for (const auto& arguments : log) finishedLine |= arguments.at(1).toString() == "Downloading model files finished";
    EXPECT_TRUE(finishedLine);
}

TEST_F(DownloadAllModelTest, WrongDigestKeepsThePresentFileAndTheStaging) {
    const QByteArray a = RandomBytes(5000, 1);
    Publish({{"a_x", {"pa", a}}}, {{"a_x", Md5Of(RandomBytes(5000, 9))}});
    QDir().mkpath(destination + "/cat");
    ASSERT_TRUE(WriteFileBytes(destination + "/cat/pa.brp", "present"));
    EXPECT_FALSE(Run());
    EXPECT_FALSE(lastError.isEmpty());
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pa.brp"), "present");
    EXPECT_TRUE(fs::exists(Staging().toStdString()));
}

// A failed run left a v1 package of the same size in the staging folder, and a stray file: the next
// run downloads only what is missing, installs only that, and clears the rest.
TEST_F(DownloadAllModelTest, LeftoversOfAFailedRunAreNeverInstalled) {
    const QByteArray a = RandomBytes(5000, 1), v1 = RandomBytes(7000, 2), v2 = RandomBytes(7000, 3);
    Publish({{"a_x", {"pa", a}}, {"b_x", {"pb", v2}}});
    QDir().mkpath(destination + "/cat");
    ASSERT_TRUE(WriteFileBytes(destination + "/cat/pb.brp", v2));
    QDir().mkpath(Staging() + "/old");
    ASSERT_TRUE(WriteFileBytes(Staging() + "/pb.brp", v1));
    ASSERT_TRUE(WriteFileBytes(Staging() + "/old/stray.brp", "stray"));
    ASSERT_TRUE(WriteFileBytes(Staging() + "/.pa.brp.0123456789abcdef.part", "half"));
    ASSERT_TRUE(Run()) << lastError.toStdString();
    EXPECT_TRUE(server.Requests("GET", "/m/cat_v1/pb.brp").empty());
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pa.brp"), a);
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pb.brp"), v2);
    std::vector<std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator((destination + "/cat").toStdString()))
        installed.push_back(entry.path().filename().string());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, (std::vector<std::string>{"pa.brp", "pb.brp"}));
    EXPECT_FALSE(fs::exists(Staging().toStdString()));
}

// A run that fails keeps its own download state for the next run and nothing else.
TEST_F(DownloadAllModelTest, AFailedRunKeepsOnlyItsOwnDownloads) {
    const QByteArray a = RandomBytes(5000, 1);
    Publish({{"a_x", {"pa", a}}}, {{"a_x", Md5Of(RandomBytes(5000, 9))}});
    QDir().mkpath(Staging());
    ASSERT_TRUE(WriteFileBytes(Staging() + "/stray.brp", "stray"));
    EXPECT_FALSE(Run());
    EXPECT_FALSE(fs::exists((Staging() + "/stray.brp").toStdString()));
    EXPECT_FALSE(fs::exists((destination + "/cat/stray.brp").toStdString()));
    EXPECT_FALSE(fs::exists((destination + "/cat/pa.brp").toStdString()));
}

// A copy killed half-way leaves its hidden temporary beside the model; the next install of that
// model clears it. A temporary of a file this run does not install stays.
TEST_F(DownloadAllModelTest, ACopyKilledHalfWayLeavesNoTemporaryBehind) {
    const QByteArray a = RandomBytes(5000, 1);
    Publish({{"a_x", {"pa", a}}});
    QDir().mkpath(destination + "/cat");
    const QString stale = destination + "/cat/.pa.brp.0123456789abcdef.part";
    const QString other = destination + "/cat/.pb.brp.0123456789abcdef.part";
    ASSERT_TRUE(WriteFileBytes(stale, "half"));
    ASSERT_TRUE(WriteFileBytes(other, "half"));
    ASSERT_TRUE(Run()) << lastError.toStdString();
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pa.brp"), a);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(other));
}

// Two installs of one category at once would share its staging folder: the second says that
// another install is running and touches nothing; the first installs whole and clears the folder.
TEST_F(DownloadAllModelTest, ASecondInstallIntoTheSameStagingFolderIsRefused) {
    const QByteArray a = RandomBytes(2 << 20, 1), b = RandomBytes(2 << 20, 2);
    Publish({{"a_x", {"pa", a}}, {"b_x", {"pb", b}}});
    // Slow enough that the first install is still downloading when the second starts.
    for (const auto& [path, bytes] : {std::make_pair("/m/cat_v1/pa.brp", a), std::make_pair("/m/cat_v1/pb.brp", b)}) {
        TestHttpResource slow;
        slow.body = bytes;
        slow.chunkSize = 64 * 1024;
        slow.chunkDelayMs = 40;
        server.SetResource(path, slow);
    }
    QSignalSpy done(&manager, &UpdateTaskManager::sig_task_all_done);
    QSignalSpy error(&manager, &UpdateTaskManager::sig_task_error);
    manager.DownloadAllModel({server.Url("m")}, "cat_v1", "cat", destination, 2, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.OpenNow("GET") > 0; }, 60000));
    UpdateTaskManager second;
    second.SetCatalogueLocator([this](const QString&) {
        return std::make_pair((catalogue + "/config.json").toStdString(),
                              (catalogue + "/updateinfo.json").toStdString());
    });
    QSignalSpy secondDone(&second, &UpdateTaskManager::sig_task_all_done);
    QSignalSpy secondError(&second, &UpdateTaskManager::sig_task_error);
    second.DownloadAllModel({server.Url("m")}, "cat_v1", "cat", destination, 2, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secondDone.isEmpty() || !secondError.isEmpty(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !error.isEmpty(); }, 60000));
    EXPECT_TRUE(secondDone.isEmpty());
    ASSERT_EQ(secondError.count(), 1);
    EXPECT_EQ(secondError.first().at(1).toString(), "Another model install into cat is running");
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(error.isEmpty()) << error.first().at(1).toString().toStdString();
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pa.brp"), a);
    EXPECT_EQ(ReadFileBytes(destination + "/cat/pb.brp"), b);
    EXPECT_FALSE(fs::exists(Staging().toStdString()));
}

// Every signal of a run reaches its receivers on the manager's thread, whichever thread sent it:
// a receiver connected directly (a spy, a window's logger) never runs on two threads at once. The
// lines the run writes itself and those the download forwards come from different threads, and a
// spy appended from both at once has its list corrupted. A run that installs, one whose download
// fails and one without a catalogue; each manager is destroyed (its run joined) before its recorder.
TEST_F(DownloadAllModelTest, EverySignalReachesItsReceiversOnTheManagersThread) {
    const QByteArray a = RandomBytes(5000, 11), b = RandomBytes(7000, 12);
    struct Case {
        const char* name;
        std::map<std::string, std::pair<std::string, QByteArray>> packages;
        std::map<std::string, std::string> digestOverride;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"installs", {{"a_x", {"ta", a}}, {"b_x", {"tb", b}}}, {}, true},
        {"download fails", {{"c_x", {"tc", a}}}, {{"c_x", Md5Of(b)}}, false},
        {"no catalogue", {}, {}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString folder = root.path() + "/catalogue-" + row.name;
        QDir().mkpath(folder);
        catalogue = folder;
        if (!row.packages.empty()) Publish(row.packages, row.digestOverride);

        std::mutex mutex;
        std::vector<std::pair<std::string, QThread*>> heard;
        QObject recorder;
        {
            UpdateTaskManager run;
            run.SetCatalogueLocator([folder](const QString&) {
                return std::make_pair((folder + "/config.json").toStdString(),
                                      (folder + "/updateinfo.json").toStdString());
            });
            const auto note = [&](const char* signal) {
                std::lock_guard<std::mutex> lock(mutex);
                heard.emplace_back(signal, QThread::currentThread());
            };
            QObject::connect(
                &run, &UpdateTaskManager::sig_download_log, &recorder, [&](int, QString) { note("log"); },
                Qt::DirectConnection);
            QObject::connect(
                &run, &UpdateTaskManager::sig_task_start, &recorder, [&](QString) { note("start"); },
                Qt::DirectConnection);
            QObject::connect(
                &run, &UpdateTaskManager::sig_task_process, &recorder,
                [&](QString, int, qlonglong, qlonglong) { note("progress"); }, Qt::DirectConnection);
            QObject::connect(
                &run, &UpdateTaskManager::sig_singlefile_process, &recorder,
                [&](QString, qlonglong, qlonglong) { note("file progress"); }, Qt::DirectConnection);
            QObject::connect(
                &run, &UpdateTaskManager::sig_single_speed, &recorder,
                [&](QString, qlonglong, qlonglong) { note("speed"); }, Qt::DirectConnection);
            QObject::connect(
                &run, &UpdateTaskManager::sig_task_all_done, &recorder, [&]() { note("done"); },
                Qt::DirectConnection);
            QObject::connect(
                &run, &UpdateTaskManager::sig_task_error, &recorder, [&](QString, QString) { note("error"); },
                Qt::DirectConnection);
            QSignalSpy done(&run, &UpdateTaskManager::sig_task_all_done);
            QSignalSpy error(&run, &UpdateTaskManager::sig_task_error);
            run.DownloadAllModel({server.Url("m")}, "cat_v1", QString("cat-%1").arg(&row - cases.data()),
                                 destination, 2, QString());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !error.isEmpty(); }, 60000));
            EXPECT_EQ(done.count() == 1, row.succeeds);
            // Whatever the run still sends before its end reaches this thread with the rest.
            QCoreApplication::processEvents();
        }
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(
            std::any_of(heard.begin(), heard.end(), [](const auto& entry) { return entry.first == "log"; }));
        for (const auto& [signal, thread] : heard) EXPECT_EQ(thread, QThread::currentThread()) << signal;
    }
}

TEST_F(DownloadAllModelTest, UnreadableCatalogueIsAnError) {
    EXPECT_FALSE(Run());
    EXPECT_EQ(lastError, "errors occured when get models info");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DownloadAllModelTest, ExceptedVersionLooksBeforeTheFirstUnderscore) {
    const QByteArray bytes = RandomBytes(100, 4);
    // key -> fetched with "v2" excepted
    const std::vector<std::pair<std::string, bool>> table = {
        {"smooth_v2", true}, {"v2smooth_x", false}, {"facev2", false}, {"plain", true}, {"a_b_v2", true}};
    std::map<std::string, std::pair<std::string, QByteArray>> packages;
    for (const auto& [key, fetched] : table) packages[key] = {"p_" + key, bytes};
    Publish(packages);
    ASSERT_TRUE(Run("v2")) << lastError.toStdString();
    for (const auto& [key, fetched] : table)
        EXPECT_EQ(fs::exists((destination + "/cat/p_").toStdString() + key + ".brp"), fetched) << key;
}

}  // namespace
