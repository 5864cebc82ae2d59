/*
 * Paints one image tile from a cached pixmap and turns mouse input into selection changes. A state
 * change marks the tile dirty; the next paint calls rebuildCache, which draws the card and outline
 * and, when the thumbnail does not match the wanted box, asks a worker for one. The result comes
 * back through a callback that marks the tile dirty again. Presses, drags and clicks go through
 * the scene, which owns the current cell and the selection, and the item mouse lock keeps the
 * scene's rubber band away while a tile is held.
 */
#include "src/windows/imagelist/CResShortcutItem.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>

#include "src/model/effectmodel/HostImage.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/imagelist/CResourceScene.h"
#include "src/windows/imagelist/ThumbnailMaker.h"

namespace {
const char* const kCheckMark = ":/res/svg/reswidget/Gou.svg";

QPen outlinePen(const QColor& colour, int width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}
}  // namespace

CResShortcutItem::CResShortcutItem(CellPtr cell, QObject* parent) : CResItemBase(parent) {
    // Without this Qt delivers no hover events and the three hover handlers below would not run.
    setAcceptHoverEvents(true);
    // Qt keeps the painted result as well, so a changed look appears only after an update of the
    // item, not merely by setting a flag.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setFlag(QGraphicsItem::ItemIsSelectable);
    setCell(std::move(cell));
    mCheck = svg2Pixmap(kCheckMark, 1.0);
}

void CResShortcutItem::updateScaledPixmaps() {
    mCheck = svg2Pixmap(kCheckMark, mScale);
}

std::shared_ptr<HostImage> CResShortcutItem::hostImage() const {
    // The cast gives null for an empty cell and for a cell of another kind, so callers must expect
    // null.
    auto project = std::dynamic_pointer_cast<ProjectResource>(mCell);
    return project ? project->GetHostImage() : nullptr;
}

QSize CResShortcutItem::sourceSize(bool* found) const {
    std::shared_ptr<HostImage> host = hostImage();
    // Reports whether there is a host image, not whether a size could be read; a caller has to
    // check the returned size separately.
    if (found) *found = host != nullptr;
    if (!host) return {};
    QString path = QString::fromStdString(host->GetFilePath());
    // Before the host image holds pixels or a file, the header of the listed file gives the size.
    if (path.isEmpty()) path = itemPath();
    return ThumbnailMaker::sourceSize(host, path);
}

void CResShortcutItem::setStripMode(bool strip) {
    if (strip == mStrip) return;
    mStrip = strip;
    markDirty();
}

void CResShortcutItem::setImageRotation(int degrees) {
    if (degrees == mRotation) return;
    mRotation = degrees;
    mThumb = QImage();
    mThumbKey = QSize();
    markDirty();
}

bool CResShortcutItem::sceneCurrent() const {
    auto* list = dynamic_cast<CResourceScene*>(scene());
    // Compares the shared pointers, so two cells describing the same file are still different. The
    // test of mCell keeps a tile without a cell from matching a scene without a current cell.
    return list && mCell && list->getCurrentCell() == mCell;
}

void CResShortcutItem::requestThumbnail(const QSize& inner, qreal dpr) {
    // The worker's box is in device pixels: an inner area of 100 by 80 at a ratio of 1.5 gives 150
    // by 120.
    const QSize target = (QSizeF(inner) * dpr).toSize();
    // A box already asked for is not queued again, so repaints for hover or selection while the
    // worker is busy start no further jobs.
    if (target.isEmpty() || target == mRequested) return;
    std::shared_ptr<HostImage> host = hostImage();
    QString path = host ? QString::fromStdString(host->GetFilePath()) : QString();
    if (path.isEmpty()) path = itemPath();
    // Leaves before mRequested is set, so a later rebuild can ask again once there is something to
    // load.
    if (!host && path.isEmpty()) return;
    mRequested = target;
    // Marks this request as the newest. If a tile is resized twice in a row, results carry 1 and
    // 2; when result 1 arrives after the second request it no longer equals mGeneration and is
    // dropped.
    const quint64 generation = ++mGeneration;
    ThumbnailMaker::Request request{host, path, target, mRotation};
    ThumbnailMaker::makeAsync(QThreadPool::globalInstance(), this, std::move(request),
                              [this, generation, target](QImage image) {
                                  if (generation != mGeneration || image.isNull()) return;
                                  mThumb = std::move(image);
                                  // Stores the box that was asked for, not the image's own size. A
                                  // fitted picture may be smaller than the box on one side, and
                                  // comparing its size would never match.
                                  mThumbKey = target;
                                  markDirty();
                              });
}

void CResShortcutItem::rebuildCache(const QRectF& rect, qreal dpr) {
    const QSize size(static_cast<int>(rect.width()), static_cast<int>(rect.height()));
    // Allocated in device pixels, then given the ratio, so the drawing below can use logical
    // coordinates and still be sharp.
    mCache = QPixmap(size * dpr);
    mCache.setDevicePixelRatio(dpr);
    mCache.fill(Qt::transparent);
    QPainter painter(&mCache);
    // The mouse and hover handlers test against this rectangle. Until the first rebuild it is null
    // and contains no point, so the tile ignores presses.
    mHitRect = rect.adjusted(2, 2, -2, -2);
    const QRectF inner = mHitRect.adjusted(1, 1, -1, -1);
    const double radius = 4 * mScale;
    // The clip must be lifted again before the outline is drawn: the outline runs along the edge
    // of the inner area and half of its width lies outside the clip.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(inner, radius, radius);
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.fillRect(inner, mStrip ? QColor(19, 19, 20) : QColor(49, 49, 49));
    const QSize innerSize = inner.size().toSize();
    if (mThumbKey != (QSizeF(innerSize) * dpr).toSize()) requestThumbnail(innerSize, dpr);
    if (!mThumb.isNull()) {
        // The ratio is set on a copy, leaving mThumb as the worker delivered it. While a new size
        // is being made, the previous thumbnail goes on being drawn here.
        QImage shown = mThumb;
        shown.setDevicePixelRatio(dpr);
        const QSizeF logical = QSizeF(shown.size()) / dpr;
        // Centres the picture: an inner width of 100 and a logical picture width of 60 leave 20 on
        // each side.
        const int x = static_cast<int>(inner.x() + (inner.width() - logical.width()) / 2);
        const int y = static_cast<int>(inner.y() + (inner.height() - logical.height()) / 2);
        painter.drawImage(QPointF(x, y), shown);
    } else {
        painter.fillRect(inner, QColor(49, 49, 49));
    }
    painter.restore();

    mCurrent = sceneCurrent();
    QColor outer;
    // Current wins over selected, and hover counts only when neither holds. In the remaining case
    // the colour stays invalid, which means no outline.
    if (isSelected() || mCurrent)
        outer = mCurrent ? QColor(255, 189, 0) : QColor(224, 224, 224);
    else if (mHover)
        outer = QColor(178, 178, 178);
    if (outer.isValid()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(outlinePen(outer, 2));
        painter.drawRoundedRect(mHitRect.adjusted(1, 1, -1, -1), radius, radius);
        painter.setPen(outlinePen(QColor(53, 53, 53, 80), 1));
        painter.drawRoundedRect(mHitRect.adjusted(3, 3, -3, -3), radius, radius);
    }
    mDirty = false;
}

void CResShortcutItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF rect = option ? QRectF(option->exposedRect) : boundingRect();
    const QRectF area = rect.isEmpty() ? boundingRect() : boundingRect();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool selectedNow = option && (option->state & QStyle::State_Selected);
    if (selectedNow != isSelected()) mDirty = true;
    // Besides the dirty flag, a changed device pixel ratio forces a rebuild, as when the window
    // moves to a screen with another scaling.
    if (mDirty || mCache.isNull() || !qFuzzyCompare(mCache.devicePixelRatio(), dpr)) rebuildCache(area, dpr);
    painter->drawPixmap(QPointF(0, 0), mCache);
    // Asked on each paint, since the check mark is drawn over the cache and can appear or vanish
    // without a rebuild.
    mCurrent = sceneCurrent();
    if (mCurrent && !mCheck.isNull()) {
        const QSizeF check = QSizeF(mCheck.size()) / mCheck.devicePixelRatio();
        // Bottom right corner. At scale 1 a hit rectangle 100 wide and a mark 16 wide give x = 80;
        // since the rectangle starts at 2, the mark ends 6 before its right edge.
        painter->drawPixmap(QPointF(mHitRect.width() - check.width() - 4 * mScale,
                                    mHitRect.height() - check.height() - 4 * mScale),
                            mCheck);
    }
    if (mDropHint == 1 || mDropHint == 2) {
        const int w = static_cast<int>(mSize.width());
        const int h = static_cast<int>(mSize.height());
        // Hint 1 tints the left third, hint 2 the right. Integer division comes first: a width of
        // 100 gives thirds of 33, the right one starting at 66.
        const QRect third = mDropHint == 1 ? QRect(0, 0, w / 3, h) : QRect(w / 3 * 2, 0, w / 3, h);
        painter->fillRect(third, QColor(255, 0, 0, 125));
    }
}

void CResShortcutItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    mHover = mHitRect.contains(event->pos());
    QGraphicsItem::hoverEnterEvent(event);
    markDirty();
}

void CResShortcutItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const bool inside = mHitRect.contains(event->pos());
    // Only crossing the edge changes the look, so moves within the tile cause no rebuild.
    if (inside == mHover) return;
    mHover = inside;
    markDirty();
}

void CResShortcutItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    mHover = false;
    mDirty = true;
    QGraphicsItem::hoverLeaveEvent(event);
}

void CResShortcutItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!mHitRect.contains(event->pos())) {
        // An ignored press is not kept by this tile, so one in the margin around the card can
        // still start the scene's rubber band.
        event->ignore();
        return;
    }
    if (auto* list = dynamic_cast<CResourceScene*>(scene())) {
        if (event->button() == Qt::RightButton) {
            // A right press on a tile that is already selected leaves a multiple selection intact
            // for the context menu.
            if (!isSelected()) list->selectOnlyCell(mCell);
        } else if (event->button() == Qt::LeftButton) {
            // The scene checks this lock right after handing the press to the tiles and then
            // starts no rubber band. The release handler clears it.
            list->setItemMouseLock(true);
            mPressed = true;
            mPressPos = event->pos();
        }
    }
    mMoved = false;
    markDirty();
}

void CResShortcutItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!mPressed || mMoved || !mSelectable) return;
    const QPointF d = event->pos() - mPressPos;
    // Past 8 scaled units on either axis, 12 at scale 1.5, the press becomes a drag. Clearing
    // mPressed makes the later release end without a click.
    if (std::abs(d.x()) > 8 * mScale || std::abs(d.y()) > 8 * mScale) {
        auto* list = dynamic_cast<CResourceScene*>(scene());
        if (list && !isSelected()) list->selectOnlyCell(mCell);
        mPressed = false;
        mMoved = true;
    }
}

void CResShortcutItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    auto* list = dynamic_cast<CResourceScene*>(scene());
    if (list) list->setItemMouseLock(false);
    // mPressed is set by the left button alone, so releasing the right button also leaves here.
    if (!mPressed) {
        // A drag that passed the threshold ends here without a click.
        mMoved = false;
        return;
    }
    mPressPos = event->pos();
    if (mMoved) {
        mMoved = false;
        mPressed = false;
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        setSelected(!isSelected());
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // The range belongs to the parent, which knows the anchor. This path emits no
        // pressItemCell, unlike a Ctrl or plain click.
        if (auto* parent = dynamic_cast<CResItemBase*>(parentItem())) parent->selectRange(mCell);
        mPressed = false;
        return;
    } else if (event->button() == Qt::LeftButton && list) {
        // The order matters: selectOnlyCell compares the cell with the current one, and selects a
        // tile that was not yet selected only when it is not current.
        list->setCurrentCell(mCell);
        list->selectOnlyCell(mCell);
        markDirty();
    }
    emit pressItemCell(mCell);
    mPressed = false;
}
