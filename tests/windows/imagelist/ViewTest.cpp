// The list view on screen: twenty test pictures in the grid and in the strip, grabbed and
// written next to the test output, the strip's arrow buttons, and the container's removal
// confirmation answered from a timer.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "tests/windows/imagelist/ListTestSupport.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/ResHorMoveButton.h"
#include "src/windows/imagelist/ResourceManageWidget.h"
#include "src/windows/imagelist/ResourceViewWidget.h"

namespace {

constexpr int kWaitMs = 20000;

// Gives every picture its own hue so that a tile can be matched to its file. Steps of 53 degrees
// keep the first twenty apart: the closest pairs, such as 0 and 7 (371 % 360 = 11), still differ
// by 11 degrees.
QColor colourOf(int i) {
    return QColor::fromHsv((i * 53) % 360, 220, 230);
}

// Each channel has to be within the tolerance by itself, the limit included; differences are not
// added up.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A shown list container with count generated pictures loaded into it. The order of the members
// matters: view and scene are fetched from container, so they must follow it, and since
// destruction runs backwards the container goes before the manager and the picture folder.
struct ViewFixture {
    QTemporaryDir dir;
    std::shared_ptr<LocalResourceManager> manager;
    ResourceManageWidget container{CNuvrelApp::instance()->services()};
    ResourceViewWidget* view = container.view();
    CLocalResScene* scene = view->scene();
    std::vector<CellPtr> order;

    ViewFixture(bool grid, QSize size, int count) {
        listtest::DataRoot();
        // The mode is held in two places, the application's window state here and the scene
        // through setExpand below; both must get the same value.
        CNuvrelApp::instance()->windowState().setListExpanded(grid);
        manager = std::make_shared<LocalResourceManager>(nullptr, nullptr, DataRootDecoderLookup());
        container.resize(size);
        container.show();
        // A fatal gtest assertion cannot be used in a constructor, so a failure here is recorded
        // and the set-up carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&container));
        scene->resetFilter();
        scene->setResourceManager(manager);
        scene->initRootFolder(manager->GetRootFolder());
        scene->setExpand(grid);
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i)
            files.push_back(listtest::WritePicture(dir.filePath(QString("p%1.png").arg(i, 2, 10, QChar('0'))),
                                                   64, 48, colourOf(i))
                                .toStdString());
        manager->LoadFiles(files, 8000, 8000, nullptr, false, nullptr, nullptr);
        // An idle worker does not yet mean that the tiles exist, so each test that loads pictures
        // still waits for its tile count.
        EXPECT_TRUE(manager->WaitWorkerIdle(std::chrono::milliseconds(kWaitMs)));
    }

    // The root folder can hold other kinds of item; the cast keeps only picture tiles, in the
    // order of the children.
    QList<CResShortcutItem*> tiles() const {
        QList<CResShortcutItem*> list;
        for (CResItemBase* child : scene->rootFolder()->children())
            if (auto* tile = dynamic_cast<CResShortcutItem*>(child)) list << tile;
        return list;
    }
    // Tiles cut by the edge of the scene rectangle are left out. With no tile inside the answer is
    // true, so callers wait for the tile count first.
    bool visibleTilesHavePictures() const {
        const QRectF area = scene->sceneRect();
        for (CResShortcutItem* tile : tiles())
            if (area.contains(tile->sceneBoundingRect()) && !tile->hasThumbnail()) return false;
        return true;
    }
    QImage grab(const QString& name) {
        // repaint draws at once instead of queueing an update.
        view->graphicsView()->viewport()->repaint();
        QImage image = view->graphicsView()->viewport()->grab().toImage();
        image.save(QDir(PM_TEST_BIN_DIR).filePath("../tests/" + name));
        return image;
    }
};

// Scene coordinates are used directly as pixels of the grabbed image, which holds only while the
// view is neither scrolled nor scaled.
void checkTiles(ViewFixture& f, const QImage& image) {
    const QRectF area = f.scene->sceneRect();
    int checked = 0;
    for (CResShortcutItem* tile : f.tiles()) {
        const QRectF r = tile->sceneBoundingRect();
        if (!area.contains(r)) continue;
        // Undoes the file naming of the fixture: "p07.png" has the base name "p07", without its
        // first letter "07", so index 7.
        const int index = QFileInfo(tile->itemPath()).baseName().mid(1).toInt();
        const QColor centre = image.pixelColor(r.center().toPoint());
        EXPECT_TRUE(near(centre, colourOf(index), 12)) << index << " " << centre.name().toStdString();
        // The current tile must also show its outline, sampled 3 pixels in from the left edge at
        // mid height.
        if (tile->cell() == f.scene->getCurrentCell()) {
            const QColor edge =
                image.pixelColor(QPoint(static_cast<int>(r.left() + 3), static_cast<int>(r.center().y())));
            EXPECT_TRUE(near(edge, QColor(255, 189, 0), 40)) << edge.name().toStdString();
        }
        ++checked;
    }
    // Without a minimum the test would pass when no tile lies wholly inside the area.
    EXPECT_GE(checked, 3);
}

}  // namespace

TEST(ResourceViewWidget, TheAddTileOpensTheApplicationsImageFileDialog) {
    ViewFixture f(true, QSize(700, 420), 0);
    bool sawDialog = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            sawDialog = true;
            dialog->reject();
        }
    });
    // Has to run before the request: if the dialog blocks in its own event loop, the call below
    // returns only once this timer has rejected it.
    poll.start(20);
    f.scene->requestOpenImageFiles(nullptr);
    ASSERT_TRUE(listtest::WaitUntil([&] { return sawDialog; }, 10000));
    // Rejected: nothing was added to the list.
    EXPECT_TRUE(f.tiles().isEmpty());
}

TEST(ResourceViewWidget, TwentyPicturesInTheGrid) {
    ViewFixture f(true, QSize(700, 420), 20);
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.tiles().size() == 20; }, kWaitMs)) << f.tiles().size();
    // The comma expression grabs first, which paints the view, and then yields the thumbnail
    // check, so every attempt looks at a freshly painted view.
    ASSERT_TRUE(listtest::WaitUntil(
        [&] { return (f.grab("imagelist_grid.png"), f.visibleTilesHavePictures()); }, kWaitMs));
    checkTiles(f, f.grab("imagelist_grid.png"));
    EXPECT_FALSE(f.view->leftButton()->isVisible());
}

TEST(ResourceViewWidget, TwentyPicturesInTheStripAndItsArrows) {
    ViewFixture f(false, QSize(800, 160), 20);
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.tiles().size() == 20; }, kWaitMs)) << f.tiles().size();
    ASSERT_TRUE(listtest::WaitUntil(
        [&] { return (f.grab("imagelist_strip.png"), f.visibleTilesHavePictures()); }, kWaitMs));
    checkTiles(f, f.grab("imagelist_strip.png"));
    // The strip is wider than the view: the arrows show, left disabled at the start.
    QSlider* slider = f.scene->horSlider();
    // Fatal because the arrow checks below mean nothing if there is no room to scroll.
    ASSERT_GT(slider->maximum(), 0);
    EXPECT_TRUE(f.view->leftButton()->isVisible());
    EXPECT_FALSE(f.view->leftButton()->isEnabled());
    EXPECT_TRUE(f.view->rightButton()->isEnabled());
    // A short click scrolls one scene width.
    const int page = static_cast<int>(f.scene->width());
    QTest::mouseClick(f.view->rightButton(), Qt::LeftButton);
    // The slider stops at its maximum, so a page wider than the remaining range ends there.
    EXPECT_EQ(slider->value(), std::min(page, slider->maximum()));
    // A hold scrolls until release.
    slider->setValue(0);
    QTest::mousePress(f.view->rightButton(), Qt::LeftButton);
    ASSERT_TRUE(listtest::WaitUntil([&] { return slider->value() > 0; }, 20000));
    QTest::mouseRelease(f.view->rightButton(), Qt::LeftButton);
    const int stopped = slider->value();
    // Gives a scroll that was still running time to move the slider, so that an equal value proves
    // the release ended it.
    QTest::qWait(100);
    EXPECT_EQ(slider->value(), stopped);
    // Disabling keeps the arrows' states to restore them.
    f.view->setViewEnabled(false);
    EXPECT_FALSE(f.view->rightButton()->isEnabled());
    EXPECT_TRUE(f.scene->isDropLocked());
    f.view->setViewEnabled(true);
    EXPECT_TRUE(f.view->rightButton()->isEnabled());
    EXPECT_FALSE(f.scene->isDropLocked());
}

TEST(ResourceManageWidget, RemovalIsConfirmed) {
    ViewFixture f(true, QSize(600, 300), 3);
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.tiles().size() == 3; }, kWaitMs)) << f.tiles().size();
    // Must be called before the slot that asks. The timer fires 50 ms later, while the message box
    // waits, and closes every visible box with the given index; with no box open it does nothing.
    auto answer = [](int index) {
        QTimer::singleShot(50, [index]() {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMessageBox*>(w);
                if (box && box->isVisible()) box->done(index);
            }
        });
    };
    answer(0);  // Cancel
    f.container.onDeleteSelectResSlt();
    QTest::qWait(100);
    EXPECT_EQ(f.tiles().size(), 3);
    // Fetched before the removal, because the cell moves up from index 1 once the first one is
    // gone.
    const CellPtr second = f.manager->GetRootFolder()->At(1);
    answer(1);  // Remove: the current (first) image goes, the next becomes current
    f.container.onDeleteSelectResSlt();
    ASSERT_TRUE(listtest::WaitUntil([&] { return f.tiles().size() == 2; }, kWaitMs)) << f.tiles().size();
    EXPECT_EQ(f.scene->getCurrentCell(), second);
    // Clear all and select all do nothing while the view is disabled.
    f.container.setViewEnabled(false);
    // If a box did open in spite of the disabled view, this would confirm it and the tile count
    // below would drop. The 200 ms wait outlasts the 50 ms timer.
    answer(1);
    f.container.onDelectAllResSlt();
    f.container.onSelectAllResSlt();
    QTest::qWait(200);
    EXPECT_EQ(f.tiles().size(), 2);
    for (CResShortcutItem* tile : f.tiles()) EXPECT_FALSE(tile->isSelected());
}
