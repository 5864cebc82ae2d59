#pragma once
// What the whole-program tests share: the program run in this process (CNuvrelApp::exec on a
// seeded data folder) while a driver thread posts each step to the GUI thread and waits for its
// effect; an X server of the test's own (Xvfb without a window manager, optionally with a
// compositing manager); what that server shows (root-window grabs) and real pointer input on it
// (xdotool); and independent readers of the exported files (PIL, exiftool).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/OwnXvfb.h"

class MainWindow;
class QWidget;

namespace e2etest {

using namespace std::chrono_literals;

// Runs `work` on the GUI thread and gives its answer (a default value when there is no
// application).
template <typename T>
T onGui(std::function<T()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return T();
    T result{};
    QMetaObject::invokeMethod(
        app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}
void onGuiDo(const std::function<void()>& work);

// Polls `done` every 50 ms until it holds or `limit` passes; the last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

MainWindow* mainWindow();

// Runs a tool to its end with DISPLAY set; its standard output, trimmed.
QString runTool(const QString& program, const QStringList& args, const QString& display,
                int timeoutMs = 60000);

// An X server of this process: Xvfb on a free display number (-displayfd), 1600 x 1000 x 24,
// no window manager. With `compositor` a compositing manager (xcompmgr) runs on it, and the
// server is ready once the manager owns the screen's _NET_WM_CM_S0 selection.
class OwnXServer {
public:
    explicit OwnXServer(bool compositor);
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool ready() const { return mReady; }
    const QString& display() const { return mDisplay; }
    // Whether a compositing manager owns the selection (asked of the server now).
    bool compositing() const;
    // What the server shows: the root window, read by ImageMagick; kept at `path` when given.
    QImage grabRoot(const QString& path = QString()) const;
    // Real pointer input through the XTEST extension.
    void movePointer(const QPoint& global) const;
    void click(int button) const;
    void press(int button) const;
    void release(int button) const;
    void wheel(int steps) const;  // > 0 away from the user (zoom in), < 0 towards
    QString xdotool(const QStringList& args) const;

private:
    testsupport::OwnXvfb mServer;
    qint64 mManager = -1;
    QString mDisplay;
    bool mReady = false;
};

// The data folder, pictures and export folder of one program run, its config.json seeded so that
// the window opens at once (this machine's adapters recorded, no network, no restore question),
// on the CPU, exporting into `exportFolder`.
class ProgramHome {
public:
    ProgramHome();
    bool valid() const { return mHome.isValid(); }
    QString path(const QString& relative) const { return mHome.filePath(relative); }
    const QString& data() const { return mData; }
    const QString& pictures() const { return mPictures; }
    const QString& exportFolder() const { return mExport; }
    QJsonObject& config() { return mConfig; }
    // Writes config.json and sets the process environment the program reads.
    bool prepare();

private:
    QTemporaryDir mHome;
    QString mData;
    QString mPictures;
    QString mExport;
    QJsonObject mConfig;
};

// Runs the program (CNuvrelApp::exec) in this process while `drive` runs on a thread of its own;
// once `drive` returns, the window is closed (confirming the exit question) and the program's exit
// code is returned. `drive` starts once the main window shows (false: it never did).
int runProgram(const std::function<void(bool windowShown)>& drive);

// The program may run once per process: a test that finds it already ran runs itself again in a
// child process (the same binary, filtered to that test) and gives its result; true when it did.
bool ranInChildProcess();

// Where a test keeps the pictures it takes (build/tests/output/journeys/<test>), made when missing.
QString artefactFolder();

// Every text shown in visible top-level windows (labels, buttons, message boxes), for checks of
// what a message says.
QStringList visibleTexts();
// The texts a window shows (its title, labels, buttons and text areas, a line each).
QStringList textsOf(QWidget* window);

// A widget's rectangle in global (root window) coordinates.
QRect globalRect(const QWidget* widget);

// An exported file as independent readers see it: PIL's decoding (format, mode, size) and
// exiftool's tags ("Group:Tag" as `exiftool -j -n -G` names them, numbers as numbers).
struct FileFacts {
    bool decoded = false;
    QString format;
    QString mode;
    int width = 0;
    int height = 0;
    QJsonObject tags;
    QString problem;  // what went wrong when not decoded
};
FileFacts inspectFile(const QString& path);
// Writes tags into a picture with exiftool ("-Tag=value" arguments); true when it says so.
bool writeTags(const QString& path, const QStringList& assignments);

}  // namespace e2etest
