// The task chain of the update task manager: order of the signals, confirmation, the "first"
// rule, unknown names and a malformed task list.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "tests/base/update/UpdateTestSupport.h"
#include "src/base/update/HardwareCheckTask.h"
#include "src/base/update/UpdateClientFunctions.h"
#include "src/base/update/UpdateTask.h"
#include "src/base/update/UpdateTaskManager.h"
#include "src/foundation/utils/BvException.h"

namespace {

// Four different signals end up in one list, so a test can compare their order relative to each
// other, which a separate spy per signal would not show. The lambdas capture this, so the log must
// stay at its address while the manager can still emit, and it has to be built before Start to
// catch the first line.
struct ChainLog {
    explicit ChainLog(UpdateTaskManager& manager) {
        QObject::connect(&manager, &UpdateTaskManager::sig_task_start,
                         [this](QString n) { lines << "start " + n; });
        QObject::connect(&manager, &UpdateTaskManager::sig_task_done,
                         [this](QString n) { lines << "done " + n; });
        QObject::connect(&manager, &UpdateTaskManager::sig_task_all_done, [this]() { lines << "all done"; });
        QObject::connect(&manager, &UpdateTaskManager::sig_sendconfirminfo,
                         [this](QString n, int op, QString info) {
                             // The quotes keep an empty info text visible: task B with operation 7
                             // and no info gives "confirm B 7 ''".
                             lines << QString("confirm %1 %2 '%3'").arg(n).arg(op).arg(info);
                         });
    }
    // Only the newest line is compared while the event loop runs, so wait for a line after which
    // the chain rests, such as "all done" or a confirmation. A line that is quickly followed by
    // another can be missed, and the call then returns false after 30 seconds.
    bool WaitFor(const QString& last) {
        return QTest::qWaitFor([&] { return !lines.isEmpty() && lines.last() == last; }, 30000);
    }
    QStringList lines;
};

// Parses the text and lets the manager build its tasks from it. An exception from Unserialize
// passes through to the caller, which the missing member test relies on.
void Read(UpdateTaskManager& manager, const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    ASSERT_FALSE(document.HasParseError());
    manager.Unserialize(document);
}

TEST(UpdateTaskManager, TwoTaskChainRunsInOrder) {
    UpdateTaskManager manager;
    // "next" links the tasks by name and an empty "next" ends the chain, so A leads to B and B to
    // "all done".
    Read(manager, R"([{"name": "A", "next": "B", "first": true, "Operation": 1, "modules": []},
                      {"name": "B", "next": "", "first": false, "Operation": 2, "modules": []}])");
    ChainLog log(manager);
    manager.Start();
    ASSERT_TRUE(log.WaitFor("all done")) << log.lines.join(", ").toStdString();
    // Comparing the whole list also catches repeated, missing or extra signals, and it requires
    // "done A" to come before "start B".
    EXPECT_EQ(log.lines, (QStringList{"start A", "done A", "start B", "done B", "all done"}));
}

TEST(UpdateTaskManager, ConfirmationWaitsForStart) {
    UpdateTaskManager manager;
    Read(manager, R"([{"name": "A", "next": "B", "first": true, "Operation": 1, "modules": []},
                      {"name": "B", "next": "", "first": false, "Operation": 7, "modules": [], "NeedConfirm": true}])");
    ChainLog log(manager);
    manager.Start();
    // The confirmation takes the place of "start B" here: the chain rests at this line until Start
    // is called again.
    ASSERT_TRUE(log.WaitFor("confirm B 7 ''")) << log.lines.join(", ").toStdString();
    // The second Start resumes at the waiting task B. The expected list holds "start A" once, so
    // the call must not begin the chain anew.
    manager.Start();
    ASSERT_TRUE(log.WaitFor("all done")) << log.lines.join(", ").toStdString();
    EXPECT_EQ(log.lines,
              (QStringList{"start A", "done A", "confirm B 7 ''", "start B", "done B", "all done"}));
}

TEST(UpdateTaskManager, OnlyLiteralTrueMarksTheFirstTask) {
    UpdateTaskManager manager;
    // The number 1 and the string "true" are both accepted by the reader without an exception, yet
    // neither sets mFirst; only the JSON literal does.
    Read(manager, R"([{"name": "A", "next": "", "first": 1, "Operation": 0, "modules": []},
                      {"name": "B", "next": "", "first": "true", "Operation": 0, "modules": []}])");
    ASSERT_EQ(manager.Tasks().size(), 2u);
    for (UpdateTask* task : manager.Tasks()) EXPECT_FALSE(task->mFirst) << task->mName.toStdString();
    ChainLog log(manager);
    manager.Start();  // nothing is first: nothing starts
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(UpdateTaskManager, MissingMemberRaisesAndKeepsEarlierTasks) {
    UpdateTaskManager manager;
    try {
        // Entry B has no "Operation", so reading fails at the second entry, when A has already
        // been added.
        Read(manager, R"([{"name": "A", "next": "", "first": true, "Operation": 0, "modules": ["m"]},
                          {"name": "B", "next": "", "first": false, "modules": []}])");
        FAIL() << "no exception";
    } catch (const BvException& error) {
        EXPECT_STREQ(error.what(), "Unserialize task info file failed");
    }
    // The list is not rolled back: after the exception the manager still holds A, so a caller must
    // not take a failed read for an empty manager.
    ASSERT_EQ(manager.Tasks().size(), 1u);
    EXPECT_EQ(manager.Tasks()[0]->mName, "A");
}

TEST(UpdateTaskManager, DownloadTaskPutsTheRuntimeFirst) {
    UpdateTaskManager manager;
    Read(manager,
         R"([{"name": "download", "next": "", "first": true, "Operation": 1, "modules": ["core"]}])");
    ASSERT_EQ(manager.Tasks().size(), 1u);
    // The runtime module is added by the manager and comes before the listed ones: the list names
    // only "core", and the task ends up with two modules.
    EXPECT_EQ(manager.Tasks()[0]->mModules,
              (std::vector<QByteArray>{"runtime/onnxruntime/onnxruntime", "core"}));
}

}  // namespace

namespace {

// No address document was loaded before StartModules, so the module has no server to ask and the
// run must end in an error instead of waiting.
TEST(UpdateTaskManagerModules, NoServersEndInAnError) {
    QTemporaryDir data;
    // The folders are static settings shared by all managers in the process. They are set before
    // the manager starts and reset to empty at the end, so that a later test does not inherit a
    // scratch folder that has been removed.
    UpdateTaskManager::SetDownloadFolder((data.path() + "/download").toStdString());
    UpdateTaskManager::SetTargetFolder(data.path().toStdString());
    UpdateTaskManager manager;
    manager.SetModuleList({"upgrade_exe"});
    QSignalSpy error(&manager, &UpdateTaskManager::sig_task_error);
    manager.StartModules();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, 30000));
    ASSERT_EQ(error.count(), 1);
    // The first argument is the task name. It is empty here because the error belongs to no single
    // task of a chain.
    EXPECT_EQ(error.first().at(0).toString(), "");
    EXPECT_EQ(error.first().at(1).toString(), "No valid file servers, can't continue!");
    UpdateTaskManager::SetDownloadFolder("");
    UpdateTaskManager::SetTargetFolder("");
}

TEST(UpdateTaskManagerModules, CancelEndsTheAddressRequest) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource slow;
    slow.body = "{}";
    // Ten minutes: a run that waited for the answer would run into the test's time limit.
    slow.answerDelayMs = 600000;
    server.SetResource("/urls.json", slow);
    UpdateTaskManager manager;
    // The timer must be armed before the call below, which blocks until the request has ended. It
    // can fire only because that call keeps processing events in this thread.
    QTimer::singleShot(200, &manager, [&]() { emit manager.request_cancel(); });
    EXPECT_FALSE(RunUpgradeProgramTasks(&manager, server.Url("urls.json")));
    // One request shows that the cancel hit a request already under way and that it was not
    // repeated afterwards.
    EXPECT_EQ(server.Requests("GET", "/urls.json").size(), 1u);
}

}  // namespace

namespace {

// The updater refresh as the application runs it: the address document names the module's server,
// the server reports a newer package, which is downloaded, unpacked and, after the close request,
// copied into a scratch data folder with its new version file.
TEST(UpdateTaskManagerModules, RefreshesTheUpdaterIntoTheDataFolder) {
    using namespace updatetest;
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir scratch;
    const std::string root = scratch.path().toStdString();
    const std::string target = root + "/data";
    WriteText(target + "/updater.txt", "old updater");
    // The installed version file is compressed JSON that maps the module to a digest. This digest
    // differs from that of the served package, which is what makes the refresh necessary.
    WriteText(target + "/upgrade_exe.json",
              XzOf(R"({"upgrade_exe":"0123456789abcdef0123456789abcdef"})").toStdString());

    WriteText(root + "/source/updater.txt", "new updater");
    WriteText(root + "/source/lang/en.txt", "strings");
    // MakePackage returns an error text, so an empty string means success.
    ASSERT_EQ(MakePackage(root + "/source", root + "/upgrade_exe.brp"), "");
    TestHttpResource package;
    package.body = QByteArray::fromStdString(ReadText(root + "/upgrade_exe.brp"));
    server.SetResource("/mods/upgrade_exe.brp", package);
    // The digest is taken from the very bytes that are served. The version document must name this
    // value, or the downloaded package would not match it.
    const std::string md5 = Md5Of(package.body);
    TestHttpResource versions;
    versions.body = XzOf("{\"upgrade_exe\":\"" + md5 + "\"}");
    server.SetResource("/mods/updateinfo.json", versions);
    TestHttpResource address;
    // The address is a base with a trailing slash, to which file names are added: "mods/" leads to
    // /mods/updateinfo.json and /mods/upgrade_exe.brp.
    address.body = "{\"upgrade_exe\":{\"urls\":[\"" + server.Url("mods/").toUtf8() + "\"]}}";
    server.SetResource("/urls.json", address);

    UpdateTaskManager::SetDownloadFolder(root + "/download");
    UpdateTaskManager::SetTargetFolder(target);
    UpdateTaskManager manager;
    manager.SetModuleList({"upgrade_exe"});
    // This step has to succeed before StartModules, because it gives the manager the module's
    // server. The spies are attached after it, so they count only what the module run emits.
    ASSERT_TRUE(RunUpgradeProgramTasks(&manager, server.Url("urls.json")));
    QSignalSpy close(&manager, &UpdateTaskManager::sig_requestprograme_closeinfo);
    QSignalSpy error(&manager, &UpdateTaskManager::sig_task_error);
    QSignalSpy noNeed(&manager, &UpdateTaskManager::sig_noneed_update);
    QSignalSpy allDone(&manager, &UpdateTaskManager::sig_task_all_done);
    QSignalSpy started(&manager, &UpdateTaskManager::sig_task_start);
    manager.StartModules();
    // Any of the three outcomes ends the wait, so a wrong one fails at once in the checks below
    // and not after 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return close.count() + error.count() + noNeed.count() > 0; }, 30000));
    ASSERT_EQ(error.count(), 0) << error.first().at(1).toString().toStdString();
    ASSERT_EQ(close.count(), 1);
    EXPECT_EQ(noNeed.count(), 0);
    // Nothing is installed before the program was asked to close.
    EXPECT_EQ(ReadText(target + "/updater.txt"), "old updater");

    // Copying is a separate second phase: the manager stops at the close request, and the files
    // are replaced only after this call.
    manager.StartFileCopyThread();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return allDone.count() + error.count() > 0; }, 30000));
    ASSERT_EQ(error.count(), 0) << error.first().at(1).toString().toStdString();
    EXPECT_EQ(allDone.count(), 1);
    ASSERT_FALSE(started.isEmpty());
    // The spy has also collected tasks started before the close request, so only the last entry
    // speaks for the copy phase.
    EXPECT_EQ(started.last().at(0).toString(), "FileCopy");
    EXPECT_EQ(ReadText(target + "/updater.txt"), "new updater");
    EXPECT_EQ(ReadText(target + "/lang/en.txt"), "strings");
    // The stored file is unpacked before the comparison, so the check depends on the JSON text and
    // not on how it was compressed.
    const std::string stored = RunPython(
        QStringLiteral("import lzma,sys; sys.stdout.write(lzma.open(sys.argv[1]).read().decode('utf-8'))"),
        {QString::fromStdString(target + "/upgrade_exe.json")});
    EXPECT_EQ(stored, "{\"upgrade_exe\":\"" + md5 + "\"}");
    EXPECT_FALSE(server.Requests("GET", "/mods/upgrade_exe.brp").empty());

    UpdateTaskManager::SetDownloadFolder("");
    UpdateTaskManager::SetTargetFolder("");
}

}  // namespace

namespace {

// A task list of every kind: the hardware check reports its probe's record and hands on; the
// list's download names no digest, so the downloader refuses it before any request and the chain
// stops there with the task's error.
TEST(UpdateTaskManager, AFullTaskListStopsAtTheUncheckedDownload) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir scratch;
    const QString probe = scratch.path() + "/cpuprobe";
    {
        QFile file(probe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The probe prints one record of tab-separated key:value fields ending in a carriage
        // return and line feed. The doubled backslashes leave the escapes for the shell's printf
        // to expand.
        file.write("#!/bin/sh\nprintf 'CPU:Core\\tCPUSpeed:3600\\tMemrySize:16384\\r\\n'\n");
        file.close();
        // The script is started as a program, so it needs the execute permission, and it is closed
        // first so that its whole text is written.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UpdateTaskManager::SetDownloadFolder((scratch.path() + "/download").toStdString());
    UpdateTaskManager::SetDecompressFolder((scratch.path() + "/unpacked").toStdString());
    UpdateTaskManager::SetTargetFolder((scratch.path() + "/target").toStdString());
    UpdateTaskManager::SetFileServer(server.Url("mods/").toStdString());
    UpdateTaskManager manager;
    const std::string list = R"([
        {"name":"checkhardware","next":"download","first":true,"Operation":0,"modules":[")" +
                             probe.toStdString() + R"("]},
        {"name":"download","next":"decompress","first":false,"Operation":1,"modules":["upgrade_exe"]},
        {"name":"decompress","next":"replacefile","first":false,"Operation":2,"modules":["upgrade_exe"]},
        {"name":"replacefile","next":"","first":false,"Operation":3,"modules":[]}])";
    Read(manager, list.c_str());
    ASSERT_EQ(manager.Tasks().size(), 4u);
    // Tasks keep the order of the list, so index 0 is "checkhardware". The cast also proves that
    // this name produced the hardware task type.
    auto* hardware = qobject_cast<HardwareCheckTask*>(manager.Tasks()[0]);
    ASSERT_NE(hardware, nullptr);
    // The probe lies directly in the scratch folder, which is therefore set as the allowed folder.
    // Both values must be in place before Start.
    hardware->mAllowedFolder = scratch.path();
    hardware->mPauseMs = 10;

    ChainLog log(manager);
    QSignalSpy cpu(&manager, &UpdateTaskManager::sig_get_cpuinfo);
    QSignalSpy error(&manager, &UpdateTaskManager::sig_task_error);
    manager.Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !error.isEmpty(); }, 30000));
    // The extra wait gives a chain that wrongly went on, or a second error, time to show up before
    // the lists are compared.
    QTest::qWait(200);
    EXPECT_EQ(log.lines, (QStringList{"start checkhardware", "done checkhardware", "start download"}));
    ASSERT_EQ(cpu.count(), 1);
    // The value comes from the field "MemrySize:16384" of the probe's record.
    EXPECT_EQ(cpu.first().at(0).value<CPUInfo>().memorySize, 16384u);
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error.first().at(0).toString(), "download");
    EXPECT_TRUE(error.first().at(1).toString().startsWith("Download file failed: "))
        << error.first().at(1).toString().toStdString();
    // The server is running and its address is set, so an empty request list means that the
    // download was refused locally.
    EXPECT_TRUE(server.Requests().empty());

    UpdateTaskManager::SetDownloadFolder("");
    UpdateTaskManager::SetDecompressFolder("");
    UpdateTaskManager::SetTargetFolder("");
    UpdateTaskManager::SetFileServer("");
}

}  // namespace
