/*
 * Lays out a picture and a text from left to right: paintContent keeps a running x that moves past
 * the picture only when one was drawn. The setters store their values and ask for a repaint, while
 * the SVG file is looked up and parsed at paint time.
 */
#include "platform/component/CTextSvgButton.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "platform/component/CSvgButton.h"
#include "platform/component/ComponentFunctions.h"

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

void CTextSvgButton::paintContent(QPainter& painter, const QRect& rect) {
    int x = rect.left() + scaledLength(8, mScale);
    if (!mPrefix.isEmpty()) {
        QString path = CSvgButton::statePath(mPrefix, mFollowState ? lookState() : 0);
        // A set without a file for the current state falls back to its state 0 picture.
        if (!QFile::exists(path)) path = CSvgButton::statePath(mPrefix, 0);
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            const QSize base = renderer.defaultSize();
            const int h = scaledLength(mSvgHeight, mScale);
            // Multiplied before dividing to keep the aspect ratio in integers: a 24 x 12 picture
            // at h 16 gets 16 * 24 / 12 = 32. A default height of 0 can't be divided by, so the
            // picture is then square.
            const int w = base.height() > 0 ? h * base.width() / base.height() : h;
            renderer.render(&painter, QRectF(x, rect.top() + (rect.height() - h) / 2, w, h));
            x += w + scaledLength(6, mScale);
        }
    }
    painter.setFont(buttonFont());
    painter.setPen(currentTextColor());
    painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     mText);
}
