/*
 * Keeps a font description as plain values and turns it into a QFont only on request. Default
 * takes the family of the system's general font and passes it to FromFamily, which stores its
 * arguments unchecked. ToQFont then rounds the size and clamps the width.
 */
#include "src/platform/canvas/CanvasFont.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>

std::shared_ptr<CanvasFont> CanvasFont::Default() {
    return FromFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString());
}

std::shared_ptr<CanvasFont> CanvasFont::FromFamily(const std::string& family, int weight, int width,
                                                   bool italic) {
    auto font = std::make_shared<CanvasFont>();
    font->family = family;
    font->weight = weight;
    font->width = width;
    font->italic = italic;
    return font;
}

QFont CanvasFont::ToQFont(double pixelSize) const {
    QFont font(QString::fromStdString(family));
    // QFont takes whole pixel sizes of 1 and more; callers treat sizes below 1 as nothing to draw.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    static const int kStretch[] = {50, 62, 75, 87, 100, 112, 125, 150, 200};
    // Widths outside 1 to 9 are pulled to the nearest end before the lookup: 5 reads index 4, a
    // stretch of 100, and 12 counts as 9, a stretch of 200.
    font.setStretch(kStretch[std::max(1, std::min(9, width)) - 1]);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
