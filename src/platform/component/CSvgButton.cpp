/*
 * Resolves the four picture paths once, when the prefix is set, and at each paint loads and draws
 * the one at the index given by the button's look state. That index also selects the name suffix,
 * so both arrays must keep the same order.
 */
#include "src/platform/component/CSvgButton.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {
const char* const kStateNames[4] = {"nor", "on", "down", "dis"};
}

CSvgButton::CSvgButton(QWidget* parent) : CBaseButton(parent) {
    setBtnBgTrans(true, false);
}

QString CSvgButton::statePath(const QString& prefix, int state) {
    return QStringLiteral(":/res/svg/%1_%2.svg").arg(prefix, QLatin1String(kStateNames[state]));
}

void CSvgButton::setImagePrefixName(const QString& prefix, bool sizeFromImage) {
    mPrefix = prefix;
    const QString normal = statePath(prefix, 0);
    for (int state = 0; state < 4; ++state) {
        const QString path = statePath(prefix, state);
        // The normal path is stored without a check of its own; if that picture cannot be read,
        // painting draws nothing.
        mPaths[state] = QFile::exists(path) ? path : normal;
    }
    if (sizeFromImage) {
        QSvgRenderer renderer(normal);
        if (renderer.isValid()) initSize(renderer.defaultSize().width(), renderer.defaultSize().height());
    }
    update();
}

void CSvgButton::paintContent(QPainter& painter, const QRect& rect) {
    if (mPrefix.isEmpty()) return;
    QSvgRenderer renderer(mPaths.at(lookState()));
    if (renderer.isValid()) renderer.render(&painter, QRectF(rect));
}
