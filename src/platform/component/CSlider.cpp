/*
 * Adds a caption on top of the base slider's painting, shown while dragging or while the
 * start-down state is set.
 */
#include "src/platform/component/CSlider.h"

#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"

CSlider::CSlider(QWidget* parent, Qt::Orientation orientation) : CBaseSlider(parent, orientation) {}

void CSlider::setStartDownState(bool down) {
    mStartDown = down;
    update();
}

void CSlider::setDownProText(const QString& text, const QString& language) {
    mDownText = text;
    mLanguage = language;
    update();
}

void CSlider::printSlider(QPainter& painter) {
    // The base paints first so that the caption lies on top.
    CBaseSlider::printSlider(painter);
    // Vertical sliders and empty captions draw nothing extra.
    if ((mDragging || mStartDown) && !mDownText.isEmpty() && mOrientation == Qt::Horizontal) {
        QFont font(fontFamily(mLanguage));
        font.setPixelSize(std::max(1, scaledLength(10, mScale)));
        painter.setFont(font);
        painter.setPen(QColor(0xcc, 0xcc, 0xcc));
        const int pos = valueToPosX(mValue);
        // The 80 pixel box is centred on the handle, in the upper half of the widget: a handle at
        // 100 gives 60 to 140.
        painter.drawText(QRect(pos - 40, 0, 80, height() / 2), Qt::AlignCenter, mDownText);
    }
}
