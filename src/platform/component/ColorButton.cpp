/*
 * Holds a fill both as a flat colour and as a stop map, and paints a swatch inset from the
 * button's edges. The setters keep the two forms in step: a flat colour is also stored as a single
 * stop at 0, and the first stop of a map becomes the flat colour.
 */
#include "src/platform/component/ColorButton.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"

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
    // An empty map keeps the earlier flat colour, which is then what gets painted.
    if (!stops.isEmpty()) mFlat = stops.first();
    update();
}

void ColorButton::setTitleGradColor(const QMap<float, QColor>& stops, int direction) {
    mDirection = direction;
    setTitleGradColor(stops);
}

void ColorButton::paintContent(QPainter& painter, const QRect& rect) {
    const int inset = scaledLength(4, mScale);
    const QRect swatch = rect.adjusted(inset, inset, -inset, -inset);
    if (mGradient) {
        // The line through the swatch's centre at the direction, reaching its edges.
        const double radians = mDirection * M_PI / 180.0;
        const QPointF centre = QRectF(swatch).center();
        // Screen y grows downwards, so the sine is negated. At 90 degrees half is (0, -height /
        // 2), and the gradient runs from the bottom edge to the top.
        const QPointF half(std::cos(radians) * swatch.width() / 2.0,
                           -std::sin(radians) * swatch.height() / 2.0);
        QLinearGradient gradient(centre - half, centre + half);
        for (auto it = mStops.cbegin(); it != mStops.cend(); ++it) gradient.setColorAt(it.key(), it.value());
        painter.fillRect(swatch, gradient);
    } else {
        painter.fillRect(swatch, mFlat);
    }
}
