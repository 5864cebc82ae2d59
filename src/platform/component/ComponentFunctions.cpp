/*
 * Helpers that keep no state between calls: they build style-sheet text, choose font families,
 * measure texts, and render or fit pictures. Input that cannot be used gets a neutral answer, such
 * as a null pixmap, zero sizes or the default font, so callers have to check for those.
 */
#include "src/platform/component/ComponentFunctions.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>

#include "src/platform/component/CBaseButton.h"

QString colorTorgbString(const QColor& color, bool withAlpha) {
    if (withAlpha) {
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha());
    }
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

QString fontFamily(const QString& language) {
    // Lower case makes the prefix tests ignore case, so "ja", "JA" and "ja_JP" all give the same
    // family.
    const QString lang = language.toLower();
    if (lang.startsWith(QLatin1String("ja"))) return QStringLiteral("Noto Sans CJK JP");
    if (lang.startsWith(QLatin1String("ko"))) return QStringLiteral("Noto Sans CJK KR");
    if (lang.startsWith(QLatin1String("zh"))) {
        // Traditional script for Taiwan and Hong Kong, simplified otherwise.
        if (lang.contains(QLatin1String("tw")) || lang.contains(QLatin1String("hant")))
            return QStringLiteral("Noto Sans CJK TC");
        // Reached when neither "tw" nor "hant" matched: "zh_HK" gets this family, while
        // "zh_Hant_HK" has already returned the TC one.
        if (lang.contains(QLatin1String("hk"))) return QStringLiteral("Noto Sans CJK HK");
        return QStringLiteral("Noto Sans CJK SC");
    }
    return QStringLiteral("DejaVu Sans");
}

int getTextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

int getTextGroupWidth(const QFont& font, const QStringList& texts) {
    int widest = 0;
    const QFontMetrics metrics(font);
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

QPixmap svg2Pixmap(const QString& path, double scale) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || scale <= 0) return QPixmap();
    const QSize base = renderer.defaultSize();
    // Each side is rounded separately and kept at 1 or more, because a pixmap with a zero side is
    // null and cannot be painted on. A picture of 4 by 24 at scale 0.1 becomes 1 by 2.
    const QSize size(std::max(1, static_cast<int>(std::lround(base.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(base.height() * scale))));
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels, which would show through wherever the picture draws
    // nothing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    return pixmap;
}

bool getScaledSize(const QSize& box, const QSize& image, int& outWidth, int& outHeight) {
    outWidth = 0;
    outHeight = 0;
    if (box.width() <= 0 || box.height() <= 0 || image.width() <= 0 || image.height() <= 0) return false;
    // Compare the two aspect ratios in integers, so equal ratios never round the wrong way.
    const qint64 lhs = qint64(image.width()) * box.height();
    const qint64 rhs = qint64(box.width()) * image.height();
    // The wider shape is limited by the box's width, the taller one by its height. An image of 400
    // by 200 in a box of 100 by 100 compares 40000 with 20000, so the width is 100 and the height
    // 200 * 100 / 400 = 50. The products are 64-bit so that large sizes do not overflow.
    if (lhs >= rhs) {
        outWidth = box.width();
        // Integer division can reach 0 for a very flat image: 1000 by 2 in a box 100 wide gives
        // 200 / 1000 = 0, which is raised to 1.
        outHeight = std::max<qint64>(1, qint64(image.height()) * box.width() / image.width());
    } else {
        outHeight = box.height();
        outWidth = std::max<qint64>(1, qint64(image.width()) * box.height() / image.height());
    }
    return true;
}

QString scrollBarStyleSheet(int width, int minHandleHeight, const QString& background) {
    // Each arg call replaces every occurrence of the lowest placeholder left, so the single width
    // reaches all the rules that use %1. The order of the calls must therefore follow the numbers.
    // The background goes in last, so no later call searches the caller's text for placeholders.
    // The radius is half the width, truncated: 7 gives 3.
    return QString(
               "QScrollBar:vertical {width:%1px;padding-top:0px;padding-bottom:0px;margin:0px,0px,0px,0px;"
               "background: %4;}QScrollBar::handle:vertical {width:%1px;min-height:%2px;"
               "background:rgb(102,102,102);border-radius:%3px;}QScrollBar::handle:vertical:hover "
               "{width:%1px;min-height:%2px;background:rgb(255,255,255);}QScrollBar::handle:vertical:pressed "
               "{width:%1px;min-height:%2px;background:rgb(155,155,155);}QScrollBar::add-page:vertical,"
               "QScrollBar::sub-page:vertical {background:%4;}QScrollBar::sub-line:vertical "
               "{height:0px;width:0px;subcontrol-position:top;}QScrollBar::add-line:vertical "
               "{height:0px;width:0px;subcontrol-position:bottom;}")
        .arg(width)
        .arg(minHandleHeight)
        .arg(width / 2)
        .arg(background);
}

void setDefaultButtonColors(CBaseButton* button) {
    if (!button) return;
    button->setBtnBgColor(QColor(5, 116, 232), QColor(9, 157, 239), QColor(1, 100, 197), QColor(62, 62, 63),
                          true);
}
