// Start-up steps in process: the load-progress manager fed real progress records, the restart,
// install.json, the user-settings initialisation, sample pictures, the image-open function and
// the fatal log line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <thread>

#include "src/app/app/AppUpdateApplication.h"
#include "src/app/app/AppUpdates.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/FontFamilies.h"
#include "src/app/services/SystemHelpers.h"
#include "src/app/services/TrackingLink.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/foundation/log/CLog.h"
#include "src/model/pluginitems/ApplicationInitProgress.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "tests/app/app/InitCounter.h"
#include "src/ui/kit/AppVersion.h"
#include "src/ui/kit/CDeviceRamPlot.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/KitServices.h"
#include "src/app/loadprocess/CStartWindow.h"
#include "src/app/loadprocess/LoadProcessManager.h"
#include "src/foundation/utils/JsonConfigurations.h"

// Runs the pieces of start-up inside the test process: progress records drive LoadProcessManager,
// temporary folders hold the settings, and CNuvrelApp's steps are called one by one. A single
// application object serves every case, so the fixture puts back what it changes there, and hooks
// that point into a fixture are taken out before it ends. Records sent from another thread arrive
// as queued events, which is why cases run the event loop, or flush one receiver's events, before
// they check a result. Later cases cover image buffers, adapter lists and the services handed to
// the widget kit.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Makes the application on the first call and returns that same object from then on; it is never
// deleted. A case that needs a Qt application calls this first.
CNuvrelApp* app() {
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    // Stands before the static below, so the wiring is in place when the constructor runs for the
    // first time.
    WireProgram();
    static CNuvrelApp* instance = new CNuvrelApp(argc, argv);
    return instance;
}

// Gives each case its own home, cache and data folders, an own settings file and a record of the
// log lines written meanwhile.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The environment is redirected before any path is asked for, so defaults derived from the
        // home and cache folders land in the temporary folder.
        qputenv("HOME", dir.filePath("home").toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
        app()->setDataFolder(dir.filePath("data"));
        QDir().mkpath(dir.filePath("data"));
        path = dir.filePath("data/config.json");
        // The hook captures this, so TearDown has to remove it before the fixture is destroyed.
        CLogSetLogFunc([this](const CLogRecord& record) { lines.push_back(record); });
        // The application object is shared by every case: what one detects stays out of the next.
        environment = app()->getInferenceEnvironment();
    }

    void TearDown() override {
        // Puts back the copy taken in SetUp, so devices found by one case are unknown to the next.
        app()->getInferenceEnvironment() = environment;
        app()->clearFatalEnd();
        // The store source and the log hook both capture the fixture; left in place they would
        // refer to a destroyed object.
        ConfigWin::getInstance()->setStoreSource(nullptr);
        CLogSetLogFunc(nullptr);
    }

    // Writes text as the settings file and makes it the store in use. It returns void because the
    // ASSERT macros need that, and a failed one leaves only this helper, not the calling test.
    void load(const char* text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing flushes the text to disk before Load opens the same path.
        file.close();
        store = CJsonConfigurations::Create();
        store->Load(path.toStdString());
        ConfigWin::getInstance()->setStoreSource([this] { return store; });
    }

    // Reads the file again on each call, so a check through it proves that a setting reached the
    // disk. A file that cannot be opened gives an empty object.
    QJsonObject file() const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Matches the level exactly but only the start of the message, so a test can leave out the
    // parts that vary.
    bool logged(LOGLEVEL level, const QString& start) const {
        for (const auto& line : lines) {
            if (line.level == level && QString::fromStdString(line.message).startsWith(start)) return true;
        }
        return false;
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<CJsonConfigurations> store;
    std::vector<CLogRecord> lines;
    InferenceEnvironment environment;
};

// Reports as the data object's loading thread does, on a thread of its own.
void report(LoadProcessManager* manager, const std::vector<int>& steps, bool environmentReady = true,
            const std::string& message = std::string()) {
    // The join means that all records have been sent when report returns, which also makes the
    // captures by reference valid. The receiver handles them later, on the calling thread, when
    // its events run.
    std::thread([&] {
        ApplicationInitProgress progress(&LoadProcessManager::ApplicationInitProgressCallback, manager);
        for (int step : steps) {
            if (step == ProgressBase::PROGRESSING) {
                // Lives only for this iteration, so it is detached again right after Notify;
                // otherwise progress would keep a pointer to a dead object.
                PluginLoadingProgress sub(nullptr, nullptr);
                sub.SetPlugin("T", "N");
                progress.SetStatus(step);
                progress.SetSubProgress(&sub);
                progress.Notify();
                progress.SetSubProgress(nullptr);
                continue;
            }
            progress.SetStatus(step);
            // The extra fields go with the exception record only, and have to be set before Notify
            // hands the record over.
            if (step == ProgressBase::EXCEPTION) {
                progress.environmentReady = environmentReady;
                progress.SetMessage(message);
            }
            progress.Notify();
        }
    }).join();
}

TEST_F(StartupTest, SplashShowsPluginsThenClosesAndInitRuns) {
    app();
    LoadProcessManager manager;
    InitCounter target;
    manager.setInitTarget(&target);
    // Start opens the splash and the plugin record changes its text; without an end record the
    // splash then stays up for the checks.
    report(&manager, {ProgressBase::START, ProgressBase::PROGRESSING});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return manager.getSplash() && manager.getSplash()->isVisible(); }, 10000));
    // Started once the splash is seen up: no longer than it really was up.
    QElapsedTimer sinceShown;
    sinceShown.start();
    // "T" and "N" from the sub-progress come out joined as "T-N".
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager.getSplash()->messageLabel()->getText() == "Load Plugin T-N"; }, 10000));
    EXPECT_EQ(manager.getSplash()->messageLabel()->getTextColor(), QColor(255, 255, 255));
    // The picture is scaled to the splash's design size.
    EXPECT_EQ(manager.getSplash()->pixmap().width(), int(700 * manager.getSplash()->scale()));
    // For a person to look at.
    QDir().mkpath(QString(PM_TEST_BIN_DIR) + "/../tests/output/app");
    manager.getSplash()->grab().save(QString(PM_TEST_BIN_DIR) + "/../tests/output/app/splash.png");

    // The end comes before the splash's least time is over (unless this machine took that long to
    // get here): the splash outlives the end, and stays until that time is over.
    const bool endBeforeLeastTime = sinceShown.elapsed() < LoadProcessManager::kLeastShowMs / 2;
    report(&manager, {ProgressBase::DONE});
    // Only the end is handled here, no timer.
    QCoreApplication::sendPostedEvents(&manager, QEvent::MetaCall);
    if (endBeforeLeastTime) {
        // The end has been handled by now but no timer has, so a splash that is already gone was
        // closed without regard to its least time.
        EXPECT_NE(manager.getSplash(), nullptr) << "closed as soon as the end arrived";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.calls == 1; }, 10000));
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(sinceShown.elapsed(), LoadProcessManager::kLeastShowMs * 95 / 100)
        << "closed before its least time";
    EXPECT_EQ(manager.getSplash(), nullptr);
    // Time for a second, unwanted call of init to show itself before the count is read again.
    QTest::qWait(200);
    EXPECT_EQ(target.calls, 1);
}

// Before the GL driver loads, start-up shows the splash without an event loop: showSplash returns
// with the splash on the X server, painted, and the later start record keeps that splash.
TEST_F(StartupTest, ShowSplashReturnsWithTheSplashPaintedOnTheScreen) {
    app();
    LoadProcessManager manager;
    InitCounter target;
    manager.setInitTarget(&target);
    // Called directly on this thread, without any progress record.
    manager.showSplash();
    CStartWindow* splash = manager.getSplash();
    ASSERT_NE(splash, nullptr);
    // Exposed means that the window system has the window on the screen, not merely that show was
    // called.
    ASSERT_TRUE(splash->windowHandle() && splash->windowHandle()->isExposed());
    // What the X server has at the splash's place, with no event processed since.
    const QRect frame = splash->frameGeometry();
    // Window id 0 stands for the whole screen, so this reads what is displayed at that place,
    // whichever window drew it.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // Renders the widget anew as the reference. Both pictures are brought to the same format so
    // that their pixels can be compared directly.
    const QImage drawn = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QString(PM_TEST_BIN_DIR) + "/../tests/output/app");
    shown.save(QString(PM_TEST_BIN_DIR) + "/../tests/output/app/splash_before_gl.png");
    ASSERT_EQ(shown.size(), drawn.size());
    double difference = 0;
    QSet<QRgb> colours;
    // Taking every third row and column compares about one pixel in nine, which is enough for an
    // average and much faster.
    for (int y = 0; y < shown.height(); y += 3) {
        for (int x = 0; x < shown.width(); x += 3) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            colours.insert(a);
            difference +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // The number of samples, each side divided by 3 and rounded up: a width of 700 gives 702 / 3 =
    // 234 columns, from 0 to 699.
    const double pixels = double((shown.width() + 2) / 3) * ((shown.height() + 2) / 3);
    // Without this, two equally blank pictures would pass the comparison below.
    EXPECT_GT(colours.size(), 16) << "the screen shows no picture at the splash's place";
    // The mean difference per colour channel, on a scale of 0 to 255. The small allowance takes up
    // rounding in the screen's colours.
    EXPECT_LT(difference / pixels / 3, 4.0) << "the screen differs from the splash";

    report(&manager, {ProgressBase::START, ProgressBase::PROGRESSING});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return splash->messageLabel()->getText() == "Load Plugin T-N"; }, 10000));
    // Same pointer and same place: the start record adopts the splash that is already up.
    EXPECT_EQ(manager.getSplash(), splash) << "the start record made a second splash";
    EXPECT_EQ(splash->frameGeometry(), frame);
    report(&manager, {ProgressBase::DONE});
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.calls == 1; }, 10000));
    EXPECT_EQ(manager.getSplash(), nullptr);
}

// A good end of start-up lets the target build its window while the splash still shows (here within
// the splash's least time); the splash then closes and init follows, once.
TEST_F(StartupTest, TheTargetPreparesWhileTheSplashShowsThenInitRunsAfterItCloses) {
    app();
    LoadProcessManager manager;
    InitCounter target;
    manager.setInitTarget(&target);
    bool splashAtPrepare = false;
    // Notes whether the splash was visible at the moment of the call, which could not be found out
    // afterwards.
    target.onPrepare = [&] { splashAtPrepare = manager.getSplash() && manager.getSplash()->isVisible(); };
    report(&manager, {ProgressBase::START});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return manager.getSplash() && manager.getSplash()->isVisible(); }, 10000));
    report(&manager, {ProgressBase::DONE});
    // Only the end record is handled: the preparation comes with it, before any timer.
    QCoreApplication::sendPostedEvents(&manager, QEvent::MetaCall);
    // Init is not in the list yet, so preparation does not wait for the splash to close.
    EXPECT_EQ(target.order, QStringList{"prepare"});
    EXPECT_TRUE(splashAtPrepare) << "prepared without the splash on the screen";
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.calls == 1; }, 10000));
    EXPECT_EQ(target.order, (QStringList{"prepare", "init"}));
    EXPECT_EQ(manager.getSplash(), nullptr);
    QTest::qWait(200);
    // After the extra wait the order is unchanged, so neither step ran twice.
    EXPECT_EQ(target.order, (QStringList{"prepare", "init"}));
}

// The splash stays up a least time from its show, not a delay from the end: an end that comes after
// that time closes it at once, with the target prepared first, and init follows at the next pass of
// the event loop (the window built while start-up loaded waits for no timer).
TEST_F(StartupTest, AnEndAfterTheSplashsLeastTimeClosesItAtOnce) {
    app();
    LoadProcessManager manager;
    InitCounter target;
    manager.setInitTarget(&target);
    bool splashAtPrepare = false;
    target.onPrepare = [&] { splashAtPrepare = manager.getSplash() && manager.getSplash()->isVisible(); };
    manager.showSplash();
    ASSERT_NE(manager.getSplash(), nullptr);
    // 50 ms beyond the least time, so no waiting is left when the end arrives.
    QTest::qWait(LoadProcessManager::kLeastShowMs + 50);
    // Both records are queued before either is handled, so the whole start-up passes in the one
    // flush that follows.
    report(&manager, {ProgressBase::START, ProgressBase::DONE});
    // Only the records are handled, no timer.
    QCoreApplication::sendPostedEvents(&manager, QEvent::MetaCall);
    EXPECT_TRUE(splashAtPrepare) << "prepared without the splash on the screen";
    EXPECT_EQ(manager.getSplash(), nullptr) << "the splash waited for a timer after the end";
    // Init is missing on purpose here: it has been queued for the target, and only the manager's
    // events were flushed.
    EXPECT_EQ(target.order, QStringList{"prepare"});
    // Delivers the queued call to the target alone, which shows that init needs an event pass but
    // no timer.
    QCoreApplication::sendPostedEvents(&target, QEvent::MetaCall);
    EXPECT_EQ(target.order, (QStringList{"prepare", "init"}));
    QTest::qWait(200);
    EXPECT_EQ(target.order, (QStringList{"prepare", "init"}));
}

// Feeds a failing start-up; init must never run, the splash must be gone and the failure told.
void expectFailedStartUp(const std::vector<int>& steps, bool environmentReady, const QString& message) {
    LoadProcessManager manager;
    InitCounter target;
    manager.setInitTarget(&target);
    QStringList failures;
    // The target serves as the connection's context, so the connection ends with it.
    QObject::connect(&manager, &LoadProcessManager::startupFailed, &target,
                     [&failures](const QString& text) { failures << text; });
    report(&manager, steps, environmentReady, message.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10000));
    // The failure has been told already; the extra time would let a wrongly scheduled init run
    // before the counts are checked.
    QTest::qWait(200);
    EXPECT_EQ(target.calls, 0);
    EXPECT_EQ(target.prepares, 0) << "a failed start-up had its window built";
    EXPECT_EQ(manager.getSplash(), nullptr);
    // Comparing the whole list checks the text and also that the failure was told once.
    EXPECT_EQ(failures, QStringList{message});
}

// The end record still follows the undefined step, so the manager has to remember the failure
// instead of judging by the last record. The message is empty.
TEST_F(StartupTest, AnUndefinedStepBeforeTheEndNeverRunsInit) {
    app();
    expectFailedStartUp({ProgressBase::START, ProgressBase::UNDEFINED, ProgressBase::DONE}, true, QString());
}

// The environment itself declines, with no text given, and that alone must stop the start-up.
TEST_F(StartupTest, ADecliningEnvironmentNeverRunsInit) {
    app();
    expectFailedStartUp({ProgressBase::START, ProgressBase::EXCEPTION}, false, QString());
}

// Here the environment is ready and the failure comes from an exception, whose text has to reach
// the listener unchanged.
TEST_F(StartupTest, AnExceptionOnTheLoadingThreadEndsStartUpWithItsMessage) {
    app();
    expectFailedStartUp({ProgressBase::START, ProgressBase::EXCEPTION}, true, "broken");
}

TEST_F(StartupTest, QuietModeShowsNoSplashButRunsInit) {
    app();
    LoadProcessManager manager;
    InitCounter target;
    manager.setInitTarget(&target);
    // Has to be set before the splash is asked for; showSplash then does nothing, and neither do
    // the progress records bring one up.
    manager.setQuietMode(true);
    manager.showSplash();
    EXPECT_EQ(manager.getSplash(), nullptr);
    report(&manager, {ProgressBase::START, ProgressBase::PROGRESSING, ProgressBase::DONE});
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.calls == 1; }, 10000));
    EXPECT_EQ(manager.getSplash(), nullptr);
}

TEST(Accessors, BeforeTheDataObjectAndWithoutHardware) {
    CNuvrelApp* a = app();
    // Without hardware whatever ran before: no detected devices, no device in use.
    const InferenceEnvironment before = a->getInferenceEnvironment();
    a->getInferenceEnvironment() = InferenceEnvironment();
    EXPECT_EQ(a->getLocalResourceManager(), nullptr);
    EXPECT_EQ(a->getHardwareIndex(), -1);
    // A name that is in no device list leaves the index at -1 instead of choosing some other
    // device.
    a->setHardwareName("GPU 9");
    EXPECT_EQ(a->getHardwareIndex(), -1);
    EXPECT_EQ(a->getPlatformNames().size(), 3u);
    EXPECT_EQ(a->getPlatformNames().at(2), "OpenVINO");
    EXPECT_EQ(a->getRuntimeAliases().size(), 7u);
    // The alias changes the version part: "tensorrt861-8.6" is looked up as "tensorrt861-rt806".
    EXPECT_EQ(a->getRuntimeAliases().at("tensorrt861-8.6"), "tensorrt861-rt806");
    EXPECT_EQ(a->getDisplayName(), "Nuvrel Pixelmend");
    // The program's life runs once per process.
    char name[] = "Pixelmend";
    char* argv[] = {name, nullptr};
    // An application object exists already, so exec answers with its own code instead of starting
    // a second life.
    EXPECT_EQ(CNuvrelApp::exec(1, argv), -19090);
    // Signals that cross threads carry registered types.
    EXPECT_TRUE(QMetaType::fromName("BlockPtr").isValid());
    // fromName finds only registered types, and a queued signal cannot carry a type that is not
    // registered.
    EXPECT_TRUE(QMetaType::fromName("std::vector<VideoAIEffect::Operation>").isValid());
    a->getInferenceEnvironment() = before;
}

TEST_F(StartupTest, TheUpdateEngineSeesTheApplicationsValues) {
    load("{}");
    AppUpdateApplication view;
    EXPECT_EQ(view.GetLanguage(), "");
    // Asking for the language must not store a default: the key is still absent after the read
    // above.
    EXPECT_FALSE(ConfigWin::getInstance()->containsKey("lang"));
    ConfigWin::getInstance()->saveString("lang", "ja");
    // The view was made before the change and still sees it, so it reads the store at each call
    // and keeps no copy.
    EXPECT_EQ(view.GetLanguage(), "ja");
    EXPECT_EQ(view.GetDataFolder(), dir.filePath("data").toStdString());
    app()->updates().setUpdateLogUrls({"https://a/log", "https://b/log"});
    EXPECT_EQ(view.GetUpdateLogUrls(), (std::vector<std::string>{"https://a/log", "https://b/log"}));
    EXPECT_EQ(view.GetUpdateServerIndex(), 0);
}

TEST(Restart, StartsOneProcessOrGivesUpAfterThreeTries) {
    int calls = 0;
    // The callback stands in for the real launch and succeeds at its first call, so the remaining
    // tries are not used and the result is 0.
    EXPECT_EQ(CNuvrelApp::restartProgram(
                  "/bin/true", [&](const QString&) { return ++calls == 1; }, 3, 1),
              0);
    EXPECT_EQ(calls, 1);
    calls = 0;
    // Every launch fails, so all three tries are used up and the result is 110.
    EXPECT_EQ(CNuvrelApp::restartProgram(
                  "/missing",
                  [&](const QString&) {
                      ++calls;
                      return false;
                  },
                  3, 1),
              110);
    EXPECT_EQ(calls, 3);
}

TEST(CommandLine, ModesAndTheirPositions) {
    // The mode word is found in second place and in mixed case.
    const AppCommandLine boss = AppCommandLine::parse({"p", "x", "BoSs"});
    EXPECT_TRUE(boss.diagnostic);
    // Only the whole word counts; a longer one that begins with it does not.
    EXPECT_FALSE(AppCommandLine::parse({"p", "bossy"}).diagnostic);
    const AppCommandLine upper = AppCommandLine::parse({"p", "RELEASE-TEST"});
    EXPECT_TRUE(upper.releaseTest);
    EXPECT_EQ(upper.modelServerIndex, -1);
    EXPECT_TRUE(upper.upgradeInfoUrl.endsWith("upgrade-info-preview.json"));
    // The number is counted from one on the command line and from zero inside, so 3 becomes index
    // 2. Without a number, or with text instead, the index is -1.
    EXPECT_EQ(AppCommandLine::parse({"p", "release-test:3"}).modelServerIndex, 2);
    EXPECT_EQ(AppCommandLine::parse({"p", "release-test:abc"}).modelServerIndex, -1);
    EXPECT_TRUE(AppCommandLine::parse({"p", "/q"}).quiet);
    // The quiet switch counts as the first argument but not behind another one; the crash
    // reporter's words below follow the same rule.
    EXPECT_FALSE(AppCommandLine::parse({"p", "boss", "/q"}).quiet);
    const AppCommandLine crash = AppCommandLine::parse({"p", "Crash Reporter", "/d.dmp"});
    EXPECT_TRUE(crash.crashReporter);
    EXPECT_EQ(crash.crashDumpPath, "/d.dmp");
    // The second path is optional and stays empty when it is not given.
    EXPECT_TRUE(crash.crashLogPath.isEmpty());
    EXPECT_FALSE(AppCommandLine::parse({"p", "boss", "Crash Reporter"}).crashReporter);
}

// What a file manager's "Open with" passes (paths, or file URLs with %U) is taken as pictures and
// folders to add, made absolute; mode words, options and names of nothing are not.
TEST(CommandLine, ExistingPathsAndFileUrlsAreThePicturesToAdd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space in the name shows that a path is taken as one argument and not split.
    const QString picture = dir.filePath("a b.png"), folder = dir.filePath("holiday");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Relative to the current folder, so the expected absolute path can only come from the
    // conversion.
    const QString relative = QDir::current().relativeFilePath(picture);
    // One path and one file URL that exist are mixed with a mode word, a name of nothing, an
    // option with its value, and a web address.
    const AppCommandLine line = AppCommandLine::parse(
        {"p", relative, QUrl::fromLocalFile(folder).toString(), "boss", dir.filePath("missing.png"), "-platform",
         "offscreen", "release-test:2", "http://example.invalid/x.png"});
    // The two that exist remain, absolute and in the order given, while the mode words among them
    // still take effect.
    EXPECT_EQ(line.files, QStringList({picture, folder}));
    EXPECT_TRUE(line.diagnostic);
    EXPECT_TRUE(line.releaseTest);
    EXPECT_TRUE(AppCommandLine::parse({"p", "/q"}).files.isEmpty());
    // Behind the crash reporter's words the paths name its dump and log, so they are not pictures
    // to add even though they exist.
    EXPECT_TRUE(AppCommandLine::parse({"p", "Crash Reporter", picture, picture}).files.isEmpty());
}

TEST_F(StartupTest, InstallFileIsAppliedAndAlwaysDeleted) {
    load(R"({"lang": "fr", "series": "pro", "version": "1.2"})");
    const QString install = dir.filePath("data/install.json");
    struct Case {
        const char* content;
        const char* lang;
        const char* series;
    };
    // The rows build on each other, since the store is loaded once. An empty "lang" is ignored and
    // leaves "fr", but an empty "series" is stored; the second row then changes both, and the two
    // unreadable files leave "de" and "x" as they are.
    const Case cases[] = {{R"({"lang": "", "series": ""})", "fr", ""},
                          {R"({"lang": "de", "series": "x", "version": ""})", "de", "x"},
                          {"not json", "de", "x"},
                          {"", "de", "x"}};
    for (const Case& c : cases) {
        QFile f(install);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        CNuvrelApp::applyInstallFile(install);
        // The file goes whether or not it could be read, so it cannot be applied again at a later
        // start.
        EXPECT_FALSE(QFile::exists(install)) << c.content;
        EXPECT_EQ(file().value("lang").toString(), c.lang) << c.content;
        EXPECT_EQ(file().value("series").toString(), c.series) << c.content;
        // An empty version in the file does not overwrite the stored one.
        EXPECT_EQ(file().value("version").toString(), "1.2") << c.content;
    }
}

TEST_F(StartupTest, UserSettingsOnAFirstRun) {
    load("{}");
    // As at start-up: the translated tables exist before the settings are settled.
    CGlobal::getInstance()->initOptionTables();
    // Taken before the call, as the lower bound for the time stored by it.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    app()->initUserSettings();
    const QJsonObject saved = file();
    // With nothing stored, the model folder is placed below the data folder, and the path is saved
    // as well as created.
    EXPECT_EQ(saved.value("MODEL_PATH").toString(), dir.filePath("data/model"));
    EXPECT_TRUE(QDir(dir.filePath("data/model")).exists());
    // This default follows XDG_CACHE_HOME and the one below follows HOME, both of which SetUp has
    // redirected.
    EXPECT_EQ(saved.value("STORAGED_IMAGE_PATH").toString(),
              dir.filePath("cache") + "/Nuvrel/Pixelmend/PixelmendImgTemp");
    EXPECT_EQ(saved.value("ExpPath").toString(), dir.filePath("home") + "/Nuvrel Output");
    EXPECT_EQ(saved.value("MAXIMUM_TILE_SIZE").toInt(), 768);
    EXPECT_GE(saved.value("BULIDDATA").toInt(), before);
    EXPECT_EQ(app()->getUpScale(), 2);

    // A later start keeps the first-run time.
    ConfigWin::getInstance()->saveInt("BULIDDATA", 1000);
    app()->initUserSettings();
    // Had the second call stored the present time again, the number would be far above 1000.
    EXPECT_EQ(file().value("BULIDDATA").toInt(), 1000);
}

TEST_F(StartupTest, UserSettingsFallBackFromUnusableFolders) {
    // A path below a regular file cannot be made, whoever runs the test.
    QFile blocker(dir.filePath("blocker"));
    // A regular file in the middle of a path makes mkpath fail for every user, root included,
    // which folder permissions would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = dir.filePath("blocker/below");
    const QString exp = dir.filePath("exports/new");
    // "%1" occurs twice, and arg replaces both, so the model folder and the temporary folder are
    // unusable together. "%2" does not exist yet but can be made.
    load(QString(R"({"MODEL_PATH": "%1", "STORAGED_IMAGE_PATH": "%1/PixelmendImgTemp", "ExpPath": "%2",
                     "useScale": 4})")
             .arg(bad, exp)
             .toUtf8()
             .constData());
    app()->initUserSettings();
    EXPECT_TRUE(logged(LOGLEVEL_WARN, "Model path " + bad + " not avaliable!!!"));
    EXPECT_TRUE(QDir(dir.filePath("data/model")).exists());
    // The stored model path keeps the user's value although the default folder is made; a drive
    // that is only away for now is not forgotten.
    EXPECT_EQ(file().value("MODEL_PATH").toString(), bad);
    // The temporary folder is treated differently: its unusable path is replaced in the store by
    // the default.
    EXPECT_EQ(file().value("STORAGED_IMAGE_PATH").toString(),
              dir.filePath("cache") + "/Nuvrel/Pixelmend/PixelmendImgTemp");
    // A folder that is merely absent is no fault: the path is kept and the folder created.
    EXPECT_EQ(file().value("ExpPath").toString(), exp);
    EXPECT_TRUE(QDir(exp).exists());
    EXPECT_EQ(app()->getUpScale(), 4);
}

TEST_F(StartupTest, AModelFolderThatCanNeverBeMadeEndsInAFailLine) {
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Moves the data folder below the regular file too, so the default model folder is as
    // impossible as any other.
    app()->setDataFolder(dir.filePath("blocker/data"));
    load("{}");
    app()->initUserSettings();
    // Put back before the checks, since the application object is shared with later cases.
    app()->setDataFolder(dir.filePath("data"));
    int warnings = 0;
    for (const auto& line : lines) {
        if (line.level == LOGLEVEL_WARN && QString::fromStdString(line.message).startsWith("Model path "))
            ++warnings;
    }
    // Counts each attempt's warning; the attempts are bounded, and the fatal line checked below
    // comes from giving up.
    EXPECT_EQ(warnings, 11);
    EXPECT_TRUE(logged(LOGLEVEL_FAIL, "Can't create model path on " + dir.filePath("blocker/data/model")));
}

// Only files directly in the folder are removed. One file lies at the top and one in a sub-folder,
// so both halves of the rule are seen.
TEST_F(StartupTest, SaveCacheEmptiesTheTemporaryFolderButKeepsSubFolders) {
    const QString temp = dir.filePath("mytemp/PixelmendImgTemp");
    ASSERT_TRUE(QDir().mkpath(temp + "/kept"));
    for (const char* name : {"/a.png", "/kept/b.png"}) {
        QFile f(temp + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    load(QString(R"({"STORAGED_IMAGE_PATH": "%1", "SaveCache": true})").arg(temp).toUtf8().constData());
    app()->initUserSettings();
    EXPECT_FALSE(QFile::exists(temp + "/a.png"));
    EXPECT_TRUE(QFile::exists(temp + "/kept/b.png"));
}

TEST_F(StartupTest, TheSavedLanguageIsLoadedAndAnUnlistedOneGivesEnglish) {
    load(R"({"lang": "de"})");
    app()->loadTranslator();
    EXPECT_EQ(app()->getCurrentLanguage(), "de");
    // Checks a table of translated texts, not just the language code: the table has to be rebuilt
    // after the translator is loaded.
    EXPECT_EQ(CGlobal::getInstance()->exportSettings().getDpiTexts().first(), "Original-DPI");
    EXPECT_EQ(SystemHelpers::formatFileSize(0, 2), "Unbekannt");

    load(R"({"lang": "it"})");
    app()->loadTranslator();
    EXPECT_EQ(app()->getCurrentLanguage(), "it");
    EXPECT_EQ(CGlobal::getInstance()->exportSettings().getDpiTexts().first(), "DPI originali");

    // A code the list does not have is read as English.
    load(R"({"lang": "xx"})");
    app()->loadTranslator();
    // The code in use becomes "en", and the texts change back from Italian, so nothing of the
    // language before remains.
    EXPECT_EQ(app()->getCurrentLanguage(), "en");
    EXPECT_EQ(CGlobal::getInstance()->exportSettings().getDpiTexts().first(), "Original DPI");
    EXPECT_EQ(SystemHelpers::formatFileSize(0, 2), "Unknown");
}

TEST_F(StartupTest, EmptyModelPathFailsTheEnvironmentCheck) {
    // The key is present but empty, which the check treats as no path at all.
    load(R"({"MODEL_PATH": ""})");
    EXPECT_FALSE(CNuvrelApp::checkModelEnvironment());
    EXPECT_TRUE(logged(LOGLEVEL_INFO, "Model base path not set!!!"));
}

// Closes the first message box that shows, noting its text.
void closeNextMessageBox(QString* text) {
    // The message box runs an event loop of its own and holds up the code that opened it, so the
    // test closes it from a timer that keeps firing in that loop. The timer has no parent and
    // deletes itself once it has found a box.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            *text = box->getTextLabel()->getText();
            // Stopped before the box is closed, so that it cannot answer a second box that opens
            // as a result.
            timer->stop();
            timer->deleteLater();
            // -1 is the result of a box closed without any button, so no offer in it is taken up.
            box->done(-1);
            return;
        }
    });
    // Looks every 50 ms, because the moment at which the box appears is not known.
    timer->start(50);
}

TEST_F(StartupTest, MissingFilesShowTheMessageAndEnd) {
    load("{}");
    app()->setEssentialFiles(false);
    QString text;
    closeNextMessageBox(&text);
    // Queued, so that init runs inside the event loop started below and its request to end the
    // program has a loop to end.
    QTimer::singleShot(0, app(), &CNuvrelApp::init);
    // A guard against a hang: if no box appears, the loop ends with 99 and the check for 0 fails.
    QTimer::singleShot(30000, app(), [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(text, "Some essential running files are missing.");
    // Start-up stopped before a main window was built.
    EXPECT_EQ(app()->getMainWindow(), nullptr);
}

// Download on the missing-files message opened the download page, or on a machine without a
// browser did nothing, and the program ended: the page's address is now shown before it ends.
TEST_F(StartupTest, MissingFilesDownloadWithoutABrowserShowsTheAddressBeforeTheEnd) {
    load("{}");
    app()->setEssentialFiles(false);
    QTemporaryDir emptyBin;
    ASSERT_TRUE(emptyBin.isValid());
    // Both variables are saved here because the search for a browser reads them and the case has
    // to change them.
    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray savedBrowser = qgetenv("BROWSER");
    qputenv("PATH", emptyBin.path().toUtf8());  // no xdg-open, no browser
    qunsetenv("BROWSER");
    // The first box is the question (Download pressed), the second what came of it.
    struct Seen {
        QString heading, address;
    };
    std::vector<Seen> seen;
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBox*>(widget);
            // A box may be found again by a later tick, so a property marks the ones already noted
            // and each is counted once.
            if (!box || !box->isVisible() || box->property("seen").toBool()) continue;
            box->setProperty("seen", true);
            seen.push_back({box->getTextLabel()->getText(),
                            box->getCopyableField() ? box->getCopyableField()->text() : QString()});
            // The second box is the last one expected, so the timer ends itself before closing it.
            if (seen.size() == 2) {
                timer->stop();
                timer->deleteLater();
            }
            // Result 0 stands for the first button, which on the question is Download.
            box->done(0);
            return;
        }
    });
    timer->start(50);
    QTimer::singleShot(0, app(), &CNuvrelApp::init);
    QTimer::singleShot(60000, app(), [] { QCoreApplication::exit(99); });
    // The result is kept and checked only after the environment is restored, so a failing check
    // cannot leave the changed PATH behind.
    const int code = QApplication::exec();
    qputenv("PATH", savedPath);
    // qgetenv returns an empty array for a variable that is not set, and in that case it stays
    // unset.
    if (!savedBrowser.isEmpty()) qputenv("BROWSER", savedBrowser);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].heading, "Some essential running files are missing.");
    // The failed opening is told in a second box, whose copyable field holds the address for use
    // elsewhere.
    EXPECT_EQ(seen[1].heading, "The page could not be opened.");
    EXPECT_EQ(seen[1].address, "https://www.nuvrel.com/pixelmend/download.html");
}

TEST_F(StartupTest, AFailLineOnAWorkerThreadEndsWithOne) {
    load("{}");
    app()->installLogObserver();
    QString text;
    // Armed before the fatal line is written, since the box can only be closed from inside the
    // event loop.
    closeNextMessageBox(&text);
    // Written from another thread, while the box and the end of the program belong to the
    // application's thread, which is reached when its loop runs.
    std::thread worker([] { CLogLog1(LOGLEVEL_FAIL, "worker.cpp", 1, "disk gone"); });
    worker.join();
    QTimer::singleShot(30000, app(), [] { QCoreApplication::exit(99); });
    // A fatal line ends the program with 1, which tells it from the orderly end with 0 and from
    // the guard's 99.
    EXPECT_EQ(QApplication::exec(), 1);
    EXPECT_EQ(text, "The software encountered a fatal error and will close. Error information:");
    // FAIL lines of later cases are theirs to check, not a fatal end.
    CLogSetObserver(nullptr);
}

TEST(Samples, OnlyJpgAndPngThatAreNotExcluded) {
    QTemporaryDir dir;
    for (const char* name : {"a.JPG", "b.png", "c.webp", "readme.txt", "d.png"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The extension is compared without regard to case, so "a.JPG" is taken. An excluded name has
    // to match exactly: "B.PNG" does not keep "b.png" out, while "d.png" is dropped.
    QStringList found = CNuvrelApp::sampleFilesToLoad(dir.path(), {"d.png", "B.PNG"});
    // Sorted because the order in which files are found is no part of the promise.
    found.sort();
    EXPECT_EQ(found, QStringList({dir.filePath("a.JPG"), dir.filePath("b.png")}));
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(CNuvrelApp::sampleFilesToLoad(dir.filePath("missing"), {}).isEmpty());
}

// The CRC that PNG chunks carry, worked out bit by bit: start with all ones, shift right, and
// invert at the end. For the text "123456789" it gives 0xcbf43926.
uint32_t crc32(const QByteArray& bytes) {
    uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        // The cast keeps a byte above 127 from being sign-extended, which would flip the upper 24
        // bits of the sum as well.
        crc ^= static_cast<uint8_t>(c);
        // The bracket with 0u minus the low bit is a mask: all ones when the bit is set, zero
        // otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 13 becomes 00 00 00 0d, whatever the
// machine's own order.
void appendBigEndian(QByteArray& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((value >> shift) & 0xff));
}

// The signature and a valid IHDR chunk of an 8-bit RGBA picture; no pixel data follows.
QByteArray pngHeader(uint32_t width, uint32_t height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk begins with its type because the CRC covers type and data, but not the length
    // written in front.
    QByteArray chunk("IHDR");
    appendBigEndian(chunk, width);
    appendBigEndian(chunk, height);
    // Bit depth 8 and colour type 6, which is RGBA, then the zeros for compression, filter and
    // interlace.
    chunk.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // The length counts the data only: 4 bytes of width, 4 of height and these 5 single bytes make
    // 13.
    appendBigEndian(png, 13);
    png.append(chunk);
    appendBigEndian(png, crc32(chunk));
    return png;
}

TEST(ImageOpen, SvgAtTheWantedSizeAndPicturesAsEightBitRgba) {
    app();
    QTemporaryDir dir;
    const QString svg = dir.filePath("p.svg");
    {
        // The inner scope closes the file, so its text is on disk before the conversion opens it.
        QFile f(svg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#ff0000"/></svg>)");
    }
    // For an SVG the two numbers are input, the size wanted; for the raster pictures further down
    // they are set from the file.
    int32_t w = 256, h = 128;
    void* pixels = nullptr;
    CNuvrelApp::convertImageBuffer(svg.toUtf8().constData(), &w, &h, &pixels);
    ASSERT_NE(pixels, nullptr);
    // 256 x 128 pixels at 4 bytes each make 131072, so the picture is drawn at the size asked for
    // and not at its own 10 x 10.
    EXPECT_EQ(w * h * 4, 131072);
    EXPECT_EQ(static_cast<uint8_t*>(pixels)[0], 255);
    // The caller owns the buffer and gives it back through the matching release function, after
    // its last read.
    CNuvrelApp::releaseImageBuffer(pixels);

    // A width of zero leaves nothing to draw, and the pointer stays null.
    w = 0;
    h = 128;
    pixels = nullptr;
    CNuvrelApp::convertImageBuffer(svg.toUtf8().constData(), &w, &h, &pixels);
    EXPECT_EQ(pixels, nullptr);

    // 40000 x 40000 RGBA would be 6.4 GB: refused before any pixel memory is taken.
    w = 40000;
    // 40000 x 40000 x 4 is 6,400,000,000, more than 32 bits can hold, so the limit has to be
    // worked out in a wider type.
    h = 40000;
    CNuvrelApp::convertImageBuffer(svg.toUtf8().constData(), &w, &h, &pixels);
    EXPECT_EQ(pixels, nullptr);

    QImage deep(3, 2, QImage::Format_RGBA64);
    // The 16-bit values are multiples of 257, which map to 8 bits without rounding: 65535 / 257 =
    // 255 and 32896 / 257 = 128.
    deep.fill(QColor::fromRgba64(65535, 32896, 0, 65535));
    const QString png = dir.filePath("deep.png");
    ASSERT_TRUE(deep.save(png));
    // Proves that the file really is deep; with an 8-bit one the checks below would pass without
    // any conversion.
    ASSERT_EQ(QImage(png).depth(), 64) << "the fixture must be a 16-bit PNG";
    // Cleared so that the 3 and 2 found afterwards must have been written by the call.
    w = h = 0;
    CNuvrelApp::convertImageBuffer(png.toUtf8().constData(), &w, &h, &pixels);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 128);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
    CNuvrelApp::releaseImageBuffer(pixels);

    // The old buffer was released just above, so the pointer is cleared to let the null check
    // speak for the next call alone.
    pixels = nullptr;
    CNuvrelApp::convertImageBuffer(dir.filePath("none.png").toUtf8().constData(), &w, &h, &pixels);
    EXPECT_EQ(pixels, nullptr);

    // A PNG whose header announces 40000 x 40000 pixels (6.4 GB as RGBA) gives no buffer.
    const QString huge = dir.filePath("huge.png");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The signature and header are valid down to the checksum, so a reader gets as far as the
        // announced size; with no pixel data behind them the file stays tiny.
        f.write(pngHeader(40000, 40000));
    }
    w = h = 0;
    CNuvrelApp::convertImageBuffer(huge.toUtf8().constData(), &w, &h, &pixels);
    EXPECT_EQ(pixels, nullptr);
    // The failed call leaves the size at zero as well, so a caller does not see dimensions without
    // pixels.
    EXPECT_EQ(w, 0);
}

}  // namespace

// The application's detection over a described machine: the device list, the index of the
// device in use and its memory, and the settings the listing writes.
TEST_F(StartupTest, DetectionAndDeviceListOverAnAdapterList) {
    load("{}");
    // The adapters come from a described list, so the result does not depend on the machine that
    // runs the test.
    const QString adapters = dir.filePath("adapters.json");
    QFile list(adapters);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"({"adapters":[{"name":"Microsoft Basic Render Driver","hardware":false,"featureLevel":49152},
                  {"name":"AMD Radeon RX 6800","featureLevel":49408,"dedicated":17179869184,
                   "shared":8589934592,"dedicatedUsed":1073741824}]})");
    list.close();
    qputenv("PIXELMEND_ADAPTERS_JSON", adapters.toUtf8());
    CNuvrelApp* a = app();
    // An earlier case may have asked the process's adapters already: this list is read afresh.
    a->setAdapterQueries(std::make_unique<AdapterQueries>());
    // Detection comes before the listing, which builds the device names and picks the device to
    // use.
    a->detectBackendSupport();
    a->listD3D12Devices();
    // The list has been read by now; unset at once so that no later case reads this file.
    qunsetenv("PIXELMEND_ADAPTERS_JSON");
    // "CPU" heads the names and the software adapter is left out of them, although it still has
    // its place when indexes are counted.
    EXPECT_EQ(a->getDeviceNames(), (QStringList{"CPU", "AMD Radeon RX 6800"}));
    EXPECT_EQ(a->getHardwareName(), "AMD Radeon RX 6800");
    EXPECT_EQ(a->getHardwareIndex(), 1);  // the software adapter still counts
    // The settings file started without a device name, so the choice made by the listing was saved
    // and is reported as a change.
    EXPECT_EQ(file().value("AI_DEVICE_NAME").toString(), "AMD Radeon RX 6800");
    EXPECT_TRUE(a->getHardwareChanged());
    const DeviceMemoryInfo memory = a->getGpuMemoryInfo();
    // Memory is passed on in bytes: 17179869184 / 1048576 = 16384 and 1073741824 / 1048576 = 1024,
    // the two MB figures in the log line checked below.
    EXPECT_EQ(memory.dedicatedTotal, 17179869184);
    EXPECT_EQ(memory.dedicatedUsed, 1073741824);
    EXPECT_GT(memory.hostTotal, 0);
    EXPECT_TRUE(logged(LOGLEVEL_INFO, "OnnxRuntime support: "));
    EXPECT_TRUE(logged(LOGLEVEL_INFO, "[AMD Radeon RX 6800]GPUMemory dedicated: 1024MB / 16384MB"));
    // Drops the queries that know the described machine, so later cases do not get its answers.
    a->setAdapterQueries(nullptr);
}

// The user's scale, two-pass, face and style choices live in the settings store alone: what the
// settings objects write the application reads, and what the application writes they read.
TEST_F(StartupTest, TheUsersChoicesHaveOneHomeInTheSettingsStore) {
    // The stored scale and style differ from the ones set below, so a value left over from loading
    // cannot pass for the new one.
    load(R"({"useScale": 2, "useModel1": "moreDetail-v3"})");
    CNuvrelApp* a = app();
    a->initUserSettings();
    ModelSettings& modelSettings = CGlobal::getInstance()->modelSettings();
    modelSettings.setUseScale(4);
    modelSettings.setUseTwoPass(true);
    modelSettings.setCustomScale(1920, 1080);
    modelSettings.setFaceEnhanEnabled(true);
    modelSettings.setFaceEnhanBlend(2);
    modelSettings.setUseModel1("sharpDetail-v3");
    // Read through the application after writing through the settings object: a private copy on
    // either side would show up as the old 2.
    EXPECT_EQ(a->getUpScale(), 4);
    EXPECT_TRUE(a->getUseTwoPass());
    // Start at zero, because the values come back through references and must be seen to change.
    int w = 0, h = 0;
    a->getCustomScale(w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_TRUE(a->getFaceEnhanEnabled());
    EXPECT_EQ(a->getFaceEnhanBlend(), 2);
    EXPECT_EQ(a->getCurrentStyle(), "sharpDetail-v3");

    // The other direction: the application writes and the settings object reads.
    a->setUpScale(8);
    a->setFaceEnhanBlend(0);
    a->setCurrentStyle("moreDetail-v3");
    EXPECT_EQ(modelSettings.getUseScale(), 8);
    EXPECT_EQ(modelSettings.getFaceEnhanBlend(), 0);
    EXPECT_EQ(modelSettings.getUseModel1(), "moreDetail-v3");
    // The service slots read the same store, so they give the new scale too.
    EXPECT_EQ(a->getServiceSlots()->getUpScale(), 8);
}

TEST_F(StartupTest, ServiceSignalsReachTheApplication) {
    load("{}");
    CNuvrelApp* a = app();
    std::vector<bool> finished;
    // Connected for this case only: the list it fills ends with it.
    QObject receiver;
    // Bound to a local receiver, so the connection is gone before the list it writes to.
    QObject::connect(a, &CNuvrelApp::loadResAddFinish, &receiver, [&](bool value) { finished.push_back(value); });
    a->resetLoadResAddFinish();
    // After a reset it takes two reports to finish: the listener hears false for the first and
    // true for the second.
    a->emitLoadResAddFinish();
    a->emitLoadResAddFinish();
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));
    a->setUpScale(4);
    a->setFaceEnhanBlend(2);
    EXPECT_EQ(a->getUpScale(), 4);
    // Read from the file, which shows that the setters save at once and do not wait for the end of
    // the program.
    EXPECT_EQ(file().value("useScale").toInt(), 4);
    EXPECT_EQ(file().value("FaceEnhanBlend").toInt(), 2);
    EXPECT_EQ(CNuvrelApp::getModelErrorText(1, true),
              "Model download failed!Please check the network proxy settings.");
    // Without model managers a category has none: a FAIL line and an empty answer.
    EXPECT_EQ(a->getModelManager("super_resolution"), nullptr);
    EXPECT_TRUE(logged(LOGLEVEL_FAIL, "can't find model manager for catgory super_resolution"));

    // The model services' download reports become the application's, which the log window hears.
    QSignalSpy speed(a, &CNuvrelApp::modelDownloadSpeed);
    // Set up before the services emit below. Both ends are on this thread, so the counts can be
    // checked without running the event loop.
    QSignalSpy downloaded(a, &CNuvrelApp::modelDownloadFinished);
    emit a->getModelServices()->modelDownloadSpeed("face_restorer.onnx", 4096, 2048);
    emit a->getModelServices()->modelDownloadFinished();
    ASSERT_EQ(speed.count(), 1);
    // Name and numbers arrive in the same places; two different numbers are used so that an
    // exchange of them would be noticed.
    EXPECT_EQ(speed.at(0).at(0).toString(), "face_restorer.onnx");
    EXPECT_EQ(speed.at(0).at(1).toLongLong(), 4096);
    EXPECT_EQ(speed.at(0).at(2).toLongLong(), 2048);
    EXPECT_EQ(downloaded.count(), 1);
}

// Model downloads wait until the server addresses were fetched: the end of the fetch, whatever it
// found, releases them.
TEST_F(StartupTest, TheEndOfTheServerFetchReleasesWaitingModelDownloads) {
    load("{}");
    CNuvrelApp* a = app();
    for (bool found : {false, true}) {
        // Reset for each round, so the true checked below comes from this round's signal and not
        // from the one before.
        AIModelManager::logUrlsFetched = false;
        emit a->updates().updateLogUrlsFetched(found);
        // Released even when nothing was found, since downloads would otherwise wait for ever.
        EXPECT_TRUE(AIModelManager::logUrlsFetched.load()) << found;
    }
}

// The record of an effect's models crosses threads in the application's refresh signal.
TEST_F(StartupTest, ModelsInfoCrossesThreads) {
    CNuvrelApp* a = app();
    std::vector<VideoAIEffect::ModelsInfo> received;
    // With the application as context, the lambda runs on its thread, and a signal from the worker
    // is queued with a copy of the record.
    QObject::connect(a, &CNuvrelApp::sendPlayerRefreshInfo, a,
                     [&](VideoAIEffect::ModelsInfo info) { received.push_back(std::move(info)); });
    VideoAIEffect::ModelsInfo info;
    info.category = "super_resolution";
    info.operations.push_back({"super_resolution", std::make_shared<ModelKey>(), nullptr});
    info.ready = true;
    // The worker holds its own copy of the record, so nothing is shared between the threads.
    std::thread worker([a, info] { emit a->sendPlayerRefreshInfo(info); });
    worker.join();
    // The worker has ended and no event has been processed since, so a record here would mean
    // direct delivery on the wrong thread.
    EXPECT_TRUE(received.empty()) << "delivered on the application's thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 10000));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].category, "super_resolution");
    ASSERT_EQ(received[0].operations.size(), 1u);
    // The shared pointer kept the key alive on the way through the queue.
    EXPECT_NE(received[0].operations[0].key, nullptr);
    EXPECT_TRUE(received[0].ready);
}

TEST(KitServicesWiring, TheWidgetKitReachesTheApplication) {
    CNuvrelApp* a = app();
    KitServices& kit = KitServices::current();
    // The kit's values are compared with the application's own and not with fixed texts, so the
    // case checks the wiring whatever the settings hold.
    EXPECT_EQ(kit.getDisplayName(), a->getDisplayName());
    EXPECT_EQ(kit.getLang(), CLanguage::getInstance()->getLang());
    EXPECT_EQ(kit.getExpFormat(), CGlobal::getInstance()->exportSettings().getExpFormat());
    const QColor colour(1, 2, 3);
    kit.addRecentColor(colour);
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_FALSE(CGlobal::getInstance()->viewSettings().getRecentColors().isEmpty());
    // A newly added colour goes to the front of the list.
    EXPECT_EQ(CGlobal::getInstance()->viewSettings().getRecentColors().first(), colour);
    EXPECT_EQ(kit.getRecentColors(), CGlobal::getInstance()->viewSettings().getRecentColors());
    EXPECT_EQ(QCoreApplication::applicationVersion(), getAppVersion().ToQString(4));
}

// The head bar's Help and the crash reporter's mail button reach these: the guide's tracking link
// and the support mail link, through the desktop services.
TEST(KitServicesWiring, GuideAndSupportLinks) {
    CNuvrelApp* a = app();
    // Takes the place of the desktop, so links are noted down and no browser or mail program
    // opens.
    auto recording = std::make_shared<RecordingDesktopServices>();
    DesktopServices::Install(recording);
    a->openGuide();
    a->openSupportMail();
    // Taken out before any check can fail, so a failing case does not leave the recorder in place
    // for others.
    DesktopServices::Install(nullptr);
    const auto calls = recording->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], buildTrackingLink("Guide", AppServiceSlots::guideAddress(), "", "licl"));
    // Besides the comparison with the link builder, the visible part of the link is checked: the
    // event and the origin have to be in it, in this order.
    EXPECT_TRUE(calls[0].args[0].contains("&ev=licl&fui=Guide&"));
    EXPECT_EQ(calls[1].args[0], "mailto:support@pixelmend.invalid");
}

TEST(KitServicesWiring, LinksFontsAndAdaptersComeFromTheApplicationServices) {
    CNuvrelApp* a = app();
    KitServices& kit = KitServices::current();
    auto recording = std::make_shared<RecordingDesktopServices>();
    DesktopServices::Install(recording);
    // The return value is the recorder's answer handed back through the kit.
    EXPECT_TRUE(kit.openUrl(QUrl("https://example.invalid/page")));
    kit.openSupportMail();
    DesktopServices::Install(nullptr);
    const auto calls = recording->calls();
    ASSERT_EQ(calls.size(), 2u);
    // value(0) gives an empty string when a call has no arguments, so a wrong call fails the check
    // instead of reading out of range.
    EXPECT_EQ(calls[0].args.value(0), "https://example.invalid/page");
    // The address is passed through QUrl because the kit hands over a URL, whose text form may
    // differ from the original string.
    EXPECT_EQ(calls[1].args.value(0), QUrl(AppServiceSlots::supportMailLink()).toString());

    EXPECT_EQ(kit.getFontFamily(), FontFamilies::getFontFamily(CLanguage::getInstance()->getLang()));
    EXPECT_EQ(kit.getFontFamilies(), FontFamilies().getFontFamilies());
    EXPECT_EQ(kit.isImageListVertical(), CGlobal::getInstance()->viewSettings().getResVerModel());

    const auto expected = a->getAdapterQueries().listDisplayAdapters();
    const auto adapters = kit.listDisplayAdapters();
    // An ASSERT, since the loop below uses one list's size to index both.
    ASSERT_EQ(static_cast<size_t>(adapters.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(adapters[static_cast<int>(i)].adapterId, expected[i].adapterId);
        EXPECT_EQ(adapters[static_cast<int>(i)].description, expected[i].description);
    }
    AdapterMemoryInfo unknown;
    // All bits set, an id no adapter in the list is expected to have, so this asks about an
    // unknown device.
    unknown.adapterId = ~uint64_t{0};
    uint64_t d = 0, s = 0, dr = 0, sr = 0;
    // Both sides are asked the same question and only their answers are compared, so the case
    // holds with or without a graphics card.
    EXPECT_EQ(kit.queryAdapterMemory(unknown),
              a->getAdapterQueries().queryAdapterMemory(unknown.adapterId, &d, &s, &dr, &sr));
}

// One record for an adapter and its memory: what the hardware queries answer is what the widget
// kit's services hand on and its memory panel keeps, field for field.
TEST(KitServicesWiring, TheHardwareQueriesAndTheKitShareOneAdapterMemoryRecord) {
    // Checked when compiling: if either list were given a record type of its own, this file would
    // no longer build.
    static_assert(std::is_same_v<decltype(AdapterQueries().listDisplayAdapters())::value_type,
                                 decltype(KitServices::current().listDisplayAdapters())::value_type>);
    app();
    AdapterMemoryInfo sample;
    sample.adapterId = 7;
    sample.description = "Test adapter";
    // A shift by 30 turns GiB into bytes: 8ull << 30 is 8589934592. The value does not fit in 32
    // bits, hence the suffix.
    sample.dedicatedLimit = 8ull << 30;
    sample.dedicatedResident = 3ull << 30;
    sample.sharedLimit = 16ull << 30;
    sample.sharedResident = 1ull << 30;
    CDeviceRamPlot plot(nullptr, QStringLiteral("Test adapter"), 1);
    // Each field was given a different value, so an exchange of two of them on the way into the
    // history would be seen.
    plot.addSample(sample);
    ASSERT_EQ(plot.history().size(), 1);
    EXPECT_EQ(plot.history().front().adapterId, 7u);
    EXPECT_EQ(plot.history().front().dedicatedResident, 3ull << 30);
    EXPECT_EQ(plot.history().front().sharedLimit, 16ull << 30);
}
