/*
 * Loads four state pictures for a prefix at once and paints the one that matches the button's
 * current look, stretched to the given rectangle.
 */
#include "src/platform/component/CPngButton.h"

#include <QPainter>

namespace {
// The order must match the values of lookState, which indexes the loaded pictures.
const char* const kStateNames[4] = {"nor", "on", "down", "dis"};
}

CPngButton::CPngButton(QWidget* parent) : CBaseButton(parent) {
    setBtnBgTrans(true, false);
}

void CPngButton::setPngPrefixName(const QString& prefix) {
    mPrefix = prefix;
    const QPixmap normal(QStringLiteral(":/res/png/%1_nor.png").arg(prefix));
    for (int state = 0; state < 4; ++state) {
        QPixmap pixmap(QStringLiteral(":/res/png/%1_%2.png").arg(prefix, QLatin1String(kStateNames[state])));
        mPixmaps[state] = pixmap.isNull() ? normal : pixmap;
    }
    update();
}

void CPngButton::paintContent(QPainter& painter, const QRect& rect) {
    const QPixmap& pixmap = mPixmaps.at(lookState());
    // Nothing is drawn when neither the state's picture nor the normal one could be loaded.
    if (!pixmap.isNull()) painter.drawPixmap(rect, pixmap);
}
