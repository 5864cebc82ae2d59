// bench_mainwindow_preview never waits without end: SIGTERM or SIGINT while it waits for the preview,
// and a preview that never finishes within its deadline, end it with a code and a line that says
// what it was waiting for, its temporary folder removed. The program's player is held
// (PIXELMEND_HOLD_PLAYER_INIT), so the picture is listed and selected but never previewed: the bench
// is certainly waiting when the signal or the deadline comes.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/OwnXvfb.h"

namespace {

// Polls `done` every 100 ms until it holds or `limit` passes; the last answer.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

class PreviewBench {
public:
    explicit PreviewBench(const QStringList& args) : mServer("1280x1024x24") {
        if (mServer.display.isEmpty() || !mTemp.isValid()) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", mServer.display);
        // The bench's own temporary folder goes in here, where the test can look.
        environment.insert("TMPDIR", mTemp.path());
        environment.insert("PIXELMEND_HOLD_PLAYER_INIT", "1");
        mProcess.setProcessEnvironment(environment);
        mProcess.setWorkingDirectory(PM_TEST_BIN_DIR);
        mProcess.setReadChannel(QProcess::StandardError);
        mProcess.start(PM_TEST_BIN_DIR "/bench_mainwindow_preview", QStringList{"--size", "64x64"} + args);
        mStarted = mProcess.waitForStarted(30000);
    }
    ~PreviewBench() {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(30000);
        }
    }

    bool started() const { return mStarted; }
    // Whether the bench has said (--announce) that it started waiting for `what`; reads what the
    // bench wrote on stderr so far, waiting up to 100 ms for more.
    bool waitingFor(const QString& what) {
        mProcess.waitForReadyRead(100);
        mErrors += mProcess.readAllStandardError();
        return mErrors.contains(("waiting for " + what + "\n").toUtf8());
    }
    // Everything the bench wrote on stderr.
    QString errors() {
        mErrors += mProcess.readAllStandardError();
        return QString::fromLocal8Bit(mErrors);
    }
    // The bench's folders left in the temporary folder.
    QStringList leftOver() const { return QDir(mTemp.path()).entryList({"qt_temp-*"}, QDir::Dirs); }

    QProcess& process() { return mProcess; }

private:
    testsupport::OwnXvfb mServer;
    QTemporaryDir mTemp;
    QProcess mProcess;
    QByteArray mErrors;
    bool mStarted = false;
};

struct SignalCase {
    int number;
    const char* name;
};

void PrintTo(const SignalCase& signal, std::ostream* out) {
    *out << signal.name;
}

class PreviewBenchSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PreviewBenchSignal, EndsWithWhatItWaitedFor) {
    PreviewBench bench({"--no-alone", "--announce"});
    ASSERT_TRUE(bench.started());
    // The signal comes once the bench itself says it waits for the preview, not on a log line of the
    // program that its driver thread may not have seen yet.
    ASSERT_TRUE(WaitFor([&] { return bench.waitingFor("the preview of the selected picture to finish"); },
                        std::chrono::seconds(180)))
        << "the bench never waited for the preview: " << bench.errors().toStdString();
    ASSERT_EQ(::kill(bench.process().processId(), GetParam().number), 0);
    ASSERT_TRUE(bench.process().waitForFinished(120000))
        << "the bench did not end on " << GetParam().name;
    const QString errors = bench.errors();
    EXPECT_EQ(bench.process().exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(bench.process().exitCode(), 128 + GetParam().number) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString("signal %1 after").arg(GetParam().number))) << errors.toStdString();
    EXPECT_TRUE(errors.contains("while waiting for the preview of the selected picture to finish"))
        << errors.toStdString();
    EXPECT_TRUE(bench.process().readAllStandardOutput().isEmpty()) << "figures of a stopped run";
    EXPECT_TRUE(bench.leftOver().isEmpty()) << bench.leftOver().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, PreviewBenchSignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// A short deadline: the picture is listed and selected within about a second of the window showing
// (the signal cases above), so the run spends the deadline waiting for the preview.
TEST(PreviewBenchStall, APreviewThatNeverFinishesEndsAtItsDeadline) {
    PreviewBench bench({"--no-alone", "--stall", "8"});
    ASSERT_TRUE(bench.started());
    ASSERT_TRUE(bench.process().waitForFinished(300000)) << "the bench did not end at its deadline";
    const QString errors = QString::fromLocal8Bit(bench.process().readAllStandardError());
    EXPECT_EQ(bench.process().exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(bench.process().exitCode(), 4) << errors.toStdString();
    EXPECT_TRUE(
        errors.contains("stalled: waited 8 s for the preview of the selected picture to finish; "
                        "last log line: \""))
        << errors.toStdString();
    EXPECT_TRUE(bench.leftOver().isEmpty()) << bench.leftOver().join(", ").toStdString();
}

}  // namespace
