// The task chain of the update task manager: order of the signals, confirmation, the "first"
// rule, unknown names and a malformed task list.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

#include "tests/support/TestHttpServer.h"
#include "update/UpdateClientFunctions.h"
#include "update/UpdateTask.h"
#include "update/UpdateTaskManager.h"
#include "utils/BvException.h"

namespace {

// Turns the manager's signals into lines of text, so that a test can compare the whole sequence at
// once. The lambdas keep the address of this object, so it must not be copied or moved, and it has
// to be connected before Start to see the first signal.
struct ChainLog {
    explicit ChainLog(UpdateTaskManager& manager) {
        QObject::connect(&manager, &UpdateTaskManager::sig_task_start, [this](QString n) { lines << "start " + n; });
        QObject::connect(&manager, &UpdateTaskManager::sig_task_done, [this](QString n) { lines << "done " + n; });
        QObject::connect(&manager, &UpdateTaskManager::sig_task_all_done, [this]() { lines << "all done"; });
        QObject::connect(&manager, &UpdateTaskManager::sig_sendconfirminfo,
                         [this](QString n, int op, QString info) { lines << QString("confirm %1 %2 '%3'").arg(n).arg(op).arg(info); });
    }
    // The spy serves only to run the event loop: each wait ends after 20 ms or at its signal, and
    // the real condition is the last line of the log. 250 rounds of 20 ms give up after about 5
    // seconds.
    bool WaitFor(const QString& last, QSignalSpy& pump) {
        for (int i = 0; i < 250 && (lines.isEmpty() || lines.last() != last); ++i) pump.wait(20);
        // The condition is checked once more, as the loop also ends when its rounds run out.
        return !lines.isEmpty() && lines.last() == last;
    }
    QStringList lines;
};

// The document dies when this returns, so the tasks must hold their own copies of the names. A
// failed ASSERT leaves only this helper, not the test that called it, while an exception from
// Unserialize passes through to the caller.
void Read(UpdateTaskManager& manager, const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    ASSERT_FALSE(document.HasParseError());
    manager.Unserialize(document);
}

TEST(UpdateTaskManager, TwoTaskChainRunsInOrder) {
    UpdateTaskManager manager;
    // The chain follows "next" by name and an empty "next" ends it.
    Read(manager, R"([{"name": "A", "next": "B", "first": true, "Operation": 1, "modules": []},
                      {"name": "B", "next": "", "first": false, "Operation": 2, "modules": []}])");
    ChainLog log(manager);
    QSignalSpy pump(&manager, &UpdateTaskManager::sig_task_all_done);
    manager.Start();
    ASSERT_TRUE(log.WaitFor("all done", pump)) << log.lines.join(", ").toStdString();
    // "start B" after "done A" shows that the tasks do not overlap.
    EXPECT_EQ(log.lines, (QStringList{"start A", "done A", "start B", "done B", "all done"}));
}

TEST(UpdateTaskManager, ConfirmationWaitsForStart) {
    UpdateTaskManager manager;
    // B asks for confirmation, so the chain must stop between "done A" and "start B".
    Read(manager, R"([{"name": "A", "next": "B", "first": true, "Operation": 1, "modules": []},
                      {"name": "B", "next": "", "first": false, "Operation": 7, "modules": [], "NeedConfirm": true}])");
    ChainLog log(manager);
    QSignalSpy pump(&manager, &UpdateTaskManager::sig_sendconfirminfo);
    manager.Start();
    // The last line has to be the request itself: had B started without waiting, another line
    // would follow it. The 7 is B's "Operation".
    ASSERT_TRUE(log.WaitFor("confirm B 7 ''", pump)) << log.lines.join(", ").toStdString();
    // The same call that began the chain now answers the request; it goes on with B and does not
    // run A again, as the full log below shows.
    manager.Start();
    ASSERT_TRUE(log.WaitFor("all done", pump)) << log.lines.join(", ").toStdString();
    EXPECT_EQ(log.lines, (QStringList{"start A", "done A", "confirm B 7 ''", "start B", "done B", "all done"}));
}

TEST(UpdateTaskManager, OnlyLiteralTrueMarksTheFirstTask) {
    UpdateTaskManager manager;
    // The number 1 and the string "true" would pass a loose test for truth, but neither is the
    // JSON literal.
    Read(manager, R"([{"name": "A", "next": "", "first": 1, "Operation": 0, "modules": []},
                      {"name": "B", "next": "", "first": "true", "Operation": 0, "modules": []}])");
    // The odd values do not make the reader reject the tasks; both are read, just not marked.
    ASSERT_EQ(manager.Tasks().size(), 2u);
    for (UpdateTask* task : manager.Tasks()) EXPECT_FALSE(task->mFirst) << task->mName.toStdString();
    ChainLog log(manager);
    manager.Start();  // nothing is first: nothing starts
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(UpdateTaskManager, MissingMemberRaisesAndKeepsEarlierTasks) {
    UpdateTaskManager manager;
    try {
        // B has no "Operation" member, so reading fails at the second task.
        Read(manager, R"([{"name": "A", "next": "", "first": true, "Operation": 0, "modules": ["m"]},
                          {"name": "B", "next": "", "first": false, "modules": []}])");
        FAIL() << "no exception";
    } catch (const BvException& error) {
        EXPECT_STREQ(error.what(), "Unserialize task info file failed");
    }
    // A was complete before B failed and stays in the manager, so a caller that catches the
    // exception does not find an empty list.
    ASSERT_EQ(manager.Tasks().size(), 1u);
    EXPECT_EQ(manager.Tasks()[0]->mName, "A");
}

TEST(UpdateTaskManager, DownloadTaskPutsTheRuntimeFirst) {
    UpdateTaskManager manager;
    Read(manager, R"([{"name": "download", "next": "", "first": true, "Operation": 1, "modules": ["core"]}])");
    ASSERT_EQ(manager.Tasks().size(), 1u);
    // The task list names only "core"; the runtime is added ahead of it, and the order of the
    // vector is part of the check.
    EXPECT_EQ(manager.Tasks()[0]->mModules,
              (std::vector<QByteArray>{"runtime/onnxruntime/onnxruntime", "core"}));
}

}  // namespace

namespace {

TEST(UpdateTaskManagerModules, NoServersEndInAnError) {
    QTemporaryDir data;
    // Both folders are static and so shared by all managers of the process; they are emptied again
    // at the end for the tests that follow.
    UpdateTaskManager::SetDownloadFolder((data.path() + "/download").toStdString());
    UpdateTaskManager::SetTargetFolder(data.path().toStdString());
    UpdateTaskManager manager;
    manager.SetModuleList({"upgrade_exe"});
    QSignalSpy error(&manager, &UpdateTaskManager::sig_task_error);
    manager.StartModules();
    // The error may come later through the event loop, so this waits up to about 5 seconds and
    // stops at the first one.
    for (int i = 0; i < 250 && error.isEmpty(); ++i) error.wait(20);
    ASSERT_EQ(error.count(), 1);
    // The modules were started directly and not through a named task, so the first argument is
    // empty and only the message says something.
    EXPECT_EQ(error.first().at(0).toString(), "");
    EXPECT_FALSE(error.first().at(1).toString().isEmpty());
    UpdateTaskManager::SetDownloadFolder("");
    UpdateTaskManager::SetTargetFolder("");
}

TEST(UpdateTaskManagerModules, CancelEndsTheAddressRequest) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource slow;
    slow.body = "{}";
    // An answer after 60 seconds cannot arrive within the 5 seconds allowed below, so only the
    // cancel can end the call in time.
    slow.answerDelayMs = 60000;
    server.SetResource("/urls.json", slow);
    UpdateTaskManager manager;
    // The next call blocks this thread, so the timer can fire only if that call runs an event loop
    // while it waits.
    QTimer::singleShot(200, &manager, [&]() { emit manager.request_cancel(); });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunUpgradeProgramTasks(&manager, server.Url("urls.json")));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    // A cancelled request is not tried again, whereas an unreadable list is asked for three times.
    EXPECT_EQ(server.Requests("GET", "/urls.json").size(), 1u);
}

}  // namespace
