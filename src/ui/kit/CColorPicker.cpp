/*
 * Lets the user pick a colour by dragging in a saturation-value square and a hue bar, by typing
 * numbers or by sampling the screen. Hue, saturation, value and alpha are the shared state:
 * takeHsv fills them from a colour, the mouse code in event() changes them through the pixel
 * converters, and painting turns them back into ring and marker positions. recomputeGeometry sets
 * the rectangles and the value-per-pixel steps, so it must run before a position is converted
 * either way. The gradients are cached as two pixmaps, redrawn in the next paint after
 * mLayersStale is set.
 */
#include "src/ui/kit/CColorPicker.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/ColorAbsorption.h"
#include "src/ui/kit/ColorEditWidget.h"

namespace {
// The ring is 18 units wide, as ringRect assumes; the lower bound of 1 keeps a tiny scale from
// asking for an empty image.
QImage loadRing(double s) {
    const int side = std::max(1, static_cast<int>(18 * s));
    return svg2Pixmap(QStringLiteral(":/res/svg/yuan_hsl.svg"), s)
        .toImage()
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
// QColor takes hues 0 to 359, while mHue may reach 360 at the right end of the bar; 360 becomes 0,
// the same red.
int wrapped(int hue) {
    return hue >= 360 ? hue - 360 : hue;
}
}  // namespace

CColorPicker::CColorPicker(QWidget* parent, const QColor& colour)
    : UpdateInterfaceWidget(parent), mGiven(colour), mCurrent(colour) {
    takeHsv(colour);
    mRing = loadRing(1.0);
    mEditor = new ColorEditWidget(this, 0);
    mEditor->initSize(164, 24);
    mPickButton = new CSvgButton(this);
    mPickButton->setImagePrefixName(QStringLiteral("xiguan"), true);
    // Without screen sampling the button is disabled and its tooltip gives the reason.
    if (!ColorAbsorption::isAvailable()) {
        mPickButton->setEnabled(false);
        mPickButton->setToolTip(ColorAbsorption::unavailableMessage());
    }
    connect(mPickButton, &CBaseButton::clicked, this, &CColorPicker::startEyedropper);
    connect(mEditor, &ColorEditWidget::sendColorValueChanged, this, &CColorPicker::onColorEditChanged);
    mEditor->setRgb(mCurrent.red(), mCurrent.green(), mCurrent.blue());
}

// A grey has no hue and getHsv reports -1 for it, so the hue becomes 0 and can still be used as a
// marker position.
void CColorPicker::takeHsv(const QColor& colour) {
    int h = 0;
    int s = 0;
    int v = 0;
    int a = 255;
    colour.getHsv(&h, &s, &v, &a);
    if (h < 0) h = 0;
    if (h > 360) h -= 360;
    mHue = h;
    mSat = s;
    mVal = v;
    mAlpha = a;
}

// Makes the colour both the current and the given one, so the two preview halves match. Its alpha
// goes to mAlpha only; the shown colours are opaque.
void CColorPicker::setColor(const QColor& colour) {
    takeHsv(colour);
    mGiven = mCurrent = QColor::fromHsv(wrapped(mHue), mSat, mVal, 255).toRgb();
    mLayersStale = true;
    mEditor->setRgb(mCurrent.red(), mCurrent.green(), mCurrent.blue());
    update();
}

// The children are scaled first because recomputeGeometry places them by their new sizes.
void CColorPicker::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    mEditor->updateUI(mScale);
    mPickButton->updateUI(mScale);
    mRing = loadRing(mScale);
    recomputeGeometry();
    update();
}

// The left edge needs no margin: the square starts 9 units in and the ring's radius is 9, so they
// cancel. At scale 1 with a saturation step of 1, saturation 100 gives left 100 and centre 109,
// which is 9 + 100. Value counts up from the bottom of the square.
QRect CColorPicker::ringRect() const {
    const double s = mScale;
    const int side = static_cast<int>(18 * s);
    const int top = static_cast<int>(mSquareRect.y() - 9 * s + mSquareRect.height() - mVal / mValStep);
    return QRect(static_cast<int>(mSat / mSatStep), top, side, side);
}

int CColorPicker::hueMarkerX() const {
    // A hair added so that hue 360 lands exactly on the bar's right end despite rounding.
    return static_cast<int>(mHue / mHueStep + 9 * mScale + 1e-9);
}

// The outer margins clamp to the ends of the range. At scale 1 and width 378 the step is 360 / 360
// = 1, so x 189 gives 180, and x 369, still inside the bar, gives 360, which wrapped() handles.
int CColorPicker::hueFromX(int x) const {
    const double s = mScale;
    if (x < 9 * s) return 0;
    if (x > width() - 9 * s) return 359;
    return static_cast<int>((x - 9 * s) * mHueStep);
}

int CColorPicker::satFromX(int x) const {
    const double s = mScale;
    if (x < 9 * s) return 0;
    if (x > width() - 9 * s) return 255;
    return static_cast<int>((x - 9 * s) * mSatStep);
}

// Value falls as y grows: at scale 1 and height 367 the step is 255 / 255 = 1, so y 57 gives 255
// and y 157 gives 155.
int CColorPicker::valFromY(int y) const {
    if (y < 57 * mScale) return 255;
    if (y > mSquareRect.y() + mSquareRect.height()) return 0;
    return static_cast<int>(255 - (y - mSquareRect.y()) * mValStep);
}

void CColorPicker::recomputeGeometry() {
    const double s = mScale;
    const double w = width();
    const double h = height();
    // Remembered so that event() and ensureGeometry can tell a size that has not been laid out
    // yet.
    mGeometrySize = size();
    // The steps are value units per pixel. When the widget is too small for a square the old steps
    // stay, so ringRect and hueMarkerX never divide by a zero or negative step.
    if (w - 18 * s > 0) {
        mHueStep = 360 / (w - 18 * s);
        mSatStep = 255 / (w - 18 * s);
    }
    if (h - 112 * s > 0) mValStep = 255 / (h - 112 * s);
    mPickButton->move(static_cast<int>(9 * s), static_cast<int>(8 * s) + (static_cast<int>(40 * s) - mPickButton->height()) / 2);
    mPreviewRect = QRect(static_cast<int>(mPickButton->x() + mPickButton->width() + 6 * s), static_cast<int>(8 * s),
                         static_cast<int>(120 * s), static_cast<int>(40 * s));
    mEditor->move(static_cast<int>(w - 9 * s - mEditor->width()),
                  static_cast<int>(8 * s) + (static_cast<int>(40 * s) - mEditor->height()) / 2);
    mSquareRect = QRect(static_cast<int>(9 * s), static_cast<int>(57 * s), static_cast<int>(w - 18 * s),
                        static_cast<int>(h - 112 * s));
    // The hit area spans the full width, wider than the painted bar, so a press in the side
    // margins still selects hue 0 or 359.
    mHueBarRect = QRect(0, static_cast<int>(h - 37 * s), width(), static_cast<int>(28 * s));
}

void CColorPicker::renderLayers() {
    const double s = mScale;
    const int lw = static_cast<int>(width() - 18 * s);
    const int lh = static_cast<int>(height() - 112 * s);
    mLayersStale = false;
    // A size with no room for the square leaves null pixmaps, which paintPicker skips.
    if (lw <= 0 || lh <= 0) {
        mHueSatLayer = QPixmap();
        mValueLayer = QPixmap();
        return;
    }
    mHueSatLayer = QPixmap(lw, lh);
    mHueSatLayer.fill(Qt::transparent);
    {
        QPainter p(&mHueSatLayer);
        p.setRenderHint(QPainter::Antialiasing, true);
        // From white on the left to the pure hue on the right: saturation 0 to 255 at full value.
        QLinearGradient g(0, 0, lw, 0);
        g.setColorAt(0, QColor(QStringLiteral("#ffffff")));
        QColor pure;
        pure.setHsv(wrapped(mHue), 255, 255, 255);
        g.setColorAt(1, pure);
        p.setPen(Qt::NoPen);
        p.fillRect(QRect(0, 0, lw, lh), g);
    }
    mValueLayer = QPixmap(lw, lh);
    mValueLayer.fill(Qt::transparent);
    {
        QPainter p(&mValueLayer);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Source mode writes the gradient's own alpha. Laid over the first layer, clear at the top
        // and opaque black at the bottom, it darkens the colour as value goes from 255 to 0.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        QLinearGradient g(0, 0, 0, lh);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 255));
        p.fillRect(QRect(0, 0, lw, lh), g);
    }
}

void CColorPicker::paintPicker() {
    const double s = mScale;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.fillRect(rect(), QColor(61, 61, 61));
    if (mLayersStale) renderLayers();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPoint layerAt(static_cast<int>(9 * s), static_cast<int>(57 * s));
    if (!mHueSatLayer.isNull()) p.drawPixmap(layerAt, mHueSatLayer);
    if (!mValueLayer.isNull()) p.drawPixmap(layerAt, mValueLayer);
    p.drawImage(ringRect().topLeft(), mRing);
    QLinearGradient bar(0, 14 * s, width() - 9 * s, 14 * s);
    // The last stop is 359 because QColor accepts no hue of 360.
    const int hues[] = {0, 60, 120, 180, 240, 300, 359};
    const double stops[] = {0, 0.16667, 0.33333, 0.5, 0.66667, 0.83333, 1};
    for (int i = 0; i < 7; ++i) bar.setColorAt(stops[i], QColor::fromHsv(hues[i], 255, 255, 255));
    p.setBrush(bar);
    p.drawRect(QRect(static_cast<int>(9 * s), static_cast<int>(height() - 37 * s), static_cast<int>(width() - 18 * s),
                     static_cast<int>(28 * s)));
    QPen marker(mHueDragging ? QColor(255, 255, 255) : QColor(222, 222, 222));
    marker.setWidthF(4 * s);
    marker.setCapStyle(Qt::SquareCap);
    marker.setJoinStyle(Qt::BevelJoin);
    p.setPen(marker);
    const int mx = hueMarkerX();
    p.drawLine(mx, static_cast<int>(height() - 38 * s), mx, static_cast<int>(height() - 8 * s));
    p.setPen(Qt::NoPen);
    const int half = mPreviewRect.width() / 2;
    // The left half shows the colour being edited, the right half the one last given, for
    // comparison.
    p.fillRect(QRect(mPreviewRect.x(), mPreviewRect.y(), half, mPreviewRect.height()), mCurrent);
    p.fillRect(QRect(mPreviewRect.x() + half, mPreviewRect.y(), half, mPreviewRect.height()), mGiven);
}

// The preview and the editor get an opaque colour, while the signal carries mAlpha, so dragging
// does not lose the transparency taken in before.
void CColorPicker::reportDrag() {
    mCurrent = QColor::fromHsv(wrapped(mHue), mSat, mVal, 255).toRgb();
    mEditor->setRgb(mCurrent.red(), mCurrent.green(), mCurrent.blue());
    emit sendPickerColorChanged(QColor::fromHsv(wrapped(mHue), mSat, mVal, mAlpha).toRgb());
    update();
}

bool CColorPicker::event(QEvent* event) {
    // A hidden widget gets its resize event only when shown; input and painting need the
    // geometry of the current size in any case.
    if (!mEditor || !mPickButton) return UpdateInterfaceWidget::event(event);  // still being built
    if (size() != mGeometrySize) recomputeGeometry();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (mHueBarRect.contains(pos)) {
            mHueDragging = true;
            mHue = hueFromX(pos.x());
            mLayersStale = true;
            reportDrag();
        } else if (mSquareRect.contains(pos) || ringRect().contains(pos)) {
            // The ring counts as part of the square since it sticks out by up to 9 units at the
            // edges; the converters clamp such positions.
            mSquareDragging = true;
            mSat = satFromX(pos.x());
            mVal = valFromY(pos.y());
            reportDrag();
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // Moves and releases count only after a press in the bar or the square. The drag then goes
        // on outside it, as Qt keeps sending the mouse to the pressed widget.
        if (!mHueDragging && !mSquareDragging) break;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (mHueDragging) {
            mHue = hueFromX(pos.x());
            mLayersStale = true;
        } else {
            mSat = satFromX(pos.x());
            mVal = valFromY(pos.y());
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            mHueDragging = false;
            mSquareDragging = false;
        }
        // A release reports too, so the final position is taken even without a move before it.
        reportDrag();
        break;
    }
    case QEvent::Paint:
        paintPicker();
        break;
    case QEvent::Resize:
        recomputeGeometry();
        update();
        break;
    default:
        break;
    }
    return UpdateInterfaceWidget::event(event);
}

// During an unfinished edit only the preview follows; ring, marker and listeners wait. A finished
// edit fills hue, saturation, value and alpha and emits the colour as the editor gave it.
void CColorPicker::onColorEditChanged(QColor colour, bool finish) {
    mLayersStale = true;
    mCurrent = colour;
    if (finish) {
        takeHsv(colour);
        mCurrent = QColor::fromHsv(wrapped(mHue), mSat, mVal, 255).toRgb();
        emit sendPickerColorChanged(colour);
    }
    update();
}

// Unlike setColor this leaves mGiven alone, so the preview still compares with the earlier colour,
// and it reports the sample as a user change.
void CColorPicker::takeSampledColor(const QColor& c) {
    takeHsv(c);
    mCurrent = QColor::fromHsv(wrapped(mHue), mSat, mVal, 255).toRgb();
    mLayersStale = true;
    mEditor->setRgb(mCurrent.red(), mCurrent.green(), mCurrent.blue());
    emit sendPickerColorChanged(c);
    update();
}

void CColorPicker::startEyedropper() {
    QColor sampled;
    // On a false result nothing is taken over and the picker keeps its state.
    if (!ColorAbsorption::getInstance()->pickColor(this, QGuiApplication::screens(), &sampled)) return;
    takeSampledColor(sampled);
}
