// Folder tiles on a real scene with cells built in memory: names, order, reorder, grid geometry,
// badges, removals, entering and the add tile.

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/imagelist/CFolderAddItem.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/CResShortcutItem.h"

namespace {

// Cells and tiles are two separate trees. The helpers here only append cells; a tile appears when
// a test passes the cell to root->addCell. The scene is declared first because root is taken from
// it.
struct FolderFixture {
    CLocalResScene scene{CNuvrelApp::instance()->services()};
    std::shared_ptr<LocalResourceFolder> rootCell = std::make_shared<LocalResourceFolder>(2, "");
    CFolderItem* root = scene.rootFolder();

    FolderFixture() {
        CNuvrelApp::instance()->windowState().setListExpanded(true);
        scene.setSceneRect(0, 0, 600, 300);
        // The root tile gets its cell and is then registered under it, so the scene counts one
        // registered tile before a test adds any.
        root->setCell(rootCell);
        scene.addCellItem(root, rootCell);
    }

    // The title is set before the cell joins its owner, and the owner may be the root or a
    // sub-folder.
    CellPtr image(const CellPtr& owner, const QString& title) {
        auto cell = std::make_shared<ProjectResource>(nullptr, "");
        cell->SetTitle(title.toStdString(), false);
        owner->Append(cell);
        return cell;
    }
    CellPtr folder(const QString& title) {
        auto cell = std::make_shared<LocalResourceFolder>(2, "");
        cell->SetTitle(title.toStdString(), false);
        rootCell->Append(cell);
        return cell;
    }
    // Lists the tiles in display order, which is what the sort and move tests compare.
    QStringList names() const {
        QStringList list;
        for (CResItemBase* child : root->children()) list << child->name();
        return list;
    }
    void render() {
        // A scene rectangle without area would give a null image that cannot be painted on, so the
        // size is at least 1 by 1.
        QImage image(scene.sceneRect().size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
        QPainter painter(&image);
        scene.render(&painter);
    }
};

}  // namespace

TEST(CFolderItem, SubFolderNamesAreMadeUnique) {
    FolderFixture f;
    // Each cell is created with the same title; the number is added when its tile is, and the
    // first one keeps the bare name.
    for (int i = 0; i < 3; ++i) f.root->addCell(f.folder("Photos"), false, false, false);
    EXPECT_EQ(f.names(), (QStringList{"Photos", "Photos(1)", "Photos(2)"}));
}

TEST(CFolderItem, SortByNameAndReorderToTheEnd) {
    FolderFixture f;
    for (const char* n : {"b", "a", "c"}) f.root->addCell(f.image(f.rootCell, n), false, false, false);
    EXPECT_EQ(f.names(), (QStringList{"b", "a", "c"}));
    // The second argument is the direction: false sorts downwards, true upwards. Before the first
    // sort the tiles stand in the order they were added.
    f.root->setSort(1, false, false);
    EXPECT_EQ(f.names(), (QStringList{"c", "b", "a"}));
    f.root->setSort(1, true, false);
    EXPECT_EQ(f.names(), (QStringList{"a", "b", "c"}));
    // Moving "a" after the last tile: the target equals the list length and becomes the last place.
    const CellPtr a = f.root->children().at(0)->cell();
    const CellPtr last = f.root->children().at(2)->cell();
    f.root->moveCells(f.rootCell, last, {a}, false);
    EXPECT_EQ(f.names(), (QStringList{"b", "c", "a"}));
}

TEST(CFolderItem, GridColumnsSpacingAndHeight) {
    FolderFixture f;
    f.scene.setSceneRect(0, 0, 500, 100);
    f.root->setTileWidth(60);
    for (int i = 0; i < 13; ++i)
        f.root->addCell(f.image(f.rootCell, QString::number(i)), false, false, false);
    f.root->setSize(QSizeF(500, 100));
    f.root->setGridMode(true, false);
    // Seven columns of 60 take 420 of the 500, and the remaining 80 is shared by 8 gaps, counting
    // both edges: 10 each. An eighth column would leave only 20 for 9 gaps.
    EXPECT_EQ(f.root->horizontalSpacing(), 10);
    // 13 images and the add tile: 14 cells in 7 columns, 2 rows.
    EXPECT_DOUBLE_EQ(f.root->itemHeight(), 2 * 60 + 12 + 8 + 8);
    const auto children = f.root->children();
    // The add tile takes the first cell, so image index 5 stands in column 6, at x = 70 * 6 + 10 =
    // 430.
    EXPECT_EQ(children.at(5)->pos(), QPointF((60 + 10) * 6 + 10, 12));  // the sixth image closes row 1
    // Image index 6 is the eighth cell and opens the second row at y = 12 + 60 + 8 = 80.
    EXPECT_EQ(children.at(6)->pos(), QPointF(10, 12 + 60 + 8));
    EXPECT_TRUE(f.root->addItem()->isVisible());
    // A taller scene gives the scene's height.
    f.scene.setSceneRect(0, 0, 500, 400);
    f.root->relayout(true);
    // The rows still need only 148, so the height of the scene, 400, wins.
    EXPECT_DOUBLE_EQ(f.root->itemHeight(), 400);
}

TEST(CFolderItem, StripTileWithoutHostImageIs100Wide) {
    FolderFixture f;
    f.scene.setSceneRect(0, 0, 400, 150);
    f.root->addCell(f.image(f.rootCell, "x"), false, false, false);
    f.root->setSize(QSizeF(400, 150));
    // False selects the strip, where the width belongs to each tile and not to a column grid.
    f.root->setGridMode(false, false);
    EXPECT_DOUBLE_EQ(f.root->children().at(0)->itemWidth(), 100);
}

TEST(CFolderItem, BadgeCountsImages) {
    // 99 is the largest count shown as a number; 150 has to be cut to "99+". Each round builds a
    // new fixture, so no images carry over.
    for (auto [count, text] : {std::pair{150, "99+"}, std::pair{99, "99"}, std::pair{1, "1"}}) {
        FolderFixture f;
        const CellPtr folder = f.folder("Many");
        // The images are in the folder before its tile is made, so the badge is right from the
        // start.
        for (int i = 0; i < count; ++i) f.image(folder, QString::number(i));
        f.root->addCell(folder, false, false, false);
        auto* tile = dynamic_cast<CFolderItem*>(f.scene.getCellItem(folder));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->badgeText(), QString(text));
    }
}

TEST(CFolderItem, AddingAFolderWithSelectMakesItsFirstImageCurrent) {
    FolderFixture f;
    const CellPtr folder = f.folder("Trip");
    const CellPtr first = f.image(folder, "1");
    f.image(folder, "2");
    f.image(folder, "3");
    f.root->addCell(folder, true, true, false);
    // The current cell and the selected tile differ here: the image becomes current, but the
    // selection mark is on the folder that holds it.
    EXPECT_EQ(f.scene.getCurrentCell(), first);
    EXPECT_TRUE(f.scene.getCellItem(folder)->isSelected());
}

TEST(CFolderItem, EnteringAFolderMakesItsFirstImageCurrent) {
    FolderFixture f;
    f.scene.setSceneRect(0, 0, 500, 300);
    const CellPtr other = f.image(f.rootCell, "loose");
    const CellPtr folder = f.folder("Trip");
    const CellPtr first = f.image(folder, "1");
    f.image(folder, "2");
    f.root->addCell(other, false, false, false);
    f.root->addCell(folder, false, false, false);
    f.root->setSize(QSizeF(500, 300));
    f.root->setGridMode(true, false);
    // Starts from the loose image, so that "1" being current afterwards can only come from
    // entering the folder.
    f.scene.setCurrentCell(other);
    auto* tile = dynamic_cast<CFolderItem*>(f.scene.getCellItem(folder));
    f.root->onExpandSubFolder(tile, true);
    EXPECT_EQ(f.root->enteredFolder(), tile);
    EXPECT_EQ(f.scene.getCurrentCell(), first);
    EXPECT_EQ(f.scene.getFolderCell(), folder);
    // Tiles beside the entered folder are hidden, not removed, and come back when it is left.
    EXPECT_FALSE(f.scene.getCellItem(other)->isVisible());
    f.root->onExpandSubFolder(tile, false);
    EXPECT_FALSE(f.root->hasEnteredFolder());
    EXPECT_TRUE(f.scene.getCellItem(other)->isVisible());
}

TEST(CFolderItem, RemovingTheOnlyImageOfAFolderRemovesTheFolder) {
    FolderFixture f;
    const CellPtr folder = f.folder("One");
    const CellPtr only = f.image(folder, "1");
    f.root->addCell(folder, false, false, false);
    f.scene.setCurrentCell(only);
    // The cell leaves its folder first and the tiles follow, so removeCells already finds the
    // folder empty.
    folder->Remove(only);
    f.root->removeCells({only});
    // The removed image was the current one, and with nothing left to move to, the current cell
    // becomes null.
    EXPECT_EQ(f.scene.getCurrentCell(), nullptr);
    EXPECT_EQ(f.scene.getCellItem(only), nullptr);
    EXPECT_EQ(f.scene.getCellItem(folder), nullptr);
    EXPECT_TRUE(f.root->children().isEmpty());
}

TEST(CFolderItem, RemovingAHiddenCellHidesItsTile) {
    FolderFixture f;
    const CellPtr cell = f.image(f.rootCell, "h");
    f.root->addCell(cell, false, false, false);
    // The cell stays in its parent and only loses its visible flag, so removeCells keeps the tile
    // registered and hides it, where a cell that was really taken out loses its tile.
    cell->SetVisible(false, false);
    f.root->removeCells({cell});
    CResItemBase* tile = f.scene.getCellItem(cell);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->isAvailable());
    EXPECT_FALSE(tile->isVisible());
}

TEST(CFolderItem, CloseProjectLeavesNoTileRegistered) {
    FolderFixture f;
    for (int i = 0; i < 8; ++i) f.root->addCell(f.image(f.rootCell, QString::number(i)), false, false, false);
    const CellPtr folder = f.folder("F");
    f.image(folder, "in");
    f.root->addCell(folder, false, false, false);
    // The root, 8 images, the folder and the image inside it: 11. The add tile is not counted.
    EXPECT_EQ(f.scene.registeredCount(), 1 + 8 + 1 + 1);
    f.root->closeProject();
    // The image inside the folder has to go as well, although it is no direct child of the root.
    EXPECT_EQ(f.scene.registeredCount(), 1);  // the root itself
    EXPECT_TRUE(f.root->children().isEmpty());
}

TEST(CFolderAddItem, WideTileDrawsItsPictureLarger) {
    FolderFixture f;
    f.scene.setSceneRect(0, 0, 400, 200);
    CFolderAddItem* add = f.root->addItem();
    add->show();
    add->setSize(QSizeF(160, 160));
    // The scale is read after painting each time, so it is checked as last drawn. A side of 160
    // doubles the picture and a side of 60 leaves it at its own size.
    f.render();
    EXPECT_DOUBLE_EQ(add->pictureScale(), 2.0);
    add->setSize(QSizeF(60, 60));
    f.render();
    EXPECT_DOUBLE_EQ(add->pictureScale(), 1.0);
}
