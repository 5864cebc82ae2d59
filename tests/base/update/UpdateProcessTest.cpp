// Whole update runs against the loopback test server: version request, decision, download,
// unpacking and check, with the error codes and texts of each failure.

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "tests/base/update/UpdateTestSupport.h"
#include "src/base/update/UpdateProcess.h"

using namespace updatetest;

namespace {

// Runs UpdateProcess from the version request to the checked decompress folder, against a server
// inside the test program. A test publishes packages and an updateinfo.json that maps module names
// to package digests, loads the local versions from the target folder, and then calls Run. The
// process compares both sides, fetches what differs and reports its end through
// sig_update_finished, whose argument is true on failure. Copying into the target is not part of a
// run, so a test that wants the files installed calls CopyFiles afterwards.
constexpr int kWaitMs = 30000;

class UpdateProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // server.
        ASSERT_TRUE(server.Start());
        root = dir.path().toStdString();
        target = root + "/target";
        fs::create_directories(target);
        process.SetDownloadFolder(root + "/download");
        // Well below kWaitMs, so a stalled request ends with the process's own error before the
        // test gives up waiting.
        process.SetRequestTimeout(5000);
    }
    // The result ends with a slash, and file names such as "updateinfo.json" or "A.brp" follow it
    // directly.
    std::string Base(const std::string& folder = "mods") const {
        return server.Url(QString::fromStdString(folder + "/")).toStdString();
    }
    // Serves "/<folder>/updateinfo.json" with the JSON text as one xz stream.
    void ServeVersions(const std::string& json, const std::string& folder = "mods") {
        TestHttpResource resource;
        resource.body = XzOf(json);
        server.SetResource(QByteArray::fromStdString("/" + folder + "/updateinfo.json"), resource);
    }
    // Makes package `name` of `files`, serves it under "/mods/<name>.brp" and returns its MD5 text.
    std::string ServePackage(const std::string& name, const std::map<std::string, std::string>& files) {
        const std::string source = root + "/sources/" + name;
        for (const auto& [path, text] : files) WriteText(source + "/" + path, text);
        const std::string package = root + "/packages/" + name + ".brp";
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(MakePackage(source, package), "");
        TestHttpResource resource;
        resource.body = QByteArray::fromStdString(ReadText(package));
        server.SetResource(QByteArray::fromStdString("/mods/" + name + ".brp"), resource);
        // The digest covers the compressed package as served, not the files inside. The same text
        // serves as the module's version in updateinfo.json.
        return Md5Of(resource.body);
    }
    // Writes the version file in its installed form, xz-compressed JSON named after the module.
    // One file may list several modules.
    void LocalVersions(const std::string& name, const std::string& json) {
        WriteText(target + "/" + name + ".json", XzOf(json).toStdString());
    }
    // Starts a run and waits for its end; false when none came. A second end would show in
    // `finished` after the short grace wait.
    bool Run(const UpdateProcess::ModuleServers& servers) {
        // Just this spy is reset. `noneed` and `info` keep counting over several runs of one test.
        finished.clear();
        process.RequestVersionInfo(servers);
        const bool ended = QTest::qWaitFor([&]() { return finished.count() > 0; }, kWaitMs);
        // Gives a wrongly repeated end signal time to arrive, so that the tests' count of 1 means
        // something.
        QTest::qWait(100);
        return ended;
    }
    std::vector<QString> Notes() const {
        std::vector<QString> notes;
        for (const auto& args : info) notes.push_back(args.at(1).toString());
        return notes;
    }
    bool HasNote(const QString& text) const {
        for (const QString& note : Notes())
            if (note == text) return true;
        return false;
    }
    QByteArrayList RequestedPaths() const {
        QByteArrayList paths;
        for (const TestHttpRequest& request : server.Requests()) paths << request.path;
        return paths;
    }

    TestHttpServer server;
    QTemporaryDir dir;
    std::string root;
    std::string target;
    UpdateProcess process;
    // The spies connect to `process` in their initializers, so they have to stay declared after
    // it.
    QSignalSpy finished{&process, &UpdateProcess::sig_update_finished};
    QSignalSpy noneed{&process, &UpdateProcess::sig_noneed_update};
    QSignalSpy info{&process, &UpdateProcess::sig_update_info};
};

TEST_F(UpdateProcessTest, AChangedModuleIsDownloadedUnpackedAndInstalled) {
    const std::string md5 = ServePackage("A", {{"model.onnx", "weights"}, {"sub/config.json", "{}"}});
    ServeVersions("{\"A\":\"" + md5 + "\"}");
    LocalVersions("A", R"({"A":"0123456789abcdef0123456789abcdef"})");
    // Must come before the run, which compares the server's answer with the versions loaded here.
    process.LoadLocalVersions(target, {"A"});

    ASSERT_TRUE(Run({{"A", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    // The error text is guarded because a run could fail without recording one, and indexing the
    // empty list would be undefined.
    EXPECT_FALSE(finished.at(0).at(0).toBool()) << (process.mErrors.empty() ? "" : process.mErrors[0]);
    EXPECT_EQ(noneed.count(), 0);
    EXPECT_TRUE(HasNote("Modules need update below: A\n"));
    EXPECT_EQ(process.mUpdateList, (UpdateProcess::UpdateList{{"A", md5}}));
    const std::string decompress = root + "/download/decompress";
    EXPECT_EQ(ReadText(decompress + "/model.onnx"), "weights");
    // Python's lzma module reads the file independently of the code under test, which shows that
    // the new version file is real xz holding the server's digest.
    const std::string stored = RunPython(
        QStringLiteral("import lzma,sys; sys.stdout.write(lzma.open(sys.argv[1]).read().decode('utf-8'))"),
        {QString::fromStdString(decompress + "/A.json")});
    EXPECT_EQ(stored, "{\"A\":\"" + md5 + "\"}");

    // The copy step installs it; the next run then finds nothing to do.
    ASSERT_TRUE(process.CopyFiles(-1));
    EXPECT_EQ(ReadText(target + "/model.onnx"), "weights");
    // The versions in memory date from before the copy. Without this reload the next run would
    // still see A as changed.
    process.LoadLocalVersions(target, {"A"});
    EXPECT_EQ(process.mLocalVersions["A"], md5);
    ASSERT_TRUE(Run({{"A", {Base()}}}));
    // The first run added nothing to this spy, so the one signal belongs to the second run.
    EXPECT_EQ(noneed.count(), 1);
}

TEST_F(UpdateProcessTest, EqualVersionsNeedNoUpdate) {
    const std::string md5 = ServePackage("A", {{"a.txt", "alpha"}});
    ServeVersions("{\"A\":\"" + md5 + "\"}");
    LocalVersions("A", "{\"A\":\"" + md5 + "\"}");
    process.LoadLocalVersions(target, {"A"});
    QSignalSpy order(&process, &UpdateProcess::sig_noneed_update);
    ASSERT_TRUE(Run({{"A", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(noneed.count(), 1);
    // Neither the package nor its size may be asked for when the versions agree.
    EXPECT_TRUE(server.Requests("GET", "/mods/A.brp").empty());
    EXPECT_TRUE(server.Requests("HEAD", "/mods/A.brp").empty());
}

TEST_F(UpdateProcessTest, VersionRequestFailuresGiveTheirCodes) {
    // Listening briefly and closing again yields a port where nothing answers, so the connection
    // is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string dead =
        QStringLiteral("http://127.0.0.1:%1/mods/").arg(closed.serverPort()).toStdString();
    closed.close();
    TestHttpResource slow;
    slow.body = XzOf("{}");
    // Ten times the 300 ms request limit set in the loop, so the request times out before the
    // answer comes.
    slow.answerDelayMs = 3000;
    server.SetResource("/slow/updateinfo.json", slow);
    struct Case {
        const char* name;
        UpdateProcess::ModuleServers servers;
        int code;
    };
    // A timeout gives code 1. A refused connection and a document that isn't there both give code
    // 2.
    for (const Case& c :
         {Case{"dead server", {{"A", {dead}}}, 2}, Case{"slow server", {{"A", {Base("slow")}}}, 1},
          Case{"missing document", {{"A", {Base("none")}}}, 2}}) {
        SCOPED_TRACE(c.name);
        process.SetRequestTimeout(300);
        ASSERT_TRUE(Run(c.servers));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_TRUE(finished.at(0).at(0).toBool());
        // The same process runs all three cases, yet one code is expected each time, so every run
        // has to start with empty error lists.
        EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{c.code});
        ASSERT_EQ(process.mErrors.size(), 1u);
        EXPECT_EQ(process.mErrors[0].rfind("Can't get version info: because ", 0), 0u);
        // A reason must follow the fixed prefix.
        EXPECT_GT(process.mErrors[0].size(), std::string("Can't get version info: because ").size());
    }
}

TEST_F(UpdateProcessTest, AModuleWithoutServersStopsTheRequest) {
    ServeVersions(R"({"B":"0123456789abcdef0123456789abcdef"})");
    // B has a working server, but A has none, and that ends the run before any request goes out.
    ASSERT_TRUE(Run({{"A", {}}, {"B", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{2});
    // No request failed, so no reason follows "because ".
    EXPECT_EQ(process.mErrors, std::vector<std::string>{"Can't get version info: because "});
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdateProcessTest, TheFirstServerThatReportsAModuleWins) {
    ServeVersions(R"({"A":"a1","B":"b1"})", "one");
    ServeVersions(R"({"B":"b2","C":"c2"})", "two");
    // Lists the versions that should win, so the run ends without downloads. Had B been taken as
    // "b2", an update would be needed and the next check would fail.
    LocalVersions("A", R"({"A":"a1","B":"b1","C":"c2"})");
    process.LoadLocalVersions(target, {"A"});
    ASSERT_TRUE(Run({{"A", {Base("one")}}, {"B", {Base("two")}}}));
    EXPECT_EQ(noneed.count(), 1);
    EXPECT_EQ(process.mServerVersions,
              (std::map<std::string, std::string>{{"A", "a1"}, {"B", "b1"}, {"C", "c2"}}));
    // B was requested from "two", but "one" reported it first. Its server entry changes too, so
    // the package comes from where its version came from. C was not requested at all and gains the
    // server that reported it.
    EXPECT_EQ(process.mModuleServers.at("B"), std::vector<std::string>{Base("one")});
    EXPECT_EQ(process.mModuleServers.at("C"), std::vector<std::string>{Base("two")});
}

TEST_F(UpdateProcessTest, AWrongPackageDigestLeavesTheInstallationAlone) {
    ServePackage("A", {{"a.txt", "new"}});
    // A well-formed digest that doesn't belong to the served package.
    ServeVersions(R"({"A":"0123456789abcdef0123456789abcdef"})");
    WriteText(target + "/a.txt", "installed");
    // The target has no A.json here. The run still goes ahead and treats A as needing an update.
    process.LoadLocalVersions(target, {"A"});
    ASSERT_TRUE(Run({{"A", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{3});
    ASSERT_FALSE(process.mErrors.empty());
    EXPECT_EQ(process.mErrors[0].rfind("Download file error:", 0), 0u) << process.mErrors[0];
    EXPECT_EQ(ReadText(target + "/a.txt"), "installed");
    // The digest is checked before unpacking, so nothing of the package reaches the decompress
    // folder.
    EXPECT_FALSE(fs::exists(root + "/download/decompress/a.txt"));
}

TEST_F(UpdateProcessTest, ModuleNamesThatLeaveTheirFolderAreNeverRequested) {
    const std::string md5 = ServePackage("A", {{"a.txt", "alpha"}});
    // One name climbs out with "..", the other is an absolute path. Both carry a valid digest, so
    // the name is the sole reason to drop them.
    ServeVersions("{\"A\":\"" + md5 + "\",\"../x\":\"" + md5 + "\",\"/abs\":\"" + md5 + "\"}");
    process.LoadLocalVersions(target, {"A"});
    ASSERT_TRUE(Run({{"A", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    // Bad names are skipped with a note and don't fail the run: A is still updated.
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(process.mServerVersions, (std::map<std::string, std::string>{{"A", md5}}));
    for (const QByteArray& path : RequestedPaths())
        EXPECT_FALSE(path.contains("x.brp") || path.contains("abs")) << path.constData();
    EXPECT_TRUE(HasNote("Invalid module name skipped: ../x"));
    EXPECT_FALSE(fs::exists(root + "/download/x.brp"));
}

TEST_F(UpdateProcessTest, AnExecutableInAPackageFailsTheInstall) {
    const std::string md5 = ServePackage("A", {{"bin/tool.exe", "MZ"}});
    ServeVersions("{\"A\":\"" + md5 + "\"}");
    process.LoadLocalVersions(target, {"A"});
    ASSERT_TRUE(Run({{"A", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // The download itself succeeded, so the code is the 5 of the install step and not the 3 of a
    // failed download.
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{5});
    EXPECT_EQ(process.mErrors, std::vector<std::string>{"Check executable file error: tool.exe"});
}

TEST_F(UpdateProcessTest, UpdateAllModeInstallsEveryReportedModuleWithoutARuntimeInstaller) {
    const std::string a = ServePackage("A", {{"a.txt", "alpha"}});
    const std::string b = ServePackage("B", {{"b/b.txt", "beta"}});
    ServeVersions("{\"A\":\"" + a + "\",\"B\":\"" + b + "\"}");
    LocalVersions("A", "{\"A\":\"" + a + "\",\"B\":\"" + b + "\"}");
    // Has to be set before the versions are loaded: in this mode LoadLocalVersions leaves the map
    // empty, although A.json matches the server exactly.
    process.mUpdateAllModules = true;
    process.LoadLocalVersions(target, {"A"});
    EXPECT_TRUE(process.mLocalVersions.empty());
    ASSERT_TRUE(Run({{"A", {Base()}}}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(process.mInstallRuntime);
    // B is updated too, although the run below names just A, because the server reports it.
    EXPECT_EQ(process.mUpdateList, (UpdateProcess::UpdateList{{"A", a}, {"B", b}}));
    EXPECT_TRUE(HasNote("Modules need update below: A\nB\n"));
    EXPECT_EQ(ReadText(root + "/download/decompress/b/b.txt"), "beta");
    for (const QByteArray& path : RequestedPaths())
        EXPECT_FALSE(path.contains("vc_redist")) << path.constData();
}

TEST_F(UpdateProcessTest, RefusedRunsEndOnceWithAReason) {
    struct Case {
        const char* name;
        bool invalidLocal;
        UpdateProcess::ModuleServers servers;
        const char* text;
    };
    // The first case has a usable server but no local version. In the last, "models" alone doesn't
    // count as a module to update from.
    for (const Case& c :
         {Case{"no valid local version", true, {{"A", {Base()}}}, "No valid local version, can't continue!"},
          Case{"no modules", false, {}, "No valid file servers, can't continue!"},
          Case{"models only", false, {{"models", {Base()}}}, "No valid file servers, can't continue!"}}) {
        SCOPED_TRACE(c.name);
        UpdateProcess refused;
        refused.SetDownloadFolder(root + "/download");
        // Asking for a single version that has no file marks the local state as invalid, while
        // LoadLocalVersions lets a run continue when the file is missing.
        if (c.invalidLocal) refused.LoadLocalVersion(target, "missing");
        // The fixture's spies watch `process`, so this separate process needs its own.
        QSignalSpy ends(&refused, &UpdateProcess::sig_update_finished);
        refused.RequestVersionInfo(c.servers);
        // Polls the count instead of calling wait() on the spy, which would miss a signal sent
        // during RequestVersionInfo itself.
        ASSERT_TRUE(QTest::qWaitFor([&]() { return ends.count() > 0; }, kWaitMs));
        QTest::qWait(100);
        ASSERT_EQ(ends.count(), 1);
        EXPECT_TRUE(ends.at(0).at(0).toBool());
        ASSERT_FALSE(refused.mErrors.empty());
        EXPECT_EQ(refused.mErrors[0], c.text);
    }
    // Checked after the loop, so it covers all three cases: a refusal comes before any network
    // traffic.
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
