/*
 * Builds and maintains the tile tree of one resource folder, where sub-folders are tiles of this
 * same class. A cell enters through addCell, which finds or creates its tile, enters it in the
 * scene's registry and lets placeItem insert it into the mChildren of the right folder at its
 * sorted position. Removal takes the tile out of those lists, the registry and the scene before
 * deleting it. The registry is the shared link between cells and tiles, so the folder must already
 * be in a CResourceScene when cells are added. Bulk changes run without layout and finish with a
 * single relayout.
 */
#include "src/windows/imagelist/CFolderItem.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/Resource.h"
#include "src/app/services/AppServices.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/imagelist/CFolderAddItem.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/CResourceScene.h"
#include "src/windows/imagelist/ThumbnailMaker.h"

namespace {

bool isFolderCell(const CellPtr& cell) {
    return cell && cell->GetType() == "LocalResourceFolder";
}
bool isImageCell(const CellPtr& cell) {
    return cell && cell->GetType() == "LocalResource";
}

// Prefers the title of the packed resource behind a shortcut and falls back to the cell's own
// title. The cell must not be null.
QString resourceTitle(const CellPtr& cell) {
    auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell);
    auto pack = shortcut ? shortcut->GetPackResource() : nullptr;
    if (pack && pack->GetResource()) return QString::fromStdString(pack->GetResource()->GetTitle());
    return QString::fromStdString(cell->GetTitle());
}

}  // namespace

CFolderItem::CFolderItem(const AppServices& services, QObject* parent, int level)
    : CResItemBase(parent), mServices(services), mLevel(level) {
    IViewSettings& view = mServices.settings.view;
    mMode = view.getResMode();
    mSortType = view.getResSortType();
    mSortDirection = view.getResSort();
    mTileWidth = view.getResWidth();
    // A missing or negative stored width would give tiles without area, so 60 is used instead.
    if (mTileWidth <= 0) mTileWidth = 60;
    mTileHeight = static_cast<int>(mTileWidth * mHeightRatio);
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsSelectable);
    connect(this, &CResItemBase::widthChanged, this, [this]() { updateSpacing(true); });
    // The add tile is owned through its graphics parent and is not put into mChildren, so sorting,
    // filtering and removal pass it by.
    mAddItem = new CFolderAddItem(nullptr, level, tr("Add"));
    mAddItem->setParentItem(this);
    mAddItem->setDpiScale(mScale);
    mAddItem->setSize(QSizeF(mTileHeight * mScale, mTileHeight * mScale));
    mAddItem->hide();
    connect(&mServices.events, &AppEvents::sendResPopMenuSelect, this, &CFolderItem::onResPopMenuSelectSlt);
    connect(&mServices.events, &AppEvents::sendResPopMenuUnExpand, this,
            &CFolderItem::onResPopMenuUnExpandSlt);
}

CFolderItem::~CFolderItem() = default;

// Gives null while the folder is in no scene or in a scene of another class, so callers check the
// result.
CResourceScene* CFolderItem::listScene() const {
    return dynamic_cast<CResourceScene*>(scene());
}

// ---- overrides of the tile base ----

void CFolderItem::setName(const QString& name) {
    CResItemBase::setName(name);
    mHeaderHeight = 40;
}

void CFolderItem::notifySelectChanged(CellPtr cell, bool selected) {
    // Only a collapsed folder reports its own selection; an expanded one stays silent.
    if (!mExpanded) emit selectChanged(cell, selected);
}

void CFolderItem::setCell(CellPtr cell) {
    CResItemBase::setCell(cell);
    // The add tile passes this cell on when it is clicked, so both must name the same folder.
    mAddItem->setCell(mCell);
}

void CFolderItem::setDpiScale(const double& scale) {
    CResItemBase::setDpiScale(scale);
    for (CResItemBase* child : mChildren) child->setDpiScale(scale);
    mAddItem->setDpiScale(scale);
}

void CFolderItem::updateTileSize() {
    if (mGridMode) {
        mTileWidth = mServices.settings.view.getResWidth();
        if (mTileWidth <= 0) mTileWidth = 60;
        mTileHeight = static_cast<int>(mTileWidth * mHeightRatio);
    } else {
        mTileWidth = 136;
        // Turns the item height back into unscaled units after taking off a 12 unit margin: height
        // 108 at scale 1.5 gives (108 - 18) / 1.5 = 60.
        mTileHeight = static_cast<int>((itemHeight() - 12 * mScale) / mScale);
    }
}

// ---- the scene's registry ----

CResItemBase* CFolderItem::findItem(const CellPtr& cell) const {
    CResourceScene* list = listScene();
    return list ? list->getCellItem(cell) : nullptr;
}

void CFolderItem::registerItem(CResItemBase* tile, CellPtr cell) {
    if (CResourceScene* list = listScene()) list->addCellItem(tile, std::move(cell));
}

// ---- building tiles ----

void CFolderItem::addCell(CellPtr cell, bool relayout, bool select, bool initial) {
    if (!cell) return;
    CResourceScene* list = listScene();
    // A folder cell is handled recursively: its tile is found or made first, then each cell in it
    // is added, so the children can find their owner's tile in the registry.
    if (isFolderCell(cell)) {
        CFolderItem* folder = nullptr;
        // The folder's own cell needs no new tile; its contents go straight into this folder.
        if (cell == mCell) {
            folder = this;
        } else {
            folder = dynamic_cast<CFolderItem*>(findItem(cell));
            if (!folder) {
                folder = new CFolderItem(mServices, this, 1);
                folder->setParentItem(this);
                folder->setDpiScale(mScale);
                folder->setCell(cell);
                // Registration has to precede placeItem, which asks the scene for the tile's cell
                // and gives up without one.
                registerItem(folder, cell);
                folder->setSize(QSizeF(mTileWidth * mScale, mTileHeight * mScale));
                // The name is chosen while the new folder is still outside mChildren, so it cannot
                // clash with itself.
                folder->setName(uniqueName(QString::fromStdString(cell->GetTitle())));
                connect(folder, &CResItemBase::sendResItemChanged, this, &CFolderItem::onItemVisibelChanged);
                connect(folder, &CResItemBase::selectChanged, this, &CFolderItem::sig_ItemSelectChanged);
                connect(folder, &CResItemBase::heightChanged, this, [this]() {
                    // Queued, so the layout runs from the event loop and not inside the child's
                    // own resize. The expanded state is tested when the signal arrives, not when
                    // the queued call runs.
                    if (mExpanded) QMetaObject::invokeMethod(this, "onHeightChanged", Qt::QueuedConnection);
                });
                connect(folder, &CResItemBase::widthChanged, this, [this]() {
                    if (mExpanded) QMetaObject::invokeMethod(this, "onWidthChanged", Qt::QueuedConnection);
                });
                folder->setBackground(QColor(28, 28, 28, 255));
                folder->setExpand(false, true);
                placeItem(folder, relayout);
                // Connected after the initial collapse above, so that setup step cannot trigger
                // onExpandSubFolder.
                connect(folder, &CFolderItem::floderExpandChanged, this, &CFolderItem::onExpandSubFolder);
            }
        }
        const uint64_t count = cell->GetCount();
        // The children go through this folder's addCell even when they belong to a sub-folder;
        // placeItem then routes them by owner. Only the first one inherits the selection request,
        // and none of them starts a layout.
        for (uint64_t i = 0; i < count; ++i) addCell(cell->At(i), false, select && i == 0, false);
        if (select && folder != this) {
            folder->setSelectedFlag(true);
            folder->setSelected(true);
            folder->blockSignals(false);
        }
        return;
    }
    if (isImageCell(cell)) {
        // Invisible images get no tile at all.
        if (!cell->IsVisible()) return;
        CResItemBase* tile = findItem(cell);
        // An image that already has a tile keeps it and is only placed again, so adding the same
        // cell twice makes no duplicate. The initial flag is therefore set at creation only.
        if (!tile) {
            tile = new CResShortcutItem(cell);
            tile->setDpiScale(mScale);
            tile->setName(resourceTitle(cell));
            tile->setSize(QSizeF(mTileWidth * mScale, mTileHeight * mScale));
            tile->hide();
            tile->setInitial(initial);
            connect(tile, &CResItemBase::sendResItemChanged, this, &CFolderItem::onItemVisibelChanged);
            connect(tile, &CResItemBase::selectChanged, this, &CFolderItem::sig_ItemSelectChanged);
            registerItem(tile, cell);
        }
        placeItem(tile, relayout);
        if (select && list) {
            list->clearSelection();
            list->setCurrentCell(cell);
            tile->markDirty();
        }
    }
}

void CFolderItem::placeItem(CResItemBase* tile, bool relayout) {
    CResourceScene* list = listScene();
    if (!list || !tile) return;
    // The cell comes from the registry, so an unregistered tile is left where it is.
    CellPtr cell = list->getItemCell(tile);
    if (!cell) return;
    CellPtr owner = cell->GetOwner();
    auto placeHere = [&](CFolderItem* folder) {
        tile->setParentItem(folder);
        folder->insertChild(tile, folder->sortedIndex(tile));
    };
    // Tiles owned by this folder stay here. In the modes other than 0, so do tiles without an
    // owner.
    if (owner == mCell || (mMode != 0 && !owner)) {
        placeHere(this);
        if (relayout) this->relayout(false);
        return;
    }
    auto* folder = dynamic_cast<CFolderItem*>(list->getCellItem(owner));
    // The owner must already have a folder tile; otherwise the tile remains unplaced.
    if (!folder) return;
    if (mMode == 0) {
        placeHere(folder);
        if (relayout && folder->isExpand()) folder->relayout(false);
    } else {
        tile->setParentItem(folder);
        // The sub-folder's own placeItem does the insertion, since the owner is its cell there. It
        // lays itself out only if it is the entered, expanded folder; this folder's layout follows
        // separately.
        folder->placeItem(tile, folder == mEnteredFolder && folder->isExpand());
        if (relayout) this->relayout(false);
    }
}

// Counts the children that must stand before the tile and returns that count as its position. In
// ascending index order, children 1, 3 and 5 with a tile of index 4 give 2. Equal children are not
// counted, so in a sorted list the tile lands in front of its equals.
int CFolderItem::sortedIndex(CResItemBase* tile) {
    tile->refreshIndex();
    int count = 0;
    for (CResItemBase* child : mChildren) {
        // Skipping the tile itself makes the result its final position, which is what QList::move
        // in insertChild expects.
        if (child == tile) continue;
        switch (mSortType) {
            case 0:
                child->refreshIndex();
                // A true direction means descending for cell indexes, but ascending for the names
                // and durations below.
                count += mSortDirection ? child->cellIndex() > tile->cellIndex()
                                        : child->cellIndex() < tile->cellIndex();
                break;
            case 1:
                count += mSortDirection ? child->name() < tile->name() : child->name() > tile->name();
                break;
            case 2:
                if (tile->type() == Type) {
                    // A folder tile is ranked only against other folders, by index; images do not
                    // affect its position in the duration sort.
                    if (child->type() != Type) break;
                    child->refreshIndex();
                    count += mSortDirection ? child->cellIndex() > tile->cellIndex()
                                            : child->cellIndex() < tile->cellIndex();
                } else {
                    count += mSortDirection ? child->duration() < tile->duration()
                                            : child->duration() > tile->duration();
                }
                break;
            default:
                break;
        }
    }
    return count;
}

void CFolderItem::insertChild(CResItemBase* tile, int index) {
    const int at = mChildren.indexOf(tile);
    if (at >= 0) {
        // For a tile already in the list, the last valid position is size - 1, because moving does
        // not lengthen the list. A new tile may also go to size, which appends it.
        index = std::clamp(index, 0, static_cast<int>(mChildren.size()) - 1);
        if (at != index) mChildren.move(at, index);
        return;
    }
    index = std::clamp(index, 0, static_cast<int>(mChildren.size()));
    mChildren.insert(index, tile);
    if (mChildren.size() < 100) update();
    // The unique connection keeps a tile that leaves the list and returns later from reporting
    // each press twice.
    connect(tile, &CResItemBase::pressItemCell, this, &CFolderItem::onFolderSelectCellChanged,
            Qt::UniqueConnection);
}

// Gives a strict order: equal tiles are not less than each other in either direction. An unknown
// sort type makes all tiles equal, which leaves the order unchanged.
bool CFolderItem::sortLess(CResItemBase* a, CResItemBase* b) {
    switch (mSortType) {
        case 0: {
            const bool af = a->type() == Type, bf = b->type() == Type;
            // In the index order, folders come before images whatever the direction.
            if (af != bf) return af;
            a->refreshIndex();
            b->refreshIndex();
            return mSortDirection ? a->cellIndex() > b->cellIndex() : a->cellIndex() < b->cellIndex();
        }
        case 1:
            return mSortDirection ? a->name() < b->name() : a->name() > b->name();
        case 2:
            return mSortDirection ? a->duration() < b->duration() : a->duration() > b->duration();
        default:
            return false;
    }
}

void CFolderItem::setSort(int type, bool direction, bool relayout) {
    if (type == mSortType && direction == mSortDirection) return;
    mSortType = type;
    mSortDirection = direction;
    // Sub-folders are sorted without layout, so the whole tree needs just the one relayout at the
    // end.
    for (CResItemBase* child : mChildren)
        if (auto* folder = dynamic_cast<CFolderItem*>(child)) folder->setSort(type, direction, false);
    // The stable sort keeps tiles with equal names or durations in their previous order.
    std::stable_sort(mChildren.begin(), mChildren.end(),
                     [this](CResItemBase* a, CResItemBase* b) { return sortLess(a, b); });
    if (relayout) this->relayout(false);
}

void CFolderItem::setMode(int mode, bool relayout) {
    if (mode == mMode) return;
    // The mode decides where placeItem puts tiles from now on; tiles already in mChildren are not
    // moved between folders here.
    mMode = mode;
    for (CResItemBase* child : mChildren)
        if (auto* folder = dynamic_cast<CFolderItem*>(child)) folder->setMode(mode, false);
    if (relayout) this->relayout(false);
}

void CFolderItem::setFilter(const ResFilter& filter, bool relayout) {
    auto sum = [](const QList<int>& kinds) {
        int total = 0;
        for (int k : kinds) total += k;
        return total;
    };
    if (filter.text == mFilter.text && filter.kinds.size() == mFilter.kinds.size() &&
        sum(filter.kinds) == sum(mFilter.kinds))
        return;
    mFilter = filter;
    for (CResItemBase* child : mChildren)
        if (auto* folder = dynamic_cast<CFolderItem*>(child)) folder->setFilter(filter, false);
    if (relayout)
        this->relayout(false);
    else
        update();
}

bool CFolderItem::passesFilter(CResItemBase* tile) const {
    // Empty kinds or empty text set no limit. Otherwise one matching kind out of the tile's two is
    // enough, and the text may occur anywhere in the name.
    if (!mFilter.kinds.isEmpty() && !mFilter.kinds.contains(tile->kind()) &&
        !mFilter.kinds.contains(tile->secondKind()))
        return false;
    if (!mFilter.text.isEmpty() && !tile->name().contains(mFilter.text, Qt::CaseInsensitive)) return false;
    return true;
}

// ---- names ----

QStringList CFolderItem::subFolderNames(const QString& except) const {
    QStringList names;
    for (CResItemBase* child : mChildren) {
        auto* folder = dynamic_cast<CFolderItem*>(child);
        // The exception is matched by name, not by tile, so an empty string excludes no named
        // folder.
        if (folder && folder->level() == 1 && folder->isAvailable() && folder->name() != except)
            names << folder->name();
    }
    return names;
}

QString CFolderItem::uniqueName(const QString& name) const {
    const QStringList names = subFolderNames(QString());
    if (!names.contains(name, Qt::CaseSensitive)) return name;
    // Tries suffixes from 1 upward: with \"Clips\" and \"Clips(1)\" taken, the result is
    // \"Clips(2)\". The list of names is finite, so the loop ends.
    for (int i = 1;; ++i) {
        const QString candidate = name + QStringLiteral("(%1)").arg(i);
        if (!names.contains(candidate, Qt::CaseSensitive)) return candidate;
    }
}

CFolderItem* CFolderItem::subFolderLabelAt(const QPointF& point, const QPointF& origin) const {
    if (mEnteredFolder) return nullptr;
    CFolderItem* found = nullptr;
    for (CResItemBase* child : mChildren) {
        auto* folder = dynamic_cast<CFolderItem*>(child);
        if (!folder || folder->level() != 1 || folder->isExpand()) continue;
        // The label is the bottom 20 scaled units of a collapsed sub-folder. With y = 100, origin
        // y = 50, height 80 and scale 1, the band runs from 210 to 230. Where bands overlap, the
        // last child wins.
        const QRectF band(folder->x() + origin.x(),
                          folder->y() + origin.y() + folder->itemHeight() - 20 * mScale, folder->itemWidth(),
                          20 * mScale);
        if (band.contains(point)) found = folder;
    }
    return found;
}

int CFolderItem::availableChildCount() const {
    int count = 0;
    // A tile marked unavailable still counts while its cell is visible.
    for (CResItemBase* child : mChildren)
        if (child->isAvailable() || (child->cell() && child->cell()->IsVisible())) ++count;
    return count;
}

CellPtr CFolderItem::currentFolderCell() const {
    // Follows the entered sub-folders down to the innermost one; with none entered, the result is
    // this folder's own cell.
    const CFolderItem* folder = this;
    while (folder->mEnteredFolder) folder = folder->mEnteredFolder;
    return folder->mCell;
}

// ---- removal ----

void CFolderItem::deleteTile(CResItemBase* tile) {
    tile->hide();
    // Deletion waits for the event loop, so a tile whose own signal led here survives until its
    // handler returns.
    tile->deleteLater();
}

void CFolderItem::removeCell(CellPtr cell, bool deep) {
    CResItemBase* tile = findItem(cell);
    if (!tile) return;
    if (mEnteredFolder && tile->parentItem() == mEnteredFolder) {
        // The entered sub-folder lets go of the tile too, so no later layout touches it.
        mEnteredFolder->mChildren.removeAll(tile);
        CFolderItem* entered = mEnteredFolder;
        // Leaving the sub-folder comes before placing it again, so it returns to its sorted
        // position as an ordinary child.
        mEnteredFolder = nullptr;
        placeItem(entered, false);
    } else {
        mChildren.removeAll(tile);
        if (auto* parentFolder = dynamic_cast<CFolderItem*>(tile->parentItem());
            parentFolder && parentFolder != this)
            parentFolder->mChildren.removeAll(tile);
    }
    if (CResourceScene* list = listScene(); list && deep) {
        list->removeCellItem(cell);
        if (auto* folder = dynamic_cast<CFolderItem*>(tile)) {
            // The children are graphics children of the folder and are destroyed with it, so their
            // registry entries must go as well.
            for (CResItemBase* child : folder->mChildren) list->removeCellItem(child->cell());
        }
    }
    tile->setParentItem(nullptr);
    // Taking the tile out of the scene hands its ownership back, which leaves deleteTile as the
    // one to destroy it.
    if (tile->scene()) tile->scene()->removeItem(tile);
    deleteTile(tile);
}

void CFolderItem::removeCells(const std::vector<CellPtr>& cells) {
    CResourceScene* list = listScene();
    if (!list) return;
    // Selection notices stay off during the whole removal and must be turned on again on both ways
    // out below.
    list->setSelectNotify(false);
    // An entered sub-folder that is about to be removed is closed first.
    for (const CellPtr& cell : cells)
        if (mEnteredFolder && cell == mEnteredFolder->cell()) onExpandSubFolder(mEnteredFolder, false);

    // The place of the current tile is noted before anything is removed, because afterwards
    // neither its index nor its parent can be looked up.
    const CellPtr current = list->getCurrentCell();
    CResItemBase* currentTile = list->getCellItem(current);
    int position = -1;
    CFolderItem* owner = nullptr;
    bool currentRemoved = false;
    for (const CellPtr& cell : cells) {
        if (currentRemoved) break;
        if (cell == current && currentTile) {
            auto* parentFolder = dynamic_cast<CFolderItem*>(currentTile->parentItem());
            if (parentFolder && parentFolder != this) {
                owner = parentFolder;
                position = static_cast<int>(parentFolder->mChildren.indexOf(currentTile));
            } else {
                position = static_cast<int>(mChildren.indexOf(currentTile));
            }
            currentRemoved = true;
        } else if (isFolderCell(cell) && currentTile) {
            CResItemBase* folderTile = list->getCellItem(cell);
            if (folderTile && currentTile->parentItem() == folderTile) {
                // When the current tile goes with its folder, the folder's position counts and
                // owner stays null, so the successor is sought in this folder.
                position = static_cast<int>(mChildren.indexOf(folderTile));
                currentRemoved = true;
            }
        }
    }
    // A current cell without a tile is still gone when it is among the removed cells.
    bool currentWithoutTile = false;
    if (!currentRemoved && current && !currentTile)
        currentWithoutTile = std::find(cells.begin(), cells.end(), current) != cells.end();

    for (const CellPtr& cell : cells) {
        CResItemBase* tile = list->getCellItem(cell);
        if (!tile) continue;
        if (isImageCell(cell)) {
            // Removing an initial tile also records its file name in the storage settings.
            if (tile->isInitial()) {
                auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell);
                auto pack = shortcut ? shortcut->GetPackResource() : nullptr;
                if (pack && pack->GetResource()) {
                    mServices.settings.storage.addNoLoadExamplePicture(
                        QFileInfo(QString::fromStdString(pack->GetResource()->GetFullPath())).fileName());
                }
            }
            if (cell->IsVisible()) {
                auto* parentFolder = dynamic_cast<CFolderItem*>(tile->parentItem());
                if (!parentFolder || parentFolder == this) {
                    removeCell(cell, true);
                } else {
                    parentFolder->removeCell(cell, true);
                    // A sub-folder that has lost its last available child is removed too.
                    if (parentFolder->availableChildCount() == 0 && parentFolder->cell())
                        removeCell(parentFolder->cell(), true);
                }
            } else if (tile->isAvailable()) {
                // A tile whose cell is already invisible is only hidden; it keeps its place in the
                // list and the registry.
                tile->setAvailable(false);
                tile->hide();
            }
        } else if (isFolderCell(cell)) {
            // Only an empty, visible folder is removed as a whole. Any other keeps its tile and
            // drops the children that its cell no longer lists.
            if (cell->GetCount() == 0 && cell->IsVisible())
                removeCell(cell, true);
            else if (auto* folder = dynamic_cast<CFolderItem*>(tile))
                folder->syncChildren(cell->GetCells());
        }
    }

    if (currentRemoved || currentWithoutTile) {
        // The owner may have been removed above, but its deferred deletion means its child list
        // can still be read here.
        CFolderItem* from = owner ? owner : this;
        const int n = static_cast<int>(from->mChildren.size());
        CResItemBase* chosen = nullptr;
        // The tile that slid into the old position becomes current, or else the last one. Of five
        // tiles, removing number 2 selects the former number 3; removing number 4 leaves n = 4 and
        // selects number 3. A current cell without a tile has position -1 and also gets the last.
        if (n > 0) chosen = from->mChildren.at(position >= 0 && position < n ? position : n - 1);
        if (owner) {
            if (chosen) {
                list->setCurrentCell(chosen->cell());
                owner->ensureVisible(chosen->cell(), false);
            } else {
                list->setCurrentCell(nullptr);
                list->setSelectNotify(true);
                relayout(false);
                return;
            }
        } else if (!chosen) {
            list->setCurrentCell(nullptr);
        } else if (auto* folder = dynamic_cast<CFolderItem*>(chosen)) {
            // A folder cannot be the current cell itself, so its first cell stands in, or null if
            // it is empty; scrolling still aims at the folder tile.
            list->setCurrentCell(folder->cell() && folder->cell()->GetCount() ? folder->cell()->At(0)
                                                                              : nullptr);
            ensureVisible(chosen->cell(), false);
        } else {
            list->setCurrentCell(chosen->cell());
            ensureVisible(chosen->cell(), false);
        }
    }
    list->setSelectNotify(true);
    relayout(false);
}

void CFolderItem::syncChildren(const std::vector<CellPtr>& cells) {
    bool anyVisible = false;
    // Works on a copy because removeCell changes mChildren during the loop.
    const QList<CResItemBase*> copy = mChildren;
    for (CResItemBase* child : copy) {
        const CellPtr cell = child->cell();
        if (cell && std::find(cells.begin(), cells.end(), cell) != cells.end()) {
            anyVisible |= cell->IsVisible();
        } else {
            if (cell) removeCell(cell, true);
            // Also drops children without a cell or a registered tile, which removeCell does not
            // handle.
            mChildren.removeAll(child);
        }
    }
    // With no visible child left the folder is hidden and marked unavailable, but not deleted.
    if (!anyVisible) {
        setAvailable(false);
        hide();
    }
}

void CFolderItem::moveCells(CellPtr folder, CellPtr anchor, const std::vector<CellPtr>& cells, bool before) {
    if (folder != mCell) {
        // A move in another folder is passed to the direct sub-folder with that cell; if there is
        // none, nothing happens.
        for (CResItemBase* child : mChildren) {
            auto* sub = dynamic_cast<CFolderItem*>(child);
            if (sub && sub->cell() == folder) {
                sub->moveCells(folder, anchor, cells, before);
                return;
            }
        }
        return;
    }
    for (const CellPtr& cell : cells) {
        // Both positions are searched afresh for each cell, since the previous move may have
        // shifted them.
        int anchorAt = -1, cellAt = -1;
        for (int i = 0; i < mChildren.size(); ++i) {
            if (mChildren[i]->cell() == anchor) anchorAt = i;
            if (mChildren[i]->cell() == cell) cellAt = i;
        }
        if (anchorAt < 0 || cellAt < 0) continue;
        int target = before ? anchorAt : anchorAt + 1;
        // QList::move needs an existing index: with five tiles and the anchor at 4, placing after
        // it gives 5, which is pulled back to 4.
        if (target == mChildren.size()) --target;
        if (cellAt != target) {
            mChildren.move(cellAt, target);
            relayout(true);
        }
    }
}

void CFolderItem::clearChildren() {
    for (CResItemBase* child : mChildren) deleteTile(child);
    mChildren.clear();
    // The entered folder may be among the tiles just scheduled for deletion, so the pointer must
    // not outlive them.
    mEnteredFolder = nullptr;
}

void CFolderItem::closeProject() {
    // Iterates over a copy, as each removal edits the live list. Children without a cell are
    // skipped and only leave the list at the final clear.
    const QList<CResItemBase*> copy = mChildren;
    for (CResItemBase* child : copy) {
        if (!child->cell()) continue;
        if (child->type() == Type) {
            removeCell(child->cell(), true);
        } else if (auto* parentFolder = dynamic_cast<CFolderItem*>(child->parentItem())) {
            parentFolder->removeCell(child->cell(), true);
        } else {
            removeCell(child->cell(), true);
        }
    }
    mChildren.clear();
}

// ---- selection ----

void CFolderItem::selectRange(CellPtr cell) {
    QList<CResItemBase*> mine;
    // Only tiles shown directly under this folder take part; those parented to a sub-folder are
    // left out.
    for (CResItemBase* child : mChildren)
        if (child->parentItem() == this) mine << child;
    // Without a known anchor the range starts at the first tile. A target that is not found leaves
    // the selection unchanged.
    int i = 0, j = -1;
    for (int k = 0; k < mine.size(); ++k) {
        if (mAnchorCell && mine[k]->cell() == mAnchorCell) i = k;
        if (mine[k]->cell() == cell) j = k;
    }
    if (j < 0) return;
    if (CResourceScene* list = listScene()) list->setSelectNotify(false);
    // The range works in both directions: anchor 5 and target 2 select 2 to 5, and all other tiles
    // of this folder are deselected.
    const int lo = std::min(i, j), hi = std::max(i, j);
    for (int k = 0; k < mine.size(); ++k) mine[k]->setSelected(k >= lo && k <= hi);
    if (CResourceScene* list = listScene()) list->setSelectNotify(true);
}

void CFolderItem::reapplySelection(CResItemBase* tile) {
    // Restores the selection of a tile whose own flag says selected while the graphics item has
    // lost that state.
    if (tile->selectedFlag() && !tile->isSelected()) {
        tile->setSelected(true);
        tile->blockSignals(false);
    }
}

// ---- slots ----

void CFolderItem::onItemVisibelChanged() {
    relayout(true);
    markDirty();
}

void CFolderItem::onHeadFolderBackClick() {
    // The folder does not close itself here; the parent that created it listens to this signal and
    // does so in onExpandSubFolder.
    emit floderExpandChanged(this, false);
}

void CFolderItem::onUpHeadFolder() {
    if (mCell) setName(QString::fromStdString(mCell->GetTitle()));
}

void CFolderItem::onResPopMenuSelectSlt(CellPtr cell) {
    CResourceScene* list = listScene();
    if (!list || !cell) return;
    list->selectOnlyCell(cell);
    if (isFolderCell(cell))
        list->setCurrentCell(cell->GetCount() ? cell->At(0) : nullptr);
    else
        list->setCurrentCell(cell);
    ensureVisible(cell, false);
}

void CFolderItem::onResPopMenuUnExpandSlt() {
    if (mEnteredFolder) onExpandSubFolder(mEnteredFolder, false);
}
