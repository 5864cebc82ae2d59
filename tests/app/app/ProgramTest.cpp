// The whole program: build/bin/Pixelmend started with its own data folder on its own Xvfb, its
// windows found by PID with xdotool and photographed with ImageMagick.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QLocalSocket>
#include <QLockFile>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include "src/app/hardware/SystemFacts.h"
#include "src/platform/process/QuitRequestServer.h"
#include "tests/support/OwnXvfb.h"

namespace {

using namespace std::chrono_literals;
constexpr int kTimeoutMs = 60000;
constexpr int kMainWindowWidth = 1000;  // maximised on a 1280 x 800 screen

// An Xvfb of this test's own.
struct OwnXvfb : testsupport::OwnXvfb {
    OwnXvfb() : testsupport::OwnXvfb("1280x800x24") {}
};

QString run(const QString& program, const QStringList& args, const QString& display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display.isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(home.isValid());
        data = home.filePath("data");
    }

    void TearDown() override {
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
            delete p;
        }
    }

    QProcess* start(const QStringList& args = {}, const QStringList& extraEnv = {}) {
        seedHardwareList();
        auto* p = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The update service is asked for its addresses after start-up; a missing local file
        // answers at once, so no test waits on the network or depends on it.
        env.insert("PIXELMEND_UPGRADE_INFO_URL",
                   QUrl::fromLocalFile(home.filePath("no-upgrade-info.json")).toString());
        for (const QString& entry : extraEnv) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        env.insert("DISPLAY", xvfb.display);
        env.insert("PIXELMEND_DATA_DIR", data);
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_DATA_HOME", home.filePath("share"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("HOME", home.path());
        env.remove("QTCREATOR_OUTPUT");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(errorChannel);
        p->start(QString(PM_TEST_BIN_DIR) + "/Pixelmend", args);
        processes.push_back(p);
        return p;
    }

    // A visible window of the process at least minWidth wide (the splash, 700 wide, comes and goes
    // first), or empty after the time-out.
    QString waitForWindow(qint64 pid, int minWidth = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            const QString found =
                run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}, xvfb.display);
            for (const QString& window : found.split('\n', Qt::SkipEmptyParts)) {
                const QString shape = run("xdotool", {"getwindowgeometry", "--shell", window}, xvfb.display);
                const QRegularExpressionMatch width = QRegularExpression("WIDTH=(\\d+)").match(shape);
                if (width.hasMatch() && width.captured(1).toInt() >= minWidth) return window;
            }
            std::this_thread::sleep_for(200ms);
        }
        return QString();
    }

    // The visible windows of the process, by id.
    QStringList visibleWindows(qint64 pid) {
        return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}, xvfb.display)
            .split('\n', Qt::SkipEmptyParts);
    }

    // A visible window of the process exactly `width` wide, or empty after the time-out.
    QString waitForWindowOfWidth(qint64 pid, int width) {
        const QString wanted = QString("WIDTH=%1\n").arg(width);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            for (const QString& window : visibleWindows(pid)) {
                const QString shape = run("xdotool", {"getwindowgeometry", "--shell", window}, xvfb.display);
                if ((shape + "\n").contains(wanted)) return window;
            }
            std::this_thread::sleep_for(200ms);
        }
        return QString();
    }

    // The adapters as this machine's start-up records them, so no hardware dialog comes first.
    void seedHardwareList() {
        if (QFile::exists(data + "/config.json")) return;
        seedSettings({});
    }

    // The settings file a start finds: `settings` and the adapters as seedHardwareList gives them.
    void seedSettings(QJsonObject settings) {
        QDir().mkpath(data);
        QFile config(data + "/config.json");
        if (!config.open(QIODevice::WriteOnly)) return;
        const std::string cpu = SystemFacts::processorName();
        settings["HardwareList"] =
            cpu == "CPU" ? QJsonArray() : QJsonArray{QString::fromStdString(cpu).trimmed()};
        config.write(QJsonDocument(settings).toJson());
    }

    // Whether the run's one log came to contain `line` while the program ran, within the time-out.
    bool waitForLogLine(QProcess* program, const QString& line) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (std::chrono::steady_clock::now() < end && program->state() == QProcess::Running) {
            const QStringList logs = logFiles("*.log");
            if (logs.size() == 1) {
                QFile log(data + "/PixelmendLog/" + logs.first());
                if (log.open(QIODevice::ReadOnly) && log.readAll().contains(line.toUtf8())) return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    bool sendQuit() {
        QLocalSocket socket;
        socket.connectToServer(QuitRequestServer::serverName(data));
        if (!socket.waitForConnected(5000)) return false;
        socket.write(QuitRequestServer::kQuitMessage);
        return socket.waitForBytesWritten(5000);
    }

    QStringList logFiles(const char* pattern) const {
        return QDir(data + "/PixelmendLog").entryList({pattern}, QDir::Files);
    }

    // The fault reports' text, with the tail of the run's log, for a failure message: a report's
    // stack is the only trace left of a fault in a run on another machine.
    std::string faultReportsText() const {
        QString text;
        for (const QString& name : logFiles("*.dmp")) {
            QFile report(data + "/PixelmendLog/" + name);
            if (report.open(QIODevice::ReadOnly)) text += name + ":\n" + QString::fromUtf8(report.readAll());
        }
        for (const QString& name : logFiles("*.log")) {
            QFile log(data + "/PixelmendLog/" + name);
            if (log.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = log.readAll().split('\n');
                text += "\nlast lines of " + name + ":\n";
                for (qsizetype i = std::max<qsizetype>(0, lines.size() - 25); i < lines.size(); ++i)
                    text += QString::fromUtf8(lines.at(i)) + "\n";
            }
        }
        return text.toStdString();
    }

    // Starts the program, waits for its main window, asks it to quit and waits for its end.
    void runToTheMainWindowAndQuit(QProcess** ended = nullptr) {
        QProcess* program = start();
        if (ended) *ended = program;
        ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
        ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
        ASSERT_TRUE(sendQuit());
        ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    }

    // The text of the run's one log file; empty, with a failure, unless there is exactly one.
    QString onlyLogText() const {
        const QStringList logs = logFiles("*.log");
        if (logs.size() != 1) {
            ADD_FAILURE() << logs.size() << " log files instead of one";
            return {};
        }
        QFile log(data + "/PixelmendLog/" + logs.first());
        if (!log.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << log.fileName().toStdString();
            return {};
        }
        return QString::fromUtf8(log.readAll());
    }

    // Where the programs' error output goes; a test that reads it asks for SeparateChannels or
    // ForwardedOutputChannel.
    QProcess::ProcessChannelMode errorChannel = QProcess::ForwardedErrorChannel;
    OwnXvfb xvfb;
    QTemporaryDir home;
    QString data;
    std::vector<QProcess*> processes;
};

TEST_F(ProgramTest, OpensItsWindowAndEndsOnTheQuitRequest) {
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    const QString window = waitForWindow(program->processId(), kMainWindowWidth);
    ASSERT_FALSE(window.isEmpty()) << "no main window mapped";

    // Photographed until it has painted (a window is mapped before its first paint).
    const QString shot = home.filePath("window.png");
    QImage image;
    QSet<QRgb> colours;
    const auto paintEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    do {
        std::this_thread::sleep_for(200ms);
        run("import", {"-silent", "-window", window, shot}, xvfb.display);
        image = QImage(shot);
        colours.clear();
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        }
    } while (colours.size() <= 2 && std::chrono::steady_clock::now() < paintEnd);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(colours.size(), 2) << "the window is one flat colour";

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(data + "/config.json").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(QFile::exists(data + "/NuvrelPixelmend.lock"));

    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(data + "/NuvrelPixelmend.lock"));

    const QStringList logs = logFiles("*.log");
    ASSERT_EQ(logs.size(), 1);
    QFile log(data + "/PixelmendLog/" + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(" INFO .*Source revision: [0-9a-f]{40}\n")));
    EXPECT_TRUE(text.contains(QRegularExpression(" INFO .*Build date: \\d{4}\\.\\d{2}\\.\\d{2}\\.\\d{4}\n")));
    // The engine and device detection of the loading thread: ONNX Runtime on the CPU, no adapter.
    EXPECT_TRUE(text.contains(" INFO cnuvrelapp(") &&
                text.contains("OnnxRuntime support: Yes(CPU) / No(GPU)\n"));
    EXPECT_TRUE(text.contains("TensorRT support: No / No\n"));
    EXPECT_TRUE(text.contains("DirectXProbe.exe:\n"));
    EXPECT_TRUE(text.contains(QRegularExpression("Device\\[-1\\]DevName:.*\tFeatureLevel:0\tGPUMem:0\n")));
    EXPECT_TRUE(text.contains("Using Hardware: CPU\n"));
    EXPECT_TRUE(
        text.contains(QRegularExpression("Load image runtime libraries, ONNXRUNTIME(\tOpenVINO)?\n")));
    EXPECT_TRUE(logFiles("*.dmp").isEmpty());
}

// The X server's top-level windows by id ("0x..."), top-most first, as xwininfo lists the root's
// children, each with the rest of its line (the name in quotes).
QList<QPair<QString, QString>> stackingOrder(const QString& display) {
    QList<QPair<QString, QString>> windows;
    for (const QString& line : run("xwininfo", {"-root", "-children"}, display).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("0x")) windows.append({trimmed.section(' ', 0, 0), trimmed.section(' ', 1)});
    }
    return windows;
}

int stackIndex(const QList<QPair<QString, QString>>& windows, const QString& id) {
    for (int i = 0; i < windows.size(); ++i)
        if (windows[i].first == id) return i;
    return -1;
}

QString hexId(const QString& decimal) {
    return "0x" + QString::number(decimal.toULongLong(), 16);
}

TEST_F(ProgramTest, ASecondStartBringsTheRunningWindowToTheFrontAndEndsWithZero) {
    QProcess* first = start();
    ASSERT_TRUE(first->waitForStarted(kTimeoutMs));
    const QString window = waitForWindow(first->processId(), kMainWindowWidth);
    ASSERT_FALSE(window.isEmpty());
    const QString mainId = hexId(window);

    // Another program's window over it, holding the input focus.
    QProcess cover;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb.display);
    cover.setProcessEnvironment(env);
    cover.start("xmessage", {"-name", "cover", "-geometry", "600x400+100+100", "A window over Pixelmend"});
    ASSERT_TRUE(cover.waitForStarted(kTimeoutMs));
    QString coverId;
    const auto coverEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (coverId.isEmpty() && std::chrono::steady_clock::now() < coverEnd) {
        for (const auto& entry : stackingOrder(xvfb.display))
            if (entry.second.startsWith("\"cover\"")) coverId = entry.first;
        if (coverId.isEmpty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(coverId.isEmpty()) << "xmessage showed no window";
    run("xdotool", {"windowfocus", "--sync", coverId}, xvfb.display);
    auto order = stackingOrder(xvfb.display);
    ASSERT_LT(stackIndex(order, coverId), stackIndex(order, mainId));
    ASSERT_EQ(hexId(run("xdotool", {"getwindowfocus"}, xvfb.display)), coverId);

    QProcess* second = start();
    ASSERT_TRUE(second->waitForStarted(kTimeoutMs));
    const qint64 secondPid = second->processId();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(run("xdotool", {"search", "--pid", QString::number(secondPid)}, xvfb.display).isEmpty());

    // The running program's window is above the other one and has the focus.
    bool front = false;
    QString focus;
    const auto frontEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!front && std::chrono::steady_clock::now() < frontEnd) {
        order = stackingOrder(xvfb.display);
        focus = hexId(run("xdotool", {"getwindowfocus"}, xvfb.display));
        front = stackIndex(order, mainId) < stackIndex(order, coverId) && focus == mainId;
        if (!front) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(front) << "main " << mainId.toStdString() << " at " << stackIndex(order, mainId) << ", cover "
                       << coverId.toStdString() << " at " << stackIndex(order, coverId) << ", focus "
                       << focus.toStdString();
    const QString folder = QString(PM_TEST_BIN_DIR) + "/../tests/output/app";
    QDir().mkpath(folder);
    run("import", {"-silent", "-window", "root", folder + "/second_start.png"}, xvfb.display);

    cover.kill();
    cover.waitForFinished(10000);
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(first->waitForFinished(kTimeoutMs));
    EXPECT_EQ(first->exitCode(), 0);
}

// "Open with" from a file manager: the pictures named on the command line are added to the image
// list, and a second start with pictures passes them to the running program and ends.
TEST_F(ProgramTest, PicturesNamedOnTheCommandLineAreAddedAlsoByASecondStart) {
    const QString first = home.filePath("first picture.png"), second = home.filePath("second.png");
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(first));
    ASSERT_TRUE(QImage(32, 32, QImage::Format_RGB32).save(second));
    QProcess* program = start({first});
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    ASSERT_TRUE(waitForLogLine(program, "fileLoadingProgress " + first)) << faultReportsText();

    QProcess* again = start({QUrl::fromLocalFile(second).toString()});
    ASSERT_TRUE(again->waitForFinished(kTimeoutMs));
    EXPECT_EQ(again->exitCode(), 0);
    ASSERT_TRUE(waitForLogLine(program, "fileLoadingProgress " + second)) << faultReportsText();
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    QFile saved(data + "/localRes.json");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QStringList listed;
    for (const QJsonValue& entry : QJsonDocument::fromJson(saved.readAll())["RootFolder"]["RootRes"].toArray())
        listed << entry["path"].toString();
    EXPECT_EQ(listed, QStringList({first, second}));
}

TEST_F(ProgramTest, TerminationSavesTheImageListAndEndsNormally) {
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    QFile list(data + "/localRes.json");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("RootFolder"));
    EXPECT_FALSE(QFile::exists(data + "/NuvrelPixelmend.lock"));
}

// A start whose settings remember "yes" to the previous images, with the last run's list in the data
// folder: the pictures are loaded under the modal loading dialog, which closes by itself at the end,
// and the preview player, made only after the window's first expose, is made all the same (the
// dialog's loop delivers that expose). The list saved at the quit names the pictures again.
TEST_F(ProgramTest, ARememberedYesLoadsThePreviousImagesAndTheLoadingDialogClosesByItself) {
    seedSettings({{"loadPreResTip", false}, {"loadPreResource", true}});
    const QString pictures = home.filePath("pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    QStringList files;
    QJsonArray entries;
    for (const char* name : {"earlier.png", "earlier.jpg"}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(30, 160, 90));
        const QString path = pictures + "/" + name;
        ASSERT_TRUE(picture.save(path));
        files << path;
        entries.append(QJsonObject{{"path", path}, {"owner", ""}});
    }
    QFile previous(data + "/localRes.json");
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write(QJsonDocument(QJsonObject{{"RootFolder", QJsonObject{{"RootRes", entries}}}}).toJson());
    previous.close();

    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_TRUE(waitForLogLine(program, "showProcessWid() exec end")) << "the loading dialog never closed";
    ASSERT_TRUE(waitForLogLine(program, "preview player ready")) << "no preview player";
    const QString log = onlyLogText();
    for (const QString& file : files)
        EXPECT_TRUE(log.contains("fileLoadingProgress " + file)) << file.toStdString();
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitCode(), 0);

    QFile saved(data + "/localRes.json");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QStringList listed;
    const QJsonArray savedEntries =
        QJsonDocument::fromJson(saved.readAll())["RootFolder"]["RootRes"].toArray();
    for (const QJsonValue& entry : savedEntries) listed << entry["path"].toString();
    EXPECT_EQ(listed, files);
}

TEST_F(ProgramTest, ALockLeftByADeadProcessIsFreed) {
    ASSERT_TRUE(QDir().mkpath(data));
    // A child takes the lock and dies holding it.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(data + "/NuvrelPixelmend.lock");
        lock.setStaleLockTime(0);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(data + "/NuvrelPixelmend.lock"));

    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitCode(), 0);
}

// A loopback port that takes connections and never answers them.
class SilentServer {
public:
    SilentServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~SilentServer() {
        for (int client : clients) ::close(client);
        if (fd >= 0) ::close(fd);
    }
    // Waits for a client and keeps its connection open, unanswered.
    bool acceptOne(int timeoutMs) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) != 1) return false;
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return false;
        clients.push_back(client);
        return true;
    }
    int fd = -1;
    int port = 0;
    std::vector<int> clients;
};

TEST_F(ProgramTest, TheQuitRequestAbandonsAServerFetchThatGetsNoAnswer) {
    SilentServer server;
    ASSERT_GT(server.port, 0);
    QProcess* program =
        start({}, {QString("PIXELMEND_UPGRADE_INFO_URL=http://127.0.0.1:%1/upgrade-info.json").arg(server.port)});
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    // A request for the update addresses is on its way: its answer would never come, and each of
    // its attempts would wait for the transfer time-out.
    ASSERT_TRUE(server.acceptOne(kTimeoutMs)) << "the program asked for no update addresses";
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}

TEST_F(ProgramTest, WithoutOpenGL33TheDriverMessageEndsTheProgram) {
    // Mesa then offers no 3.3 core context.
    QProcess* program = start({}, {"MESA_GL_VERSION_OVERRIDE=3.0"});
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    // The splash comes first, before the driver is asked; the message replaces it.
    const QString message = waitForWindowOfWidth(program->processId(), 560);
    ASSERT_FALSE(message.isEmpty()) << "no driver message";
    EXPECT_EQ(visibleWindows(program->processId()), QStringList{message})
        << "the splash stayed beside the message";
    run("xdotool", {"windowfocus", "--sync", message}, xvfb.display);
    run("xdotool", {"key", "Return"}, xvfb.display);
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 255);  // -1
}

// The splash is on the screen (exposed and painted) before the GL driver is loaded for the first
// GL display, which on a software renderer is the longest step of start-up; the log keeps the order.
TEST_F(ProgramTest, TheSplashIsOnTheScreenBeforeTheGLDisplayOpens) {
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit());
    const QString text = onlyLogText();
    const qsizetype splash = text.indexOf("splash shown (exposed)");
    const qsizetype display = text.indexOf("[EGL]display ");
    ASSERT_GE(display, 0) << "no GL display in the log";
    ASSERT_GE(splash, 0) << "the log does not say the splash was shown";
    EXPECT_LT(splash, display) << "the GL display opened before the splash was on the screen";
    EXPECT_EQ(text.count("splash shown"), 1);
}

// The loading thread's engine library (ONNX Runtime) loads only once the GUI thread has loaded the GL
// driver for its display: both loads hold the dynamic loader's lock, and the window waits for the GL
// set-up, not for the engine. A later start (the devices recorded by the first) reaches the engine
// soonest, so that is the start whose log is read.
TEST_F(ProgramTest, ALaterStartLoadsTheEngineLibraryAfterTheGLDriver) {
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit());
    for (const QString& name : logFiles("*.log")) ASSERT_TRUE(QFile::remove(data + "/PixelmendLog/" + name));
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit());
    const QString text = onlyLogText();
    const qsizetype display = text.indexOf("[EGL]display ");
    const qsizetype engine = text.indexOf("Loading library... ");
    ASSERT_GE(display, 0) << "no GL display in the log";
    ASSERT_GE(engine, 0) << "the log does not say the engine library loaded";
    EXPECT_LT(display, engine) << "the engine library loaded before the GL driver";
}

// The main window is built while the splash waits out its delay after start-up, not after it closed.
TEST_F(ProgramTest, TheMainWindowIsBuiltWhileTheSplashStillShows) {
    QProcess* program = nullptr;
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit(&program));
    EXPECT_EQ(program->exitCode(), 0);
    const QString text = onlyLogText();
    const qsizetype built = text.indexOf("main window built ahead");
    const qsizetype closed = text.indexOf("finish splashscreen");
    ASSERT_GE(closed, 0) << "the log does not say the splash closed";
    ASSERT_GE(built, 0) << "the main window was not built ahead";
    EXPECT_LT(built, closed) << "the main window was built after the splash closed";
    EXPECT_EQ(text.count("main window built ahead"), 1);
}

// A later start builds its main window before the loading thread's end reaches the GUI thread when
// that thread's environment step (theme, settings, engines, the model check: its last line says the
// model managers load) comes while the GL set-up, which runs on a thread of its own, still runs: beside
// that set-up and the loading thread's engine and plug-ins. When the step comes later (the GUI thread
// waits no longer than the set-up, and says so), the window is built at the end of start-up, as
// before. Either way it is built once and shown after that end.
TEST_F(ProgramTest, ALaterStartBuildsTheMainWindowBeforeTheLoadingThreadEnds) {
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit());
    for (const QString& name : logFiles("*.log")) ASSERT_TRUE(QFile::remove(data + "/PixelmendLog/" + name));
    QProcess* program = nullptr;
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit(&program));
    EXPECT_EQ(program->exitCode(), 0);
    const QString text = onlyLogText();
    const qsizetype environment = text.indexOf("Load Ai model managers");
    const qsizetype built = text.indexOf("main window built ahead");
    const qsizetype end = text.indexOf("prepare init while the splash shows");
    const qsizetype shown = text.indexOf("main window shown");
    ASSERT_GE(environment, 0) << "the log does not say the model managers load";
    ASSERT_GE(built, 0) << "the main window was not built ahead";
    ASSERT_GE(end, 0) << "the log does not say the loading thread's end reached the GUI thread";
    ASSERT_GE(shown, 0) << "the log does not say the main window was shown";
    EXPECT_LT(environment, built) << "the window was built before the loading thread's environment step";
    if (text.contains("GL set-up over before the window's prerequisites")) {
        EXPECT_LT(end, built) << "the window was built beside the GL set-up without its prerequisites";
    } else {
        EXPECT_LT(built, end) << "the window waited for the loading thread's end";
    }
    EXPECT_LT(end, shown) << "the window was shown before the loading thread's end";
    EXPECT_EQ(text.count("main window built ahead"), 1);
}

// A later start whose model check fails: the model folder holds the face detector's catalogue as a
// download leaves it, which reads, beside version records that do not. The loading thread then never
// reaches the engine, so the window's build beside the GL set-up never gets what it waits for: the GUI
// thread goes on once the GL set-up has ended, builds no window and shows the missing-files message,
// alone, whose own event loop reads a quit request; the program ends with 0.
TEST_F(ProgramTest, ALaterStartWhoseModelCheckFailsShowsTheMissingFilesMessageAndEnds) {
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit());
    for (const QString& name : logFiles("*.log")) ASSERT_TRUE(QFile::remove(data + "/PixelmendLog/" + name));
    const QString catalogue = data + "/model/yolo_v2";
    ASSERT_TRUE(QDir().mkpath(catalogue));
    ASSERT_TRUE(
        QFile::copy(QString(PM_TEST_BIN_DIR) + "/model/yolo_v2/config.json", catalogue + "/config.json"));
    QFile records(catalogue + "/updateinfo.json");
    ASSERT_TRUE(records.open(QIODevice::WriteOnly));
    ASSERT_EQ(records.write("{\"models\": ["), 12);
    records.close();

    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    const QString message = waitForWindowOfWidth(program->processId(), 560);
    ASSERT_FALSE(message.isEmpty()) << "no missing-files message";
    EXPECT_EQ(visibleWindows(program->processId()), QStringList{message})
        << "another window beside the message";
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    const QString text = onlyLogText();
    EXPECT_TRUE(text.contains("Check model info for yolo failed"))
        << "the model check did not fail as set up";
    EXPECT_FALSE(text.contains("Load Ai model managers")) << "the model loading reached the engine";
    EXPECT_TRUE(text.contains("GL set-up over before the window's prerequisites"));
    EXPECT_FALSE(text.contains("main window built ahead"));
    EXPECT_FALSE(text.contains("main window shown"));
    EXPECT_TRUE(logFiles("*.dmp").isEmpty()) << "a fault report was written:\n" << faultReportsText();
}

// OpenCV's codec module and the libraries it brings are not loaded before the first window: with
// no picture in the list, the open window has still not decoded one.
TEST_F(ProgramTest, TheMainWindowOpensWithoutTheImageCodecModule) {
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    QFile maps(QString("/proc/%1/maps").arg(program->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    EXPECT_TRUE(mapped.contains("libopencv_core.so")) << "not the program's own mappings";
    EXPECT_FALSE(mapped.contains("libopencv_imgcodecs.so"));
    EXPECT_FALSE(mapped.contains("libgdal.so"));
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitCode(), 0);
}

// Libraries only some files or effects need come on first use, not with the program: FFmpeg's
// (and the hundred they bring) with the first media file, libheif (with the codecs only it brings)
// with the first HEIF picture, OpenColorIO (with its module and what only it brings) with the first
// colour configuration, OpenCV's calib3d and photo modules (with features2d and flann, which only
// calib3d brings) with the first face restored, crypto++ (with the package cipher's module) with the
// first package read or written, Exiv2 (with the EXIF module) with the first EXIF block or ICC
// profile read. The open window, which has shown no picture and no effect and opened no package, has
// none mapped.
TEST_F(ProgramTest, TheMainWindowOpensWithoutTheLibrariesOfFirstUse) {
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    QFile maps(QString("/proc/%1/maps").arg(program->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    EXPECT_TRUE(mapped.contains("libQt6Widgets.so")) << "not the program's own mappings";
    for (const char* library :
         {"libavutil.so", "libavcodec.so", "libavformat.so", "libavfilter.so", "libswscale.so",
          "libswresample.so", "libheif.so", "libx265.so", "libaom.so", "libdav1d.so", "libde265.so",
          "libOpenColorIO.so", "libOcioTables.so", "libyaml-cpp.so", "libpystring.so", "libopencv_calib3d.so",
          "libopencv_photo.so", "libopencv_features2d.so", "libopencv_flann.so", "libcrypto++.so",
          "libPackageAes.so", "libexiv2.so", "libExifExiv2.so"}) {
        EXPECT_FALSE(mapped.contains(QString("/") + library)) << library;
    }
    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitCode(), 0);
}

// Neither program records a library of first use as needed, so the loader never maps one at start.
TEST(ProgramFiles, NeitherProgramNeedsTheLibrariesOfFirstUse) {
    for (const char* name : {"Pixelmend", "pixelmend-cli"}) {
        QProcess readelf;
        readelf.start("readelf", {"--dynamic", QString(PM_TEST_BIN_DIR) + "/" + name});
        ASSERT_TRUE(readelf.waitForFinished(kTimeoutMs));
        ASSERT_EQ(readelf.exitCode(), 0) << name;
        const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
        EXPECT_TRUE(dynamic.contains("(NEEDED)") && dynamic.contains("[libQt6Core.so.6]")) << name;
        const QRegularExpression firstUse(
            "\\[lib(av[a-z]+|sw(scale|resample)|heif|OpenColorIO|crypto\\+\\+|exiv2)\\.so");
        const QRegularExpressionMatch needed = firstUse.match(dynamic);
        EXPECT_FALSE(needed.hasMatch()) << name << " needs " << needed.captured().toStdString();
    }
}

TEST_F(ProgramTest, ACrashReporterRunsBesideTheProgramAndWritesNoLog) {
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    const QStringList logsBefore = logFiles("*.log");

    QProcess* reporter =
        start({"Crash Reporter", data + "/PixelmendLog/x.dmp", data + "/PixelmendLog/x.log"});
    ASSERT_TRUE(reporter->waitForStarted(kTimeoutMs));
    const QString dialog = waitForWindow(reporter->processId());
    ASSERT_FALSE(dialog.isEmpty()) << "the reporter showed nothing";
    EXPECT_EQ(logFiles("*.log"), logsBefore);
    run("xdotool", {"windowfocus", "--sync", dialog}, xvfb.display);
    run("xdotool", {"key", "Return"}, xvfb.display);
    ASSERT_TRUE(reporter->waitForFinished(kTimeoutMs));
    EXPECT_EQ(reporter->exitCode(), 0);
    EXPECT_EQ(program->state(), QProcess::Running);

    ASSERT_TRUE(sendQuit());
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitCode(), 0);
}

// The command line of a process, arguments split at NUL.
QStringList commandLineOf(pid_t pid) {
    QFile file(QString("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList args;
    for (const QByteArray& part : file.readAll().split('\0')) args << QString::fromLocal8Bit(part);
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    return args;
}

pid_t parentOf(pid_t pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    const int close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toInt() : -1;
}

// A reporter started by a fault is this test's child (as subreaper): any found is a failure, and is
// ended here, by its PID, since it may show nothing on a display that is gone.
void EndCrashReporters() {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || parentOf(pid) != ::getpid() || commandLineOf(pid).value(1) != "Crash Reporter") continue;
        ADD_FAILURE() << "a crash reporter was started";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

TEST_F(ProgramTest, AFaultWritesAReportAndStartsTheCrashReporter) {
    // The reporter is the crashed program's child: as subreaper this test inherits and ends it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId(), kMainWindowWidth).isEmpty());
    ::kill(static_cast<pid_t>(program->processId()), SIGSEGV);
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);

    const QStringList reports = logFiles("*.dmp");
    ASSERT_EQ(reports.size(), 1);
    const QString report = data + "/PixelmendLog/" + reports.first();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("signal: SIGSEGV (11)"));
    const QString log = data + "/PixelmendLog/" + logFiles("*.log").value(0);

    pid_t reporter = -1;
    QStringList args;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (reporter < 0 && std::chrono::steady_clock::now() < end) {
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool isPid = false;
            const pid_t pid = entry.toInt(&isPid);
            if (!isPid || parentOf(pid) != ::getpid()) continue;
            const QStringList line = commandLineOf(pid);
            if (line.size() >= 2 && line.at(1) == "Crash Reporter") {
                reporter = pid;
                args = line;
            }
        }
        if (reporter < 0) std::this_thread::sleep_for(100ms);
    }
    ASSERT_GT(reporter, 0) << "no crash reporter started";
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args.at(2), report);
    EXPECT_EQ(args.at(3), log);
    // It shows its dialog; then it is ended by its PID.
    EXPECT_FALSE(waitForWindow(reporter).isEmpty());
    ::kill(reporter, SIGKILL);
    ::waitpid(reporter, nullptr, 0);
}

// The X server going away during start-up, a table of moments after the splash shows (the
// loading thread starts right after it and runs beside the GL set-up): Qt's X platform ends the
// program with exit(1), which must not destroy the static objects under the threads still running
// (the loading thread, the device creator's, the font list's), or Xlib meets the break first and its
// handler ends the program. The program ends at once and says which way, by itself, not by a signal,
// with a non-zero code, leaves no fault report and keeps a settings file that still reads as JSON.
class ProgramXServerLossTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramXServerLossTest, EndsTheProgramWithoutAFaultOrAHang) {
    // A fault would start the crash reporter as the program's child: as subreaper this test ends it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    errorChannel = QProcess::ForwardedOutputChannel;
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_FALSE(waitForWindow(program->processId()).isEmpty()) << "no splash";
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ::kill(xvfb.pid, SIGTERM);
    ::waitpid(xvfb.pid, nullptr, 0);
    xvfb.pid = -1;

    const bool ended = program->waitForFinished(kTimeoutMs);
    EndCrashReporters();
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended by a signal:\n" << faultReportsText();
    if (program->exitStatus() == QProcess::NormalExit) {
        EXPECT_NE(program->exitCode(), 0);
    }
    EXPECT_TRUE(logFiles("*.dmp").isEmpty()) << "a fault report was written:\n" << faultReportsText();
    // Ended at once: Qt's exit cut short (the log says so), or by one of the lines below.
    const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
    const QString log = onlyLogText();
    const bool cutShort = log.contains("exit during start-up: ending without waiting for the loading thread") ||
                          log.contains("exit during the run: ending without destroying what running threads use");
    // Xlib's handler, the round trip before a window surface, or the fault handler finding the
    // connection closed.
    const bool endedByAHandler = errors.contains("The X11 connection") && errors.contains("ending at once");
    EXPECT_TRUE(cutShort || endedByAHandler) << "exit destroyed the static objects under the running threads; error "
                                       << "output:\n" << errors.toStdString() << faultReportsText();
    QFile config(data + "/config.json");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    QJsonDocument::fromJson(config.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
}

// SIGTERM at moments of a later start (the data folder of a finished first start), each a line of
// the log and a pause after it: sent while the loading thread runs beside the GL set-up, while the
// font list is read on its own thread, while the main window is built ahead and in the short time
// between its building and its show. The GUI thread reads the signal at its event loop's next
// pass, so the early ones too are handled with the window built but still the window factory's.
// The program ends by itself, with code 0 as for a SIGTERM after the window opened, leaves no fault
// report, no heap error on its error output, and keeps the settings and the image list of the
// first start.
struct TerminationMoment {
    const char* name;
    const char* logLine;
    int pauseMs;
};

void PrintTo(const TerminationMoment& moment, std::ostream* out) {
    *out << moment.name;
}

class ProgramTerminationDuringStartUpTest : public ProgramTest,
                                            public ::testing::WithParamInterface<TerminationMoment> {};

TEST_P(ProgramTerminationDuringStartUpTest, EndsNormallyWithoutAFault) {
    const TerminationMoment moment = GetParam();
    ASSERT_NO_FATAL_FAILURE(runToTheMainWindowAndQuit());
    QFile firstList(data + "/localRes.json");
    ASSERT_TRUE(firstList.open(QIODevice::ReadOnly));
    ASSERT_TRUE(firstList.readAll().contains("RootFolder"));
    for (const QString& name : logFiles("*")) ASSERT_TRUE(QFile::remove(data + "/PixelmendLog/" + name));

    // A fault would start the crash reporter as the program's child: as subreaper this test ends it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    errorChannel = QProcess::SeparateChannels;
    QProcess* program = start();
    ASSERT_TRUE(program->waitForStarted(kTimeoutMs));
    ASSERT_TRUE(waitForLogLine(program, moment.logLine)) << "the log never said: " << moment.logLine;
    std::this_thread::sleep_for(std::chrono::milliseconds(moment.pauseMs));
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    const bool ended = program->waitForFinished(kTimeoutMs);
    EndCrashReporters();
    ASSERT_TRUE(ended) << "the program did not end";
    const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended by a signal; error output:\n"
                                                           << errors.toStdString();
    if (program->exitStatus() == QProcess::NormalExit) {
        EXPECT_EQ(program->exitCode(), 0);
    }
    EXPECT_FALSE(errors.contains("malloc")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("AddressSanitizer")) << errors.toStdString();
    EXPECT_TRUE(logFiles("*.dmp").isEmpty()) << "a fault report was written:\n" << faultReportsText();
    EXPECT_FALSE(QFile::exists(data + "/NuvrelPixelmend.lock"));

    QFile config(data + "/config.json");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    QJsonDocument::fromJson(config.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    QFile list(data + "/localRes.json");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("RootFolder"));
}

INSTANTIATE_TEST_SUITE_P(
    LaterStart, ProgramTerminationDuringStartUpTest,
    ::testing::Values(TerminationMoment{"SplashShown", "splash shown (exposed)", 0},
                      TerminationMoment{"PluginsLoaded", "plugin load done", 0},
                      TerminationMoment{"WindowBeingBuilt", "prepare init while the splash shows", 0},
                      TerminationMoment{"WindowBuilt", "main window built ahead", 0},
                      TerminationMoment{"WindowBuilt10ms", "main window built ahead", 10},
                      TerminationMoment{"WindowBuilt25ms", "main window built ahead", 25},
                      TerminationMoment{"SplashClosing", "finish splashscreen", 0}),
    [](const ::testing::TestParamInfo<TerminationMoment>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(AfterTheSplash, ProgramXServerLossTest,
                         ::testing::Values(0, 100, 200, 300, 450, 600, 800, 1000, 1300, 1600),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

}  // namespace
