// Appearance and mouse handling of the list's folders: the sub-folder card with its cover and
// badge, the expanded background and the empty-list invitation of the root.

#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>

#include "src/model/effectmodel/HostImage.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/CResourceScene.h"
#include "src/windows/imagelist/ThumbnailMaker.h"

namespace {

// A null pixmap cannot be painted on, so the size is raised to at least 1 x 1. The drawing is
// stretched to fill the pixmap; callers must pass a size with the right proportions.
QPixmap svgScaled(const QString& path, QSize size) {
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    // A new pixmap has undefined content, which would show through wherever the drawing is
    // transparent.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    return pixmap;
}

// Returned as QSizeF so that the ratios computed from it are not cut to whole numbers.
QSizeF svgDefault(const QString& path) {
    return QSvgRenderer(path).defaultSize();
}

QPen outlinePen(const QColor& colour, int width) {
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

// Counts from 1 to 99 appear as they are and 100 or more becomes 99+. An empty folder yields an
// empty string, which makes paintCard leave out the badge.
QString CFolderItem::badgeText() const {
    const int count = availableChildCount();
    if (count < 1) return QString();
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// True only if this folder directly owns the current cell; a cell deeper down does not count. The
// cell test covers folders that have none.
bool CFolderItem::currentLiesHere() const {
    CResourceScene* list = listScene();
    const CellPtr current = list ? list->getCurrentCell() : nullptr;
    return current && mCell && current->GetOwner() == mCell;
}

// Goes through the children in list order and returns the first picture that can be made. An image
// that fails does not end the search, and a null image means there is no cover. Each card paint
// calls this, so its cost counts on every repaint.
QImage CFolderItem::coverImage(int w, int h) const {
    if (availableChildCount() <= 0 || w <= 0 || h <= 0) return {};
    for (CResItemBase* child : mChildren) {
        auto* image = dynamic_cast<CResShortcutItem*>(child);
        if (!image || !image->isAvailable() || (image->kind() != 2 && image->kind() != 7)) continue;
        // Covers are few (one per collapsed folder) and small; read at the reduced size.
        std::shared_ptr<HostImage> host = image->hostImage();
        // The path comes from the loaded image if there is one, otherwise from the tile.
        ThumbnailMaker::Request request{
            host, host ? QString::fromStdString(host->GetFilePath()) : image->itemPath(), QSize(w, h), 0};
        QImage cover = ThumbnailMaker::make(request);
        if (!cover.isNull()) return cover;
    }
    return {};
}

bool CFolderItem::paintDragImage(QPainter* painter, CellPtr, const QRect& area, int step, int count,
                                 int index) {
    // Uses the cover area of the last paintCard. Before the first paint it is empty, coverImage
    // returns null and the method reports false.
    const QImage cover =
        coverImage(static_cast<int>(mCoverRect.width()), static_cast<int>(mCoverRect.height()));
    if (cover.isNull()) return false;
    // Fans out several dragged pictures around the centre. With count 3 and step 10 the shifts are
    // 10, 0 and -10, so index 0 sits up and to the left and index 2 down and to the right.
    const int shift = (count / 2 - index) * step;
    painter->save();
    painter->setOpacity(0.5);
    painter->drawImage(
        QPoint((area.width() - cover.width()) / 2 - shift, (area.height() - cover.height()) / 2 - shift),
        cover);
    painter->restore();
    return true;
}

// Draws either the open container or the card. For a card, the frame and drop hints come after
// paintCard so that the picture does not cover them.
void CFolderItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF rect = boundingRect();
    if (mExpanded) {
        painter->fillRect(rect, mBackground);
        // paintEmptyList sets the add-button area itself. In all other cases it is cleared, since
        // the mouse handlers would otherwise react to a button that is no longer drawn.
        if (mLevel == 0 && mGridMode && availableChildCount() == 0)
            paintEmptyList(painter);
        else
            mAddButtonRect = QRectF();
        return;
    }
    mAddButtonRect = QRectF();
    // A collapsed root has no card to draw.
    if (mLevel < 1) return;
    paintCard(painter);
    const bool selected = option && (option->state & QStyle::State_Selected);
    const bool current = currentLiesHere();
    const double s = mScale;
    if (selected || current) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(Qt::NoBrush);
        // Holding the current cell takes priority over being selected: the frame is then yellow
        // instead of light grey. The thin dark line one unit further in sets the frame off from
        // the picture.
        painter->setPen(outlinePen(current ? QColor(255, 189, 0) : QColor(224, 224, 224), 2));
        painter->drawRoundedRect(mTileRect.adjusted(2, 2, -2, -2), 4 * s, 4 * s);
        painter->setPen(outlinePen(QColor(53, 53, 53, 80), 1));
        painter->drawRoundedRect(mTileRect.adjusted(3, 3, -3, -3), 4 * s, 4 * s);
        painter->restore();
    }
    const int w = static_cast<int>(itemWidth()), h = static_cast<int>(itemHeight());
    // Hint 1 tints the left third, 2 the right third, and 3 shows the add-folder icon in the
    // centre. With w = 100, w / 3 is 33, so the right band runs from 66 to 99.
    if (mDropHint == 1)
        painter->fillRect(QRect(0, 0, w / 3, h), QColor(255, 0, 0, 125));
    else if (mDropHint == 2)
        painter->fillRect(QRect(w / 3 * 2, 0, w / 3, h), QColor(255, 0, 0, 125));
    else if (mDropHint == 3) {
        const QPixmap hint = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/add_folder.svg"), s);
        painter->drawPixmap(QPointF((w - hint.width()) / 2.0, (h - hint.height()) / 2.0), hint);
    }
}

// Paints in layers: folder back, cover, folder front, badge, name. The cover thus appears to be
// tucked into the folder. The rectangles computed on the way are kept for hit testing and for the
// drag picture.
void CFolderItem::paintCard(QPainter* painter) {
    const double s = mScale;
    const QRectF rect = boundingRect();
    mTileRect = rect.adjusted(2, 2, -2, -2);
    const QRectF inner = mTileRect.adjusted(1, 1, -1, -1);
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(inner, 4 * s, 4 * s);
    painter->setClipPath(clip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->fillRect(inner, QColor(49, 49, 49));

    // Leaves 24 units at the bottom, before scaling, for the name line.
    mPictureArea = rect.adjusted(4 * s, 4 * s, -4 * s, -24 * s);
    const QString back = QStringLiteral(":/res/svg/reswidget/folderBg.svg");
    const QSizeF backSize = svgDefault(back);
    // Fits the back drawing into the picture area, by width first and by height if that is too
    // tall. A 64 x 64 drawing in a 112 x 92 area first gets height 112, which exceeds 92, so both
    // sides become 92.
    int I = static_cast<int>(mPictureArea.width());
    int H = static_cast<int>(mPictureArea.width() / backSize.width() * backSize.height());
    if (mPictureArea.height() < H) {
        H = static_cast<int>(mPictureArea.height());
        I = static_cast<int>(mPictureArea.height() / backSize.height() * backSize.width());
    }
    // The two halves add up to (itemWidth() - I) / 2, which centres the drawing in the whole card.
    const QRectF K((mPictureArea.width() - I) * 0.5 + (itemWidth() - mPictureArea.width()) * 0.5,
                   mPictureArea.y() + (mPictureArea.height() - H) * 0.5, I, H);
    if (I > 0 && H > 0) painter->drawPixmap(K.topLeft(), svgScaled(back, QSize(I, H)));
    mNameRect = QRectF(4 * s, K.bottom() + 2 * s, itemWidth() - 8 * s, 20 * s);
    // Starts lower than the folder back so that the top of the back stays visible above the cover.
    mCoverRect = K.adjusted(s, 8 * s, -s, 0);
    const QImage cover =
        coverImage(static_cast<int>(mCoverRect.width()), static_cast<int>(mCoverRect.height()));
    if (!cover.isNull()) {
        painter->drawImage(
            QPoint(static_cast<int>(mCoverRect.x() + (mCoverRect.width() - cover.width()) / 2),
                   static_cast<int>(mCoverRect.y() + (mCoverRect.height() - cover.height()) / 2)),
            cover);
    }
    const QString front = QStringLiteral(":/res/svg/reswidget/folderCv.svg");
    const QSizeF frontSize = svgDefault(front);
    // Height of the front at the full width of the back. If that exceeds H, the front is fitted by
    // height instead.
    const int P = static_cast<int>(I / frontSize.width() * frontSize.height());
    const QSize fsize =
        H >= P ? QSize(I, P) : QSize(static_cast<int>(H / frontSize.height() * frontSize.width()), H);
    if (!fsize.isEmpty()) {
        // Aligned to the bottom edge of the back, so a front lower than the back leaves the upper
        // part of the cover visible.
        painter->drawPixmap(QPointF(K.x() + (K.width() - fsize.width()) * 0.5, K.bottom() - fsize.height()),
                            svgScaled(front, fsize));
    }
    QFont font(QApplication::font().family());
    // Qt rejects pixel sizes of zero or less, which a very small scale would produce after
    // truncation.
    font.setPixelSize(std::max(1, static_cast<int>(10 * s)));
    painter->setFont(font);
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        const QRectF text = QFontMetricsF(font).boundingRect(badge);
        // Extra width on both sides keeps the text clear of the pill's round ends, whose radius is
        // half its height.
        const QSizeF size(text.width() + 8 * s, text.height());
        const QRectF pill(K.left() + 4 * s, K.top() + 4 * s, size.width(), size.height());
        painter->save();
        QPainterPath kclip;
        kclip.addRoundedRect(K, 4 * s, 4 * s);
        // Intersecting keeps the card's own clip in force too. The save and restore around the
        // badge undo this narrower clip before the name is drawn.
        painter->setClipPath(kclip, Qt::IntersectClip);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QColor("#cfcfcf"));
        painter->setBrush(QColor("#cfcfcf"));
        painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter->setPen(Qt::black);
        painter->drawText(pill, Qt::AlignCenter, badge);
        painter->restore();
    }
    painter->setPen(mTextColor);
    // Shortens a long name with an ellipsis at the end, measured with the same font that draws it.
    const QString elided = QFontMetrics(font).elidedText(
        mName, Qt::ElideRight, static_cast<int>(mNameRect.width()), Qt::TextWordWrap);
    painter->drawText(mNameRect, Qt::AlignCenter, elided);
    painter->restore();
}

// Draws a dashed drop area with a picture, an invitation, a line on supported types and an add
// button. Each part is left out or replaced when the list is too small for it, and the area where
// the button reacts is stored at the end.
void CFolderItem::paintEmptyList(QPainter* painter) {
    const double s = mScale;
    const QRectF rect = boundingRect();
    // The large bottom margin leaves room for the line on supported types, which is drawn below
    // the frame.
    const QRectF a = rect.adjusted(36 * s, 36 * s, -20 * s, -48 * s);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen dashed(QColor("#333333"), 1, Qt::DashLine);
    painter->setPen(dashed);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(a, 8 * s, 8 * s);
    const QString start = QStringLiteral(":/res/svg/resStart.svg");
    const QSizeF startSize = svgDefault(start) * s;
    QRectF t(a.x() + (a.width() - startSize.width()) / 2, a.y() + (a.height() - startSize.height()) / 2,
             startSize.width(), startSize.height());
    // The picture is not shrunk to fit. If it is as large as the frame or larger, it is left out
    // and the button moves to the centre of the frame.
    const bool drawn = t.width() < a.width() && t.height() < a.height();
    if (drawn) painter->drawPixmap(t.topLeft(), svgScaled(start, t.size().toSize()));
    QFont font(QApplication::font().family());
    font.setPixelSize(std::max(1, static_cast<int>(13 * s)));
    const QRectF textRect(a.left(), t.bottom() + 12 * s, a.width(), 28 * s);
    const QString invite = tr("Drag and drop image files here");
    // Shown only if it fits between the picture and the lower edge of the frame and is narrower
    // than the frame.
    if (textRect.bottom() < a.bottom() && getTextWidth(font, invite) < textRect.width()) {
        painter->setFont(font);
        painter->setPen(QColor("#808080"));
        painter->drawText(textRect, Qt::AlignCenter, invite);
    }
    font.setPixelSize(std::max(1, static_cast<int>(12 * s)));
    const QString supported = tr("Supported media type:");
    const QString kinds = tr("image");
    // Each text gets 8 scaled units of slack. The two boxes are centred under the frame as a pair,
    // the first aligned right and the second left, so that the words meet at a small gap.
    const double F = 8 * s + getTextWidth(font, supported);
    const double T = 8 * s + getTextWidth(font, kinds);
    if (rect.width() > F + T + 8 * s) {
        painter->setFont(font);
        const double hgt = static_cast<int>(rect.height() - a.bottom());
        const QRectF first(a.left() + static_cast<int>((a.width() - F - T - 8 * s) * 0.5), a.bottom(), F,
                           hgt);
        painter->setPen(QColor("#6c6c6c"));
        painter->drawText(first, Qt::AlignRight | Qt::AlignVCenter, supported);
        painter->setPen(QColor("#cccccc"));
        painter->drawText(QRectF(first.right() + 4 * s, a.bottom(), T, hgt), Qt::AlignLeft | Qt::AlignVCenter,
                          kinds);
    }
    const double b = 17 * s;
    // With the picture drawn, the button sits at a fixed place inside it, given in the picture's
    // unscaled units times the scale.
    const QRectF button = drawn ? QRectF(t.left() + 54 * s, t.top() + 34 * s, b, b)
                                : QRectF(a.center().x() - b / 2, a.center().y() - b / 2, b, b);
    // With the picture, the whole drawing reacts to clicks, extended to the right by one button
    // width; without it, only the button itself does.
    mAddButtonRect = drawn ? QRectF(t.left(), t.top(), t.width() + b, t.height()) : button;
    const QString picture =
        mAddHover ? QStringLiteral(":/res/svg/pic_add_on.svg") : QStringLiteral(":/res/svg/pic_add_nor.svg");
    painter->drawPixmap(button.topLeft(), svgScaled(picture, button.size().toSize()));
    painter->restore();
}

// ---- mouse ----

void CFolderItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // Only the root has an add button. A repaint is requested only when the pointer crosses its
    // border, not on each movement.
    if (mLevel != 0) return;
    const bool inside = mAddButtonRect.contains(event->pos());
    if (inside != mAddHover) {
        mAddHover = inside;
        update();
    }
}

void CFolderItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    hoverEnterEvent(event);
}

void CFolderItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (mAddHover) {
        mAddHover = false;
        update();
    }
}

void CFolderItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    CResourceScene* list = listScene();
    if (mLevel == 0) {
        if (mAddButtonRect.contains(event->pos())) {
            if (list) list->setItemMouseLock(true);
            mAddPressed = true;
        } else {
            // An ignored event lets Qt offer the press to whatever lies below, so the empty area
            // of the root does not swallow clicks.
            event->ignore();
        }
        return;
    }
    // An open folder is a container, so presses on its free area are passed on like those of the
    // root.
    if (mExpanded) {
        event->ignore();
        return;
    }
    if (mTileRect.contains(event->pos()) && list) {
        list->setItemMouseLock(true);
        // A right click selects at once. A left press waits for the release, because only then is
        // it clear whether it was a click or a drag.
        if (event->button() == Qt::RightButton) list->selectOnlyCell(mCell);
        mPressed = true;
        mPressPos = event->pos();
    } else if (event->button() == Qt::RightButton && list) {
        list->selectOnlyCell(mCell);
    }
}

void CFolderItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!mPressed) return;
    const QPointF d = event->pos() - mPressPos;
    // The press becomes a drag once it has moved more than 8 units on either axis; exactly 8 still
    // counts as a click. A card that is not selected becomes the only selection first.
    if (std::abs(d.x()) > 8 || std::abs(d.y()) > 8) {
        if (!isSelected()) {
            if (CResourceScene* list = listScene()) list->selectOnlyCell(mCell);
        }
        mDragged = true;
        update();
    }
}

void CFolderItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    CResourceScene* list = listScene();
    // Released before any of the early returns below, so the lock taken on press does not outlive
    // the mouse button.
    if (list) list->setItemMouseLock(false);
    if (mLevel == 0) {
        // Both press and release must be on the button, so the user can still cancel by moving off
        // it.
        if (mAddPressed && mAddButtonRect.contains(event->pos()) && list)
            list->requestOpenImageFiles(nullptr);
        mAddPressed = false;
        return;
    }
    if (!mPressed) return;
    if (mDragged) {
        mDragged = false;
        mPressed = false;
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // Control toggles only the selection and leaves the current cell as it is; pressItemCell
        // is still emitted below.
        setSelected(!isSelected());
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // The range spans sibling tiles, so the parent has to work it out. This path returns
        // without emitting pressItemCell.
        if (auto* parent = dynamic_cast<CResItemBase*>(parentItem())) parent->selectRange(mCell);
        mPressed = false;
        // If the current cell is already in this folder, a plain click keeps it and the selection.
        // Otherwise the first cell of the folder becomes current, or none if it is empty.
        return;
    } else if (list && !currentLiesHere()) {
        list->selectOnlyCell(mCell);
        list->setCurrentCell(mCell && mCell->GetCount() ? mCell->At(0) : nullptr);
    }
    emit pressItemCell(mCell);
    mPressed = false;
}

void CFolderItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) {
    // Qt sends the double click in place of the second press, so mPressed stays false and the
    // release that follows does not count as another click.
    if (mLevel != 1 || mExpanded) return;
    if (CResourceScene* list = listScene()) list->setItemMouseLock(false);
    emit floderExpandChanged(this, true);
}
