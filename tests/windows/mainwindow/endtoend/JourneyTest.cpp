// Journeys through the real main window, each a run of the whole program in this process on an X
// server of the test's own (Xvfb without a window manager; some with a compositing manager). A
// driver thread acts as a user does, through the slots the window's buttons, menus, panels and
// drops call, and real pointer input where the X server routes it; each journey ends with checks
// on what the user gets: what the X server shows (root-window grabs, kept with the test's output
// in build/tests/output/journeys) and the exported files, read by PIL and exiftool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

#include <dlfcn.h>

#include <EGL/egl.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygon>
#include <QProcess>
#include <QRegion>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EndToEndSupport.h"
#include "src/model/effectmodel/Resource.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CPngButton.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextEdit.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/platform/process/QuitRequestServer.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/ui/kit/CExportButton.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/CNuvrelDialog.h"
#include "src/app/loadprocess/CLoadProcessWidget.h"
#include "src/app/settingwindow/NuvrelSetWidget.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"
#include "src/windows/mainwindow/MainHeadWidget.h"
#include "src/windows/mainwindow/CPlayerScaleWidget.h"
#include "src/windows/mainwindow/CSuperAiCombox.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvelExpProWidget.h"
#include "src/windows/mainwindow/NuvrelBtmWidget.h"
#include "src/windows/mainwindow/NuvrelFaceEnControl.h"
#include "src/windows/mainwindow/NuvrelHeadTextControl.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"
#include "src/windows/mainwindow/NuvrelSuperAiControl.h"
#include "src/windows/mainwindow/NuvrelSuperTipWidget.h"
#include "src/windows/mainwindow/NuvrelTextControl.h"
#include "src/windows/mainwindow/PlayDialog.h"
#include "src/windows/mainwindow/SuperInfoDialog.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/CPopWidget.h"
#include "src/windows/imagelist/ResourceManageWidget.h"
#include "src/windows/imagelist/ResourceViewWidget.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"

using namespace e2etest;

namespace {

// GL contexts the GUI thread made, and those of them made while the main window showed.
std::atomic<int> gGuiThreadContexts{0};
std::atomic<int> gGuiThreadContextsWhileShown{0};

}  // namespace

// Every GL context of the program is made through EGL's entry point, which this program stands in
// front of: it notes the contexts the GUI thread makes while the main window shows, then makes them
// as the EGL library does.
extern "C" EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share,
                                       const EGLint* attributes) {
    using Create = EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
    static const auto library = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "eglCreateContext"));
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        ++gGuiThreadContexts;
        MainWindow* window = mainWindow();
        if (window && window->isVisible()) ++gGuiThreadContextsWhileShown;
    }
    return library ? library(display, config, share, attributes) : EGL_NO_CONTEXT;
}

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

// How many different colours a grab shows inside `area` (every third pixel of every third row).
int Colours(const QImage& grab, const QRect& area) {
    QSet<QRgb> colours;
    const QRect inside = area.intersected(grab.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3) colours.insert(grab.pixel(x, y));
    return static_cast<int>(colours.size());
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

    // The program's super-resolution catalogue in the home's model folder, its x2 models the test
    // models' nearest-neighbour upscaler, packed and recorded as the build packs the shipped models:
    // a journey that enlarges a large picture then checks what it is about, not how fast this
    // machine runs the shipped network. False when the catalogue could not be laid out.
    bool useNearestNeighbourX2() {
        const QString shipped = QStringLiteral(PM_TEST_BIN_DIR "/model/super_resolution_v3/onnx");
        // The window's model folder: "model" in its data folder.
        const QString models = home.data() + "/model";
        const QString catalogueFolder = models + "/super_resolution_v3/onnx";
        const QString packageFolder = models + "/super_resolution/onnx";
        if (!QDir().mkpath(catalogueFolder) || !QDir().mkpath(packageFolder) ||
            !QDir().mkpath(home.path("pack")))
            return false;
        QProcess pack;
        pack.start(QStringLiteral(PM_BRPTOOL),
                   {"pack", QStringLiteral(PM_TEST_MODEL_DIR "/upscale2x.onnx"), home.path("pack")});
        if (!pack.waitForFinished(60000) || pack.exitCode() != 0) return false;
        const QString made = QString::fromUtf8(pack.readAllStandardOutput()).trimmed();
        const QString package = packageFolder + "/journey_x2.brp";
        if (!QFile::rename(made, package)) return false;
        QFile packed(package);
        if (!packed.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = packed.readAll();
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        const auto readJson = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                                  : QJsonObject();
        };
        const auto writeJson = [](const QString& path, const QJsonObject& object) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
        };
        QJsonObject catalogue = readJson(shipped + "/config.json");
        QJsonObject records = readJson(shipped + "/updateinfo.json");
        QJsonObject entries = catalogue["models"].toObject();
        // Every style's x2 network, whichever the picture's content chooses and whichever is the
        // catalogue's default style.
        int replaced = 0;
        for (const QString& key : entries.keys()) {
            if (!key.endsWith("_x2")) continue;
            if (!records.contains(key)) return false;
            entries[key] = QJsonArray{"journey_x2", md5};
            records[key] = QJsonArray{md5, QString::number(bytes.size(), 16)};
            ++replaced;
        }
        if (replaced == 0) return false;
        catalogue["models"] = entries;
        return writeJson(catalogueFolder + "/config.json", catalogue) &&
               writeJson(catalogueFolder + "/updateinfo.json", records);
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
        const int code = runProgram([this, &steps](bool shown) {
            EXPECT_TRUE(shown) << "the main window never showed";
            if (!shown) return;
            onGuiDo([this] {
                DesktopServices::Install(desktop);
                NuvrelPlayerWidget* player = mainWindow()->playerPanel();
                QObject::connect(player, &NuvrelPlayerWidget::sendRefreshEnded, player,
                                 [count = refreshes, ends = refreshEnds](bool finish, bool fail) {
                                     ++*ends;
                                     if (finish && !fail) ++*count;
                                 });
                // After the player's own handler, which previews a picture when it is not the one
                // previewed already (a choice of none in between changes nothing).
                QObject::connect(CNuvrelApp::instance(), &CNuvrelApp::sendPlayerSelectResChanged, player,
                                 [count = refreshes, last = chosen](const CellPtr& cell) {
                                     const auto picture = pictureOf(cell);
                                     if (picture && picture != last->picture)
                                         *last = Chosen{picture, count->load()};
                                 },
                                 Qt::DirectConnection);
            });
            steps();
        });
        // The program's log beside the pictures, for whoever reads a failure.
        const QString logs = home.data() + "/PixelmendLog";
        for (const char* kind : {"log", "dmp"}) {
            const QStringList written = QDir(logs).entryList({QString("*.") + kind}, QDir::Files, QDir::Time);
            const QString kept = artefactFolder() + "/program." + kind;
            QFile::remove(kept);
            if (!written.isEmpty()) QFile::copy(logs + "/" + written.front(), kept);
        }
        // A failure on a build machine leaves only the test's output: the log's last lines go there.
        if (HasFailure()) {
            QFile log(artefactFolder() + "/program.log");
            if (log.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = log.readAll().split('\n');
                std::cout << "---- the program's log, last lines ----\n";
                for (qsizetype i = std::max<qsizetype>(0, lines.size() - 120); i < lines.size(); ++i)
                    std::cout << lines[i].left(240).toStdString() << '\n';
                std::cout << "---- end of the log ----" << std::endl;
            }
        }
        return code;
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

    // Selects the image by clicking its tile in the list with the real pointer, as a user does, and
    // waits for its preview to finish, so the list's highlight and the breadcrumb follow the choice.
    // The window takes no clicks while a model runs (a picture just added is being previewed): the
    // click waits for that as a user does. The picture already chosen is not previewed again.
    bool showImage(int index) {
        // A picture just added may not have started its preview yet when the window first takes
        // input: wait for the preview of the picture the program chose, so the click does not land
        // in the moment that preview disables the window (a failed preview holds this up 60 s).
        const int pending = onGui<int>([this] { return chosen->picture ? chosen->refreshesBefore : -1; });
        if (pending >= 0) waitUntil([this, pending] { return refreshes->load() > pending; }, 60s);
        const auto takesInput = [] {
            return onGui<bool>([] {
                return mainWindow()->imageList()->view()->graphicsView()->isEnabled() &&
                       mainWindow()->sidePanel()->isEnabled();
            });
        };
        CellPtr cell;
        const auto isChosen = [this, &cell] {
            return onGui<bool>([this, &cell] { return pictureOf(cell) == chosen->picture; });
        };
        // A user clicks again when a click was lost because a preview began under it; a click lost
        // for any other reason fails.
        for (int lost = 0;; ++lost) {
            if (!waitUntil(takesInput, 180s)) return false;
            const QRect tile = onGui<QRect>([this, index, &cell] {
                auto cells = CNuvrelApp::instance()->getProjectResources();
                if (index >= static_cast<int>(cells.size())) return QRect();
                cell = cells[static_cast<size_t>(index)];
                if (pictureOf(cell) == chosen->picture) return QRect();
                ResourceViewWidget* list = mainWindow()->imageList()->view();
                CResItemBase* item = list->scene()->getCellItem(cell);
                if (!item || !item->isVisible()) return QRect();
                QGraphicsView* view = list->graphicsView();
                view->ensureVisible(item, 0, 0);
                const QRect inView = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
                return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size())
                    .intersected(globalRect(view->viewport()));
            });
            if (!cell) return false;
            if (tile.isEmpty()) break;
            const int endsBefore = refreshEnds->load();
            x->movePointer(tile.center());
            x->click(1);
            if (waitUntil(isChosen, 20s)) break;
            if (refreshEnds->load() == endsBefore || lost == 2) return false;
        }
        return waitUntil(isChosen, 20s) &&
               waitPreview(onGui<int>([this] { return chosen->refreshesBefore; }));
    }

    // The AI model information a first change of model or upscale shows: closed with its close
    // button, as the user does (its picture is kept).
    void dismissModelInfo() {
        const QRect close = onGui<QRect>([] {
            auto* info = qobject_cast<SuperInfoDialog*>(QApplication::activeModalWidget());
            return info && info->isVisible() ? globalRect(info->getCloseButton()) : QRect();
        });
        if (close.isEmpty()) return;
        x->grabRoot(artefactFolder() + "/model_information.png");
        x->movePointer(close.center());
        x->click(1);
        waitUntil(
            [] {
                return onGui<bool>(
                    [] { return !qobject_cast<SuperInfoDialog*>(QApplication::activeModalWidget()); });
            },
            20s);
    }

    // The tip over the preview that asks for the inference to start (a change that does not start
    // it by itself, such as a typed custom size): its Start clicked with the real pointer (its
    // picture is kept).
    void startWhenAsked() {
        const QRect start = onGui<QRect>([] {
            PlayDialog* dialog = mainWindow()->playerPanel()->playDialog();
            if (!dialog || !dialog->isVisible() || !dialog->isTipVisible()) return QRect();
            CTextButton* button = dialog->tipWidget()->startButton();
            return button->isVisible() && button->isEnabled() ? globalRect(button) : QRect();
        });
        if (start.isEmpty()) return;
        x->grabRoot(artefactFolder() + "/inference_tip.png");
        x->movePointer(start.center());
        x->click(1);
        waitUntil(
            [] {
                return onGui<bool>([] { return !mainWindow()->playerPanel()->playDialog()->isTipVisible(); });
            },
            20s);
    }

    // A refresh after the `before`-th one finished and the panels are enabled again; the model
    // information is closed and the inference started when the window asks.
    bool waitPreview(int before) {
        return waitUntil(
                   [this, before] {
                       dismissModelInfo();
                       startWhenAsked();
                       return refreshes->load() > before;
                   },
                   180s) &&
               waitUntil([] { return onGui<bool>([] { return mainWindow()->sidePanel()->isEnabled(); }); },
                         30s);
    }

    QString outputSize() {
        return onGui<QString>([] { return mainWindow()->playerPanel()->outputSizeText(); });
    }

    // The split view, through the head bar's single-view button clicked with the real pointer; false
    // when the panel does not reach that mode. `split` is then the split screen's place.
    bool showSplitView(QRect& split) {
        x->movePointer(
            onGui<QRect>([] { return globalRect(mainWindow()->playerPanel()->singleButton()); }).center());
        x->click(1);
        if (!waitUntil(
                [] { return onGui<int>([] { return mainWindow()->playerPanel()->viewMode(); }) == 1; }, 20s))
            return false;
        split = onGui<QRect>([] { return globalRect(mainWindow()->playerPanel()->splitScreen()); });
        return true;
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

    // Grabs until the preview shows both squares of the test picture (the source's left of the
    // line, the result's right of it) and checks that it did; the last grab is `name`.
    QImage expectPreviewShowsThePicture(const QString& name, const QRect& area) {
        const QImage shown = grabUntil(name, [&](const QImage& grab) {
            const ScreenArea seen = Look(grab, area);
            return seen.magenta > 1000 && seen.cyan > 1000;
        });
        const ScreenArea seen = Look(shown, area);
        EXPECT_GT(seen.magenta, 1000) << "the preview does not show the picture";
        EXPECT_GT(seen.cyan, 1000) << "the preview does not show the picture";
        return shown;
    }

    // "Add" → "Add Folder", the folder dialog answered with the folder.
    bool addFolder(const QString& folder) {
        onGuiDo([] {
            for (QAction* action : mainWindow()->bottomBar()->importMenu()->actions())
                if (action->data().toInt() == 1) action->trigger();
        });
        return answerFileDialog(folder);
    }

    // Files dropped on the middle of the preview area once it takes drops (not while a preview is
    // being made), delivered as Qt delivers a drop: to the widget under the pointer that takes
    // drops, or its nearest parent that does. Empty when the drop was taken, else what happened.
    // The panel's state is read in the same turn of the GUI thread as the drop: a panel that takes
    // drops when asked may be busy again by a later turn, and then refuses them by design.
    QString dropFiles(const QStringList& files) {
        QString outcome = "the preview area did not take drops within 60 s";
        waitUntil(
            [&] {
                const std::optional<QString> dropped = onGui<std::optional<QString>>(
                    [files]() -> std::optional<QString> {
                        if (!mainWindow()->playerPanel()->isPanelEnabled()) return std::nullopt;
                        return dropOnPanel(files);
                    });
                if (dropped) outcome = *dropped;
                return dropped.has_value();
            },
            60s);
        return outcome;
    }

    // On the GUI thread: one drag-enter and drop on the preview area, as dropFiles describes.
    static QString dropOnPanel(const QStringList& files) {
        QWidget* panel = mainWindow()->playerPanel();
        const QPoint global = panel->mapToGlobal(panel->rect().center());
        QWidget* target = QApplication::widgetAt(global);
        while (target && !target->acceptDrops()) target = target->parentWidget();
        if (!target) return QString("no widget takes drops there");
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        mime.setUrls(urls);
        const QPoint at = target->mapFromGlobal(global);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        const QString name = target->metaObject()->className();
        if (!enter.isAccepted()) return name + " refused the drag";
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted() ? QString() : name + " refused the drop";
    }

    template <class Control>
    static Control* sideControl() {
        return mainWindow()->sidePanel()->findChild<Control*>();
    }

    // Does `gui` on the GUI thread as the user's action (posted: it may open a modal dialog that
    // runs until the user closes it), then waits for the preview it starts to finish and, when
    // given, for the output size the head bar shows. False at once when `gui` answers false.
    bool act(const std::function<bool()>& gui, const QString& size = QString()) {
        const int before = refreshes->load();
        auto done = std::make_shared<std::atomic<int>>(-1);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [gui, done] { *done = gui() ? 1 : 0; }, Qt::QueuedConnection);
        const bool refreshed = waitUntil(
            [&] {
                dismissModelInfo();
                startWhenAsked();
                return done->load() == 0 || refreshes->load() > before;
            },
            180s);
        if (!refreshed || done->load() == 0 || !waitPreview(before)) return false;
        return size.isEmpty() || waitUntil([&] { return outputSize() == size; }, 30s);
    }

    // Chooses the entry of the AI panel's upscale (or model) list holding `value`, as a click on
    // it does; false when there is none or it is disabled.
    static bool choose(bool scaleList, const QVariant& value) {
        auto* panel = sideControl<NuvrelSuperAiControl>();
        if (!panel) return false;
        CSuperAiCombox* box = scaleList ? panel->scaleBox() : panel->modelBox();
        const QList<SuperAIData> items = box->items();
        for (int row = 0; row < items.size(); ++row) {
            if (items[row].value != value) continue;
            if (!items[row].enabled) return false;
            emit box->activated(row);
            return true;
        }
        return false;
    }

    // Types a number into one of the custom size spin boxes and confirms it with Return.
    static void typeInto(PorSpinbox* spin, int value) {
        CLineEdit* edit = spin->edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Custom Resolution, then width and height typed in (each a preview when it changes the
    // value); the output size shown is then theirs.
    bool customSize(int width, int height) {
        if (!onGui<bool>([] { return choose(true, -1); })) return false;
        if (!waitUntil(
                [this] {
                    dismissModelInfo();
                    return onGui<bool>(
                        [] { return sideControl<NuvrelSuperAiControl>()->customRow()->isVisible(); });
                },
                20s))
            return false;
        for (const auto& [value, first] : {std::make_pair(width, true), std::make_pair(height, false)}) {
            const auto spin = [first = first] {
                auto* panel = sideControl<NuvrelSuperAiControl>();
                return first ? panel->widthSpin() : panel->heightSpin();
            };
            const bool changes = onGui<bool>([&] { return static_cast<int>(spin()->getValue()) != value; });
            const std::function<bool()> type = [&] {
                typeInto(spin(), value);
                return true;
            };
            if (changes ? !act(type) : !onGui<bool>(type)) return false;
        }
        const QString size = QString("%1 x %2").arg(width).arg(height);
        return waitUntil([&] { return outputSize() == size; }, 30s);
    }

    // The export panel's format list, then its single or batch half, clicked once the button takes
    // clicks (a preview still being made disables the panel, and a click on it would be lost). The
    // click returns when the export dialog has closed, and the window then refreshes the preview:
    // waits for both, so that the next step does not take that refresh for its own. True when at
    // least `count` files are in the export folder.
    bool exportAs(const QString& format, bool single, int count) {
        onGuiDo(
            [format] { mainWindow()->sidePanel()->exportPanel()->getFormatBox()->setCurrentText(format); });
        if (!waitUntil([] { return onGui<bool>([] { return exportButtonTakesClicks(); }); }, 120s)) {
            ADD_FAILURE() << "the export button never took clicks";
            return false;
        }
        const auto endsAtReturn = std::make_shared<std::atomic<int>>(-1);
        if (!startExport(single, endsAtReturn)) return false;
        if (!waitUntil([&] { return endsAtReturn->load() >= 0; }, 300s)) {
            ADD_FAILURE() << "the export did not end; shown: "
                          << onGui<QStringList>([] { return visibleTexts(); }).join(" | ").toStdString();
            return false;
        }
        if (outputs().size() < count) return false;
        // The refresh is queued from the GUI thread after the click returned, so its end comes later.
        if (!waitUntil([&] { return refreshEnds->load() > endsAtReturn->load(); }, 120s)) {
            ADD_FAILURE() << "the preview was not refreshed after the export";
            return false;
        }
        return true;
    }

    static bool exportButtonTakesClicks() {
        NuvelExpProWidget* panel = mainWindow()->sidePanel()->exportPanel();
        CExportButton* button = panel ? panel->getExportButton() : nullptr;
        return button && button->isVisible() && button->isEnabled() && panel->isRunEnabled() &&
               !QApplication::activeModalWidget();
    }

    // A click on the export button's single or batch half (the export dialog it opens is modal,
    // so the click is posted). When `endsAtReturn` is given, it receives the count of refresh ends
    // at the moment the click returned (the export dialog closed).
    bool startExport(bool single, std::shared_ptr<std::atomic<int>> endsAtReturn = nullptr) {
        return onGui<bool>([this, single, endsAtReturn] {
            NuvelExpProWidget* panel = mainWindow()->sidePanel()->exportPanel();
            CExportButton* button = panel ? panel->getExportButton() : nullptr;
            if (!button || !panel->isRunEnabled() || !button->isEnabled()) return false;
            const QPainterPath area = single ? button->singleArea() : button->batchArea();
            const QPoint at = area.boundingRect().center().toPoint();
            if (!area.contains(at)) return false;
            QMetaObject::invokeMethod(
                button,
                [button, at, endsAtReturn, ends = refreshEnds] {
                    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
                    if (endsAtReturn) *endsAtReturn = ends->load();
                },
                Qt::QueuedConnection);
            return true;
        });
    }

    // The files in the export folder and its sub-folders (an added folder's pictures go into one
    // named after it), relative to it.
    QStringList outputs() const {
        QStringList files;
        QDirIterator it(home.exportFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(home.exportFolder()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Moves what the export folder holds into the test's output folder, exports/<step>, sub-folders
    // kept (the files stay for whoever reads a failure); the moved files' paths.
    QStringList keepOutputs(const QString& step) {
        const QString folder = artefactFolder() + "/exports/" + step;
        QDir(folder).removeRecursively();
        QStringList kept;
        for (const QString& name : outputs()) {
            const QString to = folder + "/" + name;
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (!QFile::rename(home.exportFolder() + "/" + name, to)) {
                QFile::copy(home.exportFolder() + "/" + name, to);
                QFile::remove(home.exportFolder() + "/" + name);
            }
            kept << to;
        }
        return kept;
    }

    // After a preview: the X server shows a picture in the preview area (not one flat colour or
    // black), kept as `name`.
    void expectPreviewShown(const QString& name) {
        const QRect area = viewRect();
        const QImage grab = grabUntil(name, [&](const QImage& shot) {
            const ScreenArea seen = Look(shot, area);
            return seen.black < seen.pixels / 2 && Colours(shot, area) > 200;
        });
        const ScreenArea seen = Look(grab, area);
        EXPECT_LT(seen.black, seen.pixels / 2) << name.toStdString() << ": the preview is black";
        EXPECT_GT(Colours(grab, area), 200) << name.toStdString() << ": the preview shows no picture";
    }

    // After the overlays over the preview hid: the X server shows none of their pixels any more
    // (the light grey and white of their texts), only the picture, whose test pictures hold no
    // such pixels, and the controls still shown. Kept as `name`.
    void expectNoOverlayLeft(const QString& name) {
        const QRect area = viewRect();
        const QList<QRect> shown = onGui<QList<QRect>>([] {
            QList<QRect> rects;
            PlayDialog* dialog = mainWindow()->playerPanel()->playDialog();
            for (QObject* child : dialog->children())
                if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisible())
                    rects << globalRect(widget);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window != mainWindow() && window != dialog)
                    rects << window->frameGeometry();
            return rects;
        });
        const auto left = [&](const QImage& grab) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x0 = area.left(); x0 <= area.right(); ++x0) {
                    const QRgb c = grab.pixel(x0, y);
                    if (qRed(c) < 170 || qGreen(c) < 170 || qBlue(c) < 170) continue;
                    bool covered = false;
                    for (const QRect& rect : shown) covered = covered || rect.contains(x0, y);
                    count += covered ? 0 : 1;
                }
            return count;
        };
        const QImage grab = grabUntil(name, [&](const QImage& shot) { return left(shot) == 0; });
        EXPECT_EQ(left(grab), 0) << name.toStdString() << ": pixels of a hidden overlay are left on screen";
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
    // Every end of a refresh, finished or not.
    std::shared_ptr<std::atomic<int>> refreshEnds = std::make_shared<std::atomic<int>>(0);
    // The picture last chosen for the preview and the finished refreshes before its preview
    // started; used on the GUI thread only.
    struct Chosen {
        std::shared_ptr<Resource> picture;
        int refreshesBefore = 0;
    };
    static std::shared_ptr<Resource> pictureOf(const CellPtr& cell) {
        auto entry = std::dynamic_pointer_cast<ProjectResource>(cell);
        auto pack = entry ? entry->GetPackResource() : nullptr;
        return pack ? pack->GetResource() : nullptr;
    }
    std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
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
        QImage shown = expectPreviewShowsThePicture("preview", area);
        const ScreenArea seen = Look(shown, area);
        EXPECT_LT(seen.black, seen.pixels / 20) << seen.black << " of " << seen.pixels << " pixels are black";
        expectNoOverlayLeft("preview_clean");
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
        // The line starts in the middle of the split screen, once that has its place.
        QRect split;
        ASSERT_TRUE(showSplitView(split));
        const auto inTheMiddle = [&](const QImage& grab) {
            return std::abs(SplitLineX(grab, area) - split.center().x()) <= 3;
        };
        shown = grabUntil("split", inTheMiddle);
        ASSERT_TRUE(inTheMiddle(shown))
            << "no split line in the middle of the view: " << SplitLineX(shown, area);
        const int line = SplitLineX(shown, area);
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
        const int beforeExport = refreshes->load();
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
            // After an export the preview is made again; the view takes the pointer once it is.
            EXPECT_TRUE(waitPreview(beforeExport));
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

// A picture dropped on the window before its preview player exists (the player's making held
// until the picture is listed): the list shows it and, once the player is made, the preview shows
// it too; the selection that came first is not lost.
TEST_F(Journey, APictureAddedBeforeThePlayerExistsIsListedAndPreviewed) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("early.png", SquaresPicture(320, 240)));
    qputenv("PIXELMEND_HOLD_PLAYER_INIT", "1");
    const int code = run([&] {
        ASSERT_TRUE(onGui<bool>([] { return mainWindow()->playerPanel()->getPlayer() == nullptr; }))
            << "the player was made although its making was held";
        const QString dropped = dropFiles({scene});
        ASSERT_TRUE(dropped.isEmpty()) << dropped.toStdString();
        ASSERT_TRUE(waitImages(1));
        // The list shows the picture's tile, and the picture is the preview's current one.
        const auto tiles = [scene] {
            int count = 0;
            CLocalResScene* list = mainWindow()->imageList()->view()->scene();
            for (CResItemBase* tile : list->rootFolder()->children()) {
                auto entry = std::dynamic_pointer_cast<ProjectResource>(tile->cell());
                auto pack = entry ? entry->GetPackResource() : nullptr;
                if (pack && QString::fromStdString(pack->GetPath()) == scene && tile->isVisible()) ++count;
            }
            return count;
        };
        EXPECT_TRUE(waitUntil([&] { return onGui<int>(tiles) == 1; }, 30s)) << "the list has no tile of it";
        EXPECT_TRUE(onGui<bool>([] { return mainWindow()->playerPanel()->getCurrentCell() != nullptr; }));
        ASSERT_EQ(refreshes->load(), 0);

        onGuiDo([] { mainWindow()->playerPanel()->initPlayer(); });
        ASSERT_TRUE(waitPreview(0)) << "the picture listed first was never previewed";
        EXPECT_TRUE(waitUntil([&] { return outputSize() == "640 x 480"; }, 20s)) << outputSize().toStdString();
        expectPreviewShowsThePicture("preview", viewRect());
    });
    qunsetenv("PIXELMEND_HOLD_PLAYER_INIT");
    EXPECT_EQ(code, 0);
}

// The preview player's GL contexts are made off the GUI thread: from the window's show until its
// player exists the GUI thread makes none (they were a third of its start-up time, and seconds of
// a frozen window on a busy machine). Of all the program's contexts up to then the GUI thread makes
// none: the process's main one is made on the GL set-up's thread while the GUI thread builds the
// window, the OpenCV bridge's on the bridge's thread.
TEST_F(Journey, ThePlayersContextsAreNotMadeOnTheGuiThreadOnceTheWindowShows) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const int code = run([&] {
        ASSERT_TRUE(waitUntil(
            [] { return onGui<bool>([] { return mainWindow()->playerPanel()->getPlayer() != nullptr; }); },
            120s))
            << "the player was never made";
        EXPECT_EQ(gGuiThreadContextsWhileShown.load(), 0)
            << "GL contexts made on the GUI thread after the window showed";
        EXPECT_EQ(gGuiThreadContexts.load(), 0) << "GL contexts made on the GUI thread in all";
        EXPECT_TRUE(onGui<bool>([] {
            NuvrelPlayerWidget* panel = mainWindow()->playerPanel();
            return panel->splitScreen() && panel->splitScreen()->parentWidget() == panel->viewHost();
        })) << "the player's screens are not in the window";
    });
    EXPECT_EQ(code, 0);
}

// While the player's contexts are still being made (held here until the test lets them go), the
// window is on the screen, painted, and answers: a picture dropped on it is listed and becomes the
// preview's picture, and once the player is there the picture is previewed, not lost.
TEST_F(Journey, TheWindowPaintsAndTakesAPictureWhileThePlayersContextsAreMade) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("waiting.png", SquaresPicture(320, 240)));
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    DeviceCreator::Instance()->SetHeldDeviceHook([opened] { opened.wait_for(std::chrono::minutes(5)); });
    std::atomic<bool> gateOpen{false};
    const auto openGate = [&] {
        if (!gateOpen.exchange(true)) gate->set_value();
    };
    const int code = run([&] {
        // A failed check still lets the contexts be made: the program's end waits for their thread.
        const auto letGo = qScopeGuard(openGate);
        ASSERT_TRUE(waitUntil(
            [] { return onGui<bool>([] { return mainWindow()->playerPanel()->isPreparingPlayer(); }); }, 60s))
            << "the player's contexts were never asked for";
        EXPECT_TRUE(onGui<bool>([] { return mainWindow()->playerPanel()->getPlayer() == nullptr; }));
        const QRect window = onGui<QRect>([] { return globalRect(mainWindow()); });
        const QRect bottom = onGui<QRect>([] { return globalRect(mainWindow()->bottomBar()); });
        // Painted: the window shows its panels' many colours, not one of an unpainted window.
        const QImage painted = grabUntil("while_the_player_is_made",
                                         [&](const QImage& grab) { return Colours(grab, window) > 20; });
        EXPECT_GT(Colours(painted, window), 20) << "the window was not painted";
        EXPECT_GT(Colours(painted, bottom), 3) << "the bottom bar was not painted";

        const QString dropped = dropFiles({scene});
        ASSERT_TRUE(dropped.isEmpty()) << dropped.toStdString();
        ASSERT_TRUE(waitImages(1));
        EXPECT_TRUE(onGui<bool>([] { return mainWindow()->playerPanel()->getCurrentCell() != nullptr; }));
        EXPECT_TRUE(onGui<bool>([] {
            NuvrelPlayerWidget* panel = mainWindow()->playerPanel();
            return panel->isPreparingPlayer() && panel->getPlayer() == nullptr;
        })) << "the player was made although its contexts were held";
        EXPECT_EQ(refreshes->load(), 0);

        openGate();
        ASSERT_TRUE(waitPreview(0)) << "the picture added while the player was made was never previewed";
        expectPreviewShowsThePicture("previewed_once_the_player_was_made", viewRect());
    });
    openGate();
    DeviceCreator::Instance()->SetHeldDeviceHook(nullptr);
    EXPECT_EQ(code, 0);
}

// A panorama wider than any texture (17000 x 2400) was refused at import. It is added, planned at
// x2 as 34000 x 4800, enhanced for the preview and shown; in the split view the source left of the
// line and the result right of it line up: the picture's dark rows (one every 100 of its rows)
// are on the same screen rows on both sides, and the result is drawn in full, not faded. The x2
// model is a nearest-neighbour upscaler: with the shipped network the preview of 41 megapixels
// took minutes on two cores, past the journey's waits (the network's speed is the benchmarks').
TEST_F(Journey, APanoramaWiderThanAnyTextureIsPreviewedAndItsSplitLinesUp) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(useNearestNeighbourX2());
    ASSERT_TRUE(startX(false));
    cv::Mat content = SquaresPicture(17000, 2400);
    for (int y = 50; y < 2400; y += 100) cv::rectangle(content, cv::Rect(0, y, 17000, 8), cv::Scalar(0, 0, 0), cv::FILLED);
    const std::string panorama = picture("panorama.png", content);
    // The screen rows of a column whose pixel is dark (a dark row of the picture), as runs' middles.
    const auto darkRows = [](const QImage& grab, int column, const QRect& area) {
        std::vector<int> rows;
        int start = -1;
        for (int y = area.top() + 30; y <= area.bottom() - 30; ++y) {
            const bool dark = qGray(grab.pixel(column, y)) < 40;
            if (dark && start < 0) start = y;
            if (!dark && start >= 0) {
                rows.push_back((start + y - 1) / 2);
                start = -1;
            }
        }
        return rows;
    };
    const auto meanGrey = [](const QImage& grab, int column, const QRect& area) {
        double sum = 0;
        int count = 0;
        for (int y = area.top() + 30; y <= area.bottom() - 30; ++y, ++count) sum += qGray(grab.pixel(column, y));
        return count > 0 ? sum / count : 0.0;
    };

    const int code = run([&] {
        ASSERT_TRUE(addImages(QString::fromStdString(panorama)));
        ASSERT_TRUE(waitImages(1)) << "the panorama was not added";
        ASSERT_TRUE(showImage(0));
        ASSERT_TRUE(waitUntil([&] { return outputSize() == "34000 x 4800"; }, 30s))
            << outputSize().toStdString();
        // The preview's enhancement, as the view's Refresh button starts it.
        ASSERT_TRUE(act([] {
            mainWindow()->playerPanel()->onRefreshBtnSlt();
            return true;
        }));
        const QRect area = viewRect();
        QRect split;
        ASSERT_TRUE(showSplitView(split));
        const auto lined = [&](const QImage& grab) {
            const int line = SplitLineX(grab, area);
            if (std::abs(line - split.center().x()) > 3) return false;
            const auto left = darkRows(grab, line - 40, area);
            const auto right = darkRows(grab, line + 40, area);
            return left.size() >= 3 && left.size() == right.size();
        };
        const QImage shown = grabUntil("panorama_split", lined);
        ASSERT_TRUE(lined(shown)) << "no split line with the picture's dark rows on both sides";
        const int line = SplitLineX(shown, area);
        const auto before = darkRows(shown, line - 40, area);
        const auto after = darkRows(shown, line + 40, area);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(after[i], before[i], 1) << "dark row " << i << ": the result is not where the source is";
        // The result itself, not the faded source that stands in until it is made.
        EXPECT_NEAR(meanGrey(shown, line + 40, area), meanGrey(shown, line - 40, area), 20);
    });
    EXPECT_EQ(code, 0);
}

// The zoom control's pop-up opened with a real click, without a compositing manager: beside its
// pointer (the strip the pointer stands in, outside the triangle) the X server shows what lay
// there before it opened, not black.
TEST_F(Journey, ZoomPopupWithoutACompositorShowsWhatLiesBesideItsPointer) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("scene.png", SquaresPicture(300, 200)));
    int strip = 0;
    int black = 0;
    int changed = 0;

    const int code = run([&] {
        ASSERT_TRUE(addImages(scene));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(showImage(0));
        const QImage before = x->grabRoot(artefactFolder() + "/before_popup.png");
        const QRect button = onGui<QRect>([] {
            CPlayerScaleWidget* zoom = mainWindow()->playerPanel()->playDialog()->zoomWidget();
            return zoom->isVisible() ? globalRect(zoom->zoomButton()) : QRect();
        });
        ASSERT_FALSE(button.isEmpty()) << "the zoom control is not shown";
        x->movePointer(button.center());
        x->click(1);
        ASSERT_TRUE(waitUntil(
            [] {
                return onGui<bool>(
                    [] { return mainWindow()->playerPanel()->playDialog()->zoomWidget()->popup()->isVisible(); });
            },
            20s));
        // The strip beside the pointer, in global coordinates, and the pointer itself.
        struct Beside {
            QRect strip;
            QPolygon pointer;
            QRect body;
        };
        const Beside beside = onGui<Beside>([] {
            CPopWidget* popup = mainWindow()->playerPanel()->playDialog()->zoomWidget()->popup();
            const QRect body = popup->body();
            const QRect strip = popup->isArrowBottom() ? QRect(0, body.bottom() + 1, popup->width(),
                                                               popup->height() - body.height())
                                                       : QRect(0, 0, popup->width(), body.top());
            const QPoint origin = popup->mapToGlobal(QPoint(0, 0));
            return Beside{strip.translated(origin), popup->pointer().translated(origin), body.translated(origin)};
        });
        ASSERT_FALSE(beside.strip.isEmpty());
        // Pixels next to the triangle's edges may be blended with it: one pixel of margin.
        const QRegion pointer = QRegion(beside.pointer.boundingRect().adjusted(-1, -1, 1, 1));
        const auto judge = [&](const QImage& shown) {
            strip = black = changed = 0;
            for (int y = beside.strip.top(); y <= beside.strip.bottom(); ++y) {
                for (int x0 = beside.strip.left(); x0 <= beside.strip.right(); ++x0) {
                    if (pointer.contains(QPoint(x0, y)) || !shown.rect().contains(x0, y)) continue;
                    ++strip;
                    const QRgb now = shown.pixel(x0, y);
                    if (qRed(now) <= 3 && qGreen(now) <= 3 && qBlue(now) <= 3) ++black;
                    if (now != before.pixel(x0, y)) ++changed;
                }
            }
        };
        // The pop-up's body reached the server once most of its pixels differ from before.
        const auto bodyShown = [&](const QImage& shown) {
            int differing = 0;
            const QRect inside = beside.body.intersected(shown.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x0 = inside.left(); x0 <= inside.right(); ++x0)
                    differing += shown.pixel(x0, y) != before.pixel(x0, y) ? 1 : 0;
            return differing * 2 > inside.width() * inside.height();
        };
        const QImage grab = grabUntil("zoom_popup", [&](const QImage& shown) {
            judge(shown);
            return bodyShown(shown) && changed == 0;
        });
        EXPECT_TRUE(bodyShown(grab)) << "the pop-up never showed on the screen";
        judge(grab);
        onGuiDo([] { mainWindow()->playerPanel()->playDialog()->zoomWidget()->popup()->hide(); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_GT(strip, 0);
    EXPECT_EQ(changed, 0) << changed << " of " << strip << " pixels beside the pointer changed, " << black
                          << " black";
}

// ---- the preview across an export ----------------------------------------------------------------

// The box of the magenta pixels a grab shows inside `area` (empty when none shows).
QRect MagentaBox(const QImage& grab, const QRect& area) {
    const QRect inside = area.intersected(grab.rect());
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (IsMagenta(grab.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Where the magenta square of SquaresPicture(320, 240) enlarged x2 (x 46 to 166, y 180 to 300 of
// the 640 x 480 result) lies on a screen at `screen` showing it at `zoom`, scrolled by `offset`
// (in pixels of the zoomed picture: from its left edge to the screen's, and from its bottom edge to
// the screen's, as the viewport counts rows); clipped to the screen.
QRect MagentaAt(double zoom, const PairF& offset, const QRect& screen) {
    const double top = 480 * zoom - offset.y.value - screen.height();
    const auto at = [&](double x, double y) {
        return QPointF(screen.left() + x * zoom - offset.x.value, screen.top() + y * zoom - top);
    };
    return QRectF(at(46, 180), at(166, 300)).toAlignedRect().intersected(screen);
}

// Both boxes' edges within `tolerance` pixels (the square's edges are blended over a source pixel).
bool SameBox(const QRect& a, const QRect& b, int tolerance) {
    return !a.isEmpty() && !b.isEmpty() && std::abs(a.left() - b.left()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.bottom() - b.bottom()) <= tolerance;
}

std::string Describe(const QRect& box) {
    return QString("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).toStdString();
}

struct ExportOfShown {
    const char* name;
    bool single;  // the export panel's single half (the shown picture), else its batch half
    int files;
    const char* format;  // 16-bit PNG takes the rendering road, through the preview's player thread
};

void PrintTo(const ExportOfShown& kind, std::ostream* os) {
    *os << kind.name;
}

class ExportJourney : public Journey, public ::testing::WithParamInterface<ExportOfShown> {};

// The user zooms the split preview in on a detail with the wheel, pans to it and moves the split
// line, then exports: afterwards the preview is as the user left it. The player's view keeps its
// zoom and pan, and a drag of the split line from where the user left it draws the preview again
// as it now stands: the X server shows the detail (the magenta square) where it was before the
// export, and not the whole picture (whose cyan square lies outside the zoomed view).
TEST_P(ExportJourney, AnExportLeavesThePreviewZoomedAndPannedAsTheUserLeftIt) {
    if (ranInChildProcess()) return;
    const ExportOfShown kind = GetParam();
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("scene.png", SquaresPicture(320, 240)));
    const QString other = QString::fromStdString(picture("other.png", SquaresPicture(240, 160)));
    constexpr int kTolerance = 8;

    const int code = run([&] {
        ASSERT_TRUE(addImages(scene));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(addImages(other));
        ASSERT_TRUE(waitImages(2));
        ASSERT_TRUE(showImage(0));
        ASSERT_TRUE(waitUntil([&] { return outputSize() == "640 x 480"; }, 20s))
            << outputSize().toStdString();
        const QRect area = viewRect();
        QImage shown = expectPreviewShowsThePicture("fitted", area);

        // The split view, its line dragged 200 pixels to the right of the middle, away from the
        // magenta square on the picture's left.
        QRect split;
        ASSERT_TRUE(showSplitView(split));
        const auto lineAt = [&area](int at) {
            return [&area, at](const QImage& grab) { return std::abs(SplitLineX(grab, area) - at) <= 3; };
        };
        shown = grabUntil("split", lineAt(split.center().x()));
        ASSERT_TRUE(lineAt(split.center().x())(shown))
            << "no split line in the middle: " << SplitLineX(shown, area);
        const auto dragBy = [&](const QPoint& from, const QPoint& by) {
            x->movePointer(from);
            x->press(1);
            for (int step = 1; step <= 4; ++step) x->movePointer(from + by * step / 4);
            x->release(1);
        };
        dragBy(QPoint(SplitLineX(shown, area), area.center().y()), QPoint(200, 0));
        const int line = split.center().x() + 200;
        shown = grabUntil("split_moved", lineAt(line));
        ASSERT_TRUE(lineAt(line)(shown))
            << "the split line did not follow the handle: " << SplitLineX(shown, area);

        // Zoomed in with the wheel over the magenta square, then panned with a drag.
        const QPoint detail = MagentaBox(shown, area).center();
        ASSERT_FALSE(MagentaBox(shown, area).isEmpty()) << "no magenta square on the screen";
        x->movePointer(detail);
        for (int step = 0; step < 11; ++step) {
            const double scale = view().first;
            x->wheel(1);
            ASSERT_TRUE(waitUntil([&] { return view().first > scale * 1.05; }, 20s))
                << "wheel step " << step << " did not zoom (" << scale << ")";
        }
        ASSERT_GT(view().first, 3.0);
        const PairF zoomedOffset = view().second;
        dragBy(detail, QPoint(80, 40));
        ASSERT_TRUE(waitUntil(
            [&] {
                const PairF offset = view().second;
                return std::abs(offset.x.value - zoomedOffset.x.value) >= 79 &&
                       std::abs(offset.y.value - zoomedOffset.y.value) >= 39;
            },
            20s))
            << "the drag did not pan the view";
        const auto before = view();
        const QRect detailBefore = MagentaAt(before.first, before.second, split);
        const auto showsTheDetail = [&](const QImage& grab) {
            return SameBox(MagentaBox(grab, area), detailBefore, kTolerance) && Look(grab, area).cyan == 0;
        };
        shown = grabUntil("zoomed",
                          [&](const QImage& grab) { return showsTheDetail(grab) && lineAt(line)(grab); });
        ASSERT_TRUE(showsTheDetail(shown))
            << "the zoomed detail is not on the screen where the view has it: "
            << Describe(MagentaBox(shown, area)) << " for " << Describe(detailBefore) << ", "
            << Look(shown, area).cyan << " cyan";

        const int refreshed = refreshes->load();
        ASSERT_TRUE(exportAs(kind.format, kind.single, kind.files)) << outputs().join(", ").toStdString();
        EXPECT_EQ(outputs().size(), kind.files) << outputs().join(", ").toStdString();
        ASSERT_TRUE(waitPreview(refreshed)) << "the preview was not made again after the export";

        const auto after = view();
        EXPECT_DOUBLE_EQ(after.first, before.first) << "the export changed the zoom";
        EXPECT_DOUBLE_EQ(after.second.x.value, before.second.x.value) << "the export changed the pan";
        EXPECT_DOUBLE_EQ(after.second.y.value, before.second.y.value) << "the export changed the pan";

        // The split line taken where the user left it and moved 40 pixels: the pass this starts
        // draws the view as it stands after the export.
        dragBy(QPoint(line, area.center().y()), QPoint(-40, 0));
        shown = grabUntil("after_export", [&](const QImage& grab) { return lineAt(line - 40)(grab); });
        EXPECT_NEAR(SplitLineX(shown, area), line - 40, 3) << "the split line is not where the user left it";
        shown = grabUntil("after_export", showsTheDetail);
        EXPECT_TRUE(SameBox(MagentaBox(shown, area), detailBefore, kTolerance))
            << "the detail is not where it was before the export: " << Describe(MagentaBox(shown, area))
            << " for " << Describe(detailBefore);
        EXPECT_EQ(Look(shown, area).cyan, 0) << "the screen shows the whole picture again";
    });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportJourney,
                         ::testing::Values(ExportOfShown{"ShownPicture", true, 1, "PNG   [8 bits]"},
                                           ExportOfShown{"Batch", false, 2, "PNG   [8 bits]"},
                                           ExportOfShown{"ShownPictureRendered", true, 1, "PNG   [16 bits]"}),
                         [](const ::testing::TestParamInfo<ExportOfShown>& info) { return info.param.name; });

// ---- exported files ----------------------------------------------------------------------------

struct Expected {
    QString base{};  // the source's name without extension
    QSize size{};
    int dpi = 0;      // 0: not checked
    QString model{};  // the source's EXIF camera model, empty: not checked
};

// Checks one exported file with PIL and exiftool: decodes as `format` ("JPEG" or "PNG", with
// `bits` per sample for PNG) at the expected size; its name holds the source's name, the parts
// given and the style's token; EXIF and resolution carried over.
void CheckOutput(const QString& path, const QString& format, int bits, const Expected& expected,
                 const QStringList& parts) {
    SCOPED_TRACE(path.toStdString());
    const FileFacts facts = inspectFile(path);
    ASSERT_TRUE(facts.decoded) << facts.problem.toStdString();
    EXPECT_EQ(facts.format, format);
    EXPECT_EQ(QSize(facts.width, facts.height), expected.size);
    if (format == "PNG") {
        EXPECT_EQ(facts.tags.value("PNG:BitDepth").toInt(), bits);
    } else if (format == "TIFF") {
        // One value a channel, "16 16 16".
        EXPECT_EQ(facts.tags.value("EXIF:BitsPerSample").toVariant().toString().section(' ', 0, 0).toInt(), bits)
            << facts.tags.value("EXIF:BitsPerSample").toVariant().toString().toStdString();
    }
    const QString name = QFileInfo(path).completeBaseName();
    EXPECT_TRUE(name.startsWith(expected.base + "_")) << name.toStdString();
    for (const QString& part : parts)
        EXPECT_TRUE(name.contains(part, Qt::CaseInsensitive))
            << name.toStdString() << " lacks " << part.toStdString();
    if (!expected.model.isEmpty()) {
        EXPECT_EQ(facts.tags.value("EXIF:Model").toString(), expected.model);
    }
    if (expected.dpi > 0) {
        if (format == "PNG") {
            // pHYs in pixels per metre.
            EXPECT_EQ(facts.tags.value("PNG:PixelUnits").toInt(), 1);
            EXPECT_NEAR(facts.tags.value("PNG:PixelsPerUnitX").toDouble() * 0.0254, expected.dpi, 1.0);
        } else {
            // Dots per inch (unit 2) or per centimetre (unit 3).
            const double perUnit = facts.tags.value("EXIF:XResolution").toDouble();
            const int unit = facts.tags.value("EXIF:ResolutionUnit").toInt();
            EXPECT_TRUE(unit == 2 || unit == 3) << unit;
            EXPECT_NEAR(unit == 3 ? perUnit * 2.54 : perUnit, expected.dpi, 1.0);
        }
    }
}

// The mean absolute difference per channel of two pictures inside and outside `box`, and the
// smallest box holding every pixel that differs by more than `threshold` in a channel.
struct Difference {
    double inside = 0;
    double outside = 0;
    QRect changed;
};

Difference Compare(const cv::Mat& a, const cv::Mat& b, const QRect& box, int threshold) {
    Difference result;
    if (a.size() != b.size() || a.type() != b.type()) return result;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double inSum = 0, outSum = 0;
    long inCount = 0, outCount = 0;
    int left = diff.cols, top = diff.rows, right = -1, bottom = -1;
    for (int y = 0; y < diff.rows; ++y) {
        for (int x = 0; x < diff.cols; ++x) {
            const cv::Vec3b d = diff.at<cv::Vec3b>(y, x);
            const double mean = (d[0] + d[1] + d[2]) / 3.0;
            if (box.contains(x, y)) {
                inSum += mean;
                ++inCount;
            } else {
                outSum += mean;
                ++outCount;
            }
            if (std::max({d[0], d[1], d[2]}) > threshold) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    result.inside = inCount ? inSum / inCount : 0;
    result.outside = outCount ? outSum / outCount : 0;
    if (right >= 0) result.changed = QRect(QPoint(left, top), QPoint(right, bottom));
    return result;
}

// Two JPEGs and PNGs of three photos, a folder of two and a dropped one, exported in one batch per
// format: every file decodes at twice its source's size, in the chosen format and depth, named after
// its source with the style, scale and size, and keeps its source's EXIF and resolution.
TEST_F(Journey, PhotosAFolderAndADropExportToEveryFormat) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString photo = QString::fromStdString(picture("photo.jpg", SquaresPicture(320, 240)));
    ASSERT_TRUE(writeTags(photo, {"-EXIF:Model=Fixture Camera", "-EXIF:XResolution=300",
                                  "-EXIF:YResolution=300", "-EXIF:ResolutionUnit=inches"}));
    const QString graphic = QString::fromStdString(picture("graphic.png", SquaresPicture(240, 160)));
    ASSERT_TRUE(writeTags(
        graphic, {"-PNG:PixelsPerUnitX=5906", "-PNG:PixelsPerUnitY=5906", "-PNG:PixelUnits=meters"}));
    ASSERT_TRUE(QDir().mkpath(home.pictures() + "/album"));
    ASSERT_TRUE(QDir().mkpath(home.pictures() + "/dropped"));
    picture("album/beach.jpg", SquaresPicture(280, 200));
    picture("album/tower.png", SquaresPicture(200, 280));
    const QString street = QString::fromStdString(picture("dropped/street.jpg", SquaresPicture(260, 180)));
    const std::vector<Expected> sources{{"photo", QSize(640, 480), 300, "Fixture Camera"},
                                        {"graphic", QSize(480, 320), 150, QString()},
                                        {"beach", QSize(560, 400), 0, QString()},
                                        {"tower", QSize(400, 560), 0, QString()},
                                        {"street", QSize(520, 360), 0, QString()}};
    std::map<QString, QStringList> written;

    const int code = run([&] {
        ASSERT_TRUE(addImages(photo));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(addImages(graphic));
        ASSERT_TRUE(waitImages(2));
        ASSERT_TRUE(addFolder(home.pictures() + "/album"));
        ASSERT_TRUE(waitImages(4));
        const QString dropped = dropFiles({street});
        ASSERT_TRUE(dropped.isEmpty()) << dropped.toStdString();
        ASSERT_TRUE(waitImages(5));
        ASSERT_TRUE(showImage(0));
        EXPECT_EQ(outputSize(), "640 x 480");
        expectPreviewShown("preview");
        const std::pair<const char*, const char*> formats[] = {
            {"jpeg", "JPG"},           {"png8", "PNG   [8 bits]"},    {"png16", "PNG   [16 bits]"},
            {"webp", "WebP"},          {"webpll", "WebP [lossless]"}, {"tiff8", "TIFF   [8 bits]"},
            {"tiff16", "TIFF   [16 bits]"}};
        for (const auto& [step, format] : formats) {
            EXPECT_TRUE(exportAs(format, false, static_cast<int>(sources.size())))
                << step << ": " << outputs().join(", ").toStdString() << " | "
                << onGui<QStringList>([] { return visibleTexts(); }).join(" | ").toStdString();
            written[step] = keepOutputs(step);
        }
        x->grabRoot(artefactFolder() + "/after_exports.png");
    });
    EXPECT_EQ(code, 0);

    const std::tuple<const char*, const char*, int> formats[] = {
        {"jpeg", "JPEG", 8}, {"png8", "PNG", 8},   {"png16", "PNG", 16}, {"webp", "WEBP", 8},
        {"webpll", "WEBP", 8}, {"tiff8", "TIFF", 8}, {"tiff16", "TIFF", 16}};
    for (const auto& [step, format, bits] : formats) {
        SCOPED_TRACE(step);
        const QStringList files = written[step];
        EXPECT_EQ(files.size(), static_cast<int>(sources.size())) << files.join(", ").toStdString();
        for (const Expected& source : sources) {
            const auto file = std::find_if(files.begin(), files.end(), [&](const QString& path) {
                return QFileInfo(path).fileName().startsWith(source.base + "_");
            });
            if (file == files.end()) {
                ADD_FAILURE() << "no output of " << source.base.toStdString();
                continue;
            }
            // The added folder's pictures go into a folder of that name.
            const bool inAlbum = source.base == "beach" || source.base == "tower";
            EXPECT_EQ(QFileInfo(*file).dir().dirName(), inAlbum ? QString("album") : QString(step))
                << file->toStdString();
            CheckOutput(*file, format, bits, source,
                        {"photo", "x2", QString("%1x%2").arg(source.size.width()).arg(source.size.height())});
        }
    }
}

// x4, the "1K" preset and a custom size, each exported as the user picks it: sizes and name parts.
TEST_F(Journey, UpscalesPresetAndCustomSizes) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("scene.png", SquaresPicture(300, 200)));
    std::map<QString, QStringList> written;
    QString presetLabel;

    const int code = run([&] {
        ASSERT_TRUE(addImages(scene));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(showImage(0));
        EXPECT_EQ(outputSize(), "600 x 400");

        ASSERT_TRUE(act([] { return choose(true, 4); }, "1200 x 800"));
        expectPreviewShown("x4");
        EXPECT_TRUE(exportAs("PNG   [8 bits]", true, 1));
        written["x4"] = keepOutputs("x4");

        ASSERT_TRUE(act([] { return choose(true, 1000); }));
        presetLabel = outputSize();
        expectPreviewShown("1K");
        EXPECT_TRUE(exportAs("PNG   [8 bits]", true, 1));
        written["1K"] = keepOutputs("1K");

        ASSERT_TRUE(customSize(450, 300));
        expectPreviewShown("custom");
        expectNoOverlayLeft("custom_clean");
        EXPECT_TRUE(exportAs("JPG", true, 1));
        written["custom"] = keepOutputs("custom");
    });
    EXPECT_EQ(code, 0);

    ASSERT_EQ(written["x4"].size(), 1);
    CheckOutput(written["x4"].front(), "PNG", 8, {"scene", QSize(1200, 800)}, {"photo", "x4", "1200x800"});
    // "1K": the picture fitted into 1024 x 1024 (the plan scales the source to a whole quarter
    // first, so the height may miss the exact aspect by a few pixels); the file has the size shown.
    ASSERT_EQ(written["1K"].size(), 1);
    const FileFacts preset = inspectFile(written["1K"].front());
    EXPECT_EQ(QString("%1 x %2").arg(preset.width).arg(preset.height), presetLabel);
    EXPECT_EQ(preset.width, 1024);
    EXPECT_NEAR(preset.height, 1024.0 * 200 / 300, 1024.0 * 200 / 300 / 100);
    EXPECT_TRUE(QFileInfo(written["1K"].front()).fileName().contains("_1K_"))
        << written["1K"].front().toStdString();
    ASSERT_EQ(written["custom"].size(), 1);
    CheckOutput(written["custom"].front(), "JPEG", 8, {"scene", QSize(450, 300)}, {"photo", "450x300"});
}

// The "smooth" style chosen in the AI panel, then face restoration on a portrait: the restored
// export differs from the plain one around the face and hardly elsewhere.
TEST_F(Journey, SmoothStyleAndFaceRestorationOnAPortrait) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    cv::Mat astronaut = cv::imread(PM_TEST_DATA_DIR "/faces/astronaut.jpg", cv::IMREAD_COLOR);
    ASSERT_FALSE(astronaut.empty());
    // Her head (hair to chin) blurred, then the picture reduced and compressed: the face pass restores
    // only faces the source shows degraded.
    const cv::Rect head(130, 10, 190, 210);
    cv::Mat soft;
    cv::GaussianBlur(astronaut, soft, cv::Size(0, 0), 1.5);
    soft(head).copyTo(astronaut(head));
    cv::resize(astronaut, astronaut, cv::Size(320, 320), 0, 0, cv::INTER_AREA);
    const std::string portraitPath = (home.pictures() + "/portrait.jpg").toStdString();
    ASSERT_TRUE(cv::imwrite(portraitPath, astronaut, {cv::IMWRITE_JPEG_QUALITY, 30}));
    const QString portrait = QString::fromStdString(portraitPath);
    QStringList plain, restored;

    const int code = run([&] {
        ASSERT_TRUE(addImages(portrait));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(showImage(0));
        // The style list's "Plushline" (a choice refreshes the preview even when it was current).
        EXPECT_TRUE(act([] { return choose(false, QString("smooth")); }));
        EXPECT_EQ(onGui<QByteArray>([] { return CNuvrelApp::instance()->getCurrentStyle(); }),
                  QByteArray("smooth"));
        EXPECT_TRUE(exportAs("PNG   [8 bits]", true, 1));
        plain = keepOutputs("plain");

        ASSERT_TRUE(act([] {
            CCheckBox* box = sideControl<NuvrelFaceEnControl>()->getEnableBox();
            if (!box->isEnabled() || box->isChecked()) return false;
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
            return box->isChecked();
        }));
        expectPreviewShown("face_restored");
        EXPECT_TRUE(exportAs("PNG   [8 bits]", true, 1));
        restored = keepOutputs("restored");
    });
    EXPECT_EQ(code, 0);

    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(restored.size(), 1);
    CheckOutput(plain.front(), "PNG", 8, {"portrait", QSize(640, 640)}, {"smooth", "x2", "640x640"});
    CheckOutput(restored.front(), "PNG", 8, {"portrait", QSize(640, 640)}, {"smooth", "x2", "640x640"});
    const cv::Mat before = cv::imread(plain.front().toStdString(), cv::IMREAD_COLOR);
    const cv::Mat after = cv::imread(restored.front().toStdString(), cv::IMREAD_COLOR);
    // The face as the detector finds it in the 640 x 640 result (about 214, 91, 134 x 134), with
    // some room. The check is that it changed, and at least as much as the picture did elsewhere.
    const QRect face(200, 75, 165, 165);
    const Difference d = Compare(before, after, face, 40);
    EXPECT_GT(d.inside, 1.0) << "the face was not restored";
    EXPECT_GE(d.inside, d.outside) << "the face changed less than the rest";
    EXPECT_LT(d.outside, 3.0) << "the restoration changed the whole picture";
}

// "Add Text": the preview shows the title, and every export road writes it over the enhanced
// picture: the PNG of Single Export and the JPEG of Batch Export differ from the plain ones where the
// text is drawn, and hardly elsewhere.
TEST_F(Journey, TextOverlayIsDrawnIntoEveryExport) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("scene.png", SquaresPicture(320, 240)));
    QStringList plainPng, plainJpeg, textPng, textJpeg;

    const int code = run([&] {
        ASSERT_TRUE(addImages(scene));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(showImage(0));
        EXPECT_TRUE(exportAs("PNG   [8 bits]", true, 1));
        plainPng = keepOutputs("plain_png");
        EXPECT_TRUE(exportAs("JPG", false, 1));
        plainJpeg = keepOutputs("plain_jpeg");

        const QRect area = viewRect();
        const QImage without = x->grabRoot(artefactFolder() + "/without_text.png");
        ASSERT_TRUE(act([] {
            CTextButton* add = sideControl<NuvrelHeadTextControl>()->addTextButton();
            if (!add->isEnabled()) return false;
            QTest::mouseClick(add, Qt::LeftButton);
            return true;
        }));
        expectPreviewShown("text_preview");
        // The title shows in the preview: the view changes where it is drawn.
        const auto changed = [&](const QImage& grab) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x0 = area.left(); x0 <= area.right(); ++x0)
                    count += grab.pixel(x0, y) != without.pixel(x0, y) ? 1 : 0;
            return count;
        };
        const QImage with =
            grabUntil("text_preview", [&](const QImage& grab) { return changed(grab) > 200; });
        EXPECT_GT(changed(with), 200) << "the preview shows no text";
        EXPECT_TRUE(exportAs("PNG   [8 bits]", true, 1));
        textPng = keepOutputs("text_png");
        EXPECT_TRUE(exportAs("JPG", false, 1));
        textJpeg = keepOutputs("text_jpeg");
    });
    EXPECT_EQ(code, 0);

    ASSERT_EQ(plainPng.size(), 1);
    ASSERT_EQ(plainJpeg.size(), 1);
    ASSERT_EQ(textPng.size(), 1) << "no PNG was written with the text";
    ASSERT_EQ(textJpeg.size(), 1) << "no JPEG was written with the text";
    CheckOutput(textPng.front(), "PNG", 8, {"scene", QSize(640, 480)}, {"photo", "x2", "640x480"});
    CheckOutput(textJpeg.front(), "JPEG", 8, {"scene", QSize(640, 480)}, {"photo", "x2", "640x480"});
    const cv::Mat pngBefore = cv::imread(plainPng.front().toStdString(), cv::IMREAD_COLOR);
    const cv::Mat pngAfter = cv::imread(textPng.front().toStdString(), cv::IMREAD_COLOR);
    // Where the text is: the box of the pixels the text changed in the lossless pair.
    const QRect text = Compare(pngBefore, pngAfter, QRect(), 40).changed;
    ASSERT_FALSE(text.isEmpty()) << "the PNG with text equals the plain one";
    EXPECT_LT(text.width() * text.height(), 640 * 480 / 3) << "the text covers too much";
    const Difference png = Compare(pngBefore, pngAfter, text.adjusted(-4, -4, 4, 4), 40);
    EXPECT_GT(png.inside, 5.0);
    EXPECT_LT(png.outside, 0.5) << "the PNG changed away from the text";
    const Difference jpeg = Compare(cv::imread(plainJpeg.front().toStdString(), cv::IMREAD_COLOR),
                                    cv::imread(textJpeg.front().toStdString(), cv::IMREAD_COLOR),
                                    text.adjusted(-16, -16, 16, 16), 40);
    EXPECT_GT(jpeg.inside, 5.0) << "the JPEG has no text";
    EXPECT_LT(jpeg.outside, 1.0) << "the JPEG changed away from the text";
}

// A text added on one picture stays drawn over every picture, so it must stay in reach: after
// another picture is chosen the Text panel still lists it, the picture's right-click menu removes
// it, and so does the Delete key over the picture (not the pictures the list has selected).
TEST_F(Journey, ADrawnTextStaysListedAndRemovableOnEveryPicture) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString first = QString::fromStdString(picture("first.png", SquaresPicture(320, 240)));
    const QString second = QString::fromStdString(picture("second.png", SquaresPicture(300, 200)));

    const auto texts = [] {
        return onGui<int>([] { return static_cast<int>(mainWindow()->playerPanel()->getBlocks()->size()); });
    };
    // The Text panel shows the editing control, holding a text that is drawn.
    const auto listed = [] {
        return onGui<bool>([] {
            auto* control = sideControl<NuvrelTextControl>();
            auto blocks = mainWindow()->playerPanel()->getBlocks();
            return control && control->isProShown() && control->isVisible() && control->getProData().block &&
                   std::find(blocks->begin(), blocks->end(), control->getProData().block) != blocks->end();
        });
    };
    const auto addText = [&] {
        return act([] {
            CTextButton* add = sideControl<NuvrelHeadTextControl>()->addTextButton();
            if (!add->isEnabled()) return false;
            QTest::mouseClick(add, Qt::LeftButton);
            return true;
        });
    };

    const int code = run([&] {
        ASSERT_TRUE(addImages(first));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(addImages(second));
        ASSERT_TRUE(waitImages(2));
        ASSERT_TRUE(showImage(0));
        ASSERT_TRUE(addText());
        ASSERT_EQ(texts(), 1);
        ASSERT_TRUE(waitUntil(listed, 20s)) << "the new text is not listed";
        onGuiDo([] { QTest::keyClicks(sideControl<NuvrelTextControl>()->editor(), "Harbour"); });

        // Another picture, then back: the text is drawn on both, and listed on both.
        for (int index : {1, 0}) {
            ASSERT_TRUE(showImage(index));
            EXPECT_EQ(texts(), 1);
            EXPECT_TRUE(waitUntil(listed, 20s)) << "picture " << index << ": the drawn text is not listed";
            x->grabRoot(artefactFolder() + QString("/listed_on_%1.png").arg(index));
        }

        // The picture's menu removes it.
        const QRect area = viewRect();
        x->movePointer(area.topLeft() + QPoint(30, 30));
        x->click(3);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 20s)) << "no menu";
        x->grabRoot(artefactFolder() + "/menu_with_text.png");
        const QRect entry = onGui<QRect>([menu] {
            for (QAction* action : menu->actions())
                if (action->text() == "Remove Text" && action->isEnabled())
                    return QRect(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                                 menu->actionGeometry(action).size());
            return QRect();
        });
        ASSERT_FALSE(entry.isEmpty()) << "the menu offers no \"Remove Text\"";
        x->movePointer(entry.center());
        x->click(1);
        EXPECT_TRUE(waitUntil([&] { return texts() == 0; }, 30s)) << "the text was not removed";
        EXPECT_TRUE(waitUntil([&] { return !listed(); }, 20s)) << "a removed text is still listed";

        // Added again, another picture chosen, a click on the picture and Delete: the text goes,
        // both pictures stay.
        ASSERT_TRUE(addText());
        ASSERT_EQ(texts(), 1);
        ASSERT_TRUE(showImage(1));
        ASSERT_TRUE(waitUntil(listed, 20s));
        // The window holds the keyboard (no window manager gives it), the picture takes it on a click.
        const QString window =
            QString::number(onGui<qulonglong>([] { return static_cast<qulonglong>(mainWindow()->winId()); }));
        x->xdotool({"windowfocus", "--sync", window});
        x->movePointer(area.topLeft() + QPoint(30, 30));
        x->click(1);
        ASSERT_TRUE(waitUntil(
            [] {
                return onGui<bool>([] {
                    QWidget* focus = QApplication::focusWidget();
                    return focus && mainWindow()->playerPanel()->isAncestorOf(focus);
                });
            },
            20s))
            << "the click on the picture did not take the keyboard";
        x->xdotool({"key", "Delete"});
        EXPECT_TRUE(waitUntil([&] { return texts() == 0; }, 30s)) << "Delete did not remove the text";
        EXPECT_EQ(onGui<int>([] { return CNuvrelApp::instance()->countImages(); }), 2)
            << "Delete over the picture removed a picture";
        x->grabRoot(artefactFolder() + "/after_delete.png");
    });
    EXPECT_EQ(code, 0);
}

// A second start brings the running window back as it was: maximized, minimized, then raised by
// the second start's request, it is maximized again (and neither minimized nor normal).
TEST_F(Journey, ASecondStartRestoresAMinimizedMaximizedWindow) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const int code = run([&] {
        const auto state = [] { return onGui<int>([] { return int(mainWindow()->windowState()); }); };
        ASSERT_TRUE(waitUntil([&] { return (state() & Qt::WindowMaximized) != 0; }, 20s))
            << "the window did not open maximized: " << state();
        onGuiDo([] { mainWindow()->showMinimized(); });
        ASSERT_TRUE(waitUntil([&] { return (state() & Qt::WindowMinimized) != 0; }, 20s));
        const QString data = onGui<QString>([] { return CNuvrelApp::instance()->getDataFolder(); });
        ASSERT_TRUE(QuitRequestServer::requestRaise(data, 10000)) << "the running program did not answer";
        EXPECT_TRUE(waitUntil([&] { return (state() & Qt::WindowMinimized) == 0; }, 20s))
            << "the window stays minimized";
        EXPECT_TRUE((state() & Qt::WindowMaximized) != 0) << "the window came back un-maximized: " << state();
        EXPECT_TRUE(onGui<bool>([] { return mainWindow()->isVisible(); }));
        x->grabRoot(artefactFolder() + "/raised.png");
    });
    EXPECT_EQ(code, 0);
}

// Exports that cannot succeed say so: an export folder that became a file gets the message at the
// start; a picture deleted after it was added is named in a message and left out, while the other
// picture's file is written.
TEST_F(Journey, FailingExportsSayWhy) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(false));
    const QString scene = QString::fromStdString(picture("scene.png", SquaresPicture(300, 200)));
    const QString doomed = QString::fromStdString(picture("doomed.png", SquaresPicture(240, 160)));
    QStringList folderMessage, missingMessage, written;

    // Closes the dialogs that are open as the user does, the modal one first: a message with its
    // last button, the export dialog with its stop button, another dialog with its "OK" or "Close"
    // button or else its title bar's close button.
    const auto closeDialogs = [] {
        // One click per dialog; a dialog still open 5 s after its click gets another.
        QPointer<QWidget> clicked;
        auto clickedAt = std::chrono::steady_clock::now();
        return waitUntil(
            [&] {
                return onGui<bool>([&] {
                    QWidget* modal = QApplication::activeModalWidget();
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (!modal && qobject_cast<CNuvrelDialog*>(window) && window->isVisible())
                            modal = window;
                    if (!modal) return true;
                    if (modal == clicked && std::chrono::steady_clock::now() - clickedAt < 5s) return false;
                    QWidget* button = nullptr;
                    if (auto* box = qobject_cast<CMessageBox*>(modal); box && !box->getButtons().isEmpty())
                        button = box->getButtons().last();
                    else if (auto* exporting = qobject_cast<CExpProcessWidget*>(modal))
                        button = exporting->stopButton()->isVisible()
                                     ? static_cast<QWidget*>(exporting->stopButton())
                                     : static_cast<QWidget*>(exporting->closeButton());
                    for (auto* candidate : modal->findChildren<CTextButton*>())
                        if (!button && candidate->isVisible() && candidate->isEnabled() &&
                            (candidate->getText() == "OK" || candidate->getText() == "Close"))
                            button = candidate;
                    if (!button)
                        if (auto* dialog = qobject_cast<CNuvrelDialog*>(modal))
                            button = dialog->getCloseButton();
                    if (button && button->isVisible() && button->isEnabled()) {
                        clicked = modal;
                        clickedAt = std::chrono::steady_clock::now();
                        QMetaObject::invokeMethod(
                            button, [button] { QTest::mouseClick(button, Qt::LeftButton); },
                            Qt::QueuedConnection);
                    }
                    return false;
                });
            },
            60s);
    };
    const int code = run([&] {
        ASSERT_TRUE(addImages(scene));
        ASSERT_TRUE(waitImages(1));
        ASSERT_TRUE(addImages(doomed));
        ASSERT_TRUE(waitImages(2));
        ASSERT_TRUE(showImage(0));

        // The export folder is gone and a file took its name.
        ASSERT_TRUE(QDir(home.exportFolder()).removeRecursively());
        {
            QFile blocker(home.exportFolder());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(startExport(true));
        EXPECT_TRUE(waitUntil(
            [&] {
                folderMessage = onGui<QStringList>([] { return visibleTexts(); });
                return folderMessage.contains("Export image failed!");
            },
            60s))
            << folderMessage.join(" | ").toStdString();
        // Around the message the preview shows the picture and the controls still shown.
        expectNoOverlayLeft("unwritable_folder");
        ASSERT_TRUE(closeDialogs());
        expectNoOverlayLeft("after_message");
        ASSERT_TRUE(QFile::remove(home.exportFolder()));
        ASSERT_TRUE(QDir().mkpath(home.exportFolder()));

        // The second picture's file is deleted after it was added: the window says so, naming it,
        // and drops it from the list; the batch export then writes the first picture alone. (Had
        // the export run before the window noticed, its error state would name the picture:
        // exporting when the source is gone is the export dialog tests' case.)
        ASSERT_TRUE(QFile::remove(doomed));
        EXPECT_TRUE(waitUntil(
            [&] {
                missingMessage = onGui<QStringList>([] {
                    QStringList texts;
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (window->isVisible() && window != mainWindow()) texts << textsOf(window);
                    return texts;
                });
                return missingMessage.join("\n").contains("doomed.png");
            },
            60s))
            << "no message names the deleted picture";
        x->grabRoot(artefactFolder() + "/missing_source_notice.png");
        ASSERT_TRUE(closeDialogs());
        ASSERT_TRUE(waitImages(1));
        EXPECT_TRUE(exportAs("PNG   [8 bits]", false, 1));
        x->grabRoot(artefactFolder() + "/after_export.png");
        written = outputs();
        EXPECT_TRUE(closeDialogs());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(written.size(), 1) << written.join(", ").toStdString();
    EXPECT_TRUE(!written.isEmpty() && written.front().startsWith("scene_"))
        << written.join(", ").toStdString();
}

// ---- closing the window while a dialog is open ---------------------------------------------------

// A dialog the user may have open when the window is closed, and how the user opens it.
enum class OpenDialog { ExportErrorState, ModelInformation, MessageBox, LoadDialog, Settings };

struct ClosingCase {
    OpenDialog dialog;
    bool compositor;
    const char* name;
};

// Named in test listings by its name (not its bytes).
void PrintTo(const ClosingCase& closing, std::ostream* os) {
    *os << closing.name;
}

class ClosingJourney : public Journey, public ::testing::WithParamInterface<ClosingCase> {};

// The dialog of the case, once it shows (null until then).
QWidget* ShownDialog(OpenDialog dialog) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        switch (dialog) {
            case OpenDialog::ExportErrorState:
                if (auto* exporting = qobject_cast<CExpProcessWidget*>(window);
                    exporting && !exporting->failureLines().isEmpty() &&
                    exporting->statusText().startsWith("Export finished"))
                    return window;
                break;
            case OpenDialog::ModelInformation:
                if (qobject_cast<SuperInfoDialog*>(window)) return window;
                break;
            case OpenDialog::MessageBox:
                if (auto* box = qobject_cast<CMessageBox*>(window);
                    box && textsOf(box).contains("Export image failed!"))
                    return window;
                break;
            case OpenDialog::LoadDialog:
                if (auto* loading = qobject_cast<CLoadProcessWidget*>(window);
                    loading && loading->getTextArea()->toPlainText().contains("empty.png"))
                    return window;
                break;
            case OpenDialog::Settings:
                if (qobject_cast<NuvrelSetWidget*>(window)) return window;
                break;
        }
    }
    return nullptr;
}

// Where a dialog shows on the screen: its window and its rounded content frame (global).
struct DialogPlace {
    QRect window;
    QRect frame;
    bool cut = false;  // the window cut to its frame
};

// What the X server shows around a dialog's frame: the pixels of its shadow band (the window
// outside the frame) and the frame's four corner pixels, and how many of each are black.
struct BandLook {
    int band = 0;
    int blackBand = 0;
    int blackCorners = 0;
};

BandLook LookAtBand(const QImage& grab, const DialogPlace& place) {
    BandLook seen;
    const QRect inside = place.window.intersected(grab.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (place.frame.contains(x, y)) continue;
            ++seen.band;
            const QRgb c = grab.pixel(x, y);
            if (qRed(c) <= 3 && qGreen(c) <= 3 && qBlue(c) <= 3) ++seen.blackBand;
        }
    }
    const QRect& f = place.frame;
    for (const QPoint corner : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()}) {
        if (!grab.rect().contains(corner)) continue;
        const QRgb c = grab.pixel(corner);
        if (qRed(c) <= 3 && qGreen(c) <= 3 && qBlue(c) <= 3) ++seen.blackCorners;
    }
    return seen;
}

// The user opens the case's dialog and leaves it open; the window is then closed with its head
// bar's close (answering "Exit" when asked): the program ends normally, with code 0, and its
// inference engines end with its run (the preview loaded a model), not later among the process's
// static objects, where ONNX Runtime's own state is already destroyed. While it is open, the X
// server shows no black around the dialog's rounded frame: without a compositing manager the
// window is cut to the frame (what lies below shows there), with one the shadow band is drawn
// translucent over it.
TEST_P(ClosingJourney, ClosingTheWindowWithADialogOpenEndsTheProgram) {
    if (ranInChildProcess()) return;
    ASSERT_TRUE(startX(GetParam().compositor));
    ASSERT_EQ(x->compositing(), GetParam().compositor);
    const OpenDialog kind = GetParam().dialog;
    const QString scene = QString::fromStdString(picture("scene.png", SquaresPicture(300, 200)));
    const QString other = QString::fromStdString(picture("other.png", SquaresPicture(240, 160)));
    bool opened = false;
    DialogPlace place;
    BandLook look;

    const int code = run([&] {
        ASSERT_TRUE(addImages(scene));
        ASSERT_TRUE(waitImages(1));
        if (kind == OpenDialog::ExportErrorState) {
            ASSERT_TRUE(addImages(other));
            ASSERT_TRUE(waitImages(2));
        }
        ASSERT_TRUE(showImage(0));
        switch (kind) {
            case OpenDialog::ExportErrorState:
                // The picture the preview does not show is damaged on disk: the batch export ends
                // in the dialog's error state naming it.
                {
                    const QString shown = onGui<QString>([] {
                        auto resource = mainWindow()->playerPanel()->getCurResource();
                        return resource ? QString::fromStdString(resource->GetFullPath()) : QString();
                    });
                    QFile damaged(shown == other ? scene : other);
                    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    damaged.write(QByteArray(4096, 'x'));
                }
                ASSERT_TRUE(startExport(false));
                break;
            case OpenDialog::ModelInformation:
                // The first change of model shows the model information (a change of upscale
                // shows none).
                onGuiDo([] {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [] { choose(false, QString("smooth")); },
                        Qt::QueuedConnection);
                });
                break;
            case OpenDialog::MessageBox:
                // The export folder became a file: Single Export says it cannot write there.
                ASSERT_TRUE(QDir(home.exportFolder()).removeRecursively());
                {
                    QFile blocker(home.exportFolder());
                    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                }
                ASSERT_TRUE(startExport(true));
                break;
            case OpenDialog::LoadDialog: {
                // An empty file added: the load dialog lists it as failed and stays open.
                const QString empty = home.pictures() + "/empty.png";
                {
                    QFile file(empty);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                }
                ASSERT_TRUE(addImages(empty));
                break;
            }
            case OpenDialog::Settings:
                // The head bar's menu, "Settings".
                onGuiDo([] {
                    for (QAction* action : mainWindow()->headBar()->mainMenu()->actions())
                        if (action->text() == "Settings")
                            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
                });
                break;
        }
        opened = waitUntil([kind] { return onGui<bool>([kind] { return ShownDialog(kind) != nullptr; }); },
                           240s);
        ASSERT_TRUE(opened) << "the dialog never showed";
        place = onGui<DialogPlace>([kind] {
            auto* dialog = qobject_cast<CNuvrelDialog*>(ShownDialog(kind));
            if (!dialog) return DialogPlace();
            return DialogPlace{dialog->frameGeometry(), globalRect(dialog->getContentWidget()),
                               dialog->isCutToFrame()};
        });
        ASSERT_FALSE(place.frame.isEmpty());
        // The dialog's pixels reach the server shortly after it shows: the last grab is judged.
        const QImage grab = grabUntil("dialog_open", [&](const QImage& shown) {
            const BandLook seen = LookAtBand(shown, place);
            return seen.blackBand * 20 < seen.band && seen.blackCorners == 0;
        });
        look = LookAtBand(grab, place);
    });
    EXPECT_TRUE(opened) << "the dialog never showed";
    EXPECT_EQ(code, 0);
    auto& host = dynamic_cast<ImageAI&>(ImageAI::Instance());
    int platform = -1;
    EXPECT_TRUE(host.GetLoadedModel(&platform).IsEmpty()) << "a model is still loaded after the run";
    EXPECT_FALSE(host.HasEngines()) << "an engine plug-in is still loaded after the run";
    // With a compositing manager the dialog keeps its whole window (the shadow band is drawn).
    EXPECT_EQ(place.cut, !GetParam().compositor);
    EXPECT_GT(look.band, 0);
    EXPECT_LT(look.blackBand * 20, look.band) << look.blackBand << " of " << look.band << " band pixels black";
    EXPECT_EQ(look.blackCorners, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ClosingJourney,
                         ::testing::Values(ClosingCase{OpenDialog::ExportErrorState, false, "ExportErrorState"},
                                           ClosingCase{OpenDialog::ModelInformation, false, "ModelInformation"},
                                           ClosingCase{OpenDialog::MessageBox, false, "MessageBox"},
                                           ClosingCase{OpenDialog::LoadDialog, false, "LoadDialog"},
                                           ClosingCase{OpenDialog::Settings, false, "Settings"},
                                           ClosingCase{OpenDialog::MessageBox, true, "MessageBoxComposited"}),
                         [](const ::testing::TestParamInfo<ClosingCase>& info) { return info.param.name; });

}  // namespace

// The program's crash handler starts its crash reporter as this same binary with "Crash Reporter"
// as the first argument: that run must not start the journeys again.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "Crash Reporter") return 0;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
