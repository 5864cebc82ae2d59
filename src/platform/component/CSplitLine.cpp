/*
 * Fills the widget with the first colour, then paints each further colour over the pixel row or
 * column that matches its list index, so pixel 0 keeps the first colour.
 */
#include "src/platform/component/CSplitLine.h"

#include <QPainter>

CSplitLine::CSplitLine(QWidget* parent, int splitType, bool flag)
    : UpdateInterfaceWidget(parent), mType(splitType) {
    setAttribute(Qt::WA_TransparentForMouseEvents, flag);
}

void CSplitLine::setSplitColors(const QList<QColor>& colors) {
    // An empty list is ignored, because paintEvent takes the first colour without checking that
    // there is one.
    if (colors.isEmpty()) return;
    mColors = colors;
    update();
}

void CSplitLine::setSplitColor(const QColor& color) {
    setSplitColors({color});
}

void CSplitLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), mColors.first());
    for (int i = 1; i < mColors.size(); ++i) {
        if (mType == 0)
            painter.fillRect(QRect(0, i, width(), 1), mColors.at(i));
        else
            painter.fillRect(QRect(i, 0, 1, height()), mColors.at(i));
    }
}
