/*
 * Paints a check box with its label and toggles it on a left click or the space key. Both inputs
 * end in toggleByUser, which flips the state, asks for a repaint and then tells listeners. The
 * setters only store values; paintEvent reads them all afresh and computes the geometry from the
 * current height and scale, so no layout has to be kept up to date.
 */
#include "src/platform/component/CCheckBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"

CCheckBox::CCheckBox(QWidget* parent, const QString& text, int checkType)
    : UpdateInterfaceWidget(parent), mText(text), mType(checkType) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CCheckBox::updateUI(const double& scale) {
    UpdateInterfaceWidget::updateUI(scale);
    update();
}

void CCheckBox::setChecked(bool checked) {
    mChecked = checked;
    update();
}

void CCheckBox::setText(const QString& text) {
    mText = text;
    update();
}

void CCheckBox::setCheckType(int type, bool update) {
    mType = type;
    // The parameter hides the widget's update method, hence the explicit this.
    if (update) this->update();
}

void CCheckBox::setTextColor(const QColor& normal, const QColor& disabled, bool update) {
    mColor = normal;
    mDisColor = disabled;
    if (update) this->update();
}

void CCheckBox::setTextFontBlod(bool bold, bool update) {
    mBold = bold;
    if (update) this->update();
}

void CCheckBox::setFontSize(int size, bool update) {
    mFontSize = size;
    if (update) this->update();
}

void CCheckBox::setLangKey(const QString& language) {
    mLanguage = language;
    update();
}

void CCheckBox::toggleByUser() {
    mChecked = !mChecked;
    update();
    emit checkChange(mChecked);
}

void CCheckBox::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this widget receive the matching release, where the toggle
    // happens; other buttons go on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton && isEnabled());
}

void CCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint())) {
        toggleByUser();
        event->accept();
        return;
    }
    event->ignore();
}

void CCheckBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && isEnabled()) {
        toggleByUser();
        return;
    }
    UpdateInterfaceWidget::keyPressEvent(event);
}

void CCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = isEnabled() ? mColor : mDisColor;
    const QColor accent(0x16, 0x68, 0xe5);
    // The mark never grows taller than the widget, and everything below is measured from it.
    const int box = std::min(height(), scaledLength(14, mScale));
    const int top = (height() - box) / 2;
    int textLeft = box + scaledLength(6, mScale);
    if (mType == 3) {
        const QRectF track(0, top, box * 2, box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mChecked ? accent : QColor(0x55, 0x55, 0x55));
        painter.drawRoundedRect(track, box / 2.0, box / 2.0);
        painter.setBrush(Qt::white);
        // The knob keeps a 1 pixel margin on either side: with box 14 the track is 28 wide and the
        // 12 pixel knob starts at 1 when off, at 15 when on.
        painter.drawEllipse(QRectF(mChecked ? box + 1 : 1, top + 1, box - 2, box - 2));
        textLeft = box * 2 + scaledLength(6, mScale);
    } else if (mType == 2) {
        painter.setPen(QPen(text, 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixel offset centres the 1 pixel outline on whole pixels, which keeps it sharp.
        painter.drawEllipse(QRectF(0.5, top + 0.5, box - 1, box - 1));
        if (mChecked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(QRectF(box * 0.25, top + box * 0.25, box * 0.5, box * 0.5));
        }
    } else {
        // Every type other than 2 and 3 is drawn as the square box.
        painter.setPen(QPen(text, 1));
        painter.setBrush(mChecked ? accent : Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.5, top + 0.5, box - 1, box - 1), 2, 2);
        if (mChecked) {
            painter.setPen(QPen(Qt::white, std::max(1.0, 1.5 * mScale)));
            painter.drawPolyline(
                QPolygonF({QPointF(box * 0.22, top + box * 0.5), QPointF(box * 0.42, top + box * 0.72),
                           QPointF(box * 0.78, top + box * 0.28)}));
        }
    }
    QFont font(fontFamily(mLanguage));
    // Qt needs a pixel size above zero, so a tiny scale still gives 1.
    font.setPixelSize(std::max(1, scaledLength(mFontSize, mScale)));
    font.setBold(mBold);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     mText);
}
