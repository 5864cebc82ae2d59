// The whole program in this process: CNuvrelApp::exec on a seeded data folder, driven from a thread
// that posts each step to the GUI thread and waits for its effect with a time-out. A test-made PNG
// is added through the bottom bar's "Add Images", selected, enhanced in the preview with the
// shipped x2 model, exported, and the window is closed. A second run damages one of two pictures
// after import and checks the export dialog's error state, on an Xvfb of its own, by a screenshot
// of the root window (build/tests/output/export_error_state.png).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/Resource.h"
#include "EndToEndSupport.h"
#include "src/app/app/AppExport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/hardware/SystemFacts.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/gl/frames/CVFrame.h"
#include "src/platform/component/CPngButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/platform/egl/GLApi.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/support/OwnXvfb.h"
#include "src/ui/kit/CExportButton.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvelExpProWidget.h"
#include "src/windows/mainwindow/NuvrelBtmWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"

namespace {

using e2etest::mainWindow;
using e2etest::onGui;
using e2etest::waitUntil;
using namespace std::chrono_literals;

struct Outcome {
    bool windowShown = false;
    bool dialogAnswered = false;
    bool imageAdded = false;
    bool previewFinished = false;
    QString outputLabel;
    int previewColours = 0;
    bool exportClicked = false;
    bool exported = false;
    QStringList desktopCalls;
    bool askedOnClose = false;
    QString closeQuestion;
    bool stayedOpen = false;
    QStringList exportsAfterBatch;
    QStringList singleCalls;
};

void drive(Outcome& outcome, const QString& picture, const QString& exportFolder,
           std::shared_ptr<RecordingDesktopServices> desktop) {
    outcome.windowShown =
        waitUntil([] { return onGui<bool>([] { return mainWindow() && mainWindow()->isVisible(); }); }, 120s);
    if (!outcome.windowShown) {
        onGui<bool>([] {
            QCoreApplication::exit(3);
            return true;
        });
        return;
    }
    onGui<bool>([desktop] {
        DesktopServices::Install(desktop);
        return true;
    });
    // Every finished refresh of the preview, from the first one on.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    onGui<bool>([finished] {
        NuvrelPlayerWidget* player = mainWindow()->playerPanel();
        QObject::connect(player, &NuvrelPlayerWidget::sendRefreshEnded, player,
                         [finished](bool finish, bool fail) {
                             if (finish && !fail) *finished = true;
                         });
        return true;
    });

    // "Add" → "Add Images": the file dialog is answered with the picture.
    onGui<bool>([] {
        for (QAction* action : mainWindow()->bottomBar()->importMenu()->actions()) {
            if (action->data().toInt() == 0) action->trigger();
        }
        return true;
    });
    outcome.dialogAnswered = waitUntil(
        [&] {
            return onGui<bool>([&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return false;
                dialog->selectFile(picture);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                return true;
            });
        },
        20s);
    outcome.imageAdded = waitUntil(
        [] {
            return onGui<bool>([] {
                auto* app = CNuvrelApp::instance();
                return app->countImages() == 1 && !app->isResourceLoading() &&
                       !QApplication::activeModalWidget();
            });
        },
        60s);

    // Select it as the list does (the list may have selected it already); wait for a finished refresh.
    onGui<bool>([] {
        auto cells = CNuvrelApp::instance()->getProjectResources();
        if (!cells.empty()) emit CNuvrelApp::instance()->sendPlayerSelectResChanged(cells.front());
        return true;
    });
    outcome.previewFinished = waitUntil([finished] { return finished->load(); }, 180s);
    // The size labels follow the finished refresh; what they show in the end is checked.
    const auto outputLabel = [] {
        return onGui<QString>([] { return mainWindow()->playerPanel()->outputSizeText(); });
    };
    waitUntil([&] { return outputLabel() == "600 x 400"; }, 20s);
    outcome.outputLabel = outputLabel();
    // What the preview's screen presents, read back on its render thread after a redraw.
    struct Frame {
        std::mutex mutex;
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
    };
    auto frame = std::make_shared<Frame>();
    ScreenRenderer* screen = onGui<ScreenRenderer*>([frame] {
        NuvrelPlayerWidget* player = mainWindow()->playerPanel();
        auto* facade = dynamic_cast<PlayerZELQ*>(player->getPlayer());
        if (!facade) return static_cast<ScreenRenderer*>(nullptr);
        ScreenRenderer* shown = facade->GetPlayer().GetScreen(player->viewMode() == 1 ? 2 : 0);
        if (!shown) return shown;
        shown->SetPresentHook([frame](int w, int h) {
            std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::lock_guard<std::mutex> lock(frame->mutex);
            frame->pixels = std::move(pixels);
            frame->width = w;
            frame->height = h;
        });
        facade->RefreshScreen();
        return shown;
    });
    waitUntil(
        [frame] {
            std::lock_guard<std::mutex> lock(frame->mutex);
            return !frame->pixels.empty();
        },
        20s);
    if (screen)
        onGui<bool>([screen] {
            screen->SetPresentHook(nullptr);
            return true;
        });
    {
        std::lock_guard<std::mutex> lock(frame->mutex);
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < frame->pixels.size(); i += 4 * 7) {
            colours.insert(uint32_t(frame->pixels[i]) << 16 | uint32_t(frame->pixels[i + 1]) << 8 |
                           frame->pixels[i + 2]);
        }
        outcome.previewColours = int(colours.size());
        if (!frame->pixels.empty()) {
            QImage(frame->pixels.data(), frame->width, frame->height, QImage::Format_RGBA8888)
                .mirrored()
                .save(QCoreApplication::applicationDirPath() + "/../tests/output/mainwindow_preview.png");
        }
    }
    onGui<bool>([] {
        QDir().mkpath(QCoreApplication::applicationDirPath() + "/../tests/output");
        mainWindow()->grab().save(QCoreApplication::applicationDirPath() +
                                  "/../tests/output/mainwindow_e2e.png");
        return true;
    });

    // Closing now, with the image shown and not exported, asks; "Cancel" keeps the window. The
    // question needs the panels enabled again, which follows the finished refresh by a queued signal.
    const bool closeWouldAsk = waitUntil(
        [] {
            return onGui<bool>([] {
                auto* app = CNuvrelApp::instance();
                return app && app->exports().hasUnexportedImages() &&
                       mainWindow()->playerPanel()->hasResource() && mainWindow()->sidePanel()->isEnabled();
            });
        },
        30s);
    EXPECT_TRUE(closeWouldAsk) << "the window never reached the state in which closing asks";
    onGui<bool>([] {
        QMetaObject::invokeMethod(mainWindow(), "onHeadCloseWindow", Qt::QueuedConnection);
        return true;
    });
    waitUntil(
        [&] {
            return onGui<bool>([&] {
                CMessageBox* box = nullptr;
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* found = qobject_cast<CMessageBox*>(widget); found && found->isVisible())
                        box = found;
                }
                if (!box || box->getButtons().size() != 2) return false;
                outcome.closeQuestion = box->getTextLabel() ? box->getTextLabel()->getText() : QString();
                QTest::mouseClick(box->getButtons().at(0), Qt::LeftButton);
                return true;
            });
        },
        20s);
    std::this_thread::sleep_for(300ms);
    outcome.stayedOpen = onGui<bool>([] { return mainWindow() && mainWindow()->isVisible(); });

    // The export panel's batch half exports every image; the dialog ends by itself.
    outcome.exportClicked = onGui<bool>([] {
        NuvelExpProWidget* panel = mainWindow()->sidePanel()->exportPanel();
        CExportButton* button = panel ? panel->getExportButton() : nullptr;
        if (!button || !panel->isRunEnabled()) return false;
        const QPoint at = button->batchArea().boundingRect().center().toPoint();
        if (!button->batchArea().contains(at)) return false;
        QMetaObject::invokeMethod(
            button, [button, at] { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at); },
            Qt::QueuedConnection);
        return true;
    });
    outcome.exported = waitUntil(
        [&] {
            return !QDir(exportFolder).entryList({"*.png"}, QDir::Files).isEmpty() &&
                   onGui<bool>([] { return QApplication::activeModalWidget() == nullptr; });
        },
        180s);
    for (const auto& call : desktop->calls()) outcome.desktopCalls << call.kind + ":" + call.args.join(",");
    outcome.exportsAfterBatch = QDir(exportFolder).entryList({"*.png"}, QDir::Files);

    // "Export Image" of the preview's menu: the exported file is shown selected.
    const size_t before = desktop->calls().size();
    onGui<bool>([] {
        QMetaObject::invokeMethod(
            mainWindow()->playerPanel(),
            [] { mainWindow()->playerPanel()->onPlayerRMenuSlt(ExportCurrentImage); }, Qt::QueuedConnection);
        return true;
    });
    waitUntil([&] { return desktop->calls().size() > before; }, 120s);
    waitUntil([&] { return onGui<bool>([] { return QApplication::activeModalWidget() == nullptr; }); }, 60s);
    const auto calls = desktop->calls();
    for (size_t i = before; i < calls.size(); ++i)
        outcome.singleCalls << calls[i].kind + ":" + calls[i].args.join(",");

    // Closing asks nothing now: a message box would be a modal widget. The watch runs on the GUI
    // thread until the application ends, so this thread never posts to an application that is
    // being torn down; a close that neither asks nor ends the program ends it with its own code.
    onGui<bool>([&outcome] {
        auto* watch = new QTimer(QCoreApplication::instance());
        QObject::connect(watch, &QTimer::timeout, [&outcome] {
            bool asked = QApplication::activeModalWidget() != nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<CMessageBox*>(widget) && widget->isVisible()) asked = true;
            if (!asked) return;
            outcome.askedOnClose = true;
            QCoreApplication::exit(4);
        });
        watch->start(20);
        QTimer::singleShot(120000, QCoreApplication::instance(), [] { QCoreApplication::exit(5); });
        QMetaObject::invokeMethod(mainWindow(), "onHeadCloseWindow", Qt::QueuedConnection);
        return true;
    });
}

TEST(EndToEnd, AddEnhanceExportAndClose) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.filePath("data");
    const QString exportFolder = home.filePath("export");
    QDir().mkpath(data);
    QDir().mkpath(exportFolder);
    const QString picture = home.filePath("pictures/sample.png");
    QDir().mkpath(home.filePath("pictures"));
    cv::Mat source(200, 300, CV_8UC3);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x)
            source.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar((x * 7 + y * 3) % 256), uchar((x * 2) % 256), uchar(y % 256));
    cv::circle(source, cv::Point(150, 100), 40, cv::Scalar(20, 200, 240), -1);
    ASSERT_TRUE(cv::imwrite(picture.toStdString(), source));

    QJsonObject config;
    config["loadPreResTip"] = false;
    config["AI_DEVICE_NAME"] = "CPU";
    // The adapters as this machine's start-up detects them: no hardware dialog before the window.
    const std::string cpu = SystemFacts::processorName();
    config["HardwareList"] = cpu == "CPU" ? QJsonArray() : QJsonArray{QString::fromStdString(cpu).trimmed()};
    config["FetchDate"] = QDate::currentDate().toString("yyyy-MM-dd");
    config["LogUrls"] = QJsonArray{"http://127.0.0.1:9/"};
    config["ExpPath"] = exportFolder;
    config["ExpOpenFolder"] = true;
    config["ExpShutdown"] = false;
    // One blank where the list has three: not a listed format, so the export writes what the
    // panel shows for it, an 8-bit PNG.
    config["ExpFormat"] = "PNG [8 bits]";
    config["NextImageAutoRand"] = true;
    QFile file(data + "/config.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    file.close();
    qputenv("PIXELMEND_DATA_DIR", data.toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("PIXELMEND_UPGRADE_INFO_URL", "http://127.0.0.1:9/upgrade");

    Outcome outcome;
    auto desktop = std::make_shared<RecordingDesktopServices>();
    std::thread driver([&] { drive(outcome, picture, exportFolder, desktop); });
    static int argc = 2;
    static char name[] = "test_mainwindow_e2e";
    static char quiet[] = "/q";
    static char* argv[] = {name, quiet, nullptr};
    WireProgram();
    const int code = CNuvrelApp::exec(argc, argv);
    driver.join();

    ASSERT_TRUE(outcome.windowShown);
    EXPECT_TRUE(outcome.dialogAnswered);
    ASSERT_TRUE(outcome.imageAdded);
    EXPECT_TRUE(outcome.previewFinished);
    EXPECT_EQ(outcome.outputLabel, "600 x 400");
    EXPECT_GT(outcome.previewColours, 1) << "the preview is one flat colour";
    EXPECT_TRUE(outcome.exportClicked);
    EXPECT_TRUE(outcome.exported);
    EXPECT_FALSE(outcome.askedOnClose);
    EXPECT_EQ(outcome.closeQuestion, "Exit Confirmation");
    EXPECT_TRUE(outcome.stayedOpen);
    ASSERT_EQ(outcome.singleCalls.size(), 1) << outcome.singleCalls.join(" | ").toStdString();
    EXPECT_TRUE(outcome.singleCalls.front().startsWith("showItems:" + exportFolder + "/"))
        << outcome.singleCalls.front().toStdString();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.desktopCalls.contains("openUrl:" + QUrl::fromLocalFile(exportFolder).toString()))
        << outcome.desktopCalls.join(" | ").toStdString();

    const QStringList outputs = outcome.exportsAfterBatch;
    ASSERT_EQ(outputs.size(), 1) << outputs.join(",").toStdString();
    const cv::Mat exported =
        cv::imread((exportFolder + "/" + outputs.front()).toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(exported.cols, 600);
    ASSERT_EQ(exported.rows, 400);
    QFile written(exportFolder + "/" + outputs.front());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8)) << "not a PNG file";
    written.close();
    const cv::Mat stored =
        cv::imread((exportFolder + "/" + outputs.front()).toStdString(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(stored.depth(), CV_8U);

    // The super-resolution filter alone on the same picture with the shipped x2 model.
    scaletest::ScalingHost shipped(scaletest::kShipped, true);
    auto pipeline = scaletest::MakePipeline(shipped.host);
    cv::Mat rgb;
    cv::cvtColor(source, rgb, cv::COLOR_BGR2RGB);
    const PairF size(rgb.cols, rgb.rows);
    // The program's default style, choosing its network from the same file.
    pipeline->SetSourceFile(picture.toStdString());
    ASSERT_TRUE(pipeline->Init(size, "photo", SRSScale::FromRatio(2), ""));
    scaletest::Bind(*pipeline, shipped.host, size);
    auto output = CVFrame::Create();
    ASSERT_TRUE(pipeline->filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(rgb.clone()))},
                                 output));
    cv::Mat reference;
    cv::cvtColor(*output->GetMat(), reference, cv::COLOR_RGB2BGR);
    cv::Mat difference;
    cv::absdiff(exported, reference, difference);
    const double meanError = cv::mean(difference).dot(cv::Scalar(1, 1, 1, 0)) / 3.0;
    // Tiling and the 8-bit round trips differ by a level or two at most on average.
    constexpr double kTolerance = 2.0;
    if (meanError > kTolerance) {
        cv::imwrite(
            (QCoreApplication::applicationDirPath() + "/../tests/output/e2e_expected.png").toStdString(),
            reference);
    }
    EXPECT_LE(meanError, kTolerance);

    QFile saved(data + "/localRes.json");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("sample.png"));
}

// The seeded data folder of a run: the CPU, no first-start dialogs, no network, the export folder.
void seedDataFolder(QTemporaryDir& home, const QString& exportFolder, const QString& format) {
    const QString data = home.filePath("data");
    QDir().mkpath(data);
    QJsonObject config;
    config["loadPreResTip"] = false;
    config["AI_DEVICE_NAME"] = "CPU";
    const std::string cpu = SystemFacts::processorName();
    config["HardwareList"] = cpu == "CPU" ? QJsonArray() : QJsonArray{QString::fromStdString(cpu).trimmed()};
    config["FetchDate"] = QDate::currentDate().toString("yyyy-MM-dd");
    config["LogUrls"] = QJsonArray{"http://127.0.0.1:9/"};
    config["ExpPath"] = exportFolder;
    config["ExpOpenFolder"] = false;
    config["ExpShutdown"] = false;
    config["ExpFormat"] = format;
    config["NextImageAutoRand"] = true;
    QFile file(data + "/config.json");
    if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(config).toJson());
    qputenv("PIXELMEND_DATA_DIR", data.toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("PIXELMEND_UPGRADE_INFO_URL", "http://127.0.0.1:9/upgrade");
}

// An Xvfb of this test's own.
struct OwnXvfb : testsupport::OwnXvfb {
    OwnXvfb() : testsupport::OwnXvfb("1920x1080x24") {}
};

// Pixels of the status line's red (255, 71, 71) in a screenshot.
int redPixels(const QImage& shot) {
    int count = 0;
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (qRed(p) > 230 && qGreen(p) > 40 && qGreen(p) < 110 && qBlue(p) > 40 && qBlue(p) < 110)
                ++count;
        }
    return count;
}

struct FailureOutcome {
    bool windowShown = false;
    bool imagesAdded = false;
    bool exportClicked = false;
    bool errorState = false;
    QString status;
    QStringList lines;
    QImage screen;
    bool dialogClosed = false;
    QStringList exported;
    QString damaged;
};

// Two pictures added, then the one the preview does not show damaged on disk (a deleted one is
// taken off the list by the missing-file watcher), then a batch export: the dialog ends in its
// error state, which names the damaged picture and why, while the other picture is exported.
void driveFailedExport(FailureOutcome& outcome, const QStringList& pictures, const QString& exportFolder,
                       const QString& shotPath) {
    auto quit = [] {
        onGui<bool>([] {
            QCoreApplication::exit(0);
            return true;
        });
    };
    outcome.windowShown =
        waitUntil([] { return onGui<bool>([] { return mainWindow() && mainWindow()->isVisible(); }); }, 120s);
    if (!outcome.windowShown) return quit();
    // The preview's first finished refresh: the panels take clicks again after it.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    onGui<bool>([finished] {
        NuvrelPlayerWidget* player = mainWindow()->playerPanel();
        QObject::connect(player, &NuvrelPlayerWidget::sendRefreshEnded, player,
                         [finished](bool finish, bool fail) {
                             if (finish && !fail) *finished = true;
                         });
        return true;
    });
    onGui<bool>([&pictures] {
        CNuvrelApp::instance()->loadFiles(pictures, nullptr, false);
        return true;
    });
    outcome.imagesAdded = waitUntil(
        [] {
            return onGui<bool>([] {
                auto* app = CNuvrelApp::instance();
                return app->countImages() == 2 && !app->isResourceLoading() &&
                       !QApplication::activeModalWidget();
            });
        },
        60s);
    if (!outcome.imagesAdded) return quit();
    // The preview's picture may export from its stored result; the other one is read again.
    waitUntil(
        [] { return onGui<bool>([] { return mainWindow()->playerPanel()->getCurResource() != nullptr; }); },
        60s);
    const QString shown = onGui<QString>([] {
        auto resource = mainWindow()->playerPanel()->getCurResource();
        return resource ? QString::fromStdString(resource->GetFullPath()) : QString();
    });
    outcome.damaged = shown == pictures.at(0) ? pictures.at(1) : pictures.at(0);
    QFile damaged(outcome.damaged);
    if (damaged.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
    }
    waitUntil([finished] { return finished->load(); }, 180s);
    outcome.exportClicked = waitUntil(
        [] {
            return onGui<bool>([] {
                if (!mainWindow()->sidePanel()->isEnabled() || QApplication::activeModalWidget())
                    return false;
                NuvelExpProWidget* panel = mainWindow()->sidePanel()->exportPanel();
                CExportButton* button = panel ? panel->getExportButton() : nullptr;
                if (!button || !panel->isRunEnabled()) return false;
                const QPoint at = button->batchArea().boundingRect().center().toPoint();
                QMetaObject::invokeMethod(
                    button, [button, at] { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at); },
                    Qt::QueuedConnection);
                return true;
            });
        },
        60s);
    if (!outcome.exportClicked) return quit();
    const auto dialog = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CExpProcessWidget*>(widget); found && found->isVisible())
                return found;
        return static_cast<CExpProcessWidget*>(nullptr);
    };
    outcome.errorState = waitUntil(
        [&] {
            return onGui<bool>([&] {
                CExpProcessWidget* shown = dialog();
                if (!shown || shown->failureLines().isEmpty() ||
                    !shown->statusText().startsWith("Export finished"))
                    return false;
                outcome.status = shown->statusText();
                outcome.lines = shown->failureLines();
                return true;
            });
        },
        180s);
    if (outcome.errorState) {
        // What the X server shows, painted: the dialog has had time to draw its final state.
        std::this_thread::sleep_for(500ms);
        QProcess grab;
        grab.start("import", {"-silent", "-window", "root", shotPath});
        grab.waitForFinished(30000);
        outcome.screen.load(shotPath);
        onGui<bool>([&] {
            if (CExpProcessWidget* shown = dialog())
                QMetaObject::invokeMethod(
                    shown, [shown] { QTest::mouseClick(shown->closeButton(), Qt::LeftButton); },
                    Qt::QueuedConnection);
            return true;
        });
        outcome.dialogClosed =
            waitUntil([&] { return onGui<bool>([&] { return dialog() == nullptr; }); }, 30s);
    }
    outcome.exported = QDir(exportFolder).entryList({"*.png"}, QDir::Files);
    quit();
}

TEST(EndToEnd, AnExportWithAPictureDamagedAfterImportNamesItInTheDialogsErrorState) {
    OwnXvfb xvfb;
    ASSERT_FALSE(xvfb.display.isEmpty()) << "no Xvfb of its own";
    // The program (and the screenshot tool) on that display, which shows nothing but this test.
    qputenv("DISPLAY", xvfb.display.toUtf8());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString exportFolder = home.filePath("export");
    QDir().mkpath(exportFolder);
    QDir().mkpath(home.filePath("pictures"));
    const QStringList pictures{home.filePath("pictures/first.png"), home.filePath("pictures/second.png")};
    for (int i = 0; i < 2; ++i) {
        cv::Mat source(120, 160, CV_8UC3, cv::Scalar(40 + 100 * i, 120, 200 - 80 * i));
        cv::circle(source, cv::Point(80, 60), 30, cv::Scalar(20, 200, 240), -1);
        ASSERT_TRUE(cv::imwrite(pictures[i].toStdString(), source));
    }
    seedDataFolder(home, exportFolder, "PNG   [8 bits]");
    // No application yet: the folder comes from the build, not from applicationDirPath.
    const QString output = QDir::cleanPath(QStringLiteral(PM_TEST_BIN_DIR "/../tests/output"));
    QDir().mkpath(output);
    const QString shot = output + "/export_error_state.png";
    QFile::remove(shot);

    FailureOutcome outcome;
    std::thread driver([&] { driveFailedExport(outcome, pictures, exportFolder, shot); });
    static int argc = 2;
    static char name[] = "test_mainwindow_e2e";
    static char quiet[] = "/q";
    static char* argv[] = {name, quiet, nullptr};
    WireProgram();
    CNuvrelApp::exec(argc, argv);
    driver.join();

    ASSERT_TRUE(outcome.windowShown);
    ASSERT_TRUE(outcome.imagesAdded);
    ASSERT_TRUE(outcome.exportClicked);
    ASSERT_TRUE(outcome.errorState) << "the dialog never showed which picture was not exported";
    EXPECT_EQ(outcome.status, "Export finished: Some pictures could not be exported.")
        << outcome.status.toStdString();
    ASSERT_EQ(outcome.lines.size(), 1) << outcome.lines.join(" | ").toStdString();
    EXPECT_EQ(outcome.lines.front(),
              outcome.damaged +
                  ": The file could not be read as a picture. It may be damaged or in a "
                  "format that is not supported.");
    EXPECT_TRUE(outcome.dialogClosed);
    // The other picture was exported.
    const QString other = QFileInfo(outcome.damaged == pictures[0] ? pictures[1] : pictures[0]).baseName();
    EXPECT_EQ(outcome.exported.size(), 1) << outcome.exported.join(",").toStdString();
    EXPECT_TRUE(outcome.exported.value(0).startsWith(other)) << outcome.exported.join(",").toStdString();
    // The X server shows the dialog's red line.
    ASSERT_FALSE(outcome.screen.isNull()) << "no screenshot of the root window";
    EXPECT_GT(redPixels(outcome.screen), 200);
}

}  // namespace
