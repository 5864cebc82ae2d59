/*
 * Fills the button, less a scaled margin, with a flat colour or a left-to-right gradient. Both
 * setters update mStops, mFlat and mGradient together, and paintContent chooses by mGradient
 * alone.
 */
#include "platform/component/ColorButton.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/component/ComponentFunctions.h"

ColorButton::ColorButton(QWidget* parent) : CBaseButton(parent) {}

void ColorButton::setTitleFlatColor(const QColor& color) {
    mFlat = color;
    mStops.clear();
    mStops.insert(0.0f, color);
    mGradient = false;
    update();
}

void ColorButton::setTitleGradColor(const QMap<float, QColor>& stops) {
    mStops = stops;
    // A single stop is a flat colour.
    mGradient = stops.size() > 1;
    // QMap is sorted by key, so this is the colour at the lowest position. An empty map keeps the
    // earlier flat colour, which is then painted.
    if (!stops.isEmpty()) mFlat = stops.first();
    update();
}

void ColorButton::paintContent(QPainter& painter, const QRect& rect) {
    const int inset = scaledLength(4, mScale);
    const QRect swatch = rect.adjusted(inset, inset, -inset, -inset);
    if (mGradient) {
        QLinearGradient gradient(swatch.topLeft(), swatch.topRight());
        for (auto it = mStops.cbegin(); it != mStops.cend(); ++it) gradient.setColorAt(it.key(), it.value());
        painter.fillRect(swatch, gradient);
    } else {
        painter.fillRect(swatch, mFlat);
    }
}
