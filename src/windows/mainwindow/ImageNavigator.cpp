/*
 * Draws a thumbnail with a frame around the part the player shows, and lets the user drag that
 * frame or zoom with the wheel. The player holds the real view: updateViewRect reads its geometry,
 * keeps the factors kx and ky and derives viewRect from them. The mouse handlers write an offset
 * or scale to the player and then call afterViewChange, which reads the result back. The player is
 * looked up anew for each use and may be absent.
 */
#include "src/windows/mainwindow/ImageNavigator.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "src/app/services/AppServices.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/foundation/utils/PairF.h"

ImageNavigator::ImageNavigator(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    // Delivers moves without a pressed button too, which the cursor change over the frame relies
    // on.
    setAttribute(Qt::WA_MouseTracking, true);
    connect(&mServices.events, &AppEvents::sendplayerViewRefrush, this,
            &ImageNavigator::onPlayerViewRefrushSlt);
}

NuvrelPlayerWidget* ImageNavigator::playerPanel() const {
    return NuvrelPlayerWidget::of(mServices.player);
}

void ImageNavigator::onPlayerViewRefrushSlt() {
    if (updateViewRect()) update();
}

void ImageNavigator::setNavPixmap(const QPixmap& pixmap) {
    thumbnail = pixmap;
    updateViewRect();
    // Repaints whatever updateViewRect returned, because the picture itself has changed.
    update();
}

void ImageNavigator::updateUI(const double& newScale) {
    scale = newScale;
    mScale = newScale;
    updateViewRect();
    update();
}

// Returns true when a new rectangle was computed. Without a player or with an empty image the old
// viewRect stays as it was, while a widget that is too small clears it.
bool ImageNavigator::updateViewRect() {
    NuvrelPlayerWidget* panel = playerPanel();
    IPlayerZELQ* player = panel ? panel->getPlayer() : nullptr;
    if (!player) return false;
    PairF size, offset, view;
    player->GetViewGeometry(size, offset, view);
    ValueKey current;
    PairF currentOffset;
    player->GetViewScaleOffset(current, currentOffset);
    // Takes over the player's scale when it differs, so the next wheel step starts from the real
    // zoom even if it was changed elsewhere.
    if (current != viewScale) viewScale = ValueKey(current.value, 1e-9);
    const ValueKey zero(0, 1e-9);
    // A zero size would make kx or ky zero, and both are divisors below.
    if (ValueKey(size.x.value, 1e-9) == zero || ValueKey(size.y.value, 1e-9) == zero) return false;
    const int W = width();
    const int H = height();
    // With two pixels or less there is no inner area to map the image onto: no rectangle, no drag.
    if (W <= 2 || H <= 2) {
        viewRect = QRectF();
        return false;
    }
    Sw = ValueKey(size.x.value, 1e-9);
    Sh = ValueKey(size.y.value, 1e-9);
    Ox = ValueKey(offset.x.value, 1e-9);
    Oy = ValueKey(offset.y.value, 1e-9);
    Vw = ValueKey(view.x.value, 1e-9);
    Vh = ValueKey(view.y.value, 1e-9);
    // Player units per widget pixel, with a pixel left out on either side: a size of 4000 in a
    // widget 202 wide gives 4000 / 200 = 20.
    kx = Sw.value / (W - 2);
    ky = Sh.value / (H - 2);
    const double x = Ox.value / kx;
    // The vertical offset counts from the bottom while widget y counts from the top, hence the
    // flip. With size 3000, ky 20, offset 500 and view height 1000, y is (3000 - 1500) / 20 = 75
    // and h is 50.
    const double y = (Sh.value - (Oy.value + Vh.value)) / ky;
    double w = Vw.value / kx;
    // A view as large as the widget or larger is capped one pixel short, so a frame starting at 0
    // keeps its far edge inside the widget.
    if (w >= W) w = W - 1;
    double h = Vh.value / ky;
    if (h >= H) h = H - 1;
    viewRect = QRectF(std::max(0.0, x), std::max(0.0, y), w, h);
    return true;
}

void ImageNavigator::afterViewChange() {
    if (NuvrelPlayerWidget* panel = playerPanel()) panel->refreshViewZoom();
    if (updateViewRect()) update();
}

bool ImageNavigator::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (!isEnabled()) return true;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            if (!viewRect.isEmpty() && viewRect.contains(pos)) {
                dragging = true;
                // The drag is measured from the offset and position at the press, not from the
                // previous move, so rounding errors don't add up.
                pressOx = Ox;
                pressOy = Oy;
                pressPos = pos;
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging = false;
            return true;
        case QEvent::MouseMove: {
            if (!isEnabled()) return true;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            NuvrelPlayerWidget* panel = playerPanel();
            IPlayerZELQ* player = panel ? panel->getPlayer() : nullptr;
            if (dragging && player) {
                // The signs differ because of the flipped vertical axis. With both factors at 20,
                // moving 10 right and 5 down adds 200 to the horizontal offset and takes 100 from
                // the vertical one.
                const double newOy = pressOy.value + (pressPos.y() - pos.y()) * ky;
                const double newOx = pressOx.value - (pressPos.x() - pos.x()) * kx;
                player->SetViewOffset(PairF(newOx, newOy));
                afterViewChange();
            } else if (!dragging) {
                setCursor(viewRect.contains(pos) ? Qt::SizeAllCursor : Qt::ArrowCursor);
            }
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::Leave:
            setCursor(Qt::ArrowCursor);
            return true;
        case QEvent::Wheel: {
            if (!isEnabled()) return true;
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Only a positive angle zooms in; a zero angle zooms out.
            viewScale = ValueKey(viewScale.value + (wheel->angleDelta().y() > 0 ? 0.05 : -0.05), 1e-9);
            NuvrelPlayerWidget* panel = playerPanel();
            if (IPlayerZELQ* player = panel ? panel->getPlayer() : nullptr)
                player->SetViewScale(viewScale, PairF(-1, -1));
            // Reads the scale back from the player, so if it settled on another value, viewScale
            // follows it.
            afterViewChange();
            return true;
        }
        // A modal dialog can swallow the button release, so the drag ends here; the event still
        // goes on to the base class.
        case QEvent::WindowBlocked:
            dragging = false;
            break;
        default:
            break;
    }
    return UpdateInterfaceWidget::event(event);
}

void ImageNavigator::paintEvent(QPaintEvent*) {
    if (thumbnail.isNull()) {
        viewRect = QRectF();
        return;
    }
    const int W = width();
    const int H = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(QRect(0, 0, W, H), thumbnail);
    if (viewRect.isEmpty()) return;
    const double x = viewRect.x();
    const double y = viewRect.y();
    const double w = viewRect.width();
    const double h = viewRect.height();
    const QRectF whole(1, 1, W - 2, H - 2);
    const bool everything = qFuzzyCompare(x, whole.x()) && qFuzzyCompare(y, whole.y()) &&
                            qFuzzyCompare(w, whole.width()) && qFuzzyCompare(h, whole.height());
    if (!everything) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(31, 31, 31, 175));
        // The side strips span the full height and the upper and lower ones just the frame's
        // width. They must not overlap, since the translucent colour would come out darker there.
        if (x != 0) painter.drawRect(QRectF(0, 0, x, H));
        if (x + w != W) painter.drawRect(QRectF(x + w, 0, W - (x + w), H));
        if (y != 0) painter.drawRect(QRectF(x, 0, w, y));
        if (y + h != H) painter.drawRect(QRectF(x, y + h, w, H - (y + h)));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(244, 244, 244), 1, Qt::SolidLine));
    painter.drawRect(viewRect);
    // A dark line directly inside the light one keeps the frame visible on bright and dark
    // pictures alike.
    painter.setPen(QPen(QColor(30, 30, 30), 1, Qt::SolidLine));
    painter.drawRect(viewRect.adjusted(1, 1, -1, -1));
}
