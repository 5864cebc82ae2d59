/*
 * Runs the complete program against an X server of its own and gives tests the means to drive and
 * check it. A ProgramHome gathers folders and settings, and its prepare writes them out and sets
 * the environment, which has to happen before runProgram starts the application. runProgram keeps
 * the application on the calling thread and the test's steps on a second one, so whatever touches
 * widgets goes through onGuiDo or onGui. Pointer input, screenshots and picture checks come from
 * separate tools run as child processes, not from the program under test.
 */
#include "EndToEndSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/app/hardware/SystemFacts.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/MainWindow.h"

namespace e2etest {

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

// Forks and runs a program, which ends with the thread that started it; its PID (or -1).
pid_t spawn(const std::vector<std::string>& args) {
    // The pointers borrow the strings in args, so they are good only while args lives. The list is
    // built before the fork, since a child forked from a threaded process should do very little
    // before its exec, and execvp needs the closing null.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A test killed at its time limit takes its server along.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test's own descriptors stay out of the program.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // Only a failed fork shows here as -1. A program that could not be executed still yields a
    // PID, and its child ends with code 127.
    return pid;
}

// Ends a spawned child and reaps it, waiting for as long as it takes to exit. The guard matters
// because kill gives 0 and negative PIDs a wider meaning: 0 would signal the test's own process
// group, and -1 every process it may signal.
void stop(qint64 pid) {
    if (pid <= 0) return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
}

// Whether a client owns the compositing manager selection of screen 0 of `display`.
bool selectionOwned(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect hands back an object even when connecting failed, so the error has to be asked
    // for, and the failed connection still has to be released.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return false;
    }
    const char* name = "_NET_WM_CM_S0";
    // The 0 lets the server create the atom when nobody has used the name yet; the selection then
    // simply has no owner. Replies are allocated by xcb and freed by the caller, and a null reply
    // counts as not owned.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    bool owned = false;
    if (atom) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

}  // namespace

// onGui is called with a result type, so work without a result is wrapped to return a dummy true.
void onGuiDo(const std::function<void()>& work) {
    onGui<bool>([&] {
        work();
        return true;
    });
}

// Polls every 50 ms and asks once more after the limit, so a condition met during the last sleep
// still counts and a limit of zero still gets one check. A slow check can stretch the wait past
// the limit.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// Null while there is no application or its main window is not yet set, which lets callers poll it
// from the very start.
MainWindow* mainWindow() {
    auto* app = CNuvrelApp::instance();
    return app ? qobject_cast<MainWindow*>(app->getMainWindow()) : nullptr;
}

// Returns only the trimmed standard output: a tool that fails to start gives an empty string, and
// the exit code is not reported. DISPLAY is changed for the child alone, and closing the write
// channel gives the tool end of input at once instead of letting it wait for some.
QString runTool(const QString& program, const QStringList& args, const QString& display, int timeoutMs) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// ---- the X server ---------------------------------------------------------------------------------

OwnXServer::OwnXServer(bool compositor)
    : mServer(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24") {
    if (mServer.display.isEmpty()) return;
    mDisplay = mServer.display;
    if (!compositor) {
        mReady = true;
        return;
    }
    mManager = spawn({"xcompmgr", "-d", mDisplay.toStdString()});
    // A PID from spawn does not prove that the compositor works, so readiness is judged by its
    // owning the selection, for up to 30 s.
    mReady = waitUntil([this] { return selectionOwned(mDisplay); }, 30s);
}

// The body runs before the members are destroyed, so the compositor is stopped while its server
// member still exists.
OwnXServer::~OwnXServer() {
    stop(mManager);
}

bool OwnXServer::compositing() const {
    return selectionOwned(mDisplay);
}

QImage OwnXServer::grabRoot(const QString& path) const {
    QString file = path;
    // Declared outside the branch so that the temporary file outlives the reading below; it is
    // removed when the function returns. If the picture cannot be read, the result is a null
    // image.
    QTemporaryFile scratch(QDir::temp().filePath("pm_root_XXXXXX.png"));
    if (file.isEmpty()) {
        if (!scratch.open()) return {};
        file = scratch.fileName();
        scratch.close();
    }
    runTool("import", {"-silent", "-window", "root", file}, mDisplay);
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QString OwnXServer::xdotool(const QStringList& args) const {
    return runTool("xdotool", args, mDisplay);
}

void OwnXServer::movePointer(const QPoint& global) const {
    // --sync waits for the pointer's motion, which a move to where it already is never makes:
    // xdotool then waits its own 15 s before it gives up (a drag from where a wheel zoomed did).
    QPoint at(-1, -1);
    // A line such as "X=812" gives 812. If no position can be read, the point stays at (-1, -1),
    // which matches no place on the screen, so the move is still made.
    for (const QString& line : xdotool({"getmouselocation", "--shell"}).split('\n')) {
        if (line.startsWith("X=")) at.setX(line.mid(2).toInt());
        if (line.startsWith("Y=")) at.setY(line.mid(2).toInt());
    }
    if (at == global) return;
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

void OwnXServer::click(int button) const {
    xdotool({"click", QString::number(button)});
}

void OwnXServer::press(int button) const {
    xdotool({"mousedown", QString::number(button)});
}

void OwnXServer::release(int button) const {
    xdotool({"mouseup", QString::number(button)});
}

// X reports the wheel as buttons 4 (up) and 5 (down): 3 steps are three clicks of button 4, -2 are
// two clicks of button 5, and 0 clicks nothing.
void OwnXServer::wheel(int steps) const {
    const int button = steps > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(steps); ++i) click(button);
}

// ---- the program --------------------------------------------------------------------------------

ProgramHome::ProgramHome() {
    mData = mHome.filePath("data");
    mPictures = mHome.filePath("pictures");
    mExport = mHome.filePath("export");
    QDir().mkpath(mData);
    QDir().mkpath(mPictures);
    QDir().mkpath(mExport);
    mConfig["loadPreResTip"] = false;
    mConfig["AI_DEVICE_NAME"] = "CPU";
    // The adapters as this machine's start-up detects them: no hardware dialog before the window.
    const std::string cpu = SystemFacts::processorName();
    // A processor name of plain "CPU" gives an empty list; any other name gives a list with that
    // one trimmed name.
    mConfig["HardwareList"] = cpu == "CPU" ? QJsonArray() : QJsonArray{QString::fromStdString(cpu).trimmed()};
    mConfig["FetchDate"] = QDate::currentDate().toString("yyyy-MM-dd");
    mConfig["LogUrls"] = QJsonArray{"http://127.0.0.1:9/"};
    mConfig["ExpPath"] = mExport;
    mConfig["ExpOpenFolder"] = false;
    mConfig["ExpShutdown"] = false;
    mConfig["ExpFormat"] = "PNG   [8 bits]";
    mConfig["NextImageAutoRand"] = true;
}

// The environment is set for the whole process and inherited by children started later. When the
// settings file cannot be opened, false is returned and the environment stays as it was.
bool ProgramHome::prepare() {
    QFile file(mData + "/config.json");
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(mConfig).toJson());
    file.close();
    qputenv("PIXELMEND_DATA_DIR", mData.toUtf8());
    qputenv("XDG_CACHE_HOME", mHome.filePath("cache").toUtf8());
    // A missing local file answers the update service's question at once: no network.
    qputenv("PIXELMEND_UPGRADE_INFO_URL",
            QUrl::fromLocalFile(mHome.filePath("no-upgrade-info.json")).toString().toUtf8());
    return true;
}

namespace {

// Closes the window as the head bar's close button does, answering "Exit" when it asks; a close
// that never ends the program ends it with code 5.
void closeProgram() {
    onGuiDo([] {
        auto* watch = new QTimer(QCoreApplication::instance());
        QObject::connect(watch, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMessageBox*>(widget);
                // The question is recognised by having exactly two buttons, the second reading
                // "Exit"; other message boxes are left alone. The timer goes on ticking after a
                // click, so a question that appears later is answered too.
                if (box && box->isVisible() && box->getButtons().size() == 2 &&
                    box->getButtons().at(1)->getText() == "Exit") {
                    QTest::mouseClick(box->getButtons().at(1), Qt::LeftButton);
                    return;
                }
            }
        });
        watch->start(50);
        QTimer::singleShot(120000, QCoreApplication::instance(), [] { QCoreApplication::exit(5); });
        if (MainWindow* window = mainWindow())
            QMetaObject::invokeMethod(window, "onHeadCloseWindow", Qt::QueuedConnection);
        else
            QCoreApplication::exit(3);
    });
}

}  // namespace

// The driver thread has to start first, because exec holds the calling thread until the
// application ends. It waits up to 120 s for a visible window, and drive is called either way,
// with false when none came. The result is the application's exit code: 3 when there was no window
// to close, 5 when the close did not end it in time.
int runProgram(const std::function<void(bool windowShown)>& drive) {
    std::thread driver([&drive] {
        const bool shown = waitUntil(
            [] { return onGui<bool>([] { return mainWindow() && mainWindow()->isVisible(); }); }, 120s);
        drive(shown);
        if (!shown) {
            // Without a window there is nothing to close; the application may not even exist yet.
            waitUntil([] { return QCoreApplication::instance() != nullptr; }, 60s);
            onGuiDo([] { QCoreApplication::exit(3); });
            return;
        }
        closeProgram();
    });
    // Qt keeps references to argc and argv for the application's whole life, hence the static
    // storage.
    static int argc = 2;
    static char name[] = "test_mainwindow_journeys";
    static char quiet[] = "/q";
    static char* argv[] = {name, quiet, nullptr};
    WireProgram();
    const int code = CNuvrelApp::exec(argc, argv);
    // The thread uses drive by reference, and destroying a thread that was not joined would
    // terminate the process.
    driver.join();
    return code;
}

// Lets each process run the program for one test only. The first caller gets false and runs its
// body here; a later one runs the same executable again, filtered to its own test, and gets true
// once that child has ended. With three tests, the first runs in place and the other two in a
// child each, where the flag starts out false again. It must be called from inside a running test.
bool ranInChildProcess() {
    static bool claimed = false;
    if (!claimed) {
        claimed = true;
        return false;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {filter});
    child.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    return true;
}

// The folder is named after the test alone, so tests of the same name in different suites share
// it. Like the function above, it needs a running test.
QString artefactFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QString(PM_TEST_BIN_DIR "/../tests/output/journeys/") + test->name();
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

// Texts come grouped by widget class, not in screen order, and a widget matching two of the
// classes is listed twice. Text areas are split into their non-empty lines, while other texts stay
// whole.
QStringList textsOf(QWidget* window) {
    QStringList texts;
    if (!window->windowTitle().isEmpty()) texts << window->windowTitle();
    for (auto* label : window->findChildren<CTextLabel*>())
        if (label->isVisible() && !label->getText().isEmpty()) texts << label->getText();
    for (auto* label : window->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    for (auto* button : window->findChildren<CTextButton*>())
        if (button->isVisible() && !button->getText().isEmpty()) texts << button->getText();
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty()) texts << button->text();
    for (auto* area : window->findChildren<QPlainTextEdit*>())
        if (area->isVisible()) texts << area->toPlainText().split('\n', Qt::SkipEmptyParts);
    return texts;
}

// A visible dialog whose parent chain leads to another visible window adds its texts twice, since
// findChildren also descends into child windows.
QStringList visibleTexts() {
    QStringList texts;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) texts << textsOf(window);
    return texts;
}

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

FileFacts inspectFile(const QString& path) {
    FileFacts facts;
    // PIL decodes the whole picture (load), not only its header.
    static const char* const kReader = R"PY(
import json, sys
from PIL import Image
im = Image.open(sys.argv[1]); im.load()
print(json.dumps({"format": im.format, "mode": im.mode, "width": im.size[0], "height": im.size[1]}))
)PY";
    QProcess pil;
    pil.start("/usr/bin/python3", {"-c", kReader, path});
    pil.waitForFinished(60000);
    const QByteArray answer = pil.readAllStandardOutput();
    const QJsonObject read = QJsonDocument::fromJson(answer).object();
    // The exit code alone is not enough: a reader that never started has printed nothing, which
    // parses to an empty object. Undecoded files keep an empty format and mode and zero sizes.
    facts.decoded = pil.exitCode() == 0 && !read.isEmpty();
    if (!facts.decoded) facts.problem = QString::fromLocal8Bit(pil.readAllStandardError() + answer);
    facts.format = read.value("format").toString();
    facts.mode = read.value("mode").toString();
    facts.width = read.value("width").toInt();
    facts.height = read.value("height").toInt();
    QProcess exiftool;
    // With -n values stay raw and with -G keys carry their group, so an orientation reads
    // "EXIF:Orientation": 6 instead of a phrase. The tool answers with an array of one object per
    // file, hence the first element; no answer leaves the tags empty.
    exiftool.start("exiftool", {"-j", "-n", "-G", path});
    exiftool.waitForFinished(60000);
    facts.tags = QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().at(0).toObject();
    return facts;
}

// Each assignment is a complete exiftool argument such as "-Artist=Name". -overwrite_original
// keeps the tool from leaving a backup copy beside the picture. The exit status is checked as
// well, because after a crash the exit code means nothing.
bool writeTags(const QString& path, const QStringList& assignments) {
    QProcess exiftool;
    exiftool.start("exiftool", QStringList{"-overwrite_original"} + assignments + QStringList{path});
    exiftool.waitForFinished(60000);
    return exiftool.exitStatus() == QProcess::NormalExit && exiftool.exitCode() == 0;
}

}  // namespace e2etest
