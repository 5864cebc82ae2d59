/*
 * Draws the current entry as a badge and turns a left click into a request for the popup. The
 * entry's text is never put into the line edit itself: paintEvent draws it from the stored fields
 * and doesn't call QLineEdit's own painting. The badge colour is handed in with the entry, so the
 * caller must call setEntry again when that colour changes.
 */
#include "src/windows/mainwindow/CSuperEdit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

// Read-only, without focus or context menu, so the line edit can't be typed in or tabbed to.
CSuperEdit::CSuperEdit(IUiFonts& fonts, QWidget* parent) : QLineEdit(parent), mFonts(fonts) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
}

void CSuperEdit::setEntry(const SuperAIData& entry, const QColor& badge) {
    mEntry = entry;
    mBadgeColor = badge;
    update();
}

void CSuperEdit::setTextColor(const QColor& color) {
    mTextColor = color;
    update();
}

void CSuperEdit::setBadgeWidth(int width) {
    mBadgeWidth = width;
    update();
}

void CSuperEdit::setFontPixelSize(int size) {
    mFontPixelSize = size;
    update();
}

void CSuperEdit::setSourceSize(const QSize& size) {
    mSourceSize = size;
    update();
}

void CSuperEdit::updateUI(const double& scale) {
    mScale = scale;
    update();
}

bool CSuperEdit::event(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    return QLineEdit::event(event);
}

void CSuperEdit::mousePressEvent(QMouseEvent* event) {
    // No caret and no selection: the press only starts the click.
    event->accept();
}

void CSuperEdit::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The release also arrives when the pointer was dragged off the box after the press; the
    // rectangle test lets the user cancel the click that way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit sendShowComboxPop();
}

void CSuperEdit::paintEvent(QPaintEvent*) {
    const double s = mScale;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A widget with its own paintEvent has to draw this primitive itself for a style sheet's
    // background and border to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? mBadgeColor : QColor(56, 56, 57));
    const QRect badge(static_cast<int>(4 * s), static_cast<int>(2 * s), static_cast<int>(mBadgeWidth * s),
                      static_cast<int>(height() - 4 * s));
    // An enabled box with no valid colour, as before the first setEntry, gets no badge; a disabled
    // box gets the grey one in any case.
    if (mBadgeColor.isValid() || !isEnabled()) painter.drawRoundedRect(badge, 2 * s, 2 * s);
    QFont font(mFonts.getFontFamily());
    font.setPixelSize(qMax(1, static_cast<int>(mFontPixelSize * s)));
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(isEnabled() ? mTextColor : QColor(204, 204, 204, 100));
    painter.drawText(badge, Qt::AlignCenter, mEntry.text);
}
