/*
 * Shows three colour numbers side by side and edits one at a time through a single line edit laid
 * over its field. A double click copies the shown numbers into the pending ones and shows the
 * edit. Typing changes only the pending numbers and sends previews, and onEditFinish makes them
 * the shown ones. Whether an edit is open is told by mEdit being visible, because mEditingField
 * keeps its last value after the edit closes.
 */
#include "src/ui/kit/ColorEditWidget.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/ComponentFunctions.h"

ColorEditWidget::ColorEditWidget(QWidget* parent, int mode) : UpdateInterfaceWidget(parent), mMode(mode) {
    mEdit = new CLineEdit(this, 4);
    mEdit->setEditRange(0, 255);
    mEdit->setEditDecimal(0);
    mEdit->hide();
    connect(mEdit, &CLineEdit::sigEditTextChange, this, &ColorEditWidget::onEditTextChangeSlt);
    connect(mEdit, &CLineEdit::sigEditFinish, this, &ColorEditWidget::onEditFinish);
    setFocusPolicy(Qt::ClickFocus);
    applyStyle();
}

ColorEditWidget::~ColorEditWidget() {
    // A widget that is a window closes in QWidget's destructor, when this part is gone: the focus
    // leaving an open edit then must not report into it.
    mEdit->disconnect(this);
}

void ColorEditWidget::setRgb(int red, int green, int blue) {
    // A colour set from outside closes an open edit first, so the edit does not stay on top of the
    // new number.
    if (mEdit->isVisible()) mEdit->hide();
    mRed = red;
    mGreen = green;
    mBlue = blue;
    update();
}

void ColorEditWidget::applyStyle() {
    setStyleSheet(QStringLiteral("ColorEditWidget {background:%1; border-radius:%2px; border:1px solid %3;}")
                      .arg(colorTorgbString(QColor(27, 27, 27), true))
                      .arg(4 * mScale)
                      .arg(colorTorgbString(mLineColor, true)));
}

void ColorEditWidget::updateUI(const double& scale) {
    // The scale is stored before applyStyle, which works out the corner radius from it. A zero or
    // negative scale keeps the previous one and only applies it again.
    if (scale > 0) mScale = scale;
    applyStyle();
    applyDesignSize();
    mEdit->updateUI(mScale);
}

void ColorEditWidget::computeRects() {
    // Whole-number division: a width of 200 gives thirds of 66 and leaves 2 pixels over at the
    // right. The scaled 20 at the start of each third is kept free for the letter that paintEvent
    // draws there.
    const int w3 = width() / 3;
    for (int k = 0; k < 3; ++k) {
        mRects[k] = QRect(k * w3 + scaledLength(20, mScale), 1, w3 - scaledLength(20, mScale) - 1, height() - 2);
    }
}

QRect ColorEditWidget::fieldRect(int field) const {
    // Fields count from 1, and 0 means that none has been edited yet; a number outside 1 to 3
    // gives an empty rectangle.
    return field >= 1 && field <= 3 ? mRects[field - 1] : QRect();
}

void ColorEditWidget::paintEvent(QPaintEvent* event) {
    // The rectangles follow the current width and are worked out afresh here and on a double
    // click, as no resize handler does it.
    computeRects();
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass with its own paintEvent must draw this primitive, or the background and
    // border of its style sheet do not appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const int w3 = width() / 3;
    painter.setPen(mLineColor);
    painter.drawLine(w3, 1, w3, height() - 1);
    painter.drawLine(2 * w3, 1, 2 * w3, height() - 1);
    if (mMode == 0) {
        const char* names[] = {"R:", "G:", "B:"};
        for (int k = 0; k < 3; ++k) {
            painter.drawText(QRect(scaledLength(8, mScale) + k * w3, 1, scaledLength(10, mScale), height() - 2),
                             Qt::AlignCenter, QString::fromLatin1(names[k]));
        }
        painter.setPen(mTextColor);
        const int values[] = {mRed, mGreen, mBlue};
        for (int k = 0; k < 3; ++k) painter.drawText(mRects[k], Qt::AlignCenter, QString::number(values[k]));
    }
    UpdateInterfaceWidget::paintEvent(event);
}

bool ColorEditWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        computeRects();
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (int k = 0; k < 3; ++k) {
            if (!mRects[k].contains(pos)) continue;
            mEditingField = k + 1;
            // All three are copied although one field is edited, because each preview sends a
            // complete colour built from the pending numbers.
            mPendingRed = mRed;
            mPendingGreen = mGreen;
            mPendingBlue = mBlue;
            const int values[] = {mRed, mGreen, mBlue};
            {
                // Filling in the starting number must not count as typing, which would send a
                // preview at once.
                const QSignalBlocker block(mEdit);
                mEdit->setEditText(QString::number(values[k]));
            }
            mEdit->setGeometry(mRects[k]);
            mEdit->show();
            mEdit->setFocus();
            mEdit->selectAll();
            break;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (mEditingField != 0 &&
            !fieldRect(mEditingField).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            onEditFinish();
        }
        break;
    case QEvent::FocusOut:
        onEditFinish();
        break;
    default:
        break;
    }
    return UpdateInterfaceWidget::event(event);
}

void ColorEditWidget::onEditTextChangeSlt(const QString& text) {
    if (!mEdit->isVisible() || mEditingField == 0) return;
    // The preview follows the number typed so far, limited to a colour component.
    const int value = std::clamp(static_cast<int>(text.toDouble()), 0, 255);
    if (mEditingField == 1) mPendingRed = value;
    if (mEditingField == 2) mPendingGreen = value;
    if (mEditingField == 3) mPendingBlue = value;
    emit sendColorValueChanged(QColor(mPendingRed, mPendingGreen, mPendingBlue, 255), false);
}

void ColorEditWidget::onEditFinish() {
    if (mEdit->isVisible()) {
        // Typing 130 over 120 and then 120 again sends previews but no final report. The shown
        // numbers are updated before the signal, so a receiver that reads shownColor gets the new
        // colour.
        if (mPendingRed != mRed || mPendingGreen != mGreen || mPendingBlue != mBlue) {
            mRed = mPendingRed;
            mGreen = mPendingGreen;
            mBlue = mPendingBlue;
            emit sendColorValueChanged(QColor(mRed, mGreen, mBlue, 255), true);
        }
        mEdit->hide();
    }
    update();
}
