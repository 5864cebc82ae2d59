// Layout, entering and scrolling of the list's folders (grid and strip).

#include <algorithm>
#include <cmath>

#include "src/app/services/AppServices.h"
#include "src/host/resources/Cell.h"
#include "src/windows/imagelist/CFolderAddItem.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/CResourceScene.h"

namespace {
// Skips setSize when nothing changed, so a repeated layout pass leaves tiles that already fit
// alone.
void resizeIfDifferent(CResItemBase* tile, const QSizeF& size) {
    if (tile->itemSize() != size) tile->setSize(size);
}
void moveIfDifferent(CResItemBase* tile, const QPointF& pos) {
    if (tile->pos() != pos) tile->setItemPos(pos);
}
}  // namespace

// The flag is set first because spacing and layout read it. The layout is forced so that it also
// runs at zero width, and ensureVisible comes last because it reads the tile positions that this
// layout produced.
void CFolderItem::setGridMode(bool grid, bool scrollToCurrent) {
    mGridMode = grid;
    updateTileSize();
    updateSpacing(false);
    relayout(true);
    if (scrollToCurrent) {
        if (CResourceScene* list = listScene()) ensureVisible(list->getCurrentCell(), false);
    }
}

void CFolderItem::setTileWidth(int width) {
    // A change of one unit is ignored here, yet the loop below still hands the width to the
    // sub-folders, which compare it with their own. From 60 to 61 nothing happens; from 60 to 62
    // the new width applies and the height becomes 62 times mHeightRatio.
    if (std::abs(width - mTileWidth) > 1) {
        mTileWidth = width;
        mTileHeight = static_cast<int>(width * mHeightRatio);
        updateSpacing(true);
    }
    for (CResItemBase* child : mChildren)
        if (auto* folder = dynamic_cast<CFolderItem*>(child)) folder->setTileWidth(width);
}

// The strip uses a fixed gap, while the grid spreads the width left over by whole columns between
// the tiles. It depends on the item's width, so set the width before calling it.
void CFolderItem::updateSpacing(bool relayout) {
    const double s = mScale;
    if (!mGridMode) {
        mTopMargin = 2;
        mHorSpacing = static_cast<int>(4 * s);
    } else {
        mTopMargin = 12;
        // At scale 1 with width 400, margin 10 and tile width 60, W is 390 and 390 / 62 gives 6
        // columns. They take 372, the remaining 18 give 3 per column, and the spacing becomes 3 +
        // 2 = 5. layoutGrid then finds 390 / 65 = 6 columns again.
        const int W = static_cast<int>(itemWidth() - mLeftMargin * s);
        const int columns = static_cast<int>(W / (static_cast<int>(mTileWidth * s) + 2 * s));
        // With no room for a single column the old spacing stays, which also avoids dividing by
        // zero.
        if (columns > 0)
            mHorSpacing =
                static_cast<int>(static_cast<int>(W - (mTileWidth + 2) * s * columns) / columns + 2 * s);
    }
    // The parameter hides the method of the same name, hence the explicit this. A collapsed folder
    // shows no tiles and needs no new layout.
    if (relayout && mExpanded) this->relayout(false);
}

void CFolderItem::setHeightIfChanged(double h) {
    // Differences of up to one unit are ignored, so the truncation to whole numbers below does not
    // cause a resize on each layout.
    if (std::abs(h - itemHeight()) > 1) {
        setSize(QSizeF(static_cast<int>(itemWidth()), static_cast<int>(h)));
        updateTileSize();
    }
}

void CFolderItem::setWidthIfChanged(double w) {
    if (std::abs(w - itemWidth()) > 1) setSize(QSizeF(static_cast<int>(w), static_cast<int>(itemHeight())));
}

void CFolderItem::relayout(bool force) {
    // Without a width the grid has nothing to divide into columns; force overrides this for
    // callers that need the layout anyway.
    if (std::abs(itemWidth()) < 1e-12 && !force) return;
    if (!mEnteredFolder)
        layoutChildren();
    else
        layoutEntered();
}

// Shows the entered folder in place of this folder's own tiles. Sizes travel both ways: the outer
// folder dictates the extent across the scrolling axis, and the entered one reports back its
// length along it.
void CFolderItem::layoutEntered() {
    CFolderItem* entered = mEnteredFolder;
    mAddItem->hide();
    for (CResItemBase* child : mChildren) child->setVisible(child == entered);
    // The loop above misses an entered folder that is not in the child list, so it is shown
    // separately.
    if (!mChildren.contains(entered)) entered->setVisible(true);
    if (mGridMode)
        entered->setWidthIfChanged(itemWidth());
    else
        entered->setHeightIfChanged(itemHeight());
    // The entered folder stays at the origin; scrolling shifts its tiles through its own offset,
    // not the folder itself.
    moveIfDifferent(entered, QPointF(0, 0));
    // Mode, tile size and spacing must be up to date before the forced layout, because the length
    // read back below results from it.
    entered->mGridMode = mGridMode;
    entered->updateTileSize();
    entered->updateSpacing(false);
    entered->relayout(true);
    if (mGridMode)
        setHeightIfChanged(entered->itemHeight());
    else
        setWidthIfChanged(entered->itemWidth());
}

void CFolderItem::layoutChildren() {
    // A collapsed folder is only a card in its parent, so its tiles and the add tile must not show
    // through.
    if (!mExpanded) {
        mAddItem->hide();
        for (CResItemBase* child : mChildren) child->hide();
        update();
        return;
    }
    if (mGridMode)
        layoutGrid();
    else
        layoutStrip();
    update();
}

// Fills the rows from left to right with one running slot index, then derives the height from the
// slots used. Tiles that fail the filter or are unavailable are hidden and take no slot, so no
// gaps appear.
void CFolderItem::layoutGrid() {
    const double s = mScale;
    const int off = -static_cast<int>(mScrollOffset);
    double total = mHeaderHeight * s;
    // At least one column, since the slot index is divided by this value. mHorSpacing is not
    // multiplied because it is already scaled.
    const int columns =
        std::max(1, static_cast<int>((itemWidth() - mLeftMargin * s) / (mTileWidth * s + mHorSpacing)));
    CResourceScene* list = listScene();
    const CellPtr current = list ? list->getCurrentCell() : nullptr;
    int used = 0;
    // An empty root gets no add tile, as paint draws the drop invitation there instead; an empty
    // level-1 folder does get one.
    const bool showAdd = !mEnteredFolder && isVisible() && (availableChildCount() > 0 || mLevel == 1);
    if (mAddItem->isVisible() != showAdd) mAddItem->setVisible(showAdd);
    if (showAdd) {
        const double side = mTileHeight * s;
        resizeIfDifferent(mAddItem, QSizeF(side, side));
        moveIfDifferent(mAddItem, QPointF((mTileWidth * s - mAddItem->itemWidth()) * 0.5 + mLeftMargin * s,
                                          mTopMargin * s + off));
        // The add tile occupies slot 0 and pushes the first child to slot 1.
        used = 1;
    }
    for (CResItemBase* child : mChildren) {
        if (child->parentItem() != this) continue;
        if (passesFilter(child) && child->isAvailable()) {
            if (auto* image = dynamic_cast<CResShortcutItem*>(child)) image->setStripMode(false);
            resizeIfDifferent(child, QSizeF(mTileWidth * s, mTileHeight * s));
            // With 6 columns, slot 7 lands in row 1, column 1. At scale 1 with 60 by 60 tiles,
            // spacing 5 and 8, and margins 10 and 12, that is x = 65 + 10 = 75 and y = 68 + 12 =
            // 80, less the scroll offset.
            const int row = used / columns, column = used % columns;
            moveIfDifferent(
                child,
                QPointF(static_cast<int>((mTileWidth * s + mHorSpacing) * column + mLeftMargin * s),
                        static_cast<int>((mVerSpacing * s + mTileHeight * s) * row + mTopMargin * s + off)));
            child->show();
            reapplySelection(child);
            ++used;
        } else {
            child->hide();
        }
        if (current && child->cell() == current) child->markDirty();
    }
    for (CResItemBase* child : mChildren) child->setBaseSize(QSizeF(mTileWidth, mTileHeight));
    // Rounds up, so 14 slots in 6 columns make 3 rows. With tile height 60 that gives 180 + 12 + 8
    // for the margins and 2 * 8 for the gaps, 216 in total. The scroll offset is left out, as the
    // height describes the whole content.
    const int rows = (used + columns - 1) / columns;
    if (rows > 0) total += rows * mTileHeight * s + mTopMargin * s + mBottomMargin * s;
    if (rows >= 2) total += (rows - 1) * mVerSpacing * s;
    if (scene() && (mLevel == 0 || mLevel == 1)) {
        // Root and level-1 folders are at least as tall as the scene, so their background covers
        // the view even with few tiles.
        const double sceneHeight = scene()->sceneRect().height();
        if (sceneHeight > total || mChildren.isEmpty()) total = sceneHeight;
    }
    setHeightIfChanged(total);
}

// Places the tiles in a single row, each image as wide as its proportions ask. The cursor starts
// at the negative scroll offset and yields positions, while running sums the length without the
// offset.
void CFolderItem::layoutStrip() {
    const double s = mScale;
    const int off = -static_cast<int>(mScrollOffset);
    double running = static_cast<int>(mHeaderHeight * s);
    int cursor = off;
    CResourceScene* list = listScene();
    const CellPtr current = list ? list->getCurrentCell() : nullptr;
    const bool showAdd = !mEnteredFolder && isVisible();
    if (mAddItem->isVisible() != showAdd) mAddItem->setVisible(showAdd);
    if (showAdd) {
        resizeIfDifferent(mAddItem, QSizeF(static_cast<int>(mTileHeight * s / 2), mTileHeight * s));
        moveIfDifferent(mAddItem,
                        QPointF(static_cast<int>(4 * s + off),
                                static_cast<int>((itemHeight() - mAddItem->itemHeight() - 4 * s) * 0.5)));
        cursor = static_cast<int>(mAddItem->x() + mAddItem->itemWidth()) + mHorSpacing;
        running += mAddItem->itemWidth() + mHorSpacing;
    }
    const double y = (itemHeight() - mTileHeight * s - 4 * s) * 0.5;
    for (CResItemBase* child : mChildren) {
        if (child->parentItem() != this) continue;
        // A filtered tile must not advance the cursor, or it would leave a hole in the row.
        if (!passesFilter(child)) {
            child->hide();
            continue;
        }
        int width = static_cast<int>(mTileWidth * s);
        if (auto* image = dynamic_cast<CResShortcutItem*>(child)) {
            image->setStripMode(true);
            bool found = false;
            const QSize source = image->sourceSize(&found);
            // Without a usable source size there is no ratio to follow, and a zero height would
            // divide by zero, so a fixed width is used.
            if (!found || source.height() <= 0) {
                width = 100;
            } else {
                // Keeps the picture's proportions at tile height: 1920 x 1080 at height 60 gives
                // 106. The clamp then limits extreme shapes, so a 10:1 panorama at scale 1 gets
                // 540 instead of 600.
                width = static_cast<int>(static_cast<int>(mTileHeight * s) * source.width() /
                                         static_cast<double>(source.height()));
                width = std::clamp(width, static_cast<int>(32 * s), static_cast<int>(540 * s));
            }
        }
        resizeIfDifferent(child, QSizeF(width, static_cast<int>(mTileHeight * s)));
        moveIfDifferent(child, QPointF(cursor, y));
        cursor += width + mHorSpacing;
        running += width + mHorSpacing;
        child->show();
        reapplySelection(child);
        if (current && child->cell() == current) child->markDirty();
    }
    for (CResItemBase* child : mChildren) child->setBaseSize(QSizeF(mTileWidth, mTileHeight));
    // Adding the scroll offset back to the cursor gives the end of the content regardless of how
    // far it is scrolled.
    const int e = static_cast<int>(mHeaderHeight * s + cursor + mScrollOffset);
    if (scene())
        setWidthIfChanged(std::max(std::min(running, static_cast<double>(e)), scene()->sceneRect().width()));
    else
        setWidthIfChanged(e);
}

void CFolderItem::setExpand(bool expand, bool relayout) {
    mExpanded = expand;
    // The root has no card form, so for it only the flag, the signal and the optional layout
    // matter.
    if (mLevel > 0) {
        for (CResItemBase* child : mChildren) child->setVisible(expand);
        if (!expand) mAddItem->hide();
        // Entering a folder in strip mode resets its tiles to a base width of 120; in the grid it
        // keeps its current tile width.
        if (expand && !mGridMode) {
            mTileWidth = 120;
            mTileHeight = static_cast<int>(120 * mHeightRatio);
        }
    }
    emit expandChanged();
    if (relayout) this->relayout(false);
}

// Enters or leaves a sub-folder from its outer folder. The null test stands before
// setSelectNotify(false), so that call is always paired with the one that turns it on again.
void CFolderItem::onExpandSubFolder(CFolderItem* folder, bool expand) {
    if (!folder) return;
    CResourceScene* list = listScene();
    if (list) list->setSelectNotify(false);
    // No layout yet: the folder still has its old place and size, and the layout further down
    // covers it.
    folder->setExpand(expand, false);
    if (expand) {
        mServices.events.announceResViewSelect(folder->cell());
        folder->setParentItem(this);
        mEnteredFolder = folder;
    } else {
        // Cleared before the layout so that this folder's own tiles are placed again. The folder
        // shrinks back to card size and is put back among its siblings.
        mEnteredFolder = nullptr;
        folder->setSize(QSizeF(mTileWidth * mScale, mTileHeight * mScale));
        placeItem(folder, false);
        folder->setSelected(true);
        mServices.events.announceResViewSelect(mCell);
    }
    // On leaving, this also shows tiles that the filter excludes; the layout that follows hides
    // them again.
    for (CResItemBase* child : mChildren)
        if (child != folder) child->setVisible(!expand);
    if (std::abs(itemWidth()) > 1e-12) {
        if (mEnteredFolder)
            layoutEntered();
        else
            layoutChildren();
    }
    if (list) {
        list->setSelectNotify(true);
        emit list->sig_upScrene();
    }
    if (expand) {
        const CellPtr current = list ? list->getCurrentCell() : nullptr;
        // A current cell already inside the folder is kept and scrolled to. Otherwise the folder
        // is selected and its first cell becomes current, or none if the folder is empty.
        if (current && current->GetOwner() == folder->cell()) {
            folder->ensureVisible(current, true);
        } else if (list) {
            list->selectOnlyCell(folder->cell());
            const CellPtr cell = folder->cell();
            list->setCurrentCell(cell && cell->GetCount() ? cell->At(0) : nullptr);
        }
    } else {
        ensureVisible(folder->cell(), true);
    }
}

void CFolderItem::ensureVisible(CellPtr cell, bool moveScrollBar) {
    CResourceScene* list = listScene();
    CResItemBase* tile = list ? list->getCellItem(cell) : nullptr;
    if (!tile || !cell) return;
    // A cell inside a collapsed sub-folder has no visible tile of its own, so that folder's card
    // stands in for its position. If the owner is this folder or is expanded, the tile itself is
    // used.
    auto* stand = dynamic_cast<CFolderItem*>(list->getCellItem(cell->GetOwner()));
    if (stand && (stand == this || stand->isExpand())) stand = nullptr;
    const QRectF sceneRect = list->sceneRect();
    // The signal goes out even if the offset stays the same, whereas the scroll bar moves only
    // when the caller asks for it.
    auto apply = [&](int offset, bool vertical) {
        emit sig_verOffsetChanged(offset);
        if (moveScrollBar) list->setScrollValue(vertical, offset);
        if (offset != static_cast<int>(mScrollOffset)) {
            mScrollOffset = offset;
            if (mEnteredFolder)
                setScrollOffset(offset, true);
            else
                relayout(false);
        }
    };
    if (mGridMode) {
        // Tile positions have the offset subtracted, so it is added back to compare in content
        // coordinates. Only the bottom edge is tested; if it lies outside, the view scrolls until
        // that edge meets its lower border. A bottom edge at 560 in a scene 300 high gives offset
        // 260.
        const int y = static_cast<int>((stand ? stand->y() : tile->y()) + mScrollOffset);
        const QRect area(0, static_cast<int>(mScrollOffset), static_cast<int>(sceneRect.width()),
                         static_cast<int>(sceneRect.height()));
        const QPoint test(static_cast<int>(tile->x()), static_cast<int>(y + tile->itemHeight()));
        if (!area.contains(test)) {
            apply(std::max(0, static_cast<int>(y + tile->itemHeight() - sceneRect.height())), true);
        } else if (moveScrollBar) {
            list->setScrollValue(true, static_cast<int>(mScrollOffset));
        }
    } else {
        // Here x stays in view coordinates, so the test area starts at 0 and the offset enters
        // only in the result. Centre 700, width 100, offset 50 and scene width 600 give 750 + 50 -
        // 600 = 200.
        const int x = stand ? static_cast<int>(stand->x() + stand->itemWidth() * 0.5)
                            : static_cast<int>(tile->x() + tile->itemWidth() * 0.5);
        const QRect area(0, 0, static_cast<int>(sceneRect.width()), static_cast<int>(sceneRect.height()));
        if (!area.contains(QPoint(x, static_cast<int>(tile->y())))) {
            apply(std::max(0, static_cast<int>(x - tile->itemWidth() * 0.5 + tile->itemWidth() +
                                               mScrollOffset - sceneRect.width())),
                  false);
        } else if (moveScrollBar) {
            list->setScrollValue(false, static_cast<int>(mScrollOffset));
        }
    }
}

// Follows the chain of entered folders and stores the offset on the way, because the innermost
// folder is the one whose tiles are on screen and need a new layout.
void CFolderItem::setScrollOffset(int offset, bool relayout) {
    CFolderItem* folder = this;
    while (folder->mEnteredFolder) {
        if (static_cast<int>(folder->mScrollOffset) == offset) return;
        folder->mScrollOffset = offset;
        folder = folder->mEnteredFolder;
    }
    if (static_cast<int>(folder->mScrollOffset) != offset) {
        folder->mScrollOffset = offset;
        if (relayout) folder->relayout(false);
    }
}
