/*
 * Shows the cells of a local resource manager as tiles under one root folder tile and keeps both
 * in step. Manager events enter through a static callback, are queued to the scene's thread and
 * end in add, remove and layout calls on the root tile. User actions run the other way: removals
 * and drops only ask the manager or the image service, and tiles change when the resulting event
 * comes back. Scroll position, sliders and root size are settled together in the relayout pass,
 * which both the grid and the strip use.
 */
#include "src/windows/imagelist/CLocalResScene.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "src/app/services/AppServices.h"
#include "src/app/services/SystemHelpers.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/LocalResourceManagerEventParams.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/ui/kit/DroppedFiles.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/LocalFileWatcher.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/EventManager.h"

namespace {

// Gives an empty string when the cell is no ResourceShortcut or has no pack, so callers must test
// for empty before they hand the path to the watcher.
QString resourcePath(const CellPtr& cell) {
    auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell);
    auto pack = shortcut ? shortcut->GetPackResource() : nullptr;
    return pack ? QString::fromStdString(pack->GetPath()) : QString();
}

}  // namespace

// The root tile is created at level 0, which is how selectedTiles tells it from the sub folders.
// Its size signal leads back into relayoutItems, so the guard there has to stay as long as this
// connection does.
CLocalResScene::CLocalResScene(const AppServices& services, QObject* parent)
    : CResourceScene(services, parent) {
    mRoot = new CFolderItem(mServices, nullptr, 0);
    mRoot->setExpand(true, false);
    connect(mRoot, &CResItemBase::sizeChanged, this, [this]() { relayoutItems(false, false); });
    connect(mRoot, &CFolderItem::sig_verOffsetChanged, this, [this](int v) {
        // The scroll position is stored before the slider moves, so whatever reacts to the
        // slider's value already finds the new position. Only the slider of the current mode is
        // moved: vertical for the grid, horizontal for the strip.
        setScrollPos(v);
        if (QSlider* slider = listExpanded() ? verSlider() : horSlider()) slider->setValue(v);
    });
    mWatcher = new LocalFileWatcher(this);
    connect(mWatcher, &LocalFileWatcher::localFileMiss, this, &CLocalResScene::onLocalFileMiss);
    connect(mWatcher, &LocalFileWatcher::localFolderMiss, this, &CLocalResScene::onLocalFolderMiss);
    connect(mRoot, &CFolderItem::sig_ItemSelectChanged, this, &CResourceScene::onItemSelectChanegd);
    addItem(mRoot);
}

CLocalResScene::~CLocalResScene() {
    // Waits for a listener call in flight; later events no longer reach this scene.
    if (mManager && mManager->GetEventSender()) mManager->GetEventSender()->RemoveByUserData(this);
    if (mMenu) delete mMenu;
    // The tiles go with the scene; the root's children list must not outlive them.
    disconnect(mRoot, nullptr, this, nullptr);
}

// A manager set on this scene wins over the one the base class supplies.
std::shared_ptr<LocalResourceManager> CLocalResScene::resourceManager() const {
    return mManager ? mManager : CResourceScene::resourceManager();
}

// The user data must be the scene pointer that setResourceManager registered. An event of another
// type becomes a null pointer, which onResourceChanged ignores. The slot is found by its name at
// run time, so renaming it means changing the string here too.
void CLocalResScene::relayEvent(void* userData, std::shared_ptr<EventParams> event) {
    auto params = std::dynamic_pointer_cast<LocalResourceManagerEventParams>(event);
    // Posted to the scene's thread; Qt drops posted calls of an object that is destroyed.
    QMetaObject::invokeMethod(static_cast<CLocalResScene*>(userData), "onResourceChanged",
                              Qt::QueuedConnection, Q_ARG(LocalResourceManagerEventParamsPtr, params));
}

// A null manager or the one already in use changes nothing. The listener leaves the old manager
// before the new one is stored, otherwise the old model's events would still reach these tiles.
// Only the root cell is bound here; initRootFolder adds the tiles below it.
void CLocalResScene::setResourceManager(std::shared_ptr<LocalResourceManager> manager) {
    if (!manager || manager == mManager) return;
    if (mManager && mManager->GetEventSender()) mManager->GetEventSender()->RemoveByUserData(this);
    mManager = std::move(manager);
    mManager->GetEventSender()->Add(&CLocalResScene::relayEvent, this, "resourcechange");
    CellPtr root = mManager->GetRootFolder();
    mRoot->setCell(root);
    addCellItem(mRoot, root);
}

// Rebuilds the tile tree from nothing: the cell map and the old children go before the new root
// cell is set. A null folder is accepted and leaves the root without children.
void CLocalResScene::initRootFolder(CellPtr rootFolder) {
    clearCellMap();
    mRoot->clearChildren();
    mRoot->setMode(mServices.settings.view.getResMode(), true);
    mRoot->setCell(rootFolder);
    addCellItem(mRoot, rootFolder);
    mServices.events.announceResViewSelect(getFolderCell());
    if (rootFolder) {
        for (const CellPtr& cell : rootFolder->GetCells()) {
            // The relayout flag is off for each cell, so a folder of 500 cells costs one layout
            // after the loop instead of 500.
            mRoot->addCell(cell, false, false, true);
            watchCell(cell);
        }
    }
    mRoot->relayout(false);
}

// Looks one level into a folder and no deeper: its direct ProjectResource children are watched, a
// folder inside it is not. Cells without a path are skipped.
void CLocalResScene::watchCell(const CellPtr& cell) {
    if (!cell) return;
    if (cell->GetType() == "LocalResourceFolder") {
        for (const CellPtr& child : cell->GetCells())
            if (std::dynamic_pointer_cast<ProjectResource>(child)) {
                const QString path = resourcePath(child);
                if (!path.isEmpty()) mWatcher->addWatchPath(path);
            }
    } else if (std::dynamic_pointer_cast<ProjectResource>(cell)) {
        const QString path = resourcePath(cell);
        if (!path.isEmpty()) mWatcher->addWatchPath(path);
    }
}

void CLocalResScene::resetFilter() {
    emit sig_screneClearFilter();
    mRoot->setFilter(ResFilter{}, false);
}

CellPtr CLocalResScene::getFolderCell() const {
    return mRoot->currentFolderCell();
}

CellPtr CLocalResScene::shownFolder() const {
    return getFolderCell();
}

// Runs on the scene's thread. The filter is dropped before the event is applied, so tiles are
// added to and removed from an unfiltered list.
void CLocalResScene::onResourceChanged(LocalResourceManagerEventParamsPtr event) {
    if (!event) return;
    resetFilter();
    switch (event->type) {
        case LocalResourceManagerEventParams::FolderAdded:
            mRoot->addCell(event->folder, true, false, false);
            // Remembers the first folder or resource since the last LoadFinished, which is the one
            // scrolled into view when the load ends.
            if (!mFirstOfLoad) mFirstOfLoad = event->folder;
            break;
        case LocalResourceManagerEventParams::ResourceAdded: {
            mServices.exports.setExportStarted(true);
            ++mAddedCount;
            // Laying out on every added resource would be slow in a large import, so it happens on
            // each third one, on the first ever, and when the owner changes. Five resources of one
            // folder in a fresh scene give true, false, true, false, false; LoadFinished lays out
            // whatever is left.
            bool relayout = mAddedCount % 3 == 0 || !mLastAdded;
            if (!relayout && event->cell) relayout = event->cell->GetOwner() != mLastAdded->GetOwner();
            mLastAdded = event->cell;
            if (!mFirstOfLoad) mFirstOfLoad = event->cell;
            if (event->flag) watchCell(event->cell);
            emit resourceAddedLayout(relayout);
            // The third argument is true only for the first resource after a load has finished, or
            // after construction. It is cleared right after, so one load selects at most one new
            // tile.
            mRoot->addCell(event->cell, relayout, mSelectNextAdded, false);
            mSelectNextAdded = false;
            break;
        }
        case LocalResourceManagerEventParams::ResourcesRemoved:
            mRoot->removeCells(event->cells);
            relayoutItems(false, false);
            emit sig_upScrene();
            mWatcher->removeWatchPaths(event->paths);
            break;
        case LocalResourceManagerEventParams::LoadFinished:
            // Prepares the next load: selection is armed again and the count restarts. The layout
            // must be done before ensureVisible, because the last added tiles may not have been
            // placed yet.
            mSelectNextAdded = true;
            mAddedCount = 0;
            relayoutItems(false, false);
            mRoot->relayout(false);
            mRoot->ensureVisible(mFirstOfLoad, false);
            mFirstOfLoad.reset();
            break;
        default:
            break;
    }
}

void CLocalResScene::relayoutItems(bool sizeChanged, bool revealCurrent) {
    // The root's size change while it is being laid out comes back here; the running pass
    // already reads the new size, and nesting could recurse without end.
    if (!mRoot) return;
    // A nested request only leaves a mark, and its two arguments are dropped. The running call
    // picks the mark up after its pass.
    if (mRelayouting) {
        mRelayoutAgain = true;
        return;
    }
    mRelayouting = true;
    // A size change of the root during the pass gives the sliders one more pass, not a nested one.
    for (int pass = 0; pass < 3; ++pass) {
        // Cleared before the pass so that the mark tells of requests made during this pass alone.
        // The limit of three passes ends the loop even if the root's size keeps changing.
        mRelayoutAgain = false;
        // Both flags count in the first pass only. Later passes just settle the sliders and must
        // not send widthChanged or reveal the current tile again.
        relayoutPass(pass == 0 && sizeChanged, pass == 0 && revealCurrent);
        if (!mRelayoutAgain) break;
    }
    mRelayouting = false;
}

// The grid takes the scene's width and scrolls down, the strip takes its height and scrolls
// sideways. In both modes the root stays at the origin and the scrolling is done by its offset, so
// the root's size must be set before the slider range is worked out from it.
void CLocalResScene::relayoutPass(bool sizeChanged, bool revealCurrent) {
    const double s = scrollPos();
    if (listExpanded()) {
        emit sendHorLRBtnState(false, false, false);
        mRoot->setWidthIfChanged(width());
        mRoot->setScrollOffset(static_cast<int>(s), true);
        if (sizeChanged) emit mRoot->widthChanged();
        if (mRoot->pos() != QPointF(0, 0)) mRoot->setItemPos(QPointF(0, 0));
        if (QSlider* slider = verSlider()) {
            const int H = static_cast<int>(mRoot->itemHeight());
            // An overflow of up to 2 pixels counts as fitting, which keeps rounding from showing a
            // slider. With a root 1000 high in a scene of 700 the range is 300; at 702 it is 0 and
            // the slider is hidden.
            const int range = H - height() > 2 ? static_cast<int>(H - height()) : 0;
            if (slider->maximum() != range) slider->setRange(0, range);
            // When the content has shrunk, the old position may lie past the end: 400 with a new
            // maximum of 300 is pulled back to 300.
            if (s > slider->maximum()) setScrollPos(slider->maximum());
            slider->setVisible(slider->maximum() != 0);
        }
        mRoot->setGridMode(true, revealCurrent);
    } else {
        mRoot->setHeightIfChanged(height());
        mRoot->setScrollOffset(static_cast<int>(s), true);
        if (sizeChanged) emit mRoot->widthChanged();
        if (mRoot->pos() != QPointF(0, 0)) mRoot->setItemPos(QPointF(0, 0));
        if (QSlider* slider = horSlider()) {
            const int W = static_cast<int>(mRoot->itemWidth());
            const int range = W - width() > 2 ? static_cast<int>(W - width()) : 0;
            if (slider->maximum() != range) slider->setRange(0, range);
            if (s > slider->maximum()) setScrollPos(slider->maximum());
            slider->setVisible(slider->maximum() != 0);
            if (slider->value() != static_cast<int>(scrollPos()))
                slider->setValue(static_cast<int>(scrollPos()));
            // Read again because the position may just have been clamped. For a root 1200 wide in
            // a scene of 800 the range is 400: at 0 only the right arrow is enabled, at 400 only
            // the left one.
            const double pos = scrollPos();
            emit sendHorLRBtnState(range != 0, pos != 0, pos != range);
        }
        mRoot->setGridMode(false, revealCurrent);
    }
}

// ---- context menu ----

QList<CResItemBase*> CLocalResScene::selectedTiles() const {
    // Leaves out the root and the folder whose contents are being shown. Both are containers of
    // the visible tiles, and acting on them would hit the whole list instead of the picked
    // entries.
    QList<CResItemBase*> tiles;
    const CellPtr shown = getFolderCell();
    for (QGraphicsItem* item : selectedItems()) {
        if (auto* image = dynamic_cast<CResShortcutItem*>(item))
            tiles << image;
        else if (auto* folder = dynamic_cast<CFolderItem*>(item);
                 folder && folder->level() > 0 && folder->cell() != shown)
            tiles << folder;
    }
    return tiles;
}

// Falls back to the current tile when nothing is selected; the list is empty when there is no
// current tile either.
QList<CResItemBase*> CLocalResScene::takenTiles() const {
    QList<CResItemBase*> taken = selectedTiles();
    if (taken.isEmpty()) {
        if (CResItemBase* current = getCellItem(getCurrentCell())) taken << current;
    }
    return taken;
}

void CLocalResScene::popMenuEvent(QGraphicsSceneMouseEvent* event) {
    // A menu left from an earlier call is released with deleteLater, since it may still be inside
    // its own event handling.
    if (mMenu) {
        mMenu->deleteLater();
        mMenu = nullptr;
    }
    QMenu* menu = nullptr;
    UIStyle::getInstance()->createMenu(&menu, getScale(), QStringLiteral("base"));
    if (!menu) return;
    mMenu = menu;
    const QList<CResItemBase*> taken = takenTiles();
    // The number stored with each entry is the key that onMenuAction switches on, so both places
    // must change together.
    auto add = [menu](const QString& text, int data) { menu->addAction(text)->setData(data); };
    if (mRoot->hasEnteredFolder()) add(tr("Back"), 2);
    if (taken.size() == 1) {
        if (taken.first()->type() == CFolderItem::Type)
            add(tr("Expand"), 0);
        else if (taken.first()->type() == CResShortcutItem::Type && taken.first()->cell() &&
                 taken.first()->cell()->Exists())
            add(tr("Show in File Manager"), 11);
    }
    // The bulk entries appear when either this scene's manager or the image service has something
    // listed.
    const bool anyListed = mManager && mManager->GetRootFolder() && mManager->GetRootFolder()->GetCount() > 0;
    if (anyListed || (mServices.images.getLocalResources() > 0)) {
        add(tr("Remove Selected"), 14);
        add(tr("Select All"), 15);
        add(tr("Clear All"), 16);
    }
    connect(menu, &QMenu::triggered, this, &CLocalResScene::onMenuAction);
    const QPointF p = event->scenePos();
    // Rounds to the nearest pixel with halves away from zero, because the cast alone cuts toward
    // zero: 10.6 becomes 11 and -10.6 becomes -11.
    const QPoint at(static_cast<int>(p.x() + (p.x() >= 0 ? 0.5 : -0.5)),
                    static_cast<int>(p.y() + (p.y() >= 0 ? 0.5 : -0.5)));
    QWidget* widget = event->widget();
    menu->exec(widget ? widget->mapToGlobal(at) : at);
    // The menu runs its own event loop in exec, during which closeContextMenu may have released it
    // and cleared the pointer. The comparison keeps this call from touching a menu that is no
    // longer its own.
    if (mMenu == menu) {
        menu->deleteLater();
        mMenu = nullptr;
    }
}

void CLocalResScene::onMenuAction(QAction* action) {
    if (!action) return;
    switch (action->data().toInt()) {
        case 0: {
            const QList<CResItemBase*> tiles = selectedTiles();
            if (!tiles.isEmpty())
                if (auto* folder = dynamic_cast<CFolderItem*>(tiles.first()))
                    mRoot->onExpandSubFolder(folder, true);
            break;
        }
        case 2:
            if (mRoot->enteredFolder()) mRoot->onExpandSubFolder(mRoot->enteredFolder(), false);
            break;
        case 11: {
            const QList<CResItemBase*> tiles = selectedTiles();
            // The file shown is that of the single selected tile; with none or several selected,
            // the current tile decides. An empty path opens nothing.
            QString path;
            if (tiles.size() == 1)
                path = tiles.first()->itemPath();
            else if (CResItemBase* current = getCellItem(getCurrentCell()))
                path = current->itemPath();
            if (!path.isEmpty()) SystemHelpers::showInExplorer(path);
            break;
        }
        case 14:
            // The three bulk entries only send signals, so the scene removes and selects nothing
            // by itself here.
            emit sig_sendClearSelectRes();
            break;
        case 15:
            emit sig_sendSelectAllRes();
            break;
        case 16:
            emit sig_sendClearAllRes();
            break;
        default:
            break;
    }
}

void CLocalResScene::closeContextMenu() {
    if (mMenu) {
        mMenu->close();
        mMenu->deleteLater();
        mMenu = nullptr;
    }
}

// ---- removal and selection ----

void CLocalResScene::removeSelected() {
    // Only asks the manager; the tiles go when its ResourcesRemoved event arrives.
    if (!mManager) return;
    const CellPtr folder = std::dynamic_pointer_cast<LocalResourceFolder>(getFolderCell());
    std::vector<CellPtr> cells;
    for (CResItemBase* tile : selectedTiles())
        if (tile->cell()) cells.push_back(tile->cell());
    if (cells.empty()) {
        const CellPtr current = getCurrentCell();
        if (current) {
            const CellPtr owner = current->GetOwner();
            // Without a selection the current cell stands in. If it lies in a sub folder that is
            // not the one shown, the whole folder is taken: for a current clip of folder A seen
            // from the root, A is removed. Inside A, only the clip is.
            cells.push_back(!owner || owner == getFolderCell() ? current : owner);
        }
    }
    if (cells.empty()) return;
    mManager->RemoveResources(cells, folder);
}

void CLocalResScene::removeAll() {
    if (!mManager) return;
    const CellPtr shown = getFolderCell();
    const CellPtr folder = std::dynamic_pointer_cast<LocalResourceFolder>(shown);
    std::vector<CellPtr> cells;
    // Inside an entered folder, the folder's own cell is handed over rather than a list of its
    // contents. Otherwise every cell of the shown folder goes.
    if (mRoot->enteredFolder())
        cells.push_back(mRoot->enteredFolder()->cell());
    else if (shown)
        cells = shown->GetCells();
    if (cells.empty()) return;
    mManager->RemoveResources(cells, folder);
}

void CLocalResScene::selectAll() {
    // Qt ignores the call for items without the selectable flag.
    for (QGraphicsItem* item : items()) item->setSelected(true);
}

void CLocalResScene::setItemZoom(int zoom) {
    mRoot->setTileWidth(zoom);
    emit sig_upScrene();
}

bool CLocalResScene::itemHitTest(const QPointF& scenePos) {
    return mRoot->subFolderLabelAt(scenePos, mRoot->pos()) != nullptr;
}

void CLocalResScene::selectListChanged() {
    // Depends on whether the root has any tiles, not on whether one is selected.
    mServices.events.announceDelResEnabeld(!mRoot->children().isEmpty());
}

void CLocalResScene::currentItemLeave(CResItemBase* tile) {
    if (!tile || !tile->cell()) return;
    const CellPtr owner = tile->cell()->GetOwner();
    // A tile directly under the root carries its own highlight, so it is the one deselected and
    // redrawn.
    if (owner == mRoot->cell()) {
        if (tile->isSelected()) tile->setSelected(false);
        tile->markDirty();
        return;
    }
    auto* folder = dynamic_cast<CFolderItem*>(getCellItem(owner));
    // A tile in a folder that is not entered is represented by that folder's tile, which therefore
    // loses the selection as well. If the folder is entered, or has no tile, the clip's own tile
    // is handled.
    if (folder && folder != mRoot->enteredFolder()) {
        if (folder->isSelected()) folder->setSelected(false);
        folder->update();
        tile->markDirty();
    } else {
        if (tile->isSelected()) tile->setSelected(false);
        tile->markDirty();
    }
}

void CLocalResScene::currentItemEnter(CResItemBase* tile) {
    // A null tile means there is no current one any more, and listeners are told so with a null
    // cell.
    if (!tile) {
        mServices.events.announcePlayerResSelect(nullptr);
        return;
    }
    mServices.events.announcePlayerResSelect(tile->cell());
    const CellPtr owner = tile->cell() ? tile->cell()->GetOwner() : nullptr;
    if (owner == mRoot->cell()) {
        tile->markDirty();
        return;
    }
    auto* folder = dynamic_cast<CFolderItem*>(getCellItem(owner));
    // Same choice as in currentItemLeave: the closed folder is redrawn for its clip, an entered
    // one leaves that to the clip's tile.
    if (folder && folder != mRoot->enteredFolder())
        folder->update();
    else
        tile->markDirty();
}

void CLocalResScene::scaleChangedEvent(double scale) {
    mRoot->setDpiScale(scale);
}

void CLocalResScene::onSelectResourceSlt(CellPtr cell) {
    updateCellItems(cell);
}

// ---- drops and missing files ----

void CLocalResScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Drops with the Resource format, without URLs or during a drop lock are left unaccepted and
    // give no message.
    if (!data || data->hasFormat(QStringLiteral("Resource")) || !data->hasUrls() || isDropLocked()) return;
    // Only local files and folders can be imported; other URLs are skipped.
    const QStringList paths = DroppedFiles::localPaths(data);
    if (paths.isEmpty()) {
        mServices.dialogs.showMessage(tr("Add file failed"), tr("Only local files and folders can be added."),
                                      QString(), {tr("OK")}, 0);
        return;
    }
    event->acceptProposedAction();
    // Null when the shown cell is not a LocalResourceFolder; it is passed on as it is.
    auto destination = std::dynamic_pointer_cast<LocalResourceFolder>(getFolderCell());
    // The image service loads for its own manager. A scene over a different manager has to load
    // into that one, or the files would land in the wrong list.
    if (mServices.images.getLocalResourceManager() == mManager) {
        mServices.images.loadFiles(paths, destination, false);
    } else if (mManager) {
        std::vector<std::string> files;
        for (const QString& path : paths) files.push_back(path.toStdString());
        mManager->LoadFiles(std::move(files), 8000, 8000, destination, false, nullptr, nullptr);
    }
}

void CLocalResScene::onLocalFileMiss(QString filePath) {
    std::vector<std::string> paths;
    {
        QMutexLocker lock(&mPendingMutex);
        // Paths are collected without duplicates, then copied and cleared under one lock, so each
        // waiting path is taken by exactly one call. The lock is released before checkMissing,
        // because the mutex is not recursive and a call back into this slot would block forever.
        if (!mPendingMissing.contains(filePath)) mPendingMissing << filePath;
    }
    {
        QMutexLocker lock(&mPendingMutex);
        for (const QString& path : mPendingMissing) paths.push_back(path.toStdString());
        mPendingMissing.clear();
    }
    checkMissing(paths, false);
}

void CLocalResScene::onLocalFolderMiss(QStringList folders) {
    std::vector<std::string> paths;
    for (const QString& path : folders) paths.push_back(path.toStdString());
    checkMissing(paths, true);
}

void CLocalResScene::checkMissing(const std::vector<std::string>& paths, bool isFolder) {
    if (mServices.images.getLocalResourceManager() == mManager)
        mServices.images.onLocalResourceMissing(paths, isFolder);
    // A scene shown over a manager of its own asks that manager directly.
    else if (mManager && !paths.empty())
        mManager->CheckMissingResources(paths, isFolder, nullptr, nullptr);
}
