#pragma once
// Tile of one image file: a rounded dark card with the thumbnail fitted inside, an outline when
// hovered, selected or current, and a check mark while its image is the one in the preview.
// The appearance is cached and rebuilt only when dirty; the thumbnail is made on a worker pool
// and the card is drawn plain until it arrives, so scrolling never decodes on the GUI thread.

#include <memory>

#include <QImage>
#include <QPixmap>

#include "src/windows/imagelist/CResItemBase.h"

class HostImage;

class CResShortcutItem : public CResItemBase {
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 5 };

    explicit CResShortcutItem(CellPtr cell, QObject* parent = nullptr);

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void updateScaledPixmaps() override;

    // The picture's size for the strip's aspect ratio, read without decoding; found is set when
    // the cell is an image entry with a host image.
    QSize sourceSize(bool* found) const;
    void setStripMode(bool strip);
    bool isStripMode() const { return mStrip; }
    // Rotation of the picture in degrees (0, 90, 180, 270).
    void setImageRotation(int degrees);
    QRectF hitRect() const { return mHitRect; }
    bool hasThumbnail() const { return !mThumb.isNull(); }
    // The box last asked of the thumbnail worker (device pixels, before turning).
    QSize requestedSize() const { return mRequested; }

    std::shared_ptr<HostImage> hostImage() const;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void rebuildCache(const QRectF& rect, qreal dpr);
    void requestThumbnail(const QSize& inner, qreal dpr);
    bool sceneCurrent() const;

    QPixmap mCache;
    QPixmap mCheck;
    bool mPressed = false;
    bool mMoved = false;
    QPointF mPressPos;
    QRectF mHitRect;
    bool mHover = false;
    bool mStrip = false;
    int mRotation = 0;
    QImage mThumb;
    QSize mThumbKey;
    QSize mRequested;
    quint64 mGeneration = 0;
};
