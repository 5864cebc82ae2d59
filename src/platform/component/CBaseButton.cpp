/*
 * Draws a button and turns mouse and enable events into four states: 0 normal, 1 hover, 2 pressed
 * and 3 disabled. The event handlers pass through changeState, which tells the setCurStateBtn hook
 * and asks for a repaint. paintEvent then draws background, border and content from the stored
 * settings. mPressed runs beside the state and decides whether a release belongs to a press that
 * began here.
 */
#include "src/platform/component/CBaseButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "src/platform/component/ComponentFunctions.h"

CBaseButton::CBaseButton(QWidget* parent) : UpdateInterfaceWidget(parent) {
    // Both lists are ordered normal, hover, pressed, disabled, matching the state numbers.
    mBg = {QColor(0x68, 0x6f, 0x7a), QColor(0x65, 0x73, 0x8c), QColor(0x44, 0x4c, 0x5b),
           QColor(0x3e, 0x3e, 0x3e)};
    mText = {QColor(Qt::white), QColor(Qt::white), QColor(0xad, 0xbf, 0xd9), QColor(0x60, 0x60, 0x60)};
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void CBaseButton::updateUI(const double& scale) {
    UpdateInterfaceWidget::updateUI(scale);
    // Runs after the base class has handled the new scale, so the hook gets mScale as it stands
    // then.
    updateDpi(mScale);
    update();
}

void CBaseButton::setBtnBgColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                                const QColor& disabled, bool update) {
    mBg = {normal, hover, pressed, disabled};
    // Passing false lets a caller change several settings and refresh once with the last one.
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnTextColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                                  const QColor& disabled, bool update) {
    mText = {normal, hover, pressed, disabled};
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnBgTrans(bool transparent, bool update) {
    mBgTrans = transparent;
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnIsBorder(bool border, bool update) {
    mIsBorder = border;
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnBorderColor(const QColor& color, bool update) {
    mBorderColor = color;
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnFontSize(int size, bool update) {
    mFontSize = size;
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnBorder(int type) {
    mBorderType = type;
    update();
}

void CBaseButton::setBtnBorderRadius(int radius) {
    mRadius = radius;
    update();
}

void CBaseButton::setBgAndBorder(bool background, bool border, bool update) {
    mBgTrans = !background;
    mIsBorder = border;
    if (update) upCBaseButtonState();
}

void CBaseButton::setBtnLangKey(const QString& language) {
    mLanguage = language;
    update();
}

void CBaseButton::setBtnDisable(bool disabled) {
    // Qt answers a real change with an EnabledChange event, and changeEvent sets the matching
    // state.
    setEnabled(!disabled);
}

void CBaseButton::setCToolTipColor(const QColor& title, const QColor& text, const QColor& button,
                                   const QColor& background) {
    mCustomTip = {title, text, button, background};
}

void CBaseButton::setToolTipColor(const QColor& background, const QColor& text) {
    mSysTip = {background, text};
}

void CBaseButton::setChecked(bool checked, bool emitSignal) {
    // Setting the same value again neither repaints nor emits, which also stops two linked buttons
    // from signalling each other endlessly.
    if (mChecked == checked) return;
    mChecked = checked;
    update();
    if (emitSignal) emit checkChange(mChecked);
}

// Brings the state in line with the enabled flag. Hover and pressed are kept on an enabled button;
// only a leftover disabled state is replaced, by hover or normal according to the pointer. The
// repaint follows even without a state change, because the setters rely on it.
void CBaseButton::upCBaseButtonState() {
    if (!isEnabled()) {
        changeState(3);
    } else if (mState == 3) {
        changeState(underMouse() ? 1 : 0);
    }
    update();
}

void CBaseButton::setCurStateBtn(int /*state*/) {}

void CBaseButton::updateDpi(double /*scale*/) {}

QFont CBaseButton::buttonFont() const {
    QFont font(fontFamily(mLanguage));
    // Qt rejects pixel sizes below 1, which a small scale could give.
    font.setPixelSize(std::max(1, scaledLength(mFontSize, mScale)));
    return font;
}

void CBaseButton::paintContent(QPainter& /*painter*/, const QRect& /*rect*/) {}

void CBaseButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a 1-pixel border line on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Type 4 rounds the ends fully: a widget 30 high leaves 29 after the inset, so the radius is
    // 14.5.
    const double radius = mBorderType == 4 ? r.height() / 2.0 : scaledLength(mRadius, mScale);
    QPainterPath path;
    if (mBorderType == 0 || radius <= 0) {
        path.addRect(r);
    } else {
        path.addRoundedRect(r, radius, radius);
        // Square off the corners this border type keeps sharp.
        if (mBorderType == 1) {
            // Joining a plain rectangle over the right half fills in its rounded corners, so type
            // 1 stays round on the left only. Type 2 does the reverse.
            QPainterPath square;
            square.addRect(QRectF(r.center().x(), r.top(), r.width() / 2.0, r.height()));
            path = path.united(square);
        } else if (mBorderType == 2) {
            QPainterPath square;
            square.addRect(QRectF(r.left(), r.top(), r.width() / 2.0, r.height()));
            path = path.united(square);
        }
    }
    const int look = lookState();
    if (!mBgTrans) painter.fillPath(path, mBg.at(look));
    if (mIsBorder) {
        painter.setPen(QPen(mBorderColor, 1));
        painter.drawPath(path);
    }
    // Drawn last so that the content lies above background and border. It gets the full widget
    // rectangle, without the inset.
    paintContent(painter, rect());
}

void CBaseButton::enterEvent(QEnterEvent* event) {
    // While the button is held, crossing its edge does not change the look; the release picks the
    // next state.
    if (isEnabled() && !mPressed) changeState(1);
    UpdateInterfaceWidget::enterEvent(event);
}

void CBaseButton::leaveEvent(QEvent* event) {
    if (isEnabled() && !mPressed) changeState(0);
    UpdateInterfaceWidget::leaveEvent(event);
}

void CBaseButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    mPressed = true;
    changeState(2);
    emit pressed();
    event->accept();
}

void CBaseButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!mDblClick) {
        // Qt sends a double click in place of the second press. Handled as a press, it lets two
        // quick clicks count as two.
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    // The release that follows belongs to the double click: it must not click again.
    mPressed = false;
    event->accept();
    emit dblClicked();
}

void CBaseButton::mouseReleaseEvent(QMouseEvent* event) {
    // Without a press accepted here, or after the press was cancelled, the release is passed on
    // and emits nothing.
    if (event->button() != Qt::LeftButton || !mPressed) {
        event->ignore();
        return;
    }
    mPressed = false;
    // Qt keeps sending mouse events to the pressed widget, so the release may lie outside it. That
    // ends the press without a click.
    const bool inside = rect().contains(event->position().toPoint());
    changeState(isEnabled() ? (inside ? 1 : 0) : 3);
    emit released();
    event->accept();
    // Enabled is asked again because a slot on released may have disabled the button. The check
    // mark flips first, so slots on clicked see the new value.
    if (inside && isEnabled()) {
        if (mCheckable) setChecked(!mChecked, true);
        emit clicked();
    }
}

void CBaseButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Drops a press in progress, so its later release cannot click even if the button is
        // enabled again by then.
        mPressed = false;
        changeState(isEnabled() ? (underMouse() ? 1 : 0) : 3);
    }
    UpdateInterfaceWidget::changeEvent(event);
}

void CBaseButton::changeState(int state) {
    if (state == mState) return;
    // Stored before the hook runs, so code called from there sees the new state. An unchanged
    // state never reaches the hook.
    mState = state;
    setCurStateBtn(mState);
    update();
}
