#pragma once
// Add tile of a folder: a card with a "+" picture; a click opens the file dialog for adding
// images to that folder.

#include "src/windows/imagelist/CResItemBase.h"

class CFolderAddItem : public CResItemBase {
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 4 };

    explicit CFolderAddItem(QObject* parent = nullptr, int kind = 2, QString text = QString());

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The scale the "+" picture was last drawn at.
    double pictureScale() const { return mPictureScale; }
    QString text() const { return mText; }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int mKindLevel = 2;
    QString mText;
    bool mHover = false;
    bool mPressed = false;
    QRectF mHitRect;
    double mPictureScale = 0;
};
