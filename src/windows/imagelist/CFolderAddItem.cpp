/*
 * Draws the add card in one of three looks and turns a left click that ends inside it into a
 * request to the scene to open image files for mCell. Painting also stores the rectangle that the
 * mouse handlers test, so a tile that has not been painted yet reacts to no position. A left press
 * takes the scene's item mouse lock, and the matching release gives it back.
 */
#include "src/windows/imagelist/CFolderAddItem.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "src/platform/component/ComponentFunctions.h"
#include "src/windows/imagelist/CResourceScene.h"

CFolderAddItem::CFolderAddItem(QObject* parent, int kind, QString text)
    : CResItemBase(parent), mKindLevel(kind), mText(std::move(text)) {
    setAcceptHoverEvents(true);
    connect(this, &CResItemBase::widthChanged, this, [this]() { update(); });
}

void CFolderAddItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF card = boundingRect().adjusted(3, 3, -3, -3);
    const double s = mScale;
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(card, 4 * s, 4 * s);
    painter->setClipPath(clip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture follows the card only above a width of 80 units: with s = 2 and a width of 200,
    // 200 / 160 * 2 gives 2.5, while a width of 150 stays at 2.
    mPictureScale = itemWidth() > 80 * s ? itemWidth() / (80 * s) * s : s;
    QColor colour(49, 49, 49);
    QString picture = QStringLiteral(":/res/svg/reswidget/resAdd_nor.svg");
    if (mPressed) {
        colour = QColor(36, 36, 36);
        picture = QStringLiteral(":/res/svg/reswidget/resAdd_down.svg");
    } else if (mHover) {
        colour = QColor(61, 61, 61);
        picture = QStringLiteral(":/res/svg/reswidget/resAdd_on.svg");
    }
    painter->setPen(Qt::NoPen);
    painter->fillRect(card, colour);
    mHitRect = QRectF(0, 0, itemWidth(), itemHeight());
    const QPixmap pixmap = svg2Pixmap(picture, mPictureScale);
    painter->drawPixmap(QPointF((itemWidth() - pixmap.width()) / 2, (itemHeight() - pixmap.height()) / 2),
                        pixmap);
    painter->restore();
}

void CFolderAddItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    const bool inside = mHitRect.contains(event->pos());
    if (inside != mHover) {
        mHover = inside;
        update();
    }
}

void CFolderAddItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    hoverEnterEvent(event);
}

void CFolderAddItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    mHover = false;
    update();
}

void CFolderAddItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (mHitRect.contains(event->pos())) {
        mPressed = true;
        update();
    }
    if (auto* list = dynamic_cast<CResourceScene*>(scene())) {
        if (event->button() == Qt::LeftButton)
            list->setItemMouseLock(true);
        else
            list->clearSelection();
    }
}

void CFolderAddItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    mHover = false;
    mPressed = false;
    update();
    // Releasing another button only resets the look, since such a press never took the lock.
    if (event->button() != Qt::LeftButton) return;
    auto* list = dynamic_cast<CResourceScene*>(scene());
    if (mHitRect.contains(event->pos()) && list) list->requestOpenImageFiles(mCell);
    // Unlocks even when the pointer left the card, or the lock from the press would stay on.
    if (list) list->setItemMouseLock(false);
}
