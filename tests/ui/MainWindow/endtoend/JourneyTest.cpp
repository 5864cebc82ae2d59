// Journeys through the real main window, each a run of the whole program in this process on an X
// server of the test's own (Xvfb without a window manager; some with a compositing manager). A
// driver thread acts as a user does, through the slots the window's buttons, menus, panels and
// drops call, and real pointer input where the X server routes it; each journey ends with checks
// on what the user gets: what the X server shows (root-window grabs, kept with the test's output
// in build/tests/output/journeys) and the exported files, read by PIL and exiftool.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EndToEndSupport.h"
#include "app/CNuvrelApp.h"
#include "platform/component/CSvgButton.h"
#include "platform/desktop/RecordingDesktopServices.h"
#include "player/IPlayerZELQ.h"
#include "ui/MainWindow/CPlayerScaleWidget.h"
#include "ui/MainWindow/MainWindow.h"
#include "ui/MainWindow/NuvrelBtmWidget.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"
#include "ui/MainWindow/NuvrelProWidget.h"
#include "ui/MainWindow/PlayDialog.h"

#include <QFileDialog>

using namespace e2etest;

namespace {

// A picture with two saturated squares the checks look for on screen: magenta in its left third,
// cyan in its right third, over a soft gradient.
cv::Mat SquaresPicture(int width, int height) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(60 + 80 * y / height),
                                                static_cast<uchar>(90 + 60 * x / width), 110);
    const int side = std::min(width, height) / 4;
    cv::rectangle(bgr, cv::Rect(width / 6 - side / 2, height / 2 - side / 2, side, side),
                  cv::Scalar(255, 0, 255), cv::FILLED);
    cv::rectangle(bgr, cv::Rect(width * 5 / 6 - side / 2, height / 2 - side / 2, side, side),
                  cv::Scalar(255, 255, 0), cv::FILLED);
    return bgr;
}

bool IsMagenta(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 70 && qBlue(c) > 200;
}
bool IsCyan(QRgb c) {
    return qRed(c) < 70 && qGreen(c) > 200 && qBlue(c) > 200;
}
bool IsAmber(QRgb c) {
    return qRed(c) > 235 && std::abs(qGreen(c) - 219) < 20 && qBlue(c) < 40;
}

// What a grab shows inside a rectangle.
struct ScreenArea {
    int pixels = 0;
    int black = 0;
    int magenta = 0;
    int cyan = 0;
};

ScreenArea Look(const QImage& grab, const QRect& area) {
    ScreenArea seen;
    const QRect inside = area.intersected(grab.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = grab.pixel(x, y);
            ++seen.pixels;
            if (qRed(c) <= 3 && qGreen(c) <= 3 && qBlue(c) <= 3) ++seen.black;
            if (IsMagenta(c)) ++seen.magenta;
            if (IsCyan(c)) ++seen.cyan;
        }
    }
    return seen;
}

// The x of the amber split line inside `area` (a column amber over most of its height), or -1.
int SplitLineX(const QImage& grab, const QRect& area) {
    const QRect inside = area.intersected(grab.rect());
    int best = -1;
    int bestCount = 0;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) count += IsAmber(grab.pixel(x, y)) ? 1 : 0;
        if (count > bestCount) {
            bestCount = count;
            best = x;
        }
    }
    return bestCount > inside.height() / 2 ? best : -1;
}

class Journey : public ::testing::Test {
protected:
    // Starts the test's X server; false when it could not.
    bool startX(bool compositor) {
        x = std::make_unique<OwnXServer>(compositor);
        if (!x->ready()) return false;
        qputenv("DISPLAY", x->display().toUtf8());
        return true;
    }

    std::string picture(const QString& name, const cv::Mat& content) {
        const std::string path = (home.pictures() + "/" + name).toStdString();
        cv::imwrite(path, content);
        return path;
    }

    // Runs the program with `steps` on the driver thread once the window shows.
    int run(const std::function<void()>& steps) {
        if (!home.prepare()) {
            ADD_FAILURE() << "the data folder could not be prepared";
            return -1;
        }
        return runProgram([this, &steps](bool shown) {
            EXPECT_TRUE(shown) << "the main window never showed";
            if (!shown) return;
            onGuiDo([this] {
                DesktopServices::Install(desktop);
                NuvrelPlayerWidget* player = mainWindow()->playerPanel();
                QObject::connect(player, &NuvrelPlayerWidget::sendRefreshEnded, player,
                                 [count = refreshes](bool finish, bool fail) {
                                     if (finish && !fail) ++*count;
                                 });
            });
            steps();
        });
    }

    // ---- what the user does ----

    // "Add" → "Add Images", the file dialog answered with one file.
    bool addImages(const QString& file) {
        onGuiDo([] {
            for (QAction* action : mainWindow()->bottomBar()->importMenu()->actions())
                if (action->data().toInt() == 0) action->trigger();
        });
        return answerFileDialog(file);
    }

    bool answerFileDialog(const QString& selection) {
        return waitUntil(
            [&] {
                return onGui<bool>([&] {
                    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    if (!dialog || !dialog->isVisible()) return false;
                    dialog->selectFile(selection);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                    return true;
                });
            },
            30s);
    }

    // The list holds `count` images and nothing is being added or asked.
    bool waitImages(int count) {
        return waitUntil(
            [count] {
                return onGui<bool>([count] {
                    auto* app = CNuvrelApp::instance();
                    return app->countImages() == count && !app->isResourceLoading() &&
                           !QApplication::activeModalWidget();
                });
            },
            60s);
    }

    // Selects the image as a click in the list does and waits for the preview to finish.
    bool showImage(int index) {
        const int before = refreshes->load();
        const bool selected = onGui<bool>([index] {
            auto cells = CNuvrelApp::instance()->getProjectResources();
            if (index >= static_cast<int>(cells.size())) return false;
            emit CNuvrelApp::instance()->sendPlayerSelectResChanged(cells[static_cast<size_t>(index)]);
            return true;
        });
        return selected && waitPreview(before);
    }

    // A refresh after the `before`-th one finished and the panels are enabled again.
    bool waitPreview(int before) {
        return waitUntil([this, before] { return refreshes->load() > before; }, 180s) &&
               waitUntil([] { return onGui<bool>([] { return mainWindow()->sidePanel()->isEnabled(); }); },
                         30s);
    }

    QString outputSize() {
        return onGui<QString>([] { return mainWindow()->playerPanel()->outputSizeText(); });
    }

    // The preview's view: zoom and offset as the player reports them.
    std::pair<double, PairF> view() {
        return onGui<std::pair<double, PairF>>([] {
            ValueKey scale;
            PairF offset;
            if (IPlayerZELQ* player = mainWindow()->playerPanel()->getPlayer())
                player->GetViewScaleOffset(scale, offset);
            return std::make_pair(static_cast<double>(scale), offset);
        });
    }

    QRect viewRect() {
        return onGui<QRect>([] { return globalRect(mainWindow()->playerPanel()->viewHost()); });
    }

    // Grabs the root window until `seen` holds for it (or 30 s pass); the last grab is kept as
    // `name` among the test's pictures.
    QImage grabUntil(const QString& name, const std::function<bool(const QImage&)>& seen) {
        QImage grab;
        const QString path = artefactFolder() + "/" + name + ".png";
        waitUntil(
            [&] {
                grab = x->grabRoot(path);
                return !grab.isNull() && seen(grab);
            },
            30s);
        return grab;
    }

    QMenu* shownMenu() {
        return onGui<QMenu*>([] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* menu = qobject_cast<QMenu*>(widget);
                if (menu && menu->isVisible()) return menu;
            }
            return static_cast<QMenu*>(nullptr);
        });
    }

    void previewJourney(bool compositor);

    ProgramHome home;
    std::unique_ptr<OwnXServer> x;
    std::shared_ptr<RecordingDesktopServices> desktop = std::make_shared<RecordingDesktopServices>();
    std::shared_ptr<std::atomic<int>> refreshes = std::make_shared<std::atomic<int>>(0);
};

// Adds a picture, waits for its preview and checks through the X server: the root window shows the
// picture in the preview (not the black of an unblended overlay) with the overlay's zoom control
// still drawn; a drag of the split handle moves the before/after line and leaves the view where it
// was; a right click opens the menu whose "Export Image" writes the file; the wheel zooms.
void Journey::previewJourney(bool compositor) {
    ASSERT_TRUE(startX(compositor)) << "no X server" << (compositor ? " with a compositing manager" : "");
    ASSERT_EQ(x->compositing(), compositor);
    const std::string scene = picture("scene.png", SquaresPicture(320, 240));

    const int code = run([&] {
        ASSERT_TRUE(addImages(QString::fromStdString(scene)));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(showImage(0));
        ASSERT_TRUE(waitUntil([&] { return outputSize() == "640 x 480"; }, 20s))
            << outputSize().toStdString();
        const QRect area = viewRect();
        const QRect zoom =
            onGui<QRect>([] { return globalRect(mainWindow()->playerPanel()->playDialog()->zoomWidget()); });

        // The picture: both squares show (the source's left of the line, the result's right of it).
        QImage shown = grabUntil("preview", [&](const QImage& grab) {
            const ScreenArea seen = Look(grab, area);
            return seen.magenta > 1000 && seen.cyan > 1000;
        });
        const ScreenArea seen = Look(shown, area);
        EXPECT_GT(seen.magenta, 1000) << "the preview does not show the picture";
        EXPECT_GT(seen.cyan, 1000) << "the preview does not show the picture";
        EXPECT_LT(seen.black, seen.pixels / 20) << seen.black << " of " << seen.pixels << " pixels are black";
        // The zoom control is still drawn over it: dark, with light text.
        int light = 0;
        int dark = 0;
        for (int y = zoom.top(); y <= zoom.bottom(); ++y)
            for (int x0 = zoom.left(); x0 <= zoom.right(); ++x0) {
                const int grey = qGray(shown.pixel(x0, y));
                light += grey > 150 ? 1 : 0;
                dark += grey < 60 ? 1 : 0;
            }
        EXPECT_GT(light, 20) << "no text of the zoom control";
        EXPECT_GT(dark, zoom.width() * zoom.height() / 2) << "the zoom control's background is gone";

        // The split view (the head bar's single-view button), then its handle dragged 120 pixels to
        // the right with the real pointer.
        x->movePointer(
            onGui<QRect>([] { return globalRect(mainWindow()->playerPanel()->singleButton()); }).center());
        x->click(1);
        ASSERT_TRUE(waitUntil(
            [] { return onGui<int>([] { return mainWindow()->playerPanel()->viewMode(); }) == 1; }, 20s));
        shown = grabUntil("split", [&](const QImage& grab) { return SplitLineX(grab, area) > 0; });
        const int line = SplitLineX(shown, area);
        ASSERT_GT(line, 0) << "no split line on screen";
        const auto before = view();
        const QPoint handle(line, area.center().y());
        x->movePointer(handle);
        x->press(1);
        for (int step = 1; step <= 4; ++step) x->movePointer(handle + QPoint(30 * step, 0));
        x->release(1);
        const QImage moved = grabUntil("split_moved", [&](const QImage& grab) {
            return std::abs(SplitLineX(grab, area) - (line + 120)) <= 3;
        });
        EXPECT_NEAR(SplitLineX(moved, area), line + 120, 3) << "the split line did not follow the handle";
        const auto after = view();
        EXPECT_DOUBLE_EQ(after.first, before.first);
        EXPECT_DOUBLE_EQ(after.second.x.value, before.second.x.value) << "the drag panned the view";
        EXPECT_DOUBLE_EQ(after.second.y.value, before.second.y.value) << "the drag panned the view";

        // A right click on the picture: the menu, and its "Export Image" writes the file.
        const QPoint onPicture = area.center() - QPoint(area.width() / 5, 0);
        x->movePointer(onPicture);
        x->click(3);
        QMenu* menu = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 20s))
            << "no menu on a right click";
        if (menu) {
            x->grabRoot(artefactFolder() + "/menu.png");
            const QRect entry = onGui<QRect>([menu] {
                for (QAction* action : menu->actions())
                    if (action->text() == "Export Image")
                        return QRect(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                                     menu->actionGeometry(action).size());
                return QRect();
            });
            ASSERT_FALSE(entry.isEmpty()) << "the menu has no \"Export Image\"";
            x->movePointer(entry.center());
            x->click(1);
            EXPECT_TRUE(waitUntil(
                [&] {
                    return !QDir(home.exportFolder()).entryList({"*.png"}, QDir::Files).isEmpty() &&
                           onGui<bool>([] { return QApplication::activeModalWidget() == nullptr; });
                },
                180s))
                << "\"Export Image\" wrote nothing";
            const QStringList written = QDir(home.exportFolder()).entryList({"*.png"}, QDir::Files);
            ASSERT_EQ(written.size(), 1);
            const cv::Mat exported =
                cv::imread((home.exportFolder() + "/" + written.front()).toStdString(), cv::IMREAD_COLOR);
            EXPECT_EQ(exported.cols, 640);
            EXPECT_EQ(exported.rows, 480);
        }

        // The wheel over the picture zooms in.
        const double scale = view().first;
        x->movePointer(onPicture);
        x->wheel(1);
        EXPECT_TRUE(waitUntil([&] { return view().first > scale * 1.05; }, 20s))
            << "the wheel did not zoom (" << scale << " stays " << view().first << ")";
        grabUntil("zoomed", [](const QImage&) { return true; });
    });
    EXPECT_EQ(code, 0);
}

TEST_F(Journey, PreviewWithoutACompositorShowsThePictureAndTakesThePointer) {
    if (ranInChildProcess()) return;
    previewJourney(false);
}

TEST_F(Journey, PreviewOnACompositingDesktopShowsThePictureAndTakesThePointer) {
    if (ranInChildProcess()) return;
    previewJourney(true);
}

}  // namespace
