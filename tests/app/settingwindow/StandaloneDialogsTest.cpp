// The three stand-alone dialogs: the driver warning with fake probes and the real DriverProbe,
// the prompt information of JPEG files written with PIL, and the crash report; their links on a
// machine with nothing to open them.

#include <gtest/gtest.h>

#include <csignal>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "src/app/app/CNuvrelApp.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/desktop/DesktopServices.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/platform/probes/driver/DriverProbe.h"
#include "tests/app/settingwindow/SettingTestSupport.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/app/settingwindow/BugReporter.h"
#include "src/app/settingwindow/CExifInfoDialog.h"
#include "src/app/settingwindow/CExifInfoThread.h"
#include "src/app/settingwindow/DeviceNotDialog.h"

using namespace settest;

namespace {

// One link as the fixture's opener received it, the four strings in the order of the callback's
// parameters, so that a test can check the query in `extra` with no browser involved.
struct Link {
    QString tag, url, extra, event;
};

// Feeds the device dialog the output of small shell scripts in place of a real probe, and collects
// the links it opens in `links`. A test's usual path is script text, probe process, parsed lists,
// click on the guide link, recorded query.
class DriverWarningTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The lambda holds `this`, so it may stay installed only as long as the fixture lives.
        app()->setLinkOpener(
            [this](const QString& tag, const QString& url, const QString& extra, const QString& event) {
                links.push_back({tag, url, extra, event});
            });
    }
    // The empty function replaces the recording lambda before `links` is destroyed. Left in place,
    // a click in a later test would write into a fixture that no longer exists.
    void TearDown() override { app()->setLinkOpener({}); }

    // Runs the dialog's probe with a script printing `output` and waits for it.
    std::unique_ptr<DeviceNotDialog> probeWith(const QByteArray& output) {
        // `output` becomes the format string of printf inside single quotes: the shell leaves it
        // alone and printf turns \t, \r and \n into the real control characters. Callers therefore
        // double the backslashes in C++, and must keep single quotes and percent signs out of the
        // text.
        const QString script = writeScript(dir.path(), "probe.sh", "printf '" + output + "'\n");
        auto dialog = std::make_unique<DeviceNotDialog>(nullptr, script);
        // EXPECT and not ASSERT: a failing ASSERT returns from the function without a value, which
        // does not compile in a function that returns a pointer.
        EXPECT_TRUE(showAndWait(dialog.get()));
        EXPECT_TRUE(waitFor([&] { return dialog->isProbeDone(); }, 30000));
        return dialog;
    }

    // Holds the scripts and their marker files; QTemporaryDir removes the folder with the fixture.
    QTemporaryDir dir;
    std::vector<Link> links;
};

}  // namespace

// Goes the whole way for each case: probe output to the two lists, then a click to the query that
// carries them.
TEST_F(DriverWarningTest, ProbeLinesBecomeTheGuidesQuery) {
    struct Case {
        const char* name;
        QByteArray output;
        const char* vendors;
        const char* models;
    };
    // A usable line has exactly three tab-separated fields, `provider:` and `name:` first. The
    // malformed case breaks this in turn with a second colon in the name, a vendor that is not
    // spelled in full, a wrong key, two fields, four fields and an empty line, so that only the RX
    // 7600 is left. In the last case the model M is already listed when the second line comes, and
    // the whole line is dropped: its vendor does not appear either.
    const Case cases[] = {
        {"twice the same",
         "provider:NVIDIA\\tname:M\\tdriver:1\\r\\nprovider:NVIDIA\\tname:M\\tdriver:1\\r\\n", "nvidia", "M"},
        {"two vendors",
         "provider:NVIDIA\\tname:GeForce\\tx\\r\\nprovider:Intel Corporation\\tname:UHD 770\\tx\\r\\n",
         "nvidia,intel", "GeForce,UHD 770"},
        {"malformed skipped",
         "provider:NVIDIA\\tname:A:B\\tx\\r\\nprovider:Advanced Micro Devices\\tname:R\\tx\\r\\n"
         "vendor:NVIDIA\\tname:V\\tx\\r\\nprovider:NVIDIA\\tname:T\\r\\nprovider:NVIDIA\\tname:"
         "F\\tx\\ty\\r\\n"
         "\\r\\nprovider:Advanced Micro Devices, Inc.\\tname:RX 7600\\tx\\r\\n",
         "amd", "RX 7600"},
        {"one model, two vendors",
         "provider:Intel Corporation\\tname:M\\tx\\r\\nprovider:NVIDIA\\tname:M\\tx\\r\\n", "intel", "M"},
    };
    for (const Case& c : cases) {
        auto dialog = probeWith(c.output);
        EXPECT_EQ(dialog->vendorList(), c.vendors) << c.name;
        EXPECT_EQ(dialog->modelList(), c.models) << c.name;
        // The vector belongs to the fixture and outlives one round of the loop; without the clear
        // the count below would include earlier cases.
        links.clear();
        QTest::mouseClick(dialog->guideLink(), Qt::LeftButton);
        ASSERT_EQ(links.size(), 1u) << c.name;
        // For "two vendors" this is `corp=nvidia,intel&model=GeForce,UHD 770`: the opener gets the
        // commas and the space as they are, not percent-encoded.
        EXPECT_EQ(links[0].extra, QString("corp=%1&model=%2").arg(c.vendors, c.models)) << c.name;
        EXPECT_EQ(links[0].tag, DeviceNotDialog::kGuideSource);
        saveScreenshot(dialog.get(), "driver_warning");
    }
}

TEST_F(DriverWarningTest, ASlowProbeIsEndedAfterFiveSecondsWhileTheDialogAnswers) {
    const QString pidFile = dir.filePath("pid");
    // `$$` is the shell's own process id, and `exec` lets sleep take over that same process, so
    // the id in the file is the one of the sleeping program. Without `exec`, sleep would be a
    // child with another id, and the check that the probe is gone would look only at the shell.
    const QString script =
        writeScript(dir.path(), "slow.sh", "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 10\n");
    DeviceNotDialog dialog(nullptr, script);
    ASSERT_TRUE(showAndWait(&dialog));
    // The file shows that the script has really begun, the second condition that the dialog is
    // still waiting for it. Only then do the next checks say anything about a dialog with a busy
    // probe.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(pidFile) && dialog.isProbeRunning(); }, 10000));
    // The event loop keeps running: a timer fires and the OK button takes a click meanwhile.
    bool ticked = false;
    QTimer::singleShot(50, &dialog, [&] { ticked = true; });
    ASSERT_TRUE(waitFor([&] { return ticked; }, 10000));
    EXPECT_TRUE(dialog.isProbeRunning());
    int clicks = 0;
    // Counts the button's own signal, so the click is proved to arrive whatever the dialog then
    // does with it.
    QObject::connect(dialog.guideLink(), &CTextButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(dialog.guideLink(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(waitFor([&] { return dialog.isProbeDone(); }, 30000));
    // The script writes nothing to its output, so a probe that was ended leaves both lists empty.
    EXPECT_TRUE(dialog.vendorList().isEmpty());
    EXPECT_TRUE(dialog.modelList().isEmpty());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    // `toInt` gives 0 for an empty or unreadable file, and `kill(0, 0)` would address the test's
    // own process group and succeed. The id must be a real one before it is used.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // still counts as existing until its parent collects it, hence the wait instead of a single
    // look.
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }, 20000)) << "the probe still runs";
    // The click made while the probe was running may have left an entry of its own.
    links.clear();
    QTest::mouseClick(dialog.guideLink(), Qt::LeftButton);
    ASSERT_EQ(links.size(), 1u);
    // With nothing found both keys stay in the query, each with an empty value.
    EXPECT_EQ(links[0].extra, "corp=&model=");
}

TEST_F(DriverWarningTest, OnlyTheProgramBesideTheExecutableIsRun) {
    // Comes into being only if the script below runs, so its absence at the end proves that PATH
    // was not searched.
    const QString marker = dir.filePath("ran");
    QDir(dir.path()).mkpath("bin");
    // Has the name of the real probe and sits in a folder put at the front of PATH, so a search by
    // bare name would find this one first.
    writeScript(dir.filePath("bin"), "DriverProbe", "touch '" + marker.toUtf8() + "'\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.filePath("bin").toUtf8() + ":" + path);
    {
        DeviceNotDialog dialog;  // looks beside this test program, where there is none
        ASSERT_TRUE(showAndWait(&dialog));
        // The probe counts as done even when there was no program to start; otherwise the dialog
        // would wait for a result that cannot come.
        ASSERT_TRUE(waitFor([&] { return dialog.isProbeDone(); }, 30000));
        EXPECT_TRUE(dialog.vendorList().isEmpty());
    }
    // The environment belongs to the whole process, and later tests start exiftool by its bare
    // name.
    qputenv("PATH", path);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(DriverWarningTest, TheRealProbePrintsOneLinePerAdapter) {
    QProcess probe;
    probe.start(QStringLiteral(PM_TEST_BIN_DIR "/DriverProbe"), {});
    // False as well when the program could not be started, so a probe that was not built fails
    // here and not in the checks of its output.
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    const QByteArray output = probe.readAllStandardOutput();
    ASSERT_FALSE(output.isEmpty());
    // Lines end in \r\n. Splitting at \n leaves the \r on each line and an empty piece after the
    // last one, which is skipped.
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty()) continue;
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        // Takes off the \r checked just above, so that it does not end up in the last field.
        const QList<QByteArray> fields = line.chopped(1).split('\t');
        // Must stop the test on a mismatch, since the fields are read by index next.
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        EXPECT_TRUE(fields[0].startsWith("provider:"));
        EXPECT_TRUE(fields[1].startsWith("name:"));
    }

    // Cards from a DRM class folder: vendors by PCI id, connectors and repeats left out.
    QTemporaryDir drm;
    // Builds `<name>/device/vendor` with the PCI id as text, the layout of /sys/class/drm. The
    // ASSERT inside returns from the lambda only, not from the test.
    auto card = [&](const QString& name, const QByteArray& vendor) {
        QDir(drm.path()).mkpath(name + "/device");
        QFile file(drm.filePath(name + "/device/vendor"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(vendor + "\n");
    };
    // card1 is made before card0 but must come second in the result, so the order does not follow
    // creation. The last two entries carry card0's id again and would raise the count to four if
    // they were taken for cards.
    card("card1", "0x8086");
    card("card0", "0x10de");
    card("card0-HDMI-A-1", "0x10de");
    card("renderD128", "0x10de");
    const auto cards = DriverProbe::ListCards(drm.path().toStdString());
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].vendorId, 0x10deu);
    EXPECT_EQ(cards[1].vendorId, 0x8086u);
    // The tab in the renderer's name has to become a space, because tabs separate the fields: left
    // in, the line would have four of them, and the dialog's parser skips such lines.
    const std::string text = DriverProbe::Format(cards, "Mesa", "Renderer\tX");
    EXPECT_EQ(text,
              "provider:NVIDIA\tname:Renderer X\tdriver:\r\nprovider:Intel Corporation\tname:Renderer "
              "X\tdriver:\r\n");
    // Feeds the probe's own text to the dialog's parser, so the two sides of the format are
    // checked against each other. Both lines name `Renderer X`, so the second is dropped together
    // with its vendor Intel.
    const auto [vendors, models] = DeviceNotDialog::parseProbeOutput(QByteArray::fromStdString(text));
    EXPECT_EQ(vendors, "nvidia");  // one model name: listed once
    EXPECT_EQ(models, "Renderer X");
}

namespace {

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The application gets a plain pointer to a member of the fixture, so TearDown has to take
        // it back before the member is destroyed.
        app()->setPreviewPlayer(&player);
    }
    void TearDown() override { app()->setPreviewPlayer(nullptr); }

    // A JPEG written by PIL; exiftool adds an ASCII user comment when `comment` is not empty, as an
    // image generator's writer would (charset "ASCII", value of type undefined).
    QString jpeg(const QString& name, const QByteArray& comment) {
        const QString path = dir.filePath(name);
        QProcess python;
        // The path goes in as an argument of its own and is read as `sys.argv[1]`, so no character
        // in it needs quoting.
        python.start("/usr/bin/python3",
                     {"-c",
                      "import sys\nfrom PIL import Image\n"
                      "Image.new('RGB', (32, 24), (200, 100, 50)).save(sys.argv[1], 'JPEG')\n",
                      path});
        EXPECT_TRUE(python.waitForFinished(20000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // With an empty `comment` the file is left without the tag altogether, which is the case
        // of a picture that has no prompt.
        if (!comment.isEmpty()) {
            QProcess exiftool;
            // No shell is involved, so a line feed inside the comment reaches exiftool unchanged.
            // `-overwrite_original` keeps it from leaving a backup copy next to the picture.
            exiftool.start("exiftool", {"-q", "-overwrite_original",
                                        "-UserComment=" + QString::fromLatin1(comment), path});
            EXPECT_TRUE(exiftool.waitForFinished(20000));
            EXPECT_EQ(exiftool.exitCode(), 0) << exiftool.readAllStandardError().toStdString();
        }
        return path;
    }

    // Makes `path` the selected picture. Each call puts a new resource in place of the previous
    // one, and only the path is set on it.
    void select(const QString& path) {
        auto resource = std::make_shared<OpenCVResource>();
        resource->SetPath(path.toStdString());
        player.resource = resource;
    }

    QTemporaryDir dir;
    RecordingPlayer player;
};

}  // namespace

TEST_F(PromptTest, ACommentOfTwoLinesIsOneRunAndCopiesToTheClipboard) {
    select(jpeg("prompt.jpg", "a cat on a sofa\nwearing a hat"));
    CExifInfoDialog dialog;
    EXPECT_EQ(dialog.textLabel()->getText(), "Prompt information acquisition in progress…");
    // Checked before the dialog is shown: as long as there is no comment there is nothing to copy,
    // and the button stays off.
    EXPECT_FALSE(dialog.copyButton()->isEnabled());
    ASSERT_TRUE(showAndWait(&dialog));
    ASSERT_TRUE(waitFor([&] { return dialog.isInfoReady(); }, 20000));
    EXPECT_EQ(dialog.textLabel()->getText(), "a cat on a sofa wearing a hat");
    ASSERT_TRUE(dialog.copyButton()->isEnabled());
    // Empties the clipboard first, so that the text found afterwards can only come from this
    // click.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a cat on a sofa wearing a hat");
    // The label with the animation appears as part of the click, with no further turn of the event
    // loop needed.
    EXPECT_TRUE(dialog.animationLabel()->isVisible());
    ASSERT_NE(dialog.animationLabel()->movie(), nullptr);
    saveScreenshot(&dialog, "prompt_information");
    // The animation ends and its label hides again.
    EXPECT_TRUE(waitFor([&] { return !dialog.animationLabel()->isVisible(); }, 20000));
}

// Calls the text rule directly, without a thread, a dialog or a picture.
TEST(PromptText, LineFeedsGoWithoutRunningWordsTogether) {
    // A line feed is replaced by a space only where two words would otherwise touch. Where white
    // space is already there, or at either end of the text, it simply goes.
    const std::pair<QString, QString> cases[] = {
        {"sofa\nwearing", "sofa wearing"},       // a lone line feed between words
        {"sofa \nwearing", "sofa wearing"},      // already separated
        {"sofa\n\nwearing", "sofa wearing"},     // an empty line between
        {"sofa\r\nwearing", "sofa\rwearing"},    // the carriage return stays and separates
        {"\nsofa\n", "sofa"},                   // at the ends
        {"no breaks", "no breaks"},
    };
    for (const auto& [comment, shown] : cases) EXPECT_EQ(CExifInfoThread::promptText(comment), shown) << comment.toStdString();
}

TEST_F(PromptTest, NoCommentSaysSoAndTheCloseKeysGiveTheirResults) {
    select(jpeg("plain.jpg", ""));
    {
        CExifInfoDialog dialog;
        ASSERT_TRUE(showAndWait(&dialog));
        ASSERT_TRUE(waitFor([&] { return dialog.isInfoReady(); }, 20000));
        EXPECT_EQ(dialog.textLabel()->getText(), "No prompt information");
        EXPECT_FALSE(dialog.copyButton()->isEnabled());
        // `exec()` does not return until the dialog closes, so the click has to be queued
        // beforehand; the timer fires inside the loop that `exec()` runs.
        QTimer::singleShot(50, &dialog, [&] { QTest::mouseClick(dialog.closeButton(), Qt::LeftButton); });
        // The close button ends the dialog with 1 and Escape, below, with -1. QDialog's own answer
        // to Escape would be 0, so callers can tell the two ways apart.
        EXPECT_EQ(dialog.exec(), 1);
    }
    {
        CExifInfoDialog dialog;
        // The delay leaves `exec()` time to show the dialog before it is activated and gets the
        // key.
        QTimer::singleShot(200, &dialog, [&] {
            dialog.activateWindow();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.exec(), -1);
    }
    // Nothing selected: the thread reports nothing and the first text stays.
    player.resource.reset();
    CExifInfoDialog dialog;
    ASSERT_TRUE(showAndWait(&dialog));
    // That something does not happen cannot be waited for, so the event loop runs for a fixed time
    // and the state is read afterwards.
    pump(200);
    EXPECT_FALSE(dialog.isInfoReady());
    EXPECT_EQ(dialog.textLabel()->getText(), "Prompt information acquisition in progress…");
}

namespace {

// Provides a dump and a log file that really exist, since opening the folder depends on that. What
// is in them plays no part.
class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dump = dir.filePath("Pixelmend_20261214.dmp");
        log = dir.filePath("Pixelmend_20261214.log");
        for (const QString& path : {dump, log}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("report");
        }
        // The recording services are shared by the whole test program; calls left by an earlier
        // test would spoil the counts.
        desktop()->clear();
    }

    QTemporaryDir dir;
    QString dump, log;
};

}  // namespace

TEST_F(CrashReportTest, NamesAreTheLastComponentOfEitherSeparator) {
    // Neither file exists: the name is cut from the text of the path, after the last backslash in
    // one and the last slash in the other. Splitting at slashes alone would show the Windows path
    // in full.
    BugReporter reporter(nullptr, "C:\\Users\\me\\AppData\\Crash\\run.dmp", "/home/me/logs/run.log");
    EXPECT_EQ(reporter.dumpNameLabel()->getText(), "run.dmp");
    EXPECT_EQ(reporter.logNameLabel()->getText(), "run.log");
    ASSERT_TRUE(showAndWait(&reporter));
    saveScreenshot(&reporter, "crash_report");
}

TEST_F(CrashReportTest, CopyButtonsPutThePathOrTheFileOnTheClipboard) {
    BugReporter reporter(nullptr, dump, log);
    ASSERT_TRUE(showAndWait(&reporter));
    // Has to be in place before the first click, as each copy brings up a message. It answers them
    // and keeps their texts in `shown`, in the order of the clicks.
    MessageAnswerer ok(0);
    QTest::mouseClick(reporter.dumpCopyPath(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dump);
    QTest::mouseClick(reporter.logCopyFile(), Qt::LeftButton);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat("text/uri-list"));
    EXPECT_EQ(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(log)});
    EXPECT_EQ(mime->text(), log);
    ASSERT_EQ(ok.shown.size(), 2u);
    EXPECT_EQ(ok.shown[0].text, "Path copied successfully.");
    EXPECT_EQ(ok.shown[1].text, "File copied successfully.");
}

TEST_F(CrashReportTest, OpenFolderSelectsBothFilesOnlyWhileBothExist) {
    BugReporter reporter(nullptr, dump, log);
    ASSERT_TRUE(showAndWait(&reporter));
    QTest::mouseClick(reporter.openFolderButton(), Qt::LeftButton);
    // A copy of the record, so clearing the services does not touch it, and it must be fetched
    // anew after the later click.
    auto calls = desktop()->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "showItems");
    // The log comes first and the dump second, the reverse of the constructor's order.
    EXPECT_EQ(calls[0].args, (QStringList{log, dump}));
    desktop()->clear();
    // The log still exists, yet one missing file is enough for the button to ask nothing of the
    // desktop.
    QFile::remove(dump);
    QTest::mouseClick(reporter.openFolderButton(), Qt::LeftButton);
    EXPECT_TRUE(desktop()->calls().empty());

    // "Open mailbox" opens a mail link to the support address.
    QTest::mouseClick(reporter.mailButton(), Qt::LeftButton);
    calls = desktop()->calls();
    ASSERT_EQ(calls.size(), 1u);
    // `value(0)` gives an empty string when there are no arguments, so the check fails cleanly
    // where an index would go out of range.
    EXPECT_TRUE(calls[0].args.value(0).startsWith("mailto:")) << calls[0].args.value(0).toStdString();
}

TEST_F(CrashReportTest, RestartStartsExactlyOneProcessWithoutArguments) {
    const QString started = dir.filePath("started");
    // Writes the number of arguments and the arguments themselves. `>>` appends, so a second start
    // would add a line instead of hiding behind the first.
    const QString program =
        writeScript(dir.path(), "program.sh", "echo \"$# $*\" >> '" + started.toUtf8() + "'\n");
    BugReporter reporter(nullptr, dump, log);
    reporter.setRestartProgram(program);
    ASSERT_TRUE(showAndWait(&reporter));
    QTest::mouseClick(reporter.restartButton(), Qt::LeftButton);
    EXPECT_FALSE(reporter.isVisible());
    // A new QFileInfo on each try, because one object may keep the size it read first; a file that
    // is not there yet has size 0.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(started).size() > 0; }, 20000));
    // Time for a second process, if one were started, to add its line before the file is read.
    pump(300);
    QFile file(started);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // No arguments: `$#` is 0 and `$*` is empty, which leaves the space between them. One line
    // means one start.
    EXPECT_EQ(file.readAll(), "0 \n");
}

namespace {

// The device dialog's guide and the crash reporter's mail buttons on a machine without a browser,
// mail program or xdg-open (PATH holds only an empty folder), through the system's desktop
// services: each click is answered by a message naming the address, not by nothing.
class DialogLinksWithoutABrowser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        // No recording opener here, so the clicks go on to the desktop services, which is the way
        // under test.
        app()->setLinkOpener({});
        // A filter on the application object sees the events of every widget, so it catches
        // message boxes that the test has no pointer to.
        qApp->installEventFilter(&closer);
    }
    void TearDown() override {
        qApp->removeEventFilter(&closer);
        // Does nothing when the test ended before it switched the opener off, because `savedPath`
        // is then still empty.
        useNoOpener(false);
    }
    // From here on nothing can open a link; false restores the test program's recording services.
    void useNoOpener(bool on) {
        if (on) {
            // Must be read before PATH is replaced below. A filled `savedPath` is also the sign
            // that the switch is on.
            savedPath = qgetenv("PATH");
            savedBrowser = qgetenv("BROWSER");
            qputenv("PATH", bin.path().toUtf8());
            qunsetenv("BROWSER");
            DesktopServices::Install(nullptr);
        } else if (!savedPath.isEmpty()) {
            qputenv("PATH", savedPath);
            // An empty value means that the variable was not set before, so it stays unset.
            if (!savedBrowser.isEmpty()) qputenv("BROWSER", savedBrowser);
            DesktopServices::Install(desktop());
            // Marks the switch as off, so that a second call with false changes nothing.
            savedPath.clear();
        }
    }

    // Notes each message box as it shows (heading and address field) and closes it with OK.
    struct Closer : QObject {
        struct Seen {
            QString heading, address;
        };
        std::vector<Seen> seen;
        bool eventFilter(QObject* object, QEvent* event) override {
            auto* box = qobject_cast<CMessageBox*>(object);
            if (!box || event->type() != QEvent::Show) return false;
            QPointer<CMessageBox> shown(box);
            // The Show event arrives while the box is still on its way up, so reading and closing
            // it waits for the next turn of the event loop. The box may be gone by then, which the
            // QPointer reveals.
            QTimer::singleShot(0, this, [this, shown] {
                if (!shown) return;
                seen.push_back({shown->getTextLabel() ? shown->getTextLabel()->getText() : QString(),
                                shown->getCopyableField() ? shown->getCopyableField()->text() : QString()});
                // Emitting the signal has the effect of pressing the first button without needing
                // its position or the focus.
                if (!shown->getButtons().isEmpty()) emit shown->getButtons().first()->clicked();
            });
            // The event is only watched; returning true would keep it from the box.
            return false;
        }
    } closer;

    QTemporaryDir bin;
    QByteArray savedPath;
    QByteArray savedBrowser;
};

}  // namespace

TEST_F(DialogLinksWithoutABrowser, TheDeviceGuideAndTheCrashReportMailSayTheyCouldNotOpen) {
    const QString script =
        writeScript(bin.path(), "probe.sh", "printf 'provider:NVIDIA\\tname:GeForce\\tx\\r\\n'\n");
    DeviceNotDialog dialog(nullptr, script);
    ASSERT_TRUE(showAndWait(&dialog));
    ASSERT_TRUE(waitFor([&] { return dialog.isProbeDone(); }, 30000));
    // The folder is about to become the whole of PATH and must be empty by then. The probe has
    // finished, so the script is no longer needed.
    QFile::remove(script);
    BugReporter reporter(nullptr, bin.filePath("run.dmp"), bin.filePath("run.log"));
    ASSERT_TRUE(showAndWait(&reporter));
    // Only after the probe has run and both windows are up, so that just the clicks meet the
    // machine without an opener.
    useNoOpener(true);

    struct Row {
        const char* name;
        QWidget* link;
        const char* heading;
    };
    const Row rows[] = {
        {"device guide", dialog.guideLink(), "The page could not be opened."},
        {"open mailbox", reporter.mailButton(), "The mail program could not be opened."},
        {"support address", reporter.addressButton(), "The mail program could not be opened."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        closer.seen.clear();
        QTest::mouseClick(row.link, Qt::LeftButton);
        // Read as soon as the click returns, so the box must have been shown, noted and closed
        // while the click was still being handled.
        ASSERT_EQ(closer.seen.size(), 1u) << "no message (or more than one) after the click";
        EXPECT_EQ(closer.seen[0].heading, row.heading);
        if (QString(row.name) == "device guide") {
            // The tracked guide link as it was tried, the probe's vendor and model in it.
            EXPECT_TRUE(closer.seen[0].address.startsWith("https://links.pixelmend.invalid/r/go.php?"))
                << closer.seen[0].address.toStdString();
            EXPECT_TRUE(closer.seen[0].address.contains("GeForce")) << closer.seen[0].address.toStdString();
        } else {
            // The message gives the bare address to copy, without the `mailto:` of the link.
            EXPECT_EQ(closer.seen[0].address, "support@pixelmend.invalid");
        }
    }
}
