/*
 * Lays the button out from both ends inward: the drop mark takes room at the right edge, the
 * picture at the left, and the text gets the span between them. The variables x and right carry
 * that layout from step to step, so the text has to be drawn last. Setters store design values and
 * ask for a repaint, and a picture that cannot be read takes up no room.
 */
#include "src/platform/component/CTextSvgButton.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"

CTextSvgButton::CTextSvgButton(QWidget* parent, const QString& svgPrefix, const QString& text, bool flag)
    : CBaseButton(parent), mPrefix(svgPrefix), mText(text), mFollowState(flag) {}

void CTextSvgButton::upSvgPrefixName(const QString& prefix) {
    mPrefix = prefix;
    update();
}

void CTextSvgButton::upSvgPrefixInfo(const QString& prefix, const QString& text) {
    mPrefix = prefix;
    mText = text;
    update();
}

void CTextSvgButton::setText(const QString& text) {
    mText = text;
    update();
}

void CTextSvgButton::initTextSvgHeight(int height, bool resizeButton) {
    mSvgHeight = height;
    // The button may take the picture's height as its own design height.
    if (resizeButton) initHeight(height);
    update();
}

void CTextSvgButton::setIcoTextPos(int iconX, int textX) {
    mIconX = iconX;
    mTextX = textX;
    update();
}

void CTextSvgButton::setIcoTextSpace(int spacing) {
    mSpacing = spacing;
    update();
}

void CTextSvgButton::setDropSvgPrefix(const QString& prefix) {
    mDropPrefix = prefix;
    update();
}

void CTextSvgButton::paintContent(QPainter& painter, const QRect& rect) {
    // A negative position means unset, while 0 is a real position at the left edge. The default of
    // 8 becomes 12 pixels at scale 1.5.
    int x = rect.left() + scaledLength(mIconX >= 0 ? mIconX : 8, mScale);
    int right = rect.right();
    if (!mDropPrefix.isEmpty()) {
        QSvgRenderer mark(CSvgButton::statePath(mDropPrefix, 0));
        if (mark.isValid()) {
            const int h = scaledLength(8, mScale);
            const int w = mark.defaultSize().height() > 0
                              ? h * mark.defaultSize().width() / mark.defaultSize().height()
                              : h;
            // In a rectangle 100 wide from 0, at scale 1 with a mark 8 wide, right() is 99, so the
            // mark starts at 99 - 8 - 4 = 87 and the text ends by 86.
            const int markX = rect.right() - w - scaledLength(4, mScale);
            mark.render(&painter, QRectF(markX, rect.top() + (rect.height() - h) / 2, w, h));
            right = markX - 1;
        }
    }
    if (!mPrefix.isEmpty()) {
        QString path = CSvgButton::statePath(mPrefix, mFollowState ? lookState() : 0);
        // A missing state picture falls back to the normal one, as in CSvgButton, but here the
        // check runs at each paint.
        if (!QFile::exists(path)) path = CSvgButton::statePath(mPrefix, 0);
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            const QSize base = renderer.defaultSize();
            const int h = scaledLength(mSvgHeight, mScale);
            const int w = base.height() > 0 ? h * base.width() / base.height() : h;
            renderer.render(&painter, QRectF(x, rect.top() + (rect.height() - h) / 2, w, h));
            x += w + scaledLength(mSpacing, mScale);
        }
    }
    // A fixed text position replaces the one reached after the picture, so texts line up whatever
    // the widths of their pictures.
    if (mTextX >= 0) x = rect.left() + scaledLength(mTextX, mScale);
    painter.setFont(buttonFont());
    painter.setPen(currentTextColor());
    painter.drawText(QRect(x, rect.top(), right - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, mText);
}
