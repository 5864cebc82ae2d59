// Image import through the real resource list and decoders, the loading dialog, the dialog
// registry, the language change, the proxy and the model-download log window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <opencv2/imgcodecs.hpp>

#include "src/app/app/AppUpdates.h"
#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/app/UpdateWidget.h"
#include "src/app/services/TrackingLink.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/base/text/FontList.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/foundation/log/CLog.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "tests/support/MappedLibraries.h"
#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "tests/base/update/UpdateTestSupport.h"
#include "src/ui/kit/CGradColorDialog.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/app/loadprocess/CLoadProcessWidget.h"
#include "src/app/loadprocess/DownloadLogWidget.h"
#include "src/app/loadprocess/LoadProcessManager.h"
#include "src/base/update/CUpdateMgr.h"
#include "src/base/update/UpdateError.h"
#include "src/base/update/VersionInfo.h"
#include "src/platform/ffmpeg/FFmpegLibraries.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to live in the
// namespace QString is in. The macros open that namespace when Qt was built with one and expand to
// nothing otherwise. With the overload, a failed EXPECT_EQ on QStrings shows quoted readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Both are filled by makeApp() and shared by the whole process, so they are null until app() has
// run once. State put into them by one test is still there for the next, which is why the fixtures
// clear or reset what they depend on.
std::shared_ptr<CNuvrelData> sData;
LoadProcessManager* sManager = nullptr;

// The application with what start-up would give it: a data folder with its settings, the data
// object with the built-in decoders and the load-progress manager. Every test needs it, also when
// CTest runs it alone.
CNuvrelApp* makeApp() {
    // QApplication keeps references to argc and argv for its whole life, so these have to be
    // static; locals would be gone when makeApp() returns.
    static int argc = 1;
    static char name[] = "test_app_import";
    static char* argv[] = {name, nullptr};
    WireProgram();
    // Held by pointer and not deleted by the tests, so the application outlives every test and is
    // not torn down among the static destructors.
    auto* instance = new CNuvrelApp(argc, argv);
    // Static, because the application uses this folder until the process ends. One folder serves
    // all tests of a process, so a file a test leaves in it is seen by the tests that follow.
    static QTemporaryDir dataDir;
    instance->setDataFolder(dataDir.path());
    // An empty JSON object is the smallest valid settings file. It has to be written and closed
    // before Init() is given the folder, or the text could still sit in QFile's buffer.
    QFile config(dataDir.filePath("config.json"));
    config.open(QIODevice::WriteOnly);
    config.write("{}");
    config.close();
    sData = std::make_shared<CNuvrelData>();
    sData->Init(dataDir.path().toStdString());
    sData->initPluginEnvironment(nullptr, nullptr);
    // Nothing of the tests may run beside the loading thread, however long a loaded machine makes
    // it (it needs nothing of this thread, so it ends; CTest's time-out covers one that does not).
    while (!sData->WaitLoadingFinished(std::chrono::seconds(10))) {
    }
    // The tests change the process environment (qputenv), and glibc's setenv may free the array a
    // getenv on another thread is walking: the start-up's font scan, which goes on after the
    // loading, reads the environment for every face it opens (fontconfig, FreeType), and its
    // getenv then walks freed memory. The tests start once the scan has ended.
    brevanti::FontList::Instance().Fonts();
    // Published only after the loading and the font scan have ended, so code that reaches the data
    // through the instance never meets a half-loaded object from here.
    CNuvrelData::SetInstance(sData);
    // The settings store is looked up on each request through a weak pointer. The lambda therefore
    // hands out a strong reference for the time of use, and null once the store's owner is gone.
    ConfigWin::getInstance()->setStoreSource([] { return sData->GetConfigurations().lock(); });
    sManager = new LoadProcessManager();
    instance->setLoadProcessManager(sManager);
    return instance;
}

// The local static makes the first caller build everything and later callers share it. A test that
// needs sData, sManager or Qt widgets calls this first, because the order in which tests run, or
// whether they run alone, is not fixed.
CNuvrelApp* app() {
    static CNuvrelApp* instance = makeApp();
    return instance;
}

// Pumps events until `done` or the time-out; the result of `done` at the end.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    // The clock starts before the first check, and the time-out is looked at only after a check
    // has failed. So `done` is asked at least once, and a condition that already holds returns
    // true without any event being handled.
    QElapsedTimer timer;
    timer.start();
    // The answer that ended the wait: a check that grabs the screen may answer otherwise when asked
    // again.
    while (!done()) {
        if (timer.elapsed() >= ms) return false;
        // Signals queued from the loading threads are delivered here; without this call the
        // waiting thread would block the very thing it waits for. The 20 ms bound lets `done` be
        // asked again during a flood of events, and the short sleep keeps an empty queue from
        // using a whole core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

// One paragraph of a report, with the colour its text starts in. A default-made Line, with empty
// text, also serves as the answer "no such line" in the look-ups below.
struct Line {
    QString text;
    QColor color;
};

// Walks the document's text blocks rather than the lines on screen, so a paragraph that wraps in a
// narrow dialog still counts as one and the expected line counts do not depend on fonts or widths.
std::vector<Line> linesOf(QPlainTextEdit* edit) {
    std::vector<Line> lines;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        QColor color;
        // The first fragment is enough, as it gives the colour the line starts with. An empty
        // paragraph has no fragment, and its colour then stays the invalid default QColor.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            color = it.fragment().charFormat().foreground().color();
            break;
        }
        lines.push_back({block.text(), color});
    }
    return lines;
}

// Runs `step` every 20 ms, also inside the modal loops of the dialogs, until it returns true.
class Poller : public QObject {
public:
    // The steps passed in mostly capture a test's locals by reference. Declare the Poller after
    // those locals, so that it is destroyed first and its timer can no longer fire into them.
    explicit Poller(std::function<bool()> step) : mStep(std::move(step)) {
        connect(&mTimer, &QTimer::timeout, this, [this] {
            // A step that returns false is asked again at the next tick, so a step can go through
            // several stages and return true only at the last. After true the timer stops and the
            // step does not run again.
            if (mStep()) mTimer.stop();
        });
        mTimer.start(20);
    }

private:
    std::function<bool()> mStep;
    QTimer mTimer;
};

// Runs `step` on a loading dialog as it is shown, before its loop handles any further report: a
// timer could miss a dialog that a burst of queued reports opens and closes between two ticks.
class LoadDialogShown : public QObject {
public:
    // Installed on the application object, the filter sees the events of all objects of the main
    // thread, so the dialog need not exist yet. That matters because the dialog is created during
    // the load, out of the test's reach.
    explicit LoadDialogShown(std::function<void(CLoadProcessWidget*)> step) : mStep(std::move(step)) {
        qApp->installEventFilter(this);
    }
    ~LoadDialogShown() override { qApp->removeEventFilter(this); }

protected:
    // Runs before the dialog itself handles its Show event. It returns false for every event, so
    // nothing is swallowed and the dialog goes on as if no filter were there.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Child widgets and other windows get Show events as well; the cast lets just the
            // loading dialog through.
            if (auto* widget = qobject_cast<CLoadProcessWidget*>(watched)) mStep(widget);
        }
        return false;
    }

private:
    std::function<void(CLoadProcessWidget*)> mStep;
};

// Saves a picture of the window for a look by eye when PM_SCREENSHOT_DIR names a folder.
void screenshot(QWidget* widget, const QString& name) {
    // An unset variable reads as an empty string, and then no picture is taken. The folder must
    // already exist, because saving does not create it, and a failed save is ignored: pictures are
    // an aid and no part of the result.
    const QString folder = qEnvironmentVariable("PM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) widget->grab().save(folder + "/" + name + ".png");
}

// Returns the first visible box or null. The visibility test matters because a box that has been
// closed can still be among the top-level widgets until it is deleted.
CMessageBox* openMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<CMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

// Gives each test a folder of its own and an empty resource list, while the application, the data
// object and the load manager are shared. A test starts a load with load(), lets a Poller or an
// event filter act on the dialog meanwhile, and reads the counts after waitIdle().
class ImportTest : public ::testing::Test {
protected:
    // Builds the application before the first fixture object of the suite. Suites derived from
    // this one inherit it.
    static void SetUpTestSuite() { app(); }

    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test writes its pictures
        // to an invalid folder.
        ASSERT_TRUE(dir.isValid());
        // The list outlives the tests. Without this the image counts would include the pictures of
        // the test before, and a path loaded again would be refused as existing.
        manager()->Clear();
    }

    static std::shared_ptr<LocalResourceManager> manager() { return sData->GetLocalResourceManager(); }

    // Writes a picture in one flat colour and returns its full path. The extension in `name`
    // selects the encoder, and `name` may contain folders: "many/p0.png" first creates "many",
    // since imwrite does not make folders. cv::Mat takes rows first, hence height before width.
    QString image(const QString& name, int width = 64, int height = 48) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(
            cv::imwrite(path.toStdString(), cv::Mat(height, width, CV_8UC3, cv::Scalar(30, 90, 200))));
        return path;
    }

    // Starts a load; the tests follow it with waitIdle(), or with a wait for the dialog's lines,
    // before they read any result.
    void load(const QStringList& paths) { app()->loadFiles(paths, nullptr, false); }

    // The load has ended and its dialog closed.
    bool waitIdle() {
        // Three separate states have to agree: the list's own loading flag, the dialog pointer of
        // the manager and the application's flag. Waiting for one of them alone could let a test
        // count images while the other parts are still finishing.
        return waitFor([] {
            return !manager()->IsLoading() && !sManager->getLoadWidget() && !app()->isResourceLoading();
        });
    }

    // A short folder name: the load dialog shortens the folder of a path too long for its width,
    // and the tests find a refused file's line by the file's name.
    QTemporaryDir dir{QDir::tempPath() + "/imp-XXXXXX"};
};

// The patterns are counted with the space that follows them, so a longer extension that merely
// begins with "jpg" is not counted. This also demands a space after the last pattern, as in "All
// Images ( *.jpg *.png )".
TEST_F(ImportTest, FilterListsEachImageExtensionOnce) {
    const QString filter = app()->imageFileFilter();
    ASSERT_TRUE(filter.startsWith("All Images ( ")) << filter.toStdString();
    ASSERT_TRUE(filter.endsWith(")"));
    EXPECT_EQ(filter.count("*.jpg "), 1) << filter.toStdString();
    EXPECT_EQ(filter.count("*.png "), 1) << filter.toStdString();
}

// A batch without failures needs no click: no Poller is set up here, so waitIdle() succeeds only
// if the dialog goes away unaided.
TEST_F(ImportTest, ThreeGoodImagesCloseTheDialogByItself) {
    const QStringList files{image("a.png"), image("b.jpg"), image("c.png")};
    QSignalSpy added(app(), &CNuvrelApp::loadResAddFinish);
    std::vector<Line> lines;
    int bar = -1;
    // The report must be read while the dialog still exists, and loadingClosed is the last moment
    // for it; after waitIdle() the manager returns no dialog. The pointer is checked because the
    // handler may not assume the dialog is there.
    auto grab = QObject::connect(sManager, &LoadProcessManager::loadingClosed, app(), [&](bool) {
        if (CLoadProcessWidget* widget = sManager->getLoadWidget()) {
            lines = linesOf(widget->getTextArea());
            bar = widget->getProgressBar()->getValue();
        }
    });
    app()->setMainWindow(nullptr);
    load(files);
    ASSERT_TRUE(waitIdle());
    // The lambda writes to locals of this test, but its context object is the application, which
    // lives on. Left connected, the next load of the process would write to variables that no
    // longer exist.
    QObject::disconnect(grab);
    // One opening line and one line for each of the three files. The loop below checks just the
    // start of the file lines, so it does not depend on the order in which the files were
    // reported.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Starting to load files...");
    EXPECT_EQ(lines[0].color, QColor(0, 255, 0));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(lines[i].text.startsWith("Loading file: ")) << lines[i].text.toStdString();
        EXPECT_EQ(lines[i].color, QColor(255, 255, 255));
    }
    EXPECT_EQ(bar, 1000);
    // The signal comes once for a batch, not once for a file.
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(app()->countImages(), 3);
}

// Pictures are read by the still decoders: adding them leaves FFmpeg out of the process (it comes
// with the first media file).
TEST_F(ImportTest, AddedPicturesLeaveTheMediaLibrariesUnloaded) {
    // Whether a library is mapped is a property of the process, not of this test. After a media
    // file has been opened the checks below could say nothing about pictures, so the case is
    // skipped instead of failing.
    if (FFmpegLibraries::Loaded()) GTEST_SKIP() << "an earlier case of this process opened a media file";
    app()->setMainWindow(nullptr);
    load({image("still.png"), image("still.jpg")});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(app()->countImages(), 2);
    // Two independent views of the same fact: the libraries mapped into the process, and the
    // application's own flag. The flag alone would miss a library that came in by another way.
    EXPECT_FALSE(testsupport::LibraryMapped("libavcodec.so"));
    EXPECT_FALSE(testsupport::LibraryMapped("libavformat.so"));
    EXPECT_FALSE(FFmpegLibraries::Loaded());
}

// Loads the same path twice. The second load is refused, and the Poller then goes through two
// stages: it reads the report and asks for the copy, and later closes the message box that the
// copy brings up.
TEST_F(ImportTest, ExistingFileShowsTheFailedListAndCopiesIt) {
    // 184 characters with the extension: too wide for the dialog, so the path has to be shortened
    // on screen, yet below the 255 bytes that common Linux file systems allow for a name.
    const QString longName = QString(180, QLatin1Char('n')) + ".png";
    const QString path = image(longName);
    load({path});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(app()->countImages(), 1);

    // Emptied first, so that any text found later was put there by the copy button of this test.
    QGuiApplication::clipboard()->clear();
    std::vector<Line> lines;
    bool copyShown = false;
    QString messageText;
    Poller poller([&] {
        // Checked before the dialog, because the dialog is still open behind the message box.
        // Finding the box means that the copy has been done, so this is the stage that ends the
        // polling.
        if (CMessageBox* box = openMessageBox()) {
            messageText = box->getInfoLabel() ? box->getInfoLabel()->getText() : QString();
            if (box->getTextLabel()) messageText += "|" + box->getTextLabel()->getText();
            box->done(0);
            return true;
        }
        CLoadProcessWidget* widget = sManager->getLoadWidget();
        // `lines.empty()` makes this stage run once. Without it each tick until the message box
        // appears would press the copy button again.
        if (widget && widget->isVisible() && widget->isCopyMode() && lines.empty()) {
            lines = linesOf(widget->getTextArea());
            screenshot(widget, "loading_failed");
            copyShown = widget->getCopyButton()->isVisible() && widget->getOkButton()->isVisible() &&
                        !widget->getCancelButton()->isVisible();
            // Queued, so that this step has returned before the slot runs and brings up its
            // message box. With the widget as context, the call is dropped if the widget is
            // destroyed first.
            QTimer::singleShot(0, widget, [widget] { widget->copyBtnClickSlt(); });
        }
        return false;
    });
    load({path});
    ASSERT_TRUE(waitIdle());
    // At least the opening line, the refused file, the heading and the path in the list of
    // failures. It is an ASSERT because the checks below index into the vector.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(copyShown);
    const Line& failed = lines[1];
    EXPECT_EQ(failed.color, QColor(255, 0, 0));
    EXPECT_TRUE(failed.text.startsWith("Failed to load file: ")) << failed.text.toStdString();
    // The long path's folder is shortened on screen.
    EXPECT_TRUE(failed.text.contains(QChar(0x2026))) << failed.text.toStdString();
    EXPECT_TRUE(failed.text.endsWith("   Existing file.")) << failed.text.toStdString();
    // The heading for a single file: singular, and with a space after the colon. The plural
    // heading is checked in SeveralFailedFilesGetAHeadingInThePlural.
    EXPECT_EQ(lines[2].text, "The file failed to load: ");
    EXPECT_EQ(lines[2].color, QColor(255, 250, 250));
    EXPECT_TRUE(waitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, 30000));
    // The clipboard gets the full path, not the shortened form shown in the dialog, with a newline
    // after it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path + "\n");
    EXPECT_TRUE(messageText.contains("The file path has been copied to the clipboard."))
        << messageText.toStdString();
    EXPECT_EQ(app()->countImages(), 1);
}

// A JPEG cut short was added with a green thumbnail and a flat grey preview and no word; it is
// refused at import and named with its reason, as are a picture whose header states more pixels
// than the decoders take and a strip longer than any JPEG can be. A panorama wider than the
// largest texture side (17000 x 2400) is within the pixel budget and is added.
TEST_F(ImportTest, RefusedPicturesAreNamedWithTheirReason) {
    // The one ordinary picture of the batch shows that refusing its neighbours does not stop a
    // good file from being added.
    const QString good = image("good.png");
    // Noise compresses badly, which makes the JPEG large. A third of it then still contains the
    // whole header but ends far inside the picture data, so the decoder starts and runs out of
    // input, which is the case wanted here.
    cv::Mat noise(600, 800, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", noise, jpeg));
    const QString cut = dir.filePath("cut.jpg");
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size() / 3));
    cutFile.close();
    // A 16 x 16 JPEG whose frame header is made to state 30000 x 30000.
    std::vector<uchar> small;
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC3, cv::Scalar(10, 20, 30)), small));
    QByteArray bomb(reinterpret_cast<const char*>(small.data()), static_cast<qsizetype>(small.size()));
    // FF C0 is the marker of a baseline JPEG's frame header. The length is given because the bytes
    // are data, not text. The search returns -1 if the marker is missing, and index 0 cannot be
    // right either, since a JPEG starts with FF D8.
    const qsizetype frame = bomb.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // Counted from the marker: two bytes marker, two bytes length, one byte precision, then the
    // height at offset 5 and the width at offset 7, both big-endian. 30000 is 0x7530, so 0x75 and
    // 0x30 are written to each. The header then claims 900 megapixels while the file stays tiny.
    for (int i : {5, 7}) {
        bomb[frame + i] = static_cast<char>(30000 >> 8);
        bomb[frame + i + 1] = static_cast<char>(30000 & 0xFF);
    }
    const QString large = dir.filePath("large.jpg");
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
    largeFile.write(bomb);
    largeFile.close();
    const QString panorama = dir.filePath("panorama.png");
    // 17000 x 2400 is 40.8 megapixels with its longer side below 65500, so it is inside both
    // limits. One channel keeps the memory needed for the test small.
    ASSERT_TRUE(cv::imwrite(panorama.toStdString(), cv::Mat(2400, 17000, CV_8UC1, cv::Scalar(90))));
    const QString strip = dir.filePath("strip.png");
    // 70000 x 16 is just 1.12 megapixels, so the pixel limit cannot be what refuses it; this
    // picture tests the side limit alone. It is a PNG because a JPEG cannot state a side above
    // 65535.
    ASSERT_TRUE(cv::imwrite(strip.toStdString(), cv::Mat(16, 70000, CV_8UC1, cv::Scalar(90))));

    std::vector<Line> lines;
    Poller poller([&] {
        CLoadProcessWidget* widget = sManager->getLoadWidget();
        // Copy mode is awaited because the failures are listed then; reading earlier could catch a
        // report that is still growing.
        if (!widget || !widget->isVisible() || !widget->isCopyMode()) return false;
        lines = linesOf(widget->getTextArea());
        screenshot(widget, "loading_refused");
        QTimer::singleShot(0, widget, [widget] { widget->okBtnClick(); });
        return true;
    });
    load({good, cut, large, panorama, strip});
    // Waits for the report first and for the end of the load second. The limit is longer than the
    // default because large pictures are decoded here.
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }, 60000));
    ASSERT_TRUE(waitIdle());
    // The good picture and the panorama; the other three are refused.
    EXPECT_EQ(app()->countImages(), 2);
    // Finds the refusal of one file by its name. The list at the end of the report names the files
    // too, but without this prefix, so it is not matched. An empty Line means the file was not
    // refused, which is what the panorama check relies on.
    const auto reasonOf = [&](const QString& name) {
        for (const Line& line : lines) {
            if (line.text.startsWith("Failed to load file: ") && line.text.contains(name)) return line;
        }
        return Line{};
    };
    const Line damaged = reasonOf("cut.jpg");
    // The text in brackets is the JPEG decoder's own message, passed on after the application's
    // general reason.
    EXPECT_TRUE(damaged.text.endsWith("   The file is damaged or incomplete (Premature end of JPEG file)."))
        << damaged.text.toStdString();
    EXPECT_EQ(damaged.color, QColor(255, 0, 0));
    EXPECT_TRUE(reasonOf("large.jpg").text.endsWith("   Too large: 30000 x 30000 (limit 200 megapixels)."))
        << reasonOf("large.jpg").text.toStdString();
    EXPECT_TRUE(reasonOf("panorama.png").text.isEmpty()) << reasonOf("panorama.png").text.toStdString();
    EXPECT_TRUE(reasonOf("strip.png").text.endsWith("   Too large: 70000 x 16 (limit 65500 a side)."))
        << reasonOf("strip.png").text.toStdString();
}

// A refused file deep in long folders: the report shortens the folder only, so the file's name
// and its reason are shown whole (the line shortened in its middle hid the name), the whole line
// is its tooltip, and the X server shows the line's end inside the dialog.
TEST_F(ImportTest, ARefusedFileInALongFolderIsNamedWhole) {
    // Three nested folders with long names. Together with the temporary folder they make a path
    // that cannot fit the dialog, while the file name and the reason still have to.
    QString folder = QStringLiteral("holiday_pictures_from_the_long_summer_by_the_sea_2026");
    folder += QStringLiteral("/second_week_at_the_harbour_with_the_whole_family/unsorted_camera_roll");
    const QString name = QStringLiteral("lighthouse_whose_header_states_thirty_thousand_pixels_a_side.jpg");
    // A 16 x 16 JPEG whose frame header is made to state 30000 x 30000.
    std::vector<uchar> small;
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC3, cv::Scalar(10, 20, 30)), small));
    QByteArray bomb(reinterpret_cast<const char*>(small.data()), static_cast<qsizetype>(small.size()));
    const qsizetype frame = bomb.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // The same change to the frame header as in the test above: height at offset 5, width at
    // offset 7, high byte first.
    for (int i : {5, 7}) {
        bomb[frame + i] = static_cast<char>(30000 >> 8);
        bomb[frame + i + 1] = static_cast<char>(30000 & 0xFF);
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
    const QString large = dir.filePath(folder + "/" + name);
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
    largeFile.write(bomb);
    largeFile.close();
    const QString reason = QStringLiteral("   Too large: 30000 x 30000 (limit 200 megapixels).");
    // The unshortened line. Both the text the dialog keeps for the line and its tooltip must equal
    // it, although the line on screen is shorter.
    const QString wholeLine = "Failed to load file: " + large + reason;

    std::vector<Line> lines;
    QString tip, kept;
    bool fitsTheView = true;
    int redAtTheEnd = 0;
    int ticks = 0;
    // Text, layout and tooltip are read once; the look at the real screen is repeated, because the
    // X server may show the finished dialog some time after Qt has painted it.
    Poller poller([&] {
        CLoadProcessWidget* widget = sManager->getLoadWidget();
        if (!widget || !widget->isVisible() || !widget->isCopyMode()) return false;
        QPlainTextEdit* text = widget->getTextArea();
        QTextBlock block = text->document()->begin();
        while (block.isValid() && !block.text().startsWith("Failed to load file: ")) block = block.next();
        if (!block.isValid()) return false;
        // `lines` also serves as the mark that the one-time part is done, so later ticks go
        // straight to the screen check.
        if (lines.empty()) {
            lines = linesOf(text);
            // The kept lines are asked for by block number, the position of the paragraph in the
            // document.
            kept = widget->wholeLine(block.blockNumber());
            // A paragraph can have several layout lines after wrapping, and each must fit the
            // viewport. Measuring the widths finds a line that runs past the edge without looking
            // at pixels.
            for (int i = 0; i < block.layout()->lineCount(); ++i)
                if (block.layout()->lineAt(i).naturalTextWidth() > text->viewport()->width())
                    fitsTheView = false;
            // The tooltip over the line.
            const QPoint at = text->cursorRect(QTextCursor(block)).center();
            // A text edit receives tooltip events on its viewport, so both the position and the
            // receiver are the viewport's. sendEvent() delivers at once, which is why the tooltip
            // text can be read on the next line without waiting.
            QHelpEvent help(QEvent::ToolTip, at, text->viewport()->mapToGlobal(at));
            QApplication::sendEvent(text->viewport(), &help);
            tip = QToolTip::text();
        }
        // The end of the line (the last of its layout lines, right part) as the X server shows it:
        // the red of the reason's last characters.
        QTextCursor ending(block);
        ending.movePosition(QTextCursor::EndOfBlock);
        // The caret rectangle at the end of the paragraph is in viewport coordinates. It tells
        // where the last character ends, also when the paragraph is wrapped.
        const QRect caret = text->cursorRect(ending);
        // Up to 60 pixels to the left of the caret, cut at the viewport's left edge. With the
        // caret at x = 200 the strip runs from 140 to 200; with the caret at x = 40 it runs from 0
        // to 40, so it never reaches into what lies beside the text.
        const QRect end(text->viewport()->mapToGlobal(QPoint(std::max(0, caret.x() - 60), caret.top())),
                        QSize(std::min(60, caret.x()), caret.height()));
        const QImage shot = QApplication::primaryScreen()
                                ->grabWindow(0, end.x(), end.y(), end.width(), end.height())
                                .toImage();
        // Counted afresh at each tick, so pixels from earlier grabs do not add up to a pass.
        redAtTheEnd = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // The thresholds leave room for smoothed glyph edges, which are not pure red, and
                // still leave out white, grey and black.
                if (pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80) ++redAtTheEnd;
            }
        // The second operand is evaluated only when too little red was found, so `ticks` counts
        // the failed looks. After 250 of them, at least five seconds, the step gives up and lets
        // the checks below report the failure.
        if (redAtTheEnd < 10 && ++ticks < 250) return false;
        const QString shots = QCoreApplication::applicationDirPath() + "/screenshots/import";
        QDir().mkpath(shots);
        // Takes a picture of the whole screen with ImageMagick's import tool. The result is
        // ignored, so a machine without the tool still runs the test. The call blocks, so the
        // picture is taken before the dialog is closed.
        QProcess::execute("import", {"-silent", "-window", "root", shots + "/refused_long_folder.png"});
        QTimer::singleShot(0, widget, [widget] { widget->okBtnClick(); });
        return true;
    });
    load({large});
    // Repeats the two ways in which the Poller ends. Waiting for `lines` alone would return while
    // the screen check is still going on.
    ASSERT_TRUE(waitFor([&] { return !lines.empty() && (redAtTheEnd >= 10 || ticks >= 250); }, 60000));
    ASSERT_TRUE(waitIdle());
    const auto shown = std::find_if(lines.begin(), lines.end(), [](const Line& line) {
        return line.text.startsWith("Failed to load file: ");
    });
    ASSERT_NE(shown, lines.end());
    // The slash before the name shows that the name is whole from its first letter; the reason
    // must follow it unshortened.
    EXPECT_TRUE(shown->text.endsWith("/" + name + reason)) << shown->text.toStdString();
    // Only the folder gave way, in its middle.
    EXPECT_TRUE(shown->text.contains(QChar(0x2026))) << shown->text.toStdString();
    EXPECT_TRUE(fitsTheView) << "the line runs past the dialog";
    EXPECT_GE(redAtTheEnd, 10) << "the end of the line is not on the screen";
    EXPECT_EQ(kept, wholeLine);
    EXPECT_EQ(tip, wholeLine);
    // The list of failed files at the end names it whole too.
    const bool listed = std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
        return !line.text.startsWith("Failed") && line.text.endsWith("/" + name);
    });
    EXPECT_TRUE(listed);
}

// An animated WebP is added with its first frame; the report says so in a note, and with nothing
// failed the dialog waits for OK instead of closing by itself before the note can be read.
TEST_F(ImportTest, AnAnimationIsAddedWithANoteAndTheDialogWaitsForOk) {
    const QString animated = dir.filePath("moving.webp");
    // Pillow writes the animation: two frames of different colours, 100 ms each. The path is
    // passed as an argument in single quotes, so the shell takes it as one word.
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "a = Image.new('RGB', (64, 48), (200, 30, 30)); b = Image.new('RGB', (64, 48), (30, 30, 200)); "
        "a.save(sys.argv[1], 'WEBP', save_all=True, append_images=[b], duration=100, lossless=True)\" '" +
        animated.toStdString() + "'";
    // Not zero when Python or Pillow is missing. The test then fails here, before the application
    // is asked to load a file that does not exist.
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<Line> lines;
    Poller poller([&] {
        CLoadProcessWidget* widget = sManager->getLoadWidget();
        // Waits for the OK button rather than for copy mode, because nothing failed and there is
        // no list of failures to copy.
        if (!widget || !widget->isVisible() || !widget->getOkButton()->isVisible()) return false;
        lines = linesOf(widget->getTextArea());
        screenshot(widget, "loading_note");
        QTimer::singleShot(0, widget, [widget] { widget->okBtnClick(); });
        return true;
    });
    load({animated});
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }, 60000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(app()->countImages(), 1);
    // The opening line, the file and its note. The exact count also shows that no heading or list
    // of failures was added.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].text.startsWith("Loading file: ")) << lines[1].text.toStdString();
    EXPECT_EQ(lines[2].text, "   An animation: only its first frame is used.");
    EXPECT_EQ(lines[2].color, QColor(255, 200, 0));
}

// The same two files are loaded twice; the second time both are refused as existing, which gives
// the report with the plural heading.
TEST_F(ImportTest, SeveralFailedFilesGetAHeadingInThePlural) {
    const QStringList paths{image("first.png"), image("second.png")};
    load(paths);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(app()->countImages(), 2);
    std::vector<Line> lines;
    Poller poller([&] {
        CLoadProcessWidget* widget = sManager->getLoadWidget();
        if (!widget || !widget->isVisible() || !widget->isCopyMode()) return false;
        lines = linesOf(widget->getTextArea());
        QTimer::singleShot(0, widget, [widget] { widget->okBtnClick(); });
        return true;
    });
    load(paths);
    ASSERT_TRUE(waitIdle());
    // Copied to a plain list of strings so that PrintToString can show the whole report on a
    // failure, by way of the PrintTo at the top.
    std::vector<QString> texts;
    for (const Line& line : lines) texts.push_back(line.text);
    ASSERT_GE(texts.size(), 3u);
    // Read from the end: the heading and then one path for each failed file, in the order in which
    // the files were passed.
    EXPECT_EQ(texts[texts.size() - 3], "The files failed to load:") << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[texts.size() - 2], paths[0]);
    EXPECT_EQ(texts[texts.size() - 1], paths[1]);
}

// Escape asks the loaders to stop but must not close the dialog itself. The dialog stays until the
// loaders have ended and then goes by itself, since nothing here clicks a button.
TEST_F(ImportTest, EscapeStopsTheLoadersAndTheDialogWaitsForTheirEnd) {
    QStringList files;
    // Enough files that the batch is still running when the dialog is shown; with a few the
    // loaders could have ended before Escape arrives.
    for (int i = 0; i < 60; ++i) files << image(QString("many/p%1.png").arg(i));
    // The loaders run on other threads and may write to the log from there, so the vector is
    // guarded.
    std::mutex logMutex;
    std::vector<std::string> logLines;
    CLogSetLogFunc([&](const CLogRecord& record) {
        std::lock_guard lock(logMutex);
        logLines.push_back(record.message);
    });
    bool escaped = false;
    bool openAfterEscape = false;
    int stopRequests = 0;
    auto count =
        QObject::connect(sManager, &LoadProcessManager::stopLoadingRequested, app(), [&] { ++stopRequests; });
    // Escape as soon as the dialog shows, while the batch has not ended.
    LoadDialogShown shown([&](CLoadProcessWidget* widget) {
        // Acts once, and only on the dialog the manager knows as the current one.
        if (escaped || widget != sManager->getLoadWidget()) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Delivered before the call returns, so the line that sets `openAfterEscape` sees the
        // dialog as its key handler left it.
        QApplication::sendEvent(widget, &press);
        escaped = true;
        openAfterEscape = sManager->getLoadWidget() == widget && widget->isVisible();
    });
    load({dir.filePath("many")});
    ASSERT_TRUE(waitIdle());
    // The log function refers to locals of this test, so it must be taken out before they go out
    // of scope, as must the connection below.
    CLogSetLogFunc(nullptr);
    QObject::disconnect(count);
    EXPECT_EQ(stopRequests, 1);
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(openAfterEscape);
    std::lock_guard lock(logMutex);
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "stop loading"), logLines.end()) << logLines.size();
}

// The two counts differ: three pictures in the folder and two loose ones make five images, but the
// project holds three entries, because the folder is one entry with its pictures inside.
TEST_F(ImportTest, CountsFolderChildrenAndLooseImages) {
    image("trip/1.png");
    image("trip/2.png");
    image("trip/3.png");
    load({dir.filePath("trip"), image("x.png"), image("y.png")});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(app()->countImages(), 5);
    EXPECT_EQ(app()->getProjectResources().size(), 3u);
}

// Accepts the next file dialog with `path` chosen; records the folder it opened in.
void acceptFileDialog(const QString& path, QString* startFolder, bool* seen) {
    // Created with new because it must outlive this function: the caller opens the dialog
    // afterwards. The pointers are captured by value, so what they point to has to live until the
    // dialog has been dealt with; `startFolder` may be null.
    auto* poller = new Poller([=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        if (startFolder) *startFolder = dialog->directory().absolutePath();
        *seen = true;
        dialog->selectFile(path);
        // Queued, so that the step has returned before the dialog's event loop ends.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    // The Poller removes itself after 15 seconds, whether or not a dialog came. Until then, or
    // until its first dialog, it would accept any file dialog that opens.
    QTimer::singleShot(15000, poller, [poller] { poller->deleteLater(); });
}

// Opens the image dialog and cancels it as it shows: what it showed, its folder and the file name
// filled in.
struct ShownDialog {
    bool seen = false;
    QString folder;
    // Stays when the name field is not found. A test that expects an empty name can so tell
    // "empty" from "not looked at".
    QString name = QStringLiteral("(no name field)");
};
ShownDialog openAndCancelImageDialog() {
    ShownDialog shown;
    Poller poller([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        shown.folder = dialog->directory().absolutePath();
        // The object name Qt's own file dialog gives its name field. A dialog of the desktop has
        // no such child.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            shown.name = name->text();
        shown.seen = true;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    });
    // Returns after the dialog has been closed, so `shown` is complete by the next line. If no
    // dialog came up, `seen` stays false, which callers check first.
    app()->openImageFiles();
    return shown;
}

// The folder of the chosen file, not the folder the dialog opened in, becomes the next start
// folder. The first dialog opens in the test's folder, the file lies in holiday/day1, and the
// second dialog has to open there.
TEST_F(ImportTest, ChosenSubfolderOpensTheNextFileDialogAlsoAfterARestart) {
    const QString file = image("holiday/day1/a.png");
    CGlobal::getInstance()->storageSettings().setLoadResPath(dir.path());
    QString started;
    bool seen = false;
    acceptFileDialog(file, &started, &seen);
    app()->openImageFiles();
    ASSERT_TRUE(seen);
    // Compared as QDir, so that differences in how the same path is written do not matter.
    EXPECT_EQ(QDir(started), QDir(dir.path()));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(app()->countImages(), 1);
    EXPECT_EQ(QDir(app()->getLastImportFolder()), QDir(dir.filePath("holiday/day1")));
    // Saved in the settings, where the next run reads it.
    EXPECT_EQ(QDir(CGlobal::getInstance()->storageSettings().getLoadResPath()),
              QDir(dir.filePath("holiday/day1")));

    // The next dialog starts there; a cancelled dialog loads nothing.
    const ShownDialog next = openAndCancelImageDialog();
    ASSERT_TRUE(next.seen);
    EXPECT_EQ(QDir(next.folder), QDir(dir.filePath("holiday/day1")));
    EXPECT_EQ(app()->countImages(), 1);
}

// A start folder that does not exist made the dialog offer its last name ("Pictures" on an account
// without one) as the file to open. Each case: the dialog's folder exists and no name is filled in.
TEST_F(ImportTest, AMissingStartFolderOpensTheDialogInTheNearestFolderThatExists) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("kept")));
    // Put back on every way out, failed assertions included.
    struct SavedEnvironment {
        // The member initialisers read the old values when `saved` is made, so it has to stand
        // before the first qputenv below. The destructor also runs when an ASSERT leaves the test
        // early.
        QByteArray home = qgetenv("HOME");
        QByteArray config = qgetenv("XDG_CONFIG_HOME");
        ~SavedEnvironment() {
            qputenv("HOME", home);
            // A variable that was not set before is removed again; setting it to an empty value
            // would be a different state for the code that reads it.
            if (config.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        }
    } saved;
    // No user-dirs.dirs: the pictures folder is HOME/Pictures, which this home lacks.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    // Guards the premise: if this account's pictures folder were found after all, the first case
    // would test nothing.
    ASSERT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    struct Case {
        QString stored;
        QString expected;
    };
    // No stored folder falls back to the home folder, since the pictures folder is missing.
    // "kept/removed/deeper" lacks its last two levels, so the search goes up to "kept". A folder
    // that exists is used as it is.
    const Case cases[] = {
        {QString(), home.path()},
        {dir.filePath(QStringLiteral("kept/removed/deeper")), dir.filePath(QStringLiteral("kept"))},
        {dir.filePath(QStringLiteral("kept")), dir.filePath(QStringLiteral("kept"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        CGlobal::getInstance()->storageSettings().setLoadResPath(c.stored);
        const ShownDialog shown = openAndCancelImageDialog();
        ASSERT_TRUE(shown.seen);
        // Canonical paths, because the temporary folder may be reached through a symbolic link and
        // the dialog may report its target.
        EXPECT_EQ(QDir(shown.folder).canonicalPath(), QDir(c.expected).canonicalPath());
        EXPECT_EQ(shown.name, QString());
    }
}

// Choosing a folder adds the folder as one entry. The Poller first goes to the parent and then
// selects "album", so the folder itself is the choice and not the place the dialog stands in.
TEST_F(ImportTest, FolderImportPassesTheFolderItself) {
    image("album/1.png");
    image("album/2.png");
    QString started;
    bool seen = false;
    auto* poller = new Poller([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        seen = true;
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(dir.path());
        dialog->selectFile(dir.filePath("album"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    app()->openImageFolder();
    // The call above returns after the dialog is done, so this Poller can go at once. It refers to
    // locals of the test and must not outlive them.
    delete poller;
    ASSERT_TRUE(seen);
    ASSERT_TRUE(waitIdle());
    // One folder entry holding both images.
    const auto cells = app()->getProjectResources();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->GetType(), "LocalResourceFolder");
    EXPECT_EQ(app()->countImages(), 2);
}

// Reports a file that was deleted after its import. Its entry leaves the project, and a dialog
// names it and stays until OK is pressed.
TEST_F(ImportTest, VanishedFilesAreListedAndTheDialogWaitsForOk) {
    const QString kept = image("keep.png");
    const QString gone = image("gone.png");
    load({kept, gone});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(app()->countImages(), 2);
    ASSERT_TRUE(QFile::remove(gone));

    // Made after the import, so it counts just the one signal the removal sends.
    QSignalSpy added(app(), &CNuvrelApp::loadResAddFinish);
    std::vector<Line> lines;
    QString title;
    bool okShown = false;
    Poller poller([&] {
        CLoadProcessWidget* widget = sManager->getLoadWidget();
        if (!widget || !widget->isVisible() || !widget->getOkButton()->isVisible()) return false;
        lines = linesOf(widget->getTextArea());
        title = widget->getTitleLabel() ? widget->getTitleLabel()->getText() : QString();
        // The cancel button has to be hidden, since nothing is running that could be cancelled.
        okShown = !widget->getCancelButton()->isVisible();
        QTimer::singleShot(0, widget, [widget] { widget->okBtnClick(); });
        return true;
    });
    app()->onLocalResourceMissing({gone}, false);
    ASSERT_TRUE(waitFor([&] { return !lines.empty() && !sManager->getLoadWidget(); }));
    // A notice of its own, not the loading dialog's title.
    EXPECT_EQ(title, "Removed Files");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "The following files have been removed:");
    EXPECT_EQ(lines[0].color, QColor(255, 0, 0));
    EXPECT_EQ(lines[1].text, gone);
    EXPECT_TRUE(okShown);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(app()->countImages(), 1);
}

TEST_F(ImportTest, NoPreviousRunFileRestoresNothing) {
    QFile::remove(app()->getDataFolder() + "/localRes.json");
    EXPECT_FALSE(app()->loadPreviousResources());
}

// Runs the server fetches against a loopback HTTP server. SetUp() clears the stored results of
// earlier fetches and points the address of the information document at this server; fetch() then
// runs one fetch to its end, so the tests can compare request counts and settings without waiting.
class ServerFetchTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        ASSERT_TRUE(server.Start());
        // The address includes the port of the running server, so this has to come after Start().
        qputenv("PIXELMEND_UPGRADE_INFO_URL", server.Url("upgrade.json").toUtf8());
        ModelSettings& modelSettings = CGlobal::getInstance()->modelSettings();
        PromotionSettings& promotion = CGlobal::getInstance()->promotionSettings();
        // The settings are shared by the whole process. A fetch date left by an earlier test would
        // make the next fetch answer from the stored result without a request.
        promotion.setFetchDate("");
        promotion.setFetchLang("");
        promotion.setLogUrls({});
        promotion.setPromotionUrls({});
        modelSettings.setModelsBaseUrls({});
        modelSettings.setModelsBaseUrlsNext({});
        CNuvrelApp::setCommandLine(AppCommandLine());
        serveDocument(true);
    }
    void TearDown() override {
        // TearDown() also runs after a failed test, so later tests do not ask a server that has
        // gone.
        qunsetenv("PIXELMEND_UPGRADE_INFO_URL");
        CNuvrelApp::setCommandLine(AppCommandLine());
    }

    // Replaces what the server answers from now on; called again with false it serves the same
    // document without promotion addresses.
    void serveDocument(bool withPromotion) {
        QByteArray doc = R"({"models": {"urls": ["MODELS/"]},
                             "upgradelog": {"en": ["https://log.example.invalid/a"]},
                             "curversionNum": "9.1.0")";
        if (withPromotion) doc += R"(, "promotion1": {"en": ["https://promo.example.invalid/p.json"]})";
        doc += "}";
        // The raw string cannot contain the server's address, which is known only at run time, so
        // a placeholder is replaced here.
        doc.replace("MODELS/", server.Url("models/").toUtf8());
        server.SetResource("/upgrade.json", TestHttpResource{doc});
    }

    // A running total, so tests compare it before and after a fetch. The first fetch is expected
    // to make at least one request, not exactly one.
    size_t documentRequests() { return server.Requests("GET", "/upgrade.json").size(); }

    // One fetch to its end; the log lines it wrote.
    std::vector<std::string> fetch() {
        std::vector<std::string> lines;
        std::mutex mutex;
        CLogSetLogFunc([&](const CLogRecord& record) {
            std::lock_guard lock(mutex);
            lines.push_back(record.message);
        });
        app()->fetchUpdateUrls(false);
        // Waits for the fetching thread. The log function may be taken out, and `lines` returned,
        // only after this, because the thread can write to the log until it ends.
        app()->joinServerFetch();
        CLogSetLogFunc(nullptr);
        return lines;
    }

    // Compares whole messages; a message that merely contains the text does not count.
    static bool has(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    TestHttpServer server;
};

// Three fetches: the first asks the server and stores the answer, the second finds the same day
// and language and uses the stored answer, the third asks again because the stored language
// differs.
TEST_F(ServerFetchTest, OncePerDayAndLanguageAlsoAfterARestart) {
    QSignalSpy fetched(&app()->updates(), &AppUpdates::updateLogUrlsFetched);
    QSignalSpy promotions(app(), &CNuvrelApp::sendPopWebUrls);
    QSignalSpy versions(&app()->updates(), &AppUpdates::sendNewVersionNum);
    fetch();
    const size_t first = documentRequests();
    EXPECT_GE(first, 1u);
    ModelSettings& modelSettings = CGlobal::getInstance()->modelSettings();
    PromotionSettings& promotion = CGlobal::getInstance()->promotionSettings();
    EXPECT_EQ(promotion.getFetchDate(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(promotion.getFetchLang(), app()->getCurrentLanguage());
    EXPECT_EQ(promotion.getFetchVersion(), "9.1.0");
    EXPECT_EQ(promotion.getLogUrls(), QStringList{"https://log.example.invalid/a"});
    EXPECT_EQ(promotion.getPromotionUrls(), QStringList{"https://promo.example.invalid/p.json"});
    // SetUp() left the list of model servers empty, and then the fetched list is used at once.
    // With a list already there it is put aside for the next start, as the next test shows.
    EXPECT_EQ(modelSettings.getModelsBaseUrls(), QStringList{server.Url("models/")});
    // The signal comes for each fetch, also for one answered from the settings; its argument tells
    // whether addresses are at hand.
    ASSERT_EQ(fetched.count(), 1);
    EXPECT_TRUE(fetched.at(0).at(0).toBool());
    EXPECT_EQ(promotions.count(), 1);
    EXPECT_EQ(versions.count(), 1);

    // The same day and language: the stored result, no request; the settings are what a
    // restart reads.
    const auto lines = fetch();
    EXPECT_EQ(documentRequests(), first);
    EXPECT_TRUE(has(lines, "Already fetched today, will refetch next day."));
    ASSERT_EQ(fetched.count(), 2);
    EXPECT_TRUE(fetched.at(1).at(0).toBool());
    EXPECT_FALSE(app()->updates().getUpdateLogUrls().empty());

    // Another language asks again.
    promotion.setFetchLang("xx");
    const auto again = fetch();
    EXPECT_GT(documentRequests(), first);
    EXPECT_FALSE(has(again, "Already fetched today, will refetch next day."));
    EXPECT_EQ(promotion.getFetchLang(), app()->getCurrentLanguage());
}

// The current list of model servers is kept through a normal fetch, and the new one goes to the
// "next" list. With releaseTest set, a second fetch on the same day still asks the server and
// replaces the current list directly.
TEST_F(ServerFetchTest, ReleaseTestModeAlwaysAsksAndReplacesTheModelServers) {
    CGlobal::getInstance()->modelSettings().setModelsBaseUrls({"https://old.example.invalid/"});
    fetch();
    // Outside release-test mode the new list waits for the next start.
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelsBaseUrls(),
              QStringList{"https://old.example.invalid/"});
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelsBaseUrlsNext(),
              QStringList{server.Url("models/")});
    AppCommandLine line;
    line.releaseTest = true;
    CNuvrelApp::setCommandLine(line);
    const size_t before = documentRequests();
    const auto lines = fetch();
    EXPECT_GT(documentRequests(), before);
    EXPECT_FALSE(has(lines, "Already fetched today, will refetch next day."));
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelsBaseUrls(),
              QStringList{server.Url("models/")});
}

// A document without promotion addresses is a successful fetch: the date is stored, so the server
// is not asked again today, but no promotion signal is sent.
TEST_F(ServerFetchTest, NoPromotionAddressesStoreAnEmptyList) {
    serveDocument(false);
    QSignalSpy promotions(app(), &CNuvrelApp::sendPopWebUrls);
    fetch();
    EXPECT_EQ(CGlobal::getInstance()->promotionSettings().getFetchDate(),
              QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_TRUE(CGlobal::getInstance()->promotionSettings().getPromotionUrls().isEmpty());
    EXPECT_EQ(promotions.count(), 0);
    EXPECT_TRUE(app()->getPromotionUrls().empty());
}

// A failed fetch still reports its end, with false, and the lists in memory are empty. The date
// stays empty as well, so the next fetch does not take today's as done.
TEST_F(ServerFetchTest, ClosedPortLeavesTheListsEmptyAndStoresNothing) {
    server.Stop();
    QSignalSpy fetched(&app()->updates(), &AppUpdates::updateLogUrlsFetched);
    fetch();
    ASSERT_EQ(fetched.count(), 1);
    EXPECT_FALSE(fetched.at(0).at(0).toBool());
    EXPECT_TRUE(app()->updates().getUpdateLogUrls().empty());
    EXPECT_TRUE(app()->getPromotionUrls().empty());
    EXPECT_TRUE(CGlobal::getInstance()->promotionSettings().getFetchDate().isEmpty());
    EXPECT_TRUE(CGlobal::getInstance()->promotionSettings().getLogUrls().isEmpty());
}

// The key is looked up by device name without regard to upper and lower case. An unknown device
// gets "default", and so does a known one when the first argument of setTensorRtDevices() is
// false.
TEST_F(ServerFetchTest, DeviceKeyRule) {
    app()->setTensorRtDevices(true, {{"NVIDIA GeForce RTX 4090", "tensorrt861-8.9"}});
    EXPECT_EQ(app()->modelDeviceKey("nVidia GeForce RTX 4090"), "tensorrt861-8.9");
    EXPECT_EQ(app()->modelDeviceKey("Intel Arc"), "default");
    app()->setTensorRtDevices(false, {{"NVIDIA GeForce RTX 4090", "tensorrt861-8.9"}});
    EXPECT_EQ(app()->modelDeviceKey("NVIDIA GeForce RTX 4090"), "default");
    app()->setTensorRtDevices(false, {});
}

// The first document names a subfolder under "default", and the configuration is then fetched from
// there. The name comes from the server and becomes part of a local path, so a name that could
// lead elsewhere must cause no download.
TEST_F(ServerFetchTest, ModelConfigurationOnlyIntoAPlainSubfolder) {
    QTemporaryDir models;
    CGlobal::getInstance()->modelSettings().setModelPath(models.path());
    const QString local = models.filePath("super_resolution_v3/v7/config.json");
    server.SetResource("/models/super_resolution_v3/v7/config.json", TestHttpResource{R"({"styles": []})"});
    struct Case {
        QByteArray location;
        bool downloads;
    };
    // In turn: a plain name, a missing "default" key, a step to the parent, a nested path, and the
    // folder itself. The first alone may produce the file.
    for (const Case& c : {Case{R"({"default": "v7"})", true}, Case{R"({"other": "v7"})", false},
                          Case{R"({"default": "../x"})", false}, Case{R"({"default": "a/b"})", false},
                          Case{R"({"default": "."})", false}}) {
        // Removed before each case, so a file left by the good case cannot pass for a download of
        // a later one.
        QFile::remove(local);
        server.SetResource("/models/super_resolution_v3/config.json", TestHttpResource{c.location});
        app()->updateCurAIConfig("CPU", false);
        app()->joinModelConfigFetch();
        EXPECT_EQ(QFile::exists(local), c.downloads) << c.location.constData();
    }
    // Nothing appeared outside the model folder.
    EXPECT_FALSE(QFileInfo::exists(models.filePath("x/config.json")));
    EXPECT_FALSE(QFileInfo::exists(models.filePath("super_resolution_v3/a/b/config.json")));
    // "..x" is accepted: two leading dots are harmless in a longer name, and just "." and ".." as
    // whole names are refused.
    for (const QString& name : {QString("v7"), QString("a-b_c.1"), QString("..x")})
        EXPECT_TRUE(CNuvrelApp::isSafeModelFolder(name)) << name.toStdString();
    // The backslash is refused too, although it is an ordinary character in Linux file names, as
    // is the empty name.
    for (const QString& name : {QString("."), QString(".."), QString("a/b"), QString("a\\b"), QString("")})
        EXPECT_FALSE(CNuvrelApp::isSafeModelFolder(name)) << name.toStdString();
}

// Command-line arguments can be read by other processes of the machine, so the proxy password must
// stay out of them. The other proxy settings are passed on.
TEST(Updater, ArgumentsNeverCarryThePassword) {
    app();
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    network.setUserProxy(false);
    QStringList args = app()->updates().updaterArguments();
    ASSERT_EQ(args.size(), 6);
    EXPECT_TRUE(args[0].startsWith("lang:"));
    EXPECT_TRUE(args[1].startsWith("path:"));
    EXPECT_TRUE(args[2].startsWith("url:"));
    EXPECT_EQ(args[3], QString("waitprocess:%1").arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(args[4].startsWith("traceurl:"));
    EXPECT_EQ(args[5], "proxy:false");

    network.setUserProxy(true);
    network.setProxyType(2);
    network.setProxyAddress("127.0.0.1");
    network.setProxyPort(3128);
    network.setProxyUsername("anna");
    network.setProxyPassword("s3cret-pass");
    args = app()->updates().updaterArguments();
    // Six arguments as before and four for the proxy: type, address, port and user name. A
    // password argument would make it eleven, and the checks below look for both its value and its
    // key.
    ASSERT_EQ(args.size(), 10);
    EXPECT_EQ(args[5], "proxy:true");
    EXPECT_EQ(args[6], "proxyType:2");
    EXPECT_EQ(args[7], "proxyaddress:127.0.0.1");
    EXPECT_EQ(args[8], "proxyport:3128");
    EXPECT_EQ(args.last(), "proxyusername:anna");
    EXPECT_FALSE(args.join(' ').contains("s3cret-pass"));
    EXPECT_FALSE(args.join(' ').contains("proxypassword"));
    // The settings are shared, and a proxy left on would affect the network tests that follow.
    network.setUserProxy(false);
}

TEST(Updater, CheckUpdateReachesARunningUpdaterInsteadOfOpeningTheDialog) {
    app();
    QSignalSpy dialogs(&app()->updates(), &AppUpdates::updateDialogRequested);
    // Without a lock file no updater counts as running, so the first check has to open the dialog.
    QFile::remove(app()->updates().updaterLockPath());
    bool dialogSeen = false;
    {
        // Lives only in this block. Left in place, it would close a wrongly opened dialog of the
        // second check as well.
        Poller closer([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<UpdateWidget*>(widget); dialog && dialog->isVisible()) {
                    dialogSeen = true;
                    dialog->done(0);
                    return true;
                }
            }
            return false;
        });
        app()->updates().setUpdateLogUrls({"http://127.0.0.1:9/none"});
        app()->updates().checkUpdate();
    }
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogSeen);

    // The test holds the lock itself and so stands for a running updater. tryLock(0) does not
    // wait, so a lock held by something else fails at once.
    QLockFile held(app()->updates().updaterLockPath());
    ASSERT_TRUE(held.tryLock(0));
    // A socket file left by a run that crashed would make listen() fail.
    QLocalServer::removeServer(app()->updates().updaterSocketName());
    QLocalServer updater;
    ASSERT_TRUE(updater.listen(app()->updates().updaterSocketName()));
    QByteArray received;
    QObject::connect(&updater, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = updater.nextPendingConnection();
        // Appended, because a local socket may deliver a message in several pieces.
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] { received += socket->readAll(); });
    });
    app()->updates().checkUpdate();
    EXPECT_TRUE(waitFor([&] { return received == "2688"; }, 30000)) << received.constData();
    // Still the one request from the first check; the second reached the updater instead.
    EXPECT_EQ(dialogs.count(), 1);
}

// Writes the updater's lock as the process `pid` would hold it.
void writeLock(const QString& path, qint64 pid) {
    QFile lock(path);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text form QLockFile writes: process id, application name and host name, one to a line.
    // The host must be this machine's, because a process id means nothing on another.
    lock.write(QString("%1\nUpgradePixelmend\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
}

// Holder and bystander run the same program, so they differ only in that the lock names the
// holder's process id. Ending processes by their name would take both.
TEST(Updater, KillUpdaterEndsOnlyTheLockHolder) {
    app();
    QProcess holder;
    QProcess bystander;
    holder.start("/bin/sleep", {"60"});
    bystander.start("/bin/sleep", {"60"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(bystander.waitForStarted());
    writeLock(app()->updates().updaterLockPath(), holder.processId());
    EXPECT_TRUE(app()->updates().killUpdater());
    EXPECT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(bystander.state(), QProcess::Running);

    // A holder that ignores SIGTERM is reported, not killed harder.
    QProcess stubborn;
    // The shell ignores SIGTERM and loops in short sleeps. It prints "ready" after the trap is
    // set, so the wait for output below shows that the signal is already being ignored.
    stubborn.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"});
    ASSERT_TRUE(stubborn.waitForStarted());
    // Only once its shell ignores SIGTERM does it stand for a stubborn updater.
    ASSERT_TRUE(stubborn.waitForReadyRead(30000));
    writeLock(app()->updates().updaterLockPath(), stubborn.processId());
    // A short limit is passed, since this process will not end. False tells the caller that the
    // updater is still running.
    EXPECT_FALSE(app()->updates().killUpdater(300));
    EXPECT_EQ(stubborn.state(), QProcess::Running);
    // SIGKILL cannot be ignored, so this ends the process whatever its trap says.
    stubborn.kill();
    stubborn.waitForFinished();
    bystander.kill();
    bystander.waitForFinished();
    // A lock file left behind would make later tests believe that an updater is running.
    QFile::remove(app()->updates().updaterLockPath());
}

// Two starts, one with a link and one without: the first opens the given page, the second a page
// the application chooses itself, which therefore must not be empty.
TEST(Updater, StartUpdateOpensTheVersionPageAndStartsNothing) {
    app();
    std::vector<QStringList> opened;
    app()->setLinkOpener(
        [&](const QString& tag, const QString& url, const QString& extra, const QString& event) {
            opened.push_back({tag, url, extra, event});
        });
    // Any date will do; it is set so that the check at the end can see startUpdate() clearing it.
    CGlobal::getInstance()->promotionSettings().setFetchDate("2026-01-01");
    app()->updates().setUpdateLink("https://example.invalid/v9");
    app()->updates().startUpdate();
    app()->updates().setUpdateLink(QString());
    app()->updates().startUpdate();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (QStringList{"upui", "https://example.invalid/v9", "", "licl"}));
    EXPECT_EQ(opened[1][0], "upui");
    EXPECT_FALSE(opened[1][1].isEmpty());
    EXPECT_TRUE(CGlobal::getInstance()->promotionSettings().getFetchDate().isEmpty());
    // The opener writes to a local vector, so it has to be removed before the test ends.
    app()->setLinkOpener({});
}

// With no opener set, openLink() turns the parts into a tracked link and passes it to the desktop
// services. The second call has no address, and it opens nothing: one call is recorded for two
// requests.
TEST(Updater, LinksWithoutAnOpenerGoThroughTheDesktopServicesAsTrackedLinks) {
    app();
    app()->setLinkOpener({});
    auto recording = std::make_shared<RecordingDesktopServices>();
    DesktopServices::Install(recording);
    app()->openLink("upui", "https://example.invalid/v9", QString(), "licl");
    app()->openLink("upui", QString(), QString(), "licl");
    DesktopServices::Install(nullptr);
    const auto calls = recording->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "openUrl");
    EXPECT_EQ(calls[0].args.value(0), buildTrackingLink("upui", "https://example.invalid/v9", "", "licl"));
}

namespace {
// Ends the next colour dialog that opens, by its done button or its close button.
void endNextColourDialog(bool accept) {
    // Must be called before the dialog is opened, as showColorDialog() does not return until it is
    // closed. The timer fires inside the dialog's own loop.
    QTimer::singleShot(50, [accept] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CGradColorDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            if (accept)
                QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
            else
                QMetaObject::invokeMethod(dialog, "dialogCloseBtnClick");
            return;
        }
        // No dialog yet, so it tries again in 50 ms. There is no upper limit, so each call needs a
        // dialog to follow it.
        endNextColourDialog(accept);
    });
}
}  // namespace

TEST(AppDialogs, ColourDialogReturnsTheStopsOnlyWhenAccepted) {
    app();
    const std::map<float, QColor> stops{{0.f, QColor(255, 0, 0)}, {1.f, QColor(0, 0, 255)}};
    bool accepted = false;
    // A value no caller would pass, which shows that a cancelled dialog leaves the output angle
    // untouched.
    int angle = -7;
    endNextColourDialog(false);
    EXPECT_TRUE(app()->showColorDialog(stops, true, 45, &accepted, &angle, nullptr, 1).empty());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(angle, -7);

    endNextColourDialog(true);
    const auto chosen = app()->showColorDialog(stops, true, 45, &accepted, &angle, nullptr, 1);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(chosen.size(), 2u);
    // The map is ordered by position, so the first entry is the stop at 0, the red one.
    EXPECT_EQ(chosen.begin()->second.rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(angle, 45);
}

// The shared start-up hands over with its font scan ended: every case may change the process
// environment from its first line on (see makeApp). The scan outlasts the loading by far, so a
// start-up that handed over at the loading's end fails here.
TEST(StartUp, HandsOverWithTheFontScanEnded) {
    app();
    EXPECT_FALSE(brevanti::FontList::Instance().ScanRunning());
}

TEST(Updater, RefreshWithoutAServiceEndsOnceAndDropsAStaleVersionFile) {
    app();
    // The system picks a free port, and closing the server leaves it with no listener. A request
    // to it is refused at once, so the test need not wait for a network time-out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("PIXELMEND_UPGRADE_INFO_URL", QString("http://127.0.0.1:%1/upgrade.json").arg(port).toUtf8());
    const QString version = QDir(app()->getDataFolder()).filePath("upgrade_exe.json");
    QFile file(version);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
    app()->updates().updateUpgradeExe();
    // Checked right after the call and before any event is handled: the old version file goes at
    // the start of the refresh, not when its result is known.
    EXPECT_FALSE(QFile::exists(version));
    EXPECT_TRUE(waitFor([&] { return results.count() >= 1; }, 20000));
    // Events are handled a little longer, so that a second report of the same refresh would be
    // counted.
    QTest::qWait(200);
    ASSERT_EQ(results.count(), 1);
    EXPECT_FALSE(results.at(0).at(0).toBool());
    app()->updates().cancelUpdaterDownload();
    qunsetenv("PIXELMEND_UPGRADE_INFO_URL");
}

// A loopback update service for the updater refresh: the address document names the module folder,
// which holds the package of "upgrade_exe" and its version record. The application's data folder is
// the refresh's target. The package carries the updater's data files only: an executable in a
// package fails its signature check here (no trust anchor), so no install with one can succeed.
struct UpdaterService {
    // The application must exist before this is made, because the server's thread needs it. The
    // chain is built backwards: package, its checksum, the version record with that checksum, and
    // last the address document that names the folder. A refresh follows it the other way round.
    explicit UpdaterService(bool withExecutable = false) {
        using namespace updatetest;
        EXPECT_TRUE(server.Start());
        const std::string root = scratch.path().toStdString();
        WriteText(root + "/source/upgrade.cfg", "new settings");
        WriteText(root + "/source/upgradelang/en.txt", "strings");
        if (withExecutable) WriteText(root + "/source/UpgradePixelmend.exe", "new updater");
        // MakePackage returns its error text, so an empty string means success.
        EXPECT_EQ(MakePackage(root + "/source", root + "/upgrade_exe.brp"), "");
        TestHttpResource package;
        package.body = QByteArray::fromStdString(ReadText(root + "/upgrade_exe.brp"));
        server.SetResource("/mods/upgrade_exe.brp", package);
        // Taken over the bytes as served. The version record repeats it, and comparing it with the
        // stored record decides whether the updater is current.
        md5 = Md5Of(package.body);
        TestHttpResource versions;
        versions.body = XzOf("{\"upgrade_exe\":\"" + md5 + "\"}");
        server.SetResource("/mods/updateinfo.json", versions);
        TestHttpResource address;
        address.body = "{\"upgrade_exe\":{\"urls\":[\"" + server.Url("mods/").toUtf8() + "\"]}}";
        server.SetResource("/urls.json", address);
        qputenv("PIXELMEND_UPGRADE_INFO_URL", server.Url("urls.json").toUtf8());
        // The refresh downloads into the user's data folder: one of this test's own, since tests
        // run in parallel.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (scratch.path() + "/xdg").toUtf8());
        // Known only through the application; it is the shared data folder, which is why the
        // destructor removes what the refresh put there.
        data = QDir(app()->getDataFolder());
    }
    ~UpdaterService() {
        qunsetenv("PIXELMEND_UPGRADE_INFO_URL");
        if (savedDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
        // Stopped before the files are removed, so a refresh still running cannot write them again
        // afterwards.
        app()->updates().cancelUpdaterDownload();
        QFile::remove(data.filePath("UpgradePixelmend.exe"));
        QFile::remove(data.filePath("upgrade.cfg"));
        QFile::remove(data.filePath("upgrade_exe.json"));
        QDir(data.filePath("upgradelang")).removeRecursively();
    }
    // The version record the refresh writes: the xz stream read back by Python's lzma.
    std::string storedVersion() const {
        // Reading it with an independent implementation also shows that the application wrote a
        // valid xz stream.
        return updatetest::RunPython(
            QStringLiteral(
                "import lzma,sys; sys.stdout.write(lzma.open(sys.argv[1]).read().decode('utf-8'))"),
            {data.filePath("upgrade_exe.json")});
    }
    TestHttpServer server;
    QTemporaryDir scratch;
    std::string md5;
    QDir data;
    QByteArray savedDataHome;
};

// The stored record has another checksum than the server's, so the updater counts as outdated: the
// package is fetched once and unpacked, and the record is replaced.
TEST(Updater, RefreshInstallsANewerUpdaterAndReportsSuccessOnce) {
    app();
    UpdaterService service;
    updatetest::WriteText(service.data.filePath("UpgradePixelmend.exe").toStdString(), "old updater");
    updatetest::WriteText(
        service.data.filePath("upgrade_exe.json").toStdString(),
        updatetest::XzOf(R"({"upgrade_exe":"0123456789abcdef0123456789abcdef"})").toStdString());
    QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
    QSignalSpy progress(&app()->updates(), &AppUpdates::upgradeDownloadProcess);
    app()->updates().updateUpgradeExe();
    ASSERT_TRUE(waitFor([&] { return results.count() >= 1; }, 60000));
    QTest::qWait(200);
    ASSERT_EQ(results.count(), 1);
    EXPECT_TRUE(results.at(0).at(0).toBool());
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(updatetest::ReadText(service.data.filePath("upgrade.cfg").toStdString()), "new settings");
    EXPECT_EQ(updatetest::ReadText(service.data.filePath("upgradelang/en.txt").toStdString()), "strings");
    // The package has no executable, so the old one must survive the install untouched.
    EXPECT_EQ(updatetest::ReadText(service.data.filePath("UpgradePixelmend.exe").toStdString()),
              "old updater");
    EXPECT_NE(service.storedVersion().find(service.md5), std::string::npos) << service.storedVersion();
    EXPECT_EQ(service.server.Requests("GET", "/mods/upgrade_exe.brp").size(), 1u);
    EXPECT_TRUE(QDir(service.scratch.path() + "/xdg").exists())
        << "the download went to the test's own folder";
    EXPECT_FALSE(QDir(service.scratch.path() + "/xdg/Nuvrel/Pixelmend/upgradedownload").exists())
        << "the download folder goes after the install";
}

// The package is offered in the same way but contains an executable without a valid signature. The
// refresh must fail as a whole.
TEST(Updater, RefreshWithAnUnsignedExecutableFailsAndKeepsTheOldUpdater) {
    app();
    UpdaterService service(true);
    updatetest::WriteText(service.data.filePath("UpgradePixelmend.exe").toStdString(), "old updater");
    updatetest::WriteText(
        service.data.filePath("upgrade_exe.json").toStdString(),
        updatetest::XzOf(R"({"upgrade_exe":"0123456789abcdef0123456789abcdef"})").toStdString());
    QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
    app()->updates().updateUpgradeExe();
    ASSERT_TRUE(waitFor([&] { return results.count() >= 1; }, 60000));
    QTest::qWait(200);
    ASSERT_EQ(results.count(), 1);
    EXPECT_FALSE(results.at(0).at(0).toBool());
    EXPECT_EQ(updatetest::ReadText(service.data.filePath("UpgradePixelmend.exe").toStdString()),
              "old updater");
    // The data file in the same package must not be installed either: nothing is taken from a
    // package that is refused.
    EXPECT_FALSE(QFile::exists(service.data.filePath("upgrade.cfg")));
    // The old record stays. With the new checksum in it, the next refresh would take the updater
    // for current.
    EXPECT_EQ(service.storedVersion(), R"({"upgrade_exe":"0123456789abcdef0123456789abcdef"})");
}

// The stored record already has the server's checksum. That is a success without a download, so
// the package is not requested at all.
TEST(Updater, RefreshOfTheCurrentUpdaterDownloadsNothingAndSucceeds) {
    app();
    UpdaterService service;
    updatetest::WriteText(service.data.filePath("UpgradePixelmend.exe").toStdString(), "current updater");
    updatetest::WriteText(service.data.filePath("upgrade_exe.json").toStdString(),
                          updatetest::XzOf("{\"upgrade_exe\":\"" + service.md5 + "\"}").toStdString());
    QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
    app()->updates().updateUpgradeExe();
    ASSERT_TRUE(waitFor([&] { return results.count() >= 1; }, 60000));
    QTest::qWait(200);
    ASSERT_EQ(results.count(), 1);
    EXPECT_TRUE(results.at(0).at(0).toBool());
    EXPECT_EQ(updatetest::ReadText(service.data.filePath("UpgradePixelmend.exe").toStdString()),
              "current updater");
    EXPECT_TRUE(service.server.Requests("GET", "/mods/upgrade_exe.brp").empty());
}

// The update dialog with the update manager's own answers cut off, fed answers by the test.
struct UpdateDialogFixture {
    // The dialog reacts to the shared update manager as soon as it is made. Its connections are
    // cut straight away, so that just the answers given by answer() reach it.
    UpdateDialogFixture() {
        app()->updates().setUpdateLogUrls({"http://127.0.0.1:9/none"});
        dialog = std::make_unique<UpdateWidget>(app()->updates(), app()->services().events);
        QObject::disconnect(CUpdateMgr::GetInstance(), nullptr, dialog.get(), nullptr);
        app()->setLinkOpener(
            [this](const QString& tag, const QString& url, const QString& extra, const QString& event) {
                opened.push_back({tag, url, extra, event});
            });
    }
    // The opener captures this object, so it may not stay behind in the application.
    ~UpdateDialogFixture() { app()->setLinkOpener({}); }
    void answer(const QString& version, const QString& url) {
        VersionInfo info;
        info.valid = true;
        info.version = version;
        // A title with markup as a server might send it. The image that names a local file must
        // not survive into the label, which the first test below checks.
        info.title =
            "<b style=\"font-size:14px\">Pixelmend " + version + "</b><img src=\"file:///etc/hostname\">";
        info.log = QStringList{"Faster", "<span style=\"font-size: 10px\">Fixes</span>"};
        info.url = url;
        dialog->onUpdate_info_ready(&info);
    }
    std::unique_ptr<UpdateWidget> dialog;
    std::vector<QStringList> opened;
};

TEST(UpdateDialog, TheLatestVersionOffersOnlyOk) {
    UpdateDialogFixture f;
    // While the check is running the one button cancels it; the answer changes it to "OK".
    EXPECT_EQ(f.dialog->getMainButton()->getText(), "Cancel");
    // The link is given but must be ignored, because the answer names the version that is running.
    f.answer(QCoreApplication::applicationVersion(), "https://example.invalid/v");
    EXPECT_EQ(f.dialog->getStatusText()->getText(), "You are using the latest version");
    EXPECT_EQ(f.dialog->getMainButton()->getText(), "OK");
    EXPECT_EQ(f.dialog->getResult(), 0);
    EXPECT_FALSE(f.dialog->getTitleLabel()->text().contains("<img"));
    // The signal is emitted directly, so the dialog need not be shown or laid out for a click.
    emit f.dialog->getMainButton()->clicked();
    EXPECT_TRUE(f.opened.empty());
    EXPECT_EQ(f.dialog->result(), 0);
}

// A server that fails hands the check to the next one; only the last failure reaches the user,
// and the next check starts again at the first server. A server that answers also resets it.
TEST(UpdateDialog, AFailedServerPassesTheCheckOnAndOnlyTheLastFailureIsShown) {
    UpdateDialogFixture f;
    app()->updates().setUpdateLogUrls(
        {"http://127.0.0.1:9/a", "http://127.0.0.1:9/b", "http://127.0.0.1:9/c"});
    app()->updates().setUpdateServerIndex(0);
    UpdateError error;
    error.text = "The update server did not answer";
    // The first two failures move the index from 0 to 1 and then to 2, while the text goes on
    // saying that a check is running.
    for (int next : {1, 2}) {
        f.dialog->onUpdate_info_ready(&error);
        EXPECT_EQ(app()->updates().getUpdateServerIndex(), next);
        EXPECT_EQ(f.dialog->getCheckText()->getText(), "Checking for update");
    }
    // The third failure finds no further server. The index returns to 0 and only now is the error
    // text shown.
    f.dialog->onUpdate_info_ready(&error);
    EXPECT_EQ(app()->updates().getUpdateServerIndex(), 0);
    EXPECT_EQ(f.dialog->getCheckText()->getText(), error.text);

    // Starts at the last server on purpose, so that the reset to 0 after a good answer can be
    // seen.
    app()->updates().setUpdateServerIndex(2);
    QSignalSpy versions(&app()->services().events, &AppEvents::sendNewVersionNum);
    f.answer("99.0.0", "https://example.invalid/v99");
    EXPECT_EQ(app()->updates().getUpdateServerIndex(), 0);
    EXPECT_EQ(app()->updates().getNewestVersion(), "99.0.0");
    ASSERT_EQ(versions.count(), 1);
    EXPECT_EQ(versions.at(0).at(0).toString(), "99.0.0");
}

// When the answer includes a link, the button opens that page and closes the dialog with result 1.
// No download object is made and no refresh result is reported.
TEST(UpdateDialog, ANewerVersionWithALinkOpensItAndRefreshesNothing) {
    UpdateDialogFixture f;
    f.answer("99.0.0", "https://example.invalid/v99");
    EXPECT_TRUE(f.dialog->getStatusText()->getText().startsWith("You are using an outdated version: "));
    EXPECT_EQ(f.dialog->getUpgradeText()->getText(), "Please upgrade to: 99.0.0");
    EXPECT_EQ(f.dialog->getMainButton()->getText(), "Update Now");
    QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
    emit f.dialog->getMainButton()->clicked();
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0], (QStringList{"upinfo", "https://example.invalid/v99", "", "licl"}));
    EXPECT_EQ(f.dialog->result(), 1);
    EXPECT_EQ(app()->updates().getDownloadObject(), nullptr);
    EXPECT_EQ(results.count(), 0);
}

// Without a link the button starts the refresh of the updater. The address points to a port with
// no listener, so the refresh fails, and the dialog has to stay open and offer another try.
TEST(UpdateDialog, WithoutALinkAFailedRefreshOffersRetry) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("PIXELMEND_UPGRADE_INFO_URL", QString("http://127.0.0.1:%1/upgrade.json").arg(port).toUtf8());
    UpdateDialogFixture f;
    f.answer("99.0.0", "");
    QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
    emit f.dialog->getMainButton()->clicked();
    EXPECT_TRUE(f.dialog->isDownloading());
    EXPECT_EQ(f.dialog->getMainButton()->getText(), "Cancel");
    ASSERT_TRUE(waitFor([&] { return results.count() >= 1; }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(results.count(), 1);
    EXPECT_TRUE(f.dialog->isFailed());
    EXPECT_EQ(f.dialog->getMainButton()->getText(), "Retry");
    // Shown just for the picture; the checks above work on a dialog that was never shown.
    f.dialog->show();
    screenshot(f.dialog.get(), "update_failed");
    EXPECT_TRUE(f.opened.empty());
    app()->updates().cancelUpdaterDownload();
    qunsetenv("PIXELMEND_UPGRADE_INFO_URL");
}

// Without a download link the dialog refreshes the updater; when that succeeds (a newer one was
// installed, or the one there is current) it closes and hands over to the update, which on this
// platform opens the version's page.
TEST(UpdateDialog, WithoutALinkASuccessfulRefreshClosesAndStartsTheUpdate) {
    // The loopback service's thread needs the application, which the dialog's fixture would make
    // only after it.
    ASSERT_NE(app(), nullptr);
    for (bool current : {false, true}) {
        SCOPED_TRACE(current ? "current updater" : "newer updater");
        // Made before the dialog's fixture, so it is destroyed after it: the dialog is gone before
        // the service and its files. Each pass gets a new service, and the old one's destructor
        // has removed the installed files.
        UpdaterService service;
        updatetest::WriteText(service.data.filePath("UpgradePixelmend.exe").toStdString(), "old updater");
        const std::string known = current ? service.md5 : "0123456789abcdef0123456789abcdef";
        updatetest::WriteText(service.data.filePath("upgrade_exe.json").toStdString(),
                              updatetest::XzOf("{\"upgrade_exe\":\"" + known + "\"}").toStdString());
        CGlobal::getInstance()->promotionSettings().setFetchDate("2020-01-01");
        UpdateDialogFixture f;
        f.answer("99.0.0", "");
        QSignalSpy results(&app()->updates(), &AppUpdates::upgradeDownloadResult);
        emit f.dialog->getMainButton()->clicked();
        EXPECT_TRUE(f.dialog->isDownloading());
        // The result may reach the spy before the dialog has handled it, so both conditions are
        // awaited.
        ASSERT_TRUE(waitFor([&] { return results.count() >= 1 && !f.dialog->isDownloading(); }, 60000));
        ASSERT_EQ(results.count(), 1);
        EXPECT_TRUE(results.at(0).at(0).toBool());
        EXPECT_EQ(f.dialog->result(), 1);
        EXPECT_FALSE(f.dialog->isFailed());
        EXPECT_FALSE(f.dialog->isDownloading());
        ASSERT_EQ(f.opened.size(), 1u);
        EXPECT_EQ(f.opened[0].at(0), "upui");
        EXPECT_TRUE(CGlobal::getInstance()->promotionSettings().getFetchDate().isEmpty())
            << "the next start fetches again";
        // When the updater is current nothing is installed, so the settings file does not exist
        // and reads as empty text.
        EXPECT_EQ(updatetest::ReadText(service.data.filePath("upgrade.cfg").toStdString()),
                  current ? "" : "new settings");
    }
}

// With 5 successes the report has five lines and the failures stand second; with 0 the line about
// successes is left out and the failures come first. The index in the colour checks follows from
// that.
TEST(LoadProcessWidget, ExportResultListsSuccessesAndFailures) {
    app();
    struct Case {
        int total;
        std::vector<QString> texts;
    };
    for (const Case& c :
         {Case{5,
               {"Successful exports: 5. ", "Export failures: 2. ",
                "The following files failed to export:", "/x/a.png", "/x/b.png"}},
          Case{0,
               {"Export failures: 2. ", "The following files failed to export:", "/x/a.png", "/x/b.png"}}}) {
        CLoadProcessWidget widget(3);
        widget.upErrorFilePath({"/x/a.png", "/x/b.png"}, false, c.total);
        const std::vector<Line> lines = linesOf(widget.getTextArea());
        ASSERT_EQ(lines.size(), c.texts.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, c.texts[i]);
        if (c.total) {
            EXPECT_EQ(lines[0].color, QColor(33, 233, 44));
        }
        EXPECT_EQ(lines[c.total ? 1 : 0].color, QColor(255, 0, 0));
        EXPECT_TRUE(widget.isCopyMode());
        EXPECT_EQ(widget.getProgressBar()->getValue(), 1000);
    }
}

// Each mode's title stands on one line, at both scales, as the X server shows it.
TEST(LoadProcessWidget, TitlesOfEveryModeStayOnOneLine) {
    app();
    const std::pair<int, const char*> titles[] = {
        {0, "Loading Files"}, {1, "Removed Files"}, {3, "Export File"}};
    for (const auto& [mode, title] : titles) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(QString("%1 at %2").arg(title).arg(scale).toStdString());
            CLoadProcessWidget widget(mode);
            // Set before the dialog is shown, so that it is laid out once, at the final size.
            widget.setScaleFactor(scale);
            widget.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
            CTextLabel* label = widget.getTitleLabel();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), title);
            const QFontMetrics metrics(label->textFont());
            // The label's own margins are 8 at each side.
            EXPECT_GE(label->width() - 2 * static_cast<int>(8 * scale), metrics.horizontalAdvance(title));
            // The title's glyphs sit in one band of rows in the head. The X server shows the dialog
            // some time after it is exposed, and other programs' windows on the shared display may
            // pass over it: grab until the screen shows the label as the dialog painted it.
            const QImage painted = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect frame(widget.mapToGlobal(QPoint(0, 0)), widget.size());
            // The label's corner inside the dialog. The grabbed picture starts at the dialog's own
            // corner, so these coordinates can be used in it directly.
            const QPoint at = label->mapTo(&widget, QPoint(0, 0));
            QImage shot;
            int top = -1, bottom = -1;
            const auto titleRows = [&] {
                shot = widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
                // Two pixels inside the label's corner, within its margin and so free of letters.
                // It gives the background to compare with, whatever colours the dialog uses.
                const QRgb background = shot.pixel(at.x() + 2, at.y() + 2);
                top = bottom = -1;
                for (int y = at.y(); y < at.y() + label->height(); ++y) {
                    for (int x = at.x(); x < at.x() + label->width(); ++x) {
                        // A grey difference above 60 counts as part of a letter; smaller ones are
                        // shading or faint smoothing. One such pixel is enough for a row, hence
                        // the break below.
                        if (qAbs(qGray(shot.pixel(x, y)) - qGray(background)) <= 60) continue;
                        if (top < 0) top = y;
                        bottom = y;
                        break;
                    }
                }
                const QImage shown =
                    shot.copy(QRect(at, label->size())).convertToFormat(QImage::Format_RGB32);
                // The screen must match the label's own painting pixel for pixel. Both are in the
                // same format, because images in different formats need not compare equal. If
                // another window covers the title, the next try grabs again.
                return top >= 0 && shown == painted;
            };
            EXPECT_TRUE(waitFor(titleRows, 20000)) << "the screen never showed the title as painted";
            const QString folder = qEnvironmentVariable("PM_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                shot.save(folder + QString("/load_dialog_mode%1_x%2.png").arg(mode).arg(scale));
            ASSERT_GE(top, 0) << "no title on the screen";
            // The rows with letters must span less than one line's height; a title wrapped to a
            // second line would reach further down.
            EXPECT_LT(bottom - top, metrics.height()) << "the title wraps";
        }
    }
}

// Stands in for the main window: records what the registry asks of it.
class RecordingWindow : public QWidget {
    Q_OBJECT
public:
    // To the application this is a plain QWidget, so the two slots can be reached only through the
    // meta-object. Their names and parameters must match what the registry calls, and the class
    // needs Q_OBJECT.
    std::vector<QString> calls;
public slots:
    void onLoadModelStateSlt(bool loading, bool second) {
        // The flags are written as 1 and 0, so onLoadModelStateSlt(true, false) is recorded as
        // "state 1 0".
        calls.push_back(QString("state %1 %2").arg(loading).arg(second));
    }
    void setPlayerEnabled(bool enabled) { calls.push_back(QString("player %1").arg(enabled)); }
};

// Dialogs register when they are made and leave the registry when they are deleted. The first one
// disables the window and its player, and only the removal of the last one enables them again.
TEST(DialogRegistry, MainWindowStaysDisabledUntilTheLastDialogCloses) {
    app();
    RecordingWindow window;
    window.setGeometry(100, 100, 1000, 800);
    window.show();
    app()->setMainWindow(&window);
    auto* first = new CNuvrelDialog(nullptr, false);
    first->setDialogSize(300, 200);
    EXPECT_EQ(window.calls, (std::vector<QString>{"state 1 0", "player 0"}));
    auto* second = new CNuvrelDialog(nullptr, false);
    EXPECT_EQ(app()->windowState().getRegisteredDialogs().size(), 2);
    window.calls.clear();
    delete second;
    EXPECT_TRUE(window.calls.empty());
    delete first;
    EXPECT_EQ(window.calls, (std::vector<QString>{"state 0 0", "player 1"}));
    // A dialog that never registered only re-enables.
    window.calls.clear();
    QWidget stranger;
    // The registry is empty by now, so removing a widget it does not know ends with no dialog
    // registered, and the window is enabled once more.
    app()->windowState().unregisterDialog(&stranger);
    EXPECT_EQ(window.calls, (std::vector<QString>{"state 0 0", "player 1"}));
    // The window is a local variable; the application must forget it before it is destroyed.
    app()->setMainWindow(nullptr);
}

TEST(DialogRegistry, FirstDialogFollowsTheMainWindowOnlyAfterItsOffsetIsRecorded) {
    app();
    RecordingWindow window;
    window.setGeometry(100, 100, 1000, 800);
    window.show();
    app()->setMainWindow(&window);
    CNuvrelDialog dialog(nullptr, false);
    dialog.setDialogSize(300, 200);
    app()->windowState().initMoveDialogPos();
    // Centred on the window: for a dialog 300 wide and 200 high that is x = 100 + 700 / 2 = 450
    // and y = 100 + 600 / 2 = 400.
    EXPECT_EQ(dialog.pos(), QPoint(100 + (1000 - dialog.width()) / 2, 100 + (800 - dialog.height()) / 2));
    const QPoint start = dialog.pos();
    // Not yet recorded: the dialog stays.
    window.move(150, 120);
    app()->windowState().moveDialogWithMainWindow();
    EXPECT_EQ(dialog.pos(), start);
    // Recorded while the window stands at (150, 120). The distance between the two at this moment
    // is what later moves keep, not the centred position.
    app()->windowState().recordDialogOffset();
    EXPECT_TRUE(app()->windowState().isDialogOverMainWindow());
    window.move(170, 130);
    app()->windowState().moveDialogWithMainWindow();
    // The window went from (150, 120) to (170, 130), so the dialog moves by (20, 10). The earlier
    // move, made before the recording, is not caught up.
    EXPECT_EQ(dialog.pos(), start + QPoint(20, 10));
    app()->setMainWindow(nullptr);
}

TEST(LanguageChange, TheShownLanguageAsksNothingAndRestartNowEndsWith110) {
    app();
    app()->loadTranslator();
    const QString current = app()->getCurrentLanguage();
    CLanguage* language = CLanguage::getInstance();
    // The list holds display names while the current language is a code, so each name is
    // translated to find the one in use and, below, one that differs.
    QString currentName;
    for (const QString& name : language->getLanguageList()) {
        if (language->nameToCode(name) == current) currentName = name;
    }
    ASSERT_FALSE(currentName.isEmpty()) << current.toStdString();
    QString otherName;
    for (const QString& name : language->getLanguageList()) {
        if (language->nameToCode(name) != current) otherName = name;
    }
    ASSERT_FALSE(otherName.isEmpty());

    bool boxSeen = false;
    {
        // Returns false each time, so it watches until the block ends. A box that should not
        // appear is recorded and closed, so that the test fails instead of hanging.
        Poller watch([&] {
            if (CMessageBox* box = openMessageBox()) {
                boxSeen = true;
                box->done(-1);
            }
            return false;
        });
        app()->changeLanguage(currentName);
        QTest::qWait(100);
    }
    EXPECT_FALSE(boxSeen);

    QString detail;
    Poller press([&] {
        CMessageBox* box = openMessageBox();
        if (!box) return false;
        detail = box->getTextLabel() ? box->getTextLabel()->getText() : QString();
        // "Restart Now" is the second button.
        emit box->getButtons().at(1)->clicked();
        return true;
    });
    // Deferred into the loop started on the next line, because asking an application to exit has
    // no effect when no event loop is running.
    QTimer::singleShot(0, app(), [&] { app()->changeLanguage(otherName); });
    // Returns the code the application was ended with, here by the choice to restart.
    const int code = QApplication::exec();
    EXPECT_EQ(code, 110);
    EXPECT_EQ(detail, "Language changed");
    // The new language is saved before the application ends, so that the next run can start in it.
    EXPECT_EQ(language->getSavedLanguage(), language->nameToCode(otherName));
}

// Applying the proxy does nothing when the settings have not been changed through a setter since
// the last time. resetNetworkProxy() drops that memory, so a test starts from a known state.
TEST(NetworkProxy, AppliedOnceUntilASetterRuns) {
    app();
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    network.setUserProxy(false);
    network.setProxyType(2);
    network.setProxyAddress("127.0.0.1");
    network.setProxyPort(3128);
    app()->resetNetworkProxy();
    app()->applyNetworkProxy();
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);

    // A value that changed behind the setters' back waits for the next setter.
    ConfigWin::getInstance()->saveBool("userProxy", true);
    app()->applyNetworkProxy();
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    // Stores the value that is already there; what counts is that a setter ran, after which the
    // next call applies the settings again.
    network.setUserProxy(true);

    struct Case {
        int type;
        QNetworkProxy::ProxyType expected;
    };
    for (const Case& c : {Case{1, QNetworkProxy::Socks5Proxy}, Case{2, QNetworkProxy::HttpProxy},
                          Case{3, QNetworkProxy::HttpCachingProxy}}) {
        network.setProxyType(c.type);
        app()->applyNetworkProxy();
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        EXPECT_EQ(proxy.type(), c.expected) << c.type;
        EXPECT_EQ(proxy.hostName(), "127.0.0.1");
        EXPECT_EQ(proxy.port(), 3128);
    }
    // The application proxy holds for the whole process, so it is switched off and applied again
    // for the tests that follow.
    network.setUserProxy(false);
    app()->resetNetworkProxy();
    app()->applyNetworkProxy();
}

// The roll is random, so the two certain ends are tried many times. Values below 0 behave like 0
// and values above 100 like 100.
TEST(RollPercent, ZeroNeverAndHundredAlways) {
    for (int i = 0; i < 500; ++i) {
        EXPECT_FALSE(CNuvrelApp::rollPercent(0));
        EXPECT_FALSE(CNuvrelApp::rollPercent(-3));
        EXPECT_TRUE(CNuvrelApp::rollPercent(100));
        EXPECT_TRUE(CNuvrelApp::rollPercent(250));
    }
}

TEST(DownloadLogWidget, LevelsSpeedsAndHiding) {
    app();
    struct Speed {
        qlonglong value;
        const char* text;
    };
    // Steps of 1024 with the fraction cut off: 3145728 is 3 x 1024 x 1024 and gives 3MB/s, 1500 /
    // 1024 gives 1KB/s, and 1023 is still shown in bytes.
    for (const Speed& s :
         {Speed{3145728, "3MB/s"}, Speed{1500, "1KB/s"}, Speed{1023, "1023Bytes/s"}, Speed{0, "0Bytes/s"}}) {
        EXPECT_EQ(DownloadLogWidget::formatSpeed(s.value), s.text);
    }
    AppCommandLine line;
    // The log window is expected to come up by itself in this mode; the command line is put back
    // at the end because all tests share it.
    line.diagnostic = true;
    CNuvrelApp::setCommandLine(line);
    app()->onModelDownloadLog(2, "model a failed");
    DownloadLogWidget* window = app()->getDownloadLogWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->getLogView()->toHtml().contains("#c80000"));
    const QString before = window->getLogView()->toPlainText();
    // A level the window does not know adds no line, so the text has to stay exactly as it was.
    app()->onModelDownloadLog(5, "dropped");
    EXPECT_EQ(window->getLogView()->toPlainText(), before);

    // First the current speed and then the average, each put through formatSpeed(). The status
    // line is visible from the first speed report until the download has finished.
    emit app()->modelDownloadSpeed("m.onnx", 3145728, 1500);
    EXPECT_TRUE(window->getStatusLabel()->isVisible());
    EXPECT_EQ(window->getStatusLabel()->getText(), "RealTimeSpeed: 3MB/s, AvgSpeed:1KB/s");
    emit app()->modelDownloadFinished();
    EXPECT_FALSE(window->getStatusLabel()->isVisible());

    screenshot(window, "download_log");
    // Closing only hides the window. The next log line shows it again with its earlier text still
    // there, as the last checks confirm.
    emit window->getCloseButton()->clicked();
    EXPECT_FALSE(window->isVisible());
    app()->onModelDownloadLog(1, "again");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->getLogView()->toPlainText().contains("model a failed"));
    CNuvrelApp::setCommandLine(AppCommandLine());
}

}  // namespace

#include "ImportTest.moc"
