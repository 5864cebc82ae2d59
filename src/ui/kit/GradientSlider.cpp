/*
 * Edits colour stops kept in a map from position (0 to 1) to colour, so they are sorted by
 * position and an index means the n-th stop from the left. Mouse events go through hitTest, whose
 * result in mHoverState decides whether a later move drags a stop or a release adds one. A change
 * to the stops or the size sets mBarDirty, and the bar picture is rebuilt at the next paint or
 * colour sampling. The handle rectangles share the stops' indices, so layoutHandles must run after
 * each change of positions or count.
 */
#include "src/ui/kit/GradientSlider.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

GradientSlider::GradientSlider(std::map<float, QColor> stops, bool handlesEnabled, QWidget* parent, bool editable)
    : CBaseSlider(parent, Qt::Horizontal), mStops(std::move(stops)), mHandlesEnabled(handlesEnabled), mEditable(editable) {
    setSliderH(10);
    setRange(0, 1);
    if (!mStops.empty()) mSelectedIndex = 0;
    setMouseTracking(true);
    // Loaded at scale 1 whatever the widget's scale, because rebuildBar stretches the tile to the
    // bar's height itself.
    mCheckerTile = svg2Pixmap(QStringLiteral(":/res/svg/gradBg.svg"), 1.0);
    loadHandles();
}

// Has to run again on each scale change and before layoutHandles, which takes the size of every
// handle rectangle from mHandleNormal.
void GradientSlider::loadHandles() {
    mHandleNormal = svg2Pixmap(QStringLiteral(":/res/svg/kuai_nor.svg"), mScale);
    mHandleSelected = svg2Pixmap(QStringLiteral(":/res/svg/kuai_on.svg"), mScale);
    mHandleHover = svg2Pixmap(QStringLiteral(":/res/svg/kuai_hover.svg"), mScale);
    mHandlePressed = svg2Pixmap(QStringLiteral(":/res/svg/kuai_down.svg"), mScale);
}

int GradientSlider::trackStart() const {
    return valueToPosX(0);
}

int GradientSlider::trackEnd() const {
    return valueToPosX(1);
}

// Walks the map from its start, so the index must already be checked against the number of stops;
// an index outside it is undefined behaviour.
float GradientSlider::positionAt(int index) const {
    return std::next(mStops.begin(), index)->first;
}

QColor GradientSlider::colorAt(int index) const {
    return std::next(mStops.begin(), index)->second;
}

// Without a valid selection the answer is opaque white, so callers get a usable colour even when
// there are no stops.
QColor GradientSlider::selectedColor() const {
    if (mSelectedIndex < 0 || mSelectedIndex >= static_cast<int>(mStops.size())) return QColor(255, 255, 255, 255);
    return colorAt(mSelectedIndex);
}

// Changes the colour in place, so position and index stay as they are. Unlike setSelectedOpacity
// it emits no signal, so a caller that sets a colour is not called back with it.
void GradientSlider::setSelectedColor(const QColor& colour, bool keepAlpha) {
    if (mSelectedIndex < 0 || mSelectedIndex >= static_cast<int>(mStops.size())) return;
    QColor& stop = std::next(mStops.begin(), mSelectedIndex)->second;
    stop = QColor(colour.red(), colour.green(), colour.blue(), keepAlpha ? stop.alpha() : colour.alpha());
    mBarDirty = true;
    update();
}

void GradientSlider::setSelectedOpacity(double percent) {
    // Rounds to a whole percent: 49.6 becomes 50 and the stop's alpha 0.5.
    const int a = static_cast<int>(percent + 0.5);
    if (mSelectedIndex >= 0 && mSelectedIndex < static_cast<int>(mStops.size())) {
        QColor& stop = std::next(mStops.begin(), mSelectedIndex)->second;
        stop.setAlphaF(a / 100.0);
        emit sendSelectSliderColor(stop);
    }
    mBarDirty = true;
    update();
}

void GradientSlider::setCheckerboardVisible(bool visible) {
    mShowChecker = visible;
    mBarDirty = true;
    update();
}

void GradientSlider::sliderSizeChanged() {
    mBarDirty = true;
    // At least one pixel, so that the division below is defined while the widget has no usable
    // width.
    const int travel = std::max(1, trackEnd() - trackStart());
    // The smallest distance between neighbours while dragging, 10 scaled pixels turned into a
    // share of the track: at scale 1 on a track of 200 pixels it is 0.05.
    mMinGap = 10 * mScale / travel;
    layoutHandles();
}

void GradientSlider::resizeEvent(QResizeEvent* event) {
    CBaseSlider::resizeEvent(event);
    sliderSizeChanged();
}

void GradientSlider::updateUI(const double& scale) {
    CBaseSlider::updateUI(scale);
    // The pictures come before the layout, since the new rectangles are measured from them.
    loadHandles();
    sliderSizeChanged();
}

void GradientSlider::layoutHandles() {
    // The handle rectangles follow the stops; painting redraws them, hit tests read them.
    mBarRect = QRectF(0, 0, trackEnd() - trackStart(), 32 * mScale);
    mHandleRects.clear();
    // With handles off the strip and the rectangle list stay empty, so no handle can be hit.
    if (!mHandlesEnabled) {
        mHandleStrip = QRectF();
        return;
    }
    mHandleStrip = QRectF(0, 22 * mScale, width(), 20 * mScale);
    for (const auto& [position, colour] : mStops) {
        const int x = valueToPosX(position);
        mHandleRects.append(QRectF(x - mHandleNormal.width() / 2, mHandleStrip.y(), mHandleNormal.width(), mHandleNormal.height()));
    }
}

// Returns 1 over a handle, 2 over a place where a stop may be added, and 0 otherwise. A press also
// selects the handle it meets and announces its colour; a plain move only records the hovered one.
// The strip starts 22 scaled pixels down, inside the bar's height of 32, so handles are tried
// before the place counts as empty. Where handles overlap, the one with the lower index wins.
int GradientSlider::hitTest(const QPointF& pos, bool press) {
    if (!mBarRect.contains(pos) && !mHandleStrip.contains(pos)) {
        setCursor(Qt::ArrowCursor);
        return 0;
    }
    if (press) mPressed = true;
    if (mHandleStrip.contains(pos)) {
        for (int i = 0; i < mHandleRects.size(); ++i) {
            if (!mHandleRects.at(i).contains(pos)) continue;
            if (press) {
                mSelectedIndex = i;
                emit sendSelectSliderColor(colorAt(i));
            } else {
                mHoverIndex = i;
            }
            setCursor(Qt::PointingHandCursor);
            return 1;
        }
        mHoverIndex = -1;
    }
    if (mEditable && mHandlesEnabled) {
        setCursor(Qt::CrossCursor);
        return 2;
    }
    return 0;
}

void GradientSlider::mousePressEvent(QMouseEvent* event) {
    // Brings the rectangles in line with the present stops before they are used for hit tests.
    layoutHandles();
    const QPointF pos = event->position();
    if (event->button() == Qt::RightButton) {
        if (!mHandleStrip.contains(pos)) return;
        for (int i = 0; i < mHandleRects.size(); ++i) {
            if (!mHandleRects.at(i).contains(pos)) continue;
            mSelectedIndex = i;
            emit sendSelectSliderColor(colorAt(i));
            break;
        }
        update();
        mLastMenu = nullptr;
        // Delete is offered from three stops on, which leaves at least two. A right press between
        // handles keeps the earlier selection, and Delete then applies to that stop.
        if (mEditable && mHandlesEnabled && mStops.size() > 2) {
            QMenu* menu = nullptr;
            UIStyle::getInstance()->createMenu(&menu, mScale, QStringLiteral("base"));
            QAction* del = menu->addAction(tr("Delete"));
            connect(del, &QAction::triggered, this, &GradientSlider::deleteSelected);
            // popup returns at once, so the menu has to free itself. deleteLater waits for the
            // event loop and does not destroy the menu inside its own signal.
            connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
            mLastMenu = menu;
            menu->popup(event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const int before = mSelectedIndex;
    mDragging = false;
    // A left press on an empty place only yields state 2 here; the stop is added on release.
    mHoverState = hitTest(pos, true);
    if (mSelectedIndex != before) update();
}

// Moves the selected stop to the value x, held at least mMinGap from its neighbours and within 0
// to 1 at the ends. With stops at 0.2, 0.5 and 0.9 and a gap of 0.05, the middle one stays between
// 0.25 and 0.85 and so keeps its index.
void GradientSlider::dragSelected(double x) {
    const int n = static_cast<int>(mStops.size());
    const int i = mSelectedIndex;
    double lo = 0;
    double hi = 1;
    if (n > 1) {
        if (i == 0) {
            hi = positionAt(1) - mMinGap;
        } else if (i == n - 1) {
            lo = positionAt(n - 2) + mMinGap;
        } else {
            lo = positionAt(i - 1) + mMinGap;
            hi = positionAt(i + 1) - mMinGap;
        }
    }
    const double v = x > hi ? hi : (x < lo ? lo : x);
    const float target = static_cast<float>(v);
    auto it = std::next(mStops.begin(), i);
    if (target == it->first) return;
    const QColor colour = it->second;
    // A map key cannot be changed in place, so the stop is removed and inserted again at its new
    // position. The colour is copied beforehand because erase invalidates the iterator.
    mStops.erase(it);
    mStops[target] = colour;
    mBarDirty = true;
    layoutHandles();
    update();
}

void GradientSlider::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (mPressed && mHoverState == 1) {
        if (!mDragging) {
            if (mSelectedIndex < 0 || mSelectedIndex >= mHandleRects.size()) {
                update();
                return;
            }
            const QRectF r = mHandleRects.at(mSelectedIndex);
            const int centre = static_cast<int>(r.x() + r.width() * 0.5);
            // A drag begins only when the pointer is more than 4 scaled pixels from the handle's
            // centre (6 at scale 1.5), so a slightly shaky click does not shift the stop. Once
            // mDragging is set the test is skipped, and the stop can be brought back close to its
            // start.
            if (std::abs(pos.x() - centre) <= 4 * mScale) {
                update();
                return;
            }
        }
        if (mEditable) {
            mDragging = true;
            dragSelected(posXToValue(static_cast<int>(pos.x())));
        }
    } else {
        // Also runs while the button is held after a press on an empty place, so leaving the
        // slider or reaching a handle before the release cancels the new stop.
        mHoverState = hitTest(pos, false);
    }
    update();
}

void GradientSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (mPressed) {
        if (mHoverState == 2 && mEditable) addStop(event->position());
        mPressed = false;
    }
    update();
}

// Adds a stop under the pointer and selects it. Beyond the outer handles it copies the nearest
// stop's colour with its alpha; between them it takes the colour seen in the bar, made opaque.
// Without handles it is white.
void GradientSlider::addStop(const QPointF& pos) {
    const float position = static_cast<float>(posXToValue(static_cast<int>(pos.x())));
    QColor colour(255, 255, 255, 255);
    if (!mHandleRects.isEmpty()) {
        if (pos.x() < mHandleRects.first().x()) {
            colour = mStops.begin()->second;
        } else if (pos.x() > mHandleRects.last().x()) {
            colour = mStops.rbegin()->second;
        } else {
            // A stale picture would give the colour of the previous gradient.
            if (mBarDirty) rebuildBar();
            const QImage bar = mBarCache.toImage();
            // The bar is painted from trackStart, so that offset is taken off to get a pixel of
            // the picture.
            const QPoint at(static_cast<int>(pos.x() - trackStart()), static_cast<int>(10 * mScale));
            if (bar.rect().contains(at)) colour = bar.pixelColor(at);
            colour.setAlpha(255);
        }
    }
    // A stop already at exactly this position keeps its colour and merely becomes selected.
    if (mStops.count(position) == 0) mStops[position] = colour;
    mSelectedIndex = static_cast<int>(std::distance(mStops.begin(), mStops.lower_bound(position)));
    emit sendSelectSliderColor(colorAt(mSelectedIndex));
    mBarDirty = true;
    layoutHandles();
    update();
}

// After deleting stop 2, stop 1 is selected; after deleting stop 0, the index stays 0 and means
// the former second stop. The minimum of two stops is kept by the context menu, so a direct call
// removes the selected stop whatever the count.
void GradientSlider::deleteSelected() {
    if (mSelectedIndex < 0 || mSelectedIndex >= static_cast<int>(mStops.size())) return;
    mStops.erase(std::next(mStops.begin(), mSelectedIndex));
    if (mSelectedIndex > 0) mSelectedIndex -= 1;
    if (!mStops.empty()) emit sendSelectSliderColor(colorAt(mSelectedIndex));
    mBarDirty = true;
    layoutHandles();
    update();
}

// Paints in layers: black, the checkerboard, the gradient, then a frame. Stops with low alpha let
// the checkerboard show through.
void GradientSlider::rebuildBar() {
    mBarDirty = false;
    const double s = mScale;
    mBarRect = QRectF(0, 0, trackEnd() - trackStart(), 32 * s);
    const int w = std::max(1, static_cast<int>(mBarRect.width()));
    const int h = std::max(1, static_cast<int>(mBarRect.height()));
    mBarCache = QPixmap(w, h);
    mBarCache.fill(QColor(0, 0, 0));
    QPainter p(&mBarCache);
    if (mShowChecker && !mCheckerTile.isNull()) {
        // Keeps the tile's proportions at the bar's height: a tile of 20 by 16 on a bar 32 high
        // becomes 40 wide.
        const int tw = static_cast<int>(mBarRect.height() / mCheckerTile.height() * mCheckerTile.width());
        const QPixmap tile = mCheckerTile.scaled(std::max(1, tw), h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int x = 0; x < mBarRect.width(); x += std::max(1, tile.width())) p.drawPixmap(x, 0, tile);
    }
    p.setPen(Qt::NoPen);
    if (mStops.empty()) {
        p.setBrush(Qt::white);
    } else {
        QLinearGradient g(-2 * s, 32 * s, trackEnd(), 32 * s);
        for (const auto& [position, colour] : mStops) g.setColorAt(position, colour);
        p.setBrush(g);
    }
    p.drawRect(mBarCache.rect());
    p.setPen(QColor(51, 51, 51));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
    // reduced to keep the right and lower edges inside the picture.
    p.drawRect(QRect(0, 0, w - 1, h - 1));
}

void GradientSlider::printSlider(QPainter& painter) {
    if (mBarDirty) rebuildBar();
    painter.drawPixmap(trackStart(), 0, mBarCache);
    // Gives one rectangle per stop in map order, which the loop below relies on when it counts i
    // alongside the stops.
    layoutHandles();
    if (!mHandlesEnabled) return;
    painter.save();
    painter.setClipRect(mHandleStrip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    int i = 0;
    for (const auto& [position, colour] : mStops) {
        const QPixmap* image = &mHandleNormal;
        if (i == mSelectedIndex) {
            image = mPressed ? &mHandlePressed : &mHandleSelected;
        } else if (i == mHoverIndex) {
            image = &mHandleHover;
        }
        const QRectF r = mHandleRects.at(i);
        painter.drawPixmap(r.topLeft().toPoint(), *image);
        painter.setPen(Qt::NoPen);
        QColor opaque = colour;
        // The handle shows the stop's colour without its alpha, so that a fully transparent stop
        // can still be told apart.
        opaque.setAlpha(255);
        painter.fillRect(QRect(static_cast<int>(r.x() + 2 * mScale), static_cast<int>(r.y() + 6 * mScale),
                               static_cast<int>(r.width() - 4 * mScale), static_cast<int>(11 * mScale)),
                         opaque);
        ++i;
    }
    painter.restore();
}
