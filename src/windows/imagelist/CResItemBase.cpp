/*
 * Holds what the list's tiles have in common: the cell with its cached path, kind, duration and
 * index, the size, and the selected and in-view states. Cell data is copied once by setCell and
 * refreshed on request, while Qt's item notifications drive selection and visibility. Changes that
 * affect the look set the dirty flag, and most paths also ask for a repaint.
 */
#include "src/windows/imagelist/CResItemBase.h"

#include <cmath>

#include <QGraphicsScene>

#include "src/model/effectmodel/Resource.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"

namespace {

int kindOfType(int type) {
    switch (type) {
        case kResourceVideo:
            return TileVideo;
        case kResourceAudio:
            return TileAudio;
        case kResourceImage:
            return TileImage;
        case kResourceText:
            return TileText;
        default:
            return TileOther;
    }
}

}  // namespace

CResItemBase::CResItemBase(QObject* parent) : QObject(parent) {
    // Without this flag Qt does not send the scene position changes that the in-view test in
    // itemChange relies on.
    setFlag(QGraphicsItem::ItemSendsScenePositionChanges);
}

void CResItemBase::setSize(const QSizeF& size) {
    if (size == mSize) return;
    const QSizeF old = mSize;
    // Must come before the new size is stored, since the scene still needs the old bounds.
    prepareGeometryChange();
    mDirty = true;
    mSize = size;
    mBaseSize = size;
    emit sizeChanged();
    // Changes of one pixel or less send sizeChanged alone: 100 to 101 is quiet, 100 to 102 also
    // sends widthChanged.
    if (std::abs(size.width() - old.width()) > 1) emit widthChanged();
    if (std::abs(size.height() - old.height()) > 1 && mHeightNotify) emit heightChanged();
}

void CResItemBase::setName(const QString& name) {
    if (name == mName) return;
    mName = name;
    update();
}

void CResItemBase::notifySelectChanged(CellPtr cell, bool selected) {
    mDirty = true;
    emit selectChanged(cell, selected);
}

void CResItemBase::setCell(CellPtr cell) {
    mCell = std::move(cell);
    // A null cell leaves the path, kind and index of the previous one in place.
    if (mCell) refreshInfo();
}

void CResItemBase::setDpiScale(const double& scale) {
    mScale = scale;
    updateScaledPixmaps();
    mDirty = true;
    update();
}

bool CResItemBase::paintDragImage(QPainter*, CellPtr, const QRect&, int, int, int) {
    return false;
}

void CResItemBase::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void CResItemBase::setItemPos(const QPointF& p) {
    if (p == pos()) return;
    setPos(p);
    emit posChanged();
}

void CResItemBase::markDirty() {
    mDirty = true;
    update();
}

void CResItemBase::setSelectedQuiet(bool selected, bool notify) {
    mSelectedFlag = selected;
    // With notify off, itemChange still updates the flag and marks the tile dirty, but
    // selectChanged does not get out.
    if (!notify) blockSignals(true);
    setSelected(selected);
    blockSignals(false);
}

void CResItemBase::setDropHint(int hint) {
    if (hint == mDropHint) return;
    mDropHint = hint;
    markDirty();
}

QString CResItemBase::itemPath() const {
    if (mCell && mCell->GetType() == "LocalResource") {
        // Asks the pack each time, so a changed path is seen at once; the cached path serves other
        // cells and shortcuts without a pack.
        if (auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(mCell)) {
            if (auto pack = shortcut->GetPackResource()) return QString::fromStdString(pack->GetPath());
        }
    }
    return mPath;
}

void CResItemBase::refreshInfo() {
    if (!mCell) return;
    if (mCell->GetType() == "LocalResource") {
        if (auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(mCell)) {
            if (auto pack = shortcut->GetPackResource()) {
                mPath = QString::fromStdString(pack->GetPath());
                if (const auto& resource = pack->GetResource())
                    mDuration = static_cast<double>(resource->GetDefaultDuration());
            }
        }
        mSecondKind = 10;
    }
    mKind = tileKindOf(mCell);
    mIndex = mCell->GetIndex();
}

void CResItemBase::refreshIndex() {
    if (mCell) mIndex = mCell->GetIndex();
}

int CResItemBase::tileKindOf(const CellPtr& cell) {
    // A missing cell, pack or resource gives TileOther, so callers need no null check. A folder is
    // classed by its folder type through the same mapping as a single resource.
    if (!cell) return TileOther;
    const std::string type = cell->GetType();
    if (type == "LocalResource") {
        auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell);
        auto pack = shortcut ? shortcut->GetPackResource() : nullptr;
        if (!pack || !pack->GetResource()) return TileOther;
        return kindOfType(pack->GetResource()->GetType());
    }
    if (type == "LocalResourceFolder") {
        auto folder = std::dynamic_pointer_cast<LocalResourceFolder>(cell);
        return folder ? kindOfType(folder->GetFolderType()) : TileOther;
    }
    return TileOther;
}

QVariant CResItemBase::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Only items of this one type report visibility. The bounds grow above and below, not
    // sideways: at scale 1.5 the margin is 30, so a tile ending 25 above the scene rectangle
    // already counts as in view. The signal is sent only when the answer changes.
    if (change == ItemScenePositionHasChanged && scene() && type() == UserType + 5) {
        const double margin = 20 * mScale;
        const QRectF widened = sceneBoundingRect().adjusted(0, -margin, 0, margin);
        const bool inView = widened.intersects(scene()->sceneRect());
        if (inView != mInView) {
            mInView = inView;
            emit visiableChanged(this);
        }
    } else if (change == ItemSelectedHasChanged) {
        if (mSelectable) {
            mSelectedFlag = value.toBool();
            notifySelectChanged(mCell, mSelectedFlag);
        } else {
            // An unselectable tile reports itself as not selected, whatever Qt's new value is.
            mSelectedFlag = false;
            notifySelectChanged(mCell, false);
        }
    }
    return QGraphicsItem::itemChange(change, value);
}
