/*
 * Turns mouse events on one chip into drag reports and draws the chip. A press records the chip's
 * x and the pointer's screen position, and later moves are measured against these two. The chip
 * never moves itself: it emits the wanted x, and the receiver places it. Hover and drag flags feed
 * updateLabStyle, which has to be called after they change.
 */
#include "src/app/settingwindow/OutDisNameLab.h"

#include <cstdlib>

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/OutDisNameCtn.h"

OutDisNameLab::OutDisNameLab(const OutPixItem& item, OutDisNameCtn* parent)
    : UpdateInterfaceWidget(parent), mItem(item) {
    updateLabStyle();
}

// Derives the unscaled width from the text at 11 pixels plus 4 for padding. updateUI starts from
// these base sizes each time, so rounding does not add up over several scale changes.
void OutDisNameLab::initLabHeight(int height) {
    mHeight = height;
    QFont font;
    font.setPixelSize(11);
    mWidth = getTextWidth(font, mItem.text) + 4;
    initSize(mWidth, mHeight);
}

void OutDisNameLab::updateUI(const double& scale) {
    mScale = scale;
    resize(scaledLength(mWidth, scale), scaledLength(mHeight, scale));
}

// Type 0 gets a darker fill than the other types. The fill drops to alpha 100 during a drag, so
// what lies under the chip shows through.
void OutDisNameLab::updateLabStyle() {
    const bool original = mItem.type == 0;
    QColor background = original ? QColor(38, 38, 38) : QColor(70, 70, 70);
    background.setAlpha(mDragging ? 100 : 255);
    const QColor border = mHovered ? QColor(230, 230, 230) : QColor(70, 70, 70);
    const QString radius = QString::number(4 * mScale, 'g');
    setStyleSheet(
        QStringLiteral("OutDisNameLab {background-color:%1; color:%2;")
            .arg(colorTorgbString(background, true), colorTorgbString(QColor(255, 255, 255), true)) +
        QStringLiteral("border-radius: %1px; border:%2px solid %3;")
            .arg(radius)
            .arg(1)
            .arg(colorTorgbString(border, true)) +
        QStringLiteral("}"));
}

bool OutDisNameLab::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            mPressX = x();
            // The event's own screen position is where the pointer was (QCursor::pos may have
            // moved on by the time the event is handled).
            mPressCursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            mDragging = false;
            setCursor(Qt::ClosedHandCursor);
            break;
        case QEvent::MouseMove: {
            // Screen coordinates are used because the chip moves under the pointer, which would
            // distort a distance measured in its own coordinates.
            const int dx =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x() - mPressCursor.x();
            // Once the drag has begun, moving back within 3 pixels does not end it. For a press at
            // screen x 500 on a chip at x 50, 503 does nothing and 504 reports 54.
            if (std::abs(dx) > 3 || mDragging) {
                mDragging = true;
                // Rebuilds the style sheet once per drag instead of on every mouse move.
                if (!mDragStyled) {
                    mDragStyled = true;
                    updateLabStyle();
                }
                const auto* mouse = static_cast<QMouseEvent*>(event);
                emit sendDisLabMovePoint(true, mapToParent(mouse->position().toPoint()), mPressX + dx);
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (mDragging) {
                mDragging = false;
                mDragStyled = false;
                updateLabStyle();
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // The strip ignores the last argument on release, so 0 is only a filler. A release
                // without a drag sends nothing.
                emit sendDisLabMovePoint(false, mapToParent(mouse->position().toPoint()), 0);
            }
            setCursor(Qt::OpenHandCursor);
            break;
        case QEvent::Enter:
            mHovered = true;
            setCursor(Qt::OpenHandCursor);
            updateLabStyle();
            break;
        case QEvent::Leave:
            mHovered = false;
            setCursor(Qt::ArrowCursor);
            updateLabStyle();
            break;
        default:
            break;
    }
    // Every event still goes to the base class, which dispatches paint events to paintEvent, among
    // others.
    return QWidget::event(event);
}

void OutDisNameLab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QFont font;
    font.setPixelSize(std::max(1, scaledLength(11, mScale)));
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    const int s = scaledLength(1, mScale);
    painter.drawText(QRect(s, 0, width() - 2 * s, height()), Qt::AlignHCenter | Qt::AlignVCenter, mItem.text);
}
