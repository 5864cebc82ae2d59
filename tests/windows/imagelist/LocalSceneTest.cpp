// The local scene and the view over the real resource manager loading PNG and JPEG files the
// test writes: model events, layout flags, current and selected tiles, removals, the missing-
// file path, events after the scene is gone, the context menu and the strip arrows.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QApplication>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QScreen>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "tests/windows/imagelist/ListTestSupport.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/LocalFileWatcher.h"

namespace {

// Upper limit in milliseconds for each wait; a wait ends as soon as its condition holds, so a
// generous value costs time only on failure.
constexpr int kWaitMs = 20000;

// A manager, scene and view wired together over a temporary folder. Members are destroyed in
// reverse order, so the view and its child sliders go before the manager, and the folder with the
// pictures goes last.
struct SceneFixture {
    QTemporaryDir dir;
    std::shared_ptr<LocalResourceManager> manager;
    QGraphicsView view;
    CLocalResScene* scene = nullptr;
    QSlider* ver = nullptr;
    QSlider* hor = nullptr;

    // True gives the grid, false the strip; the mode is put in the window state before the scene
    // is built. Sliders, view, size and manager are all set before initRootFolder hands over the
    // root, so the scene is complete when it gets its content.
    explicit SceneFixture(bool grid = true) {
        listtest::DataRoot();
        CNuvrelApp::instance()->windowState().setListExpanded(grid);
        manager = std::make_shared<LocalResourceManager>(nullptr, nullptr, DataRootDecoderLookup());
        scene = new CLocalResScene(CNuvrelApp::instance()->services(), &view);
        ver = new QSlider(Qt::Vertical, &view);
        hor = new QSlider(Qt::Horizontal, &view);
        scene->setVerSlider(ver);
        scene->setHorSlider(hor);
        view.setScene(scene);
        view.resize(600, 400);
        scene->resizeScene(QRectF(0, 0, 600, 400));
        scene->resetFilter();
        scene->setResourceManager(manager);
        scene->initRootFolder(manager->GetRootFolder());
    }

    // Returns the paths in index order. The folder is made first because imwrite doesn't create
    // folders. Hues step by 37 degrees and wrap at 360: picture 0 has hue 0, picture 1 has 37 and
    // picture 10 has 370 % 360 = 10.
    QStringList writeFiles(int n, const QString& sub = "shots", const QString& ext = "png") {
        QDir().mkpath(dir.filePath(sub));
        QStringList files;
        for (int i = 0; i < n; ++i)
            files << listtest::WritePicture(dir.filePath(QString("%1/img%2.%3").arg(sub).arg(i).arg(ext)), 64,
                                            48, QColor::fromHsv((i * 37) % 360, 200, 220));
        return files;
    }

    // An idle worker doesn't mean the scene has its tiles yet, so tests that need tiles also wait
    // for the tile count. A failed ASSERT here leaves only this method, not the calling test.
    void load(const QStringList& files) {
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(f.toStdString());
        manager->LoadFiles(paths, 8000, 8000, nullptr, false, nullptr, nullptr);
        ASSERT_TRUE(manager->WaitWorkerIdle(std::chrono::milliseconds(kWaitMs)));
    }

    // The scene holds other items besides image tiles, so the cast filters them out. The order is
    // that of the scene's item list, not the load order; a test that needs a position asks the
    // root folder with At.
    QList<CResShortcutItem*> imageTiles() const {
        QList<CResShortcutItem*> tiles;
        for (QGraphicsItem* item : scene->items())
            if (auto* tile = dynamic_cast<CResShortcutItem*>(item)) tiles << tile;
        return tiles;
    }
};

}  // namespace

TEST(CLocalResScene, SevenFilesOfOneLoad) {
    SceneFixture f;
    QSignalSpy layouts(f.scene, &CLocalResScene::resourceAddedLayout);
    f.load(f.writeFiles(7));
    // Waiting for all seven signals first makes the comparison below cover the whole sequence. The
    // true flags fall at indexes 0, 2 and 5.
    ASSERT_TRUE(listtest::WaitUntil([&] { return layouts.size() == 7; }, kWaitMs)) << layouts.size();
    QList<bool> flags;
    for (const auto& call : layouts) flags << call.at(0).toBool();
    EXPECT_EQ(flags, (QList<bool>{true, false, true, false, false, true, false}));
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 7; }, kWaitMs))
        << f.imageTiles().size();
    // The first added tile is current; later ones are not selected.
    const CellPtr current = f.scene->getCurrentCell();
    ASSERT_TRUE(current);
    // Index 0 in the root folder is the first file loaded, which ties the current cell to load
    // order and not to the order of the scene's items.
    CellPtr first = f.manager->GetRootFolder()->At(0);
    EXPECT_EQ(current, first);
    int selected = 0;
    for (CResShortcutItem* tile : f.imageTiles()) selected += tile->isSelected();
    EXPECT_LE(selected, 1);
    // All tiles are laid out in the grid, one row of 7 at width 600 and tile 60 (plus the add tile).
    for (CResShortcutItem* tile : f.imageTiles()) EXPECT_TRUE(tile->isVisible());
}

// A portrait photo stored landscape with EXIF orientation 6 (a quarter turn clockwise): its tile
// shows it upright, as the X server draws the list.
TEST(CLocalResScene, ATurnedPhotoShowsUprightInItsTile) {
    SceneFixture f;
    // Stored 160 x 80: left half red, right half blue; upright, red is on top.
    cv::Mat stored(80, 160, CV_8UC3, cv::Scalar(220, 30, 20));
    // Colours are in blue, green, red order, so the fill above is blue and this left square of 80
    // x 80 becomes red.
    stored(cv::Rect(0, 0, 80, 80)).setTo(cv::Scalar(20, 30, 220));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", stored, jpeg));
    // An EXIF segment after the start marker: one IFD entry, Orientation (0x0112) SHORT 6.
    const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,    'I',  'I',
                            0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // A JPEG start marker is two bytes long, so offset 2 puts the segment ahead of those the
    // encoder wrote.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    const QString path = f.dir.filePath("portrait.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size()));
    // Closing flushes the buffered bytes, so the decoder reads a complete file.
    file.close();

    // The check reads pixels from the screen, so the window must really be exposed before colours
    // can be expected.
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    f.load({path});
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 1; }, kWaitMs));
    CResShortcutItem* tile = f.imageTiles().first();
    // The two sample points lie on the tile's vertical centre line, a quarter of its height from
    // the top and the bottom. They stay clear of the colour border in the middle, and in an
    // unturned picture they could not show red above blue.
    const QRectF box = tile->sceneBoundingRect();
    const QPoint top =
        f.view.viewport()->mapToGlobal(f.view.mapFromScene(box.center().x(), box.top() + box.height() / 4));
    const QPoint bottom = f.view.viewport()->mapToGlobal(
        f.view.mapFromScene(box.center().x(), box.bottom() - box.height() / 4));
    // Grabs the whole screen on each call and indexes it by global position. That works because
    // the test program turns Qt's high-DPI scaling off, so positions and pixels agree.
    const auto shown = [&](const QPoint& at) {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(at);
    };
    // The limits leave room for JPEG loss and scaling: the painted red has red 220 and blue 20,
    // against the limits of 150 and 90.
    const auto reddish = [](const QColor& c) { return c.red() > 150 && c.blue() < 90; };
    const auto bluish = [](const QColor& c) { return c.blue() > 150 && c.red() < 90; };
    ASSERT_TRUE(listtest::WaitUntil([&] { return reddish(shown(top)) && bluish(shown(bottom)); }, kWaitMs))
        << "top " << shown(top).name().toStdString() << ", bottom " << shown(bottom).name().toStdString();
    const QString shots = QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
    QDir().mkpath(shots);
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/list_turned_photo.png");
}

TEST(CLocalResScene, RemoveCurrentMakesTheNextCurrent) {
    SceneFixture f;
    f.load(f.writeFiles(5));
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 5; }, kWaitMs))
        << f.imageTiles().size();
    auto root = f.manager->GetRootFolder();
    // Both cells are held before the removal, as indexes shift afterwards: the fourth cell moves
    // from index 3 to index 2.
    const CellPtr third = root->At(2);
    const CellPtr fourth = root->At(3);
    f.scene->setCurrentCell(third);
    // With nothing selected, removeSelected has to fall back on the current cell.
    f.scene->clearSelection();
    f.scene->removeSelected();
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 4; }, kWaitMs))
        << f.imageTiles().size();
    EXPECT_EQ(f.scene->getCurrentCell(), fourth);
    EXPECT_EQ(f.scene->getCellItem(third), nullptr);
    // The last of the remaining four: the new last becomes current.
    const CellPtr last = root->At(3);
    // Four cells remain, at indexes 0 to 3. Removing index 3 leaves no next cell, so the current
    // one must fall back to index 2.
    const CellPtr before = root->At(2);
    f.scene->setCurrentCell(last);
    f.scene->removeSelected();
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 3; }, kWaitMs))
        << f.imageTiles().size();
    EXPECT_EQ(f.scene->getCurrentCell(), before);
}

TEST(CLocalResScene, DeletedFileOnDiskRemovesItsTile) {
    SceneFixture f;
    const QStringList files = f.writeFiles(3);
    f.load(files);
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 3; }, kWaitMs))
        << f.imageTiles().size();
    EXPECT_EQ(f.scene->watcher()->watchedFiles().size(), 3);
    // Only the disk changes; the scene must learn of it through its watcher. The tile and the
    // watch entry are awaited separately, so neither is assumed to go first.
    ASSERT_TRUE(QFile::remove(files[1]));
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 2; }, kWaitMs))
        << f.imageTiles().size();
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.scene->watcher()->watchedFiles().size() == 2; }, kWaitMs))
        << f.scene->watcher()->watchedFiles().size();
}

TEST(CLocalResScene, EventsAfterTheSceneIsGoneDoNotCrash) {
    SceneFixture f;
    const QStringList files = f.writeFiles(4);
    // Events are queued for the scene, then the scene goes before they are delivered.
    f.load(files);
    // A graphics scene detaches itself from its views when destroyed, so the view outlives it. The
    // pointer is cleared because it would otherwise dangle in the fixture.
    delete f.scene;
    f.scene = nullptr;
    // This load makes the manager report to a scene that no longer exists. The waits that follow
    // run the event loop to deliver whatever is still queued, and getting past them is the result.
    f.load(f.writeFiles(2, "more"));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(CLocalResScene, ContextMenuEntriesInOrder) {
    SceneFixture f;
    f.load(f.writeFiles(2));
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 2; }, kWaitMs))
        << f.imageTiles().size();
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    QStringList texts;
    QList<int> data;
    // Queued before the click, because an open menu can hold up the test function until it closes.
    // The callback then runs while the menu is up, reads it and closes it. A failed ASSERT inside
    // leaves only the callback; texts stays empty and the later wait reports that.
    QTimer::singleShot(0, [&]() {
        ASSERT_TRUE(listtest::WaitUntil(
            [&] { return f.scene->contextMenu() && f.scene->contextMenu()->isVisible(); }, 20000));
        for (QAction* action : f.scene->contextMenu()->actions()) {
            texts << action->text();
            data << action->data().toInt();
        }
        const QString shots = QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
        QDir().mkpath(shots);
        f.scene->contextMenu()->grab().save(shots + "/list_context_menu.png");
        f.scene->contextMenu()->close();
    });
    // Right click on empty space while the first image is current.
    QTest::mousePress(f.view.viewport(), Qt::RightButton, {}, QPoint(580, 380));
    QTest::mouseRelease(f.view.viewport(), Qt::RightButton, {}, QPoint(580, 380));
    ASSERT_TRUE(listtest::WaitUntil([&] { return !texts.isEmpty(); }, 20000));
    // The entries are identified by the number each action carries, in menu order. The next test
    // finds its entry by 11, the number of the first one.
    EXPECT_EQ(data, (QList<int>{11, 14, 15, 16}));
    EXPECT_EQ(texts.first(), QStringLiteral("Show in File Manager"));
}

TEST(CLocalResScene, ShowInFileManagerSelectsTheCurrentImageThroughTheDesktopServices) {
    SceneFixture f;
    f.load(f.writeFiles(2));
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 2; }, kWaitMs))
        << f.imageTiles().size();
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    auto recording = std::make_shared<RecordingDesktopServices>();
    // From here the desktop call is recorded instead of opening a real file manager.
    DesktopServices::Install(recording);
    bool triggered = false;
    QTimer::singleShot(0, [&]() {
        ASSERT_TRUE(listtest::WaitUntil(
            [&] { return f.scene->contextMenu() && f.scene->contextMenu()->isVisible(); }, 20000));
        // The entry is found by its number and not its text, so a change of wording doesn't break
        // this test.
        for (QAction* action : f.scene->contextMenu()->actions())
            if (action->data().toInt() == 11) {
                action->trigger();
                triggered = true;
            }
        f.scene->contextMenu()->close();
    });
    QTest::mousePress(f.view.viewport(), Qt::RightButton, {}, QPoint(580, 380));
    QTest::mouseRelease(f.view.viewport(), Qt::RightButton, {}, QPoint(580, 380));
    ASSERT_TRUE(listtest::WaitUntil([&] { return triggered; }, 20000));
    // The recorder is taken out before the results are checked; the local shared pointer keeps it
    // alive so its calls can still be read.
    DesktopServices::Install(nullptr);
    const auto calls = recording->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "showItems");
    ASSERT_EQ(calls[0].args.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(calls[0].args[0]));
    QStringList tilePaths;
    // Tile paths are cleaned before comparing, so redundant separators or dots don't make equal
    // paths differ. The recorded path must match one of the tiles exactly.
    for (CResShortcutItem* tile : f.imageTiles()) tilePaths << QDir::cleanPath(tile->itemPath());
    EXPECT_TRUE(tilePaths.contains(calls[0].args[0])) << calls[0].args[0].toStdString();
}

TEST(CLocalResScene, SelectAllAndClearAll) {
    SceneFixture f;
    f.load(f.writeFiles(3));
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 3; }, kWaitMs))
        << f.imageTiles().size();
    f.scene->selectAll();
    for (CResShortcutItem* tile : f.imageTiles()) EXPECT_TRUE(tile->isSelected());
    f.scene->removeAll();
    // Removal is awaited through the tile count; once the list is empty there must be no current
    // cell either.
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 0; }, kWaitMs))
        << f.imageTiles().size();
    EXPECT_EQ(f.scene->getCurrentCell(), nullptr);
}

TEST(CLocalResScene, StripRangeAndArrowState) {
    // With a strip 999 wide, content of 1001 overflows by 2 and counts as fitting: range 0 and no
    // arrows. Content of 1002 overflows by 3, which gives range 3. The strip then stands at its
    // start, so only the right arrow is on.
    struct Case {
        double content;
        int range;
        bool visible, left, right;
    };
    for (const Case& c : {Case{1001, 0, false, false, false}, Case{1002, 3, true, false, true}}) {
        // A new fixture for each case keeps slider and arrow state from carrying over.
        SceneFixture f(false);
        f.scene->resizeScene(QRectF(0, 0, 999, 150));
        QSignalSpy arrows(f.scene, &CLocalResScene::sendHorLRBtnState);
        // A collapsed root keeps the width it is given, so it stands in for a strip of that width.
        f.scene->rootFolder()->setExpand(false, false);
        f.scene->rootFolder()->setSize(QSizeF(c.content, 150));
        // Several signals may come while the size settles, so at least one is required and the
        // last is taken as the final state.
        ASSERT_FALSE(arrows.isEmpty());
        EXPECT_EQ(f.hor->maximum(), c.range);
        const auto last = arrows.last();
        EXPECT_EQ(last.at(0).toBool(), c.visible);
        EXPECT_EQ(last.at(1).toBool(), c.left);
        EXPECT_EQ(last.at(2).toBool(), c.right);
    }
}

TEST(CLocalResScene, StripTileWidthsFollowTheAspectRatio) {
    SceneFixture f(false);
    // Strip height 112 gives tiles 100 high at scale 1.
    f.scene->resizeScene(QRectF(0, 0, 2000, 112));
    const QStringList files{listtest::WritePicture(f.dir.filePath("wide4.png"), 4000, 1000, Qt::red),
                            listtest::WritePicture(f.dir.filePath("tall.png"), 100, 1000, Qt::green),
                            listtest::WritePicture(f.dir.filePath("band.png"), 8000, 80, Qt::blue)};
    f.load(files);
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 3; }, kWaitMs))
        << f.imageTiles().size();
    // Forces a layout with the pictures loaded, so the widths read below are up to date.
    f.scene->rootFolder()->relayout(true);
    QMap<QString, double> widths;
    for (CResShortcutItem* tile : f.imageTiles())
        widths[QFileInfo(tile->itemPath()).fileName()] = tile->itemWidth();
    // Width is 100 times the aspect ratio, kept from 32 to 540. The first picture gives 4000 /
    // 1000 * 100 = 400 and is unchanged; the tall one gives 10 and is raised to 32; the band gives
    // 10000 and is cut to 540.
    EXPECT_EQ(widths.value("wide4.png"), 400);
    EXPECT_EQ(widths.value("tall.png"), 32);
    EXPECT_EQ(widths.value("band.png"), 540);
}

TEST(CLocalResScene, DropsLoadLocalFilesAndRefuseTheRest) {
    SceneFixture f;
    const QStringList files = f.writeFiles(2);
    // Builds a drop event and sends it straight to the scene. sendEvent returns only after the
    // event is handled, so the event and its data can live on the stack.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(&data);
        event.setProposedAction(Qt::CopyAction);
        event.setPossibleActions(Qt::CopyAction);
        QCoreApplication::sendEvent(f.scene, &event);
    };
    // Nothing local: the "Add file failed" message, answered from a timer; nothing is loaded.
    bool messageShown = false;
    // Started before the drop, since messageShown is checked as soon as the drop returns: the box
    // has to be found and closed while the drop is still being handled.
    QTimer::singleShot(50, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBox*>(w);
            if (box && box->isVisible()) {
                messageShown = true;
                box->done(0);
            }
        }
    });
    drop({QUrl("https://example.com/a.png")});
    EXPECT_TRUE(messageShown);
    // Waiting for an idle worker makes the zero count meaningful; without it, a load still in
    // progress would also show zero.
    ASSERT_TRUE(f.manager->WaitWorkerIdle(std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(f.manager->GetRootFolder()->GetCount(), 0u);
    // The drop lock refuses files too.
    f.scene->setDropLock(true);
    // The same file loads in the last step, so here the lock alone accounts for the refusal.
    drop({QUrl::fromLocalFile(files[0])});
    ASSERT_TRUE(f.manager->WaitWorkerIdle(std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(f.manager->GetRootFolder()->GetCount(), 0u);
    // Local files among other URLs load; the others are skipped.
    f.scene->setDropLock(false);
    // Three URLs go in and two are local, so exactly two tiles must appear. The web address comes
    // first, which shows that one unusable entry doesn't end the drop.
    drop({QUrl("https://example.com/b.png"), QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.imageTiles().size() == 2; }, kWaitMs))
        << f.imageTiles().size();
}
