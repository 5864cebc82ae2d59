/*
 * Turns mouse events near the split line into a new split fraction for the bound effect, and
 * paints the line over the picture. A press on the line stores the fraction of that moment and the
 * press point; each move adds the pointer's whole travel since the press to that stored start. The
 * fraction itself lives in the effect, where Paint reads it back, so what the control keeps
 * between events is the drag start, the press point and a canvas.
 */
#include "src/effects/split/GLSplitCtrl.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QPainter>
#include <QPen>

#include "src/platform/canvas/VectorCanvas.h"
#include "src/platform/egl/GLApi.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/split/SplitEffect.h"

GLSplitCtrl::GLSplitCtrl() = default;

GLSplitCtrl::~GLSplitCtrl() = default;

void GLSplitCtrl::BindEffect(const std::shared_ptr<Effect>& bound) {
    effect = std::dynamic_pointer_cast<SplitEffect>(bound);
    RequestRender();
}

PairF GLSplitCtrl::CanvasSize() {
    GLController* host = GetController();
    return host ? host->GetCanvasSize() : PairF(ValueKey(1920.0), ValueKey(1080.0));
}

double GLSplitCtrl::Zoom() {
    GLController* host = GetController();
    return host ? host->GetZoom().value : 1.0;
}

void GLSplitCtrl::RequestRender() {
    if (GLController* host = GetController()) host->RequestRender();
}

PairF GLSplitCtrl::Normalised(PairF position) {
    // The device hands its controls points already mapped into the picture; the line lives in the
    // view, whatever the zoom and pan.
    GLController* host = GetController();
    return host ? host->MapToWidget(position) : position;
}

bool GLSplitCtrl::IsActive() {
    return IsVisible() && !IsLocked() && effect && effect->IsSplitting();
}

// Reads the effect without a check, so IsActive has to pass first. Distances are measured in
// pixels: in a view 1000 wide with the split at 0.5, q.x = 0.504 is 4 px away and hits at zoom 1,
// while 0.511 hits only within 11.5 px of the middle height.
bool GLSplitCtrl::HitTest(PairF q) {
    const PairF size = CanvasSize();
    const double s = Zoom();
    const double dx = std::fabs((q.x.value - effect->GetSplitX()) * size.x.value);
    if (dx <= kLineTolerance * s) return true;
    const double dy = std::fabs((q.y.value - 0.5) * size.y.value);
    return dx <= kHandleHalf * s && dy <= kHandleHalf * s;
}

bool GLSplitCtrl::mousePress(PairF position, int, int, MouseShape& cursor) {
    if (!IsActive()) {
        Cancel();
        return false;
    }
    const PairF q = Normalised(position);
    if (!HitTest(q)) return false;
    dragStart = std::make_shared<ValueKey>(effect->GetSplitX());
    pressPoint = q;
    cursor.shape = kResizeCursor;
    return true;
}

bool GLSplitCtrl::mouseMove(PairF position, int, int, MouseShape& cursor) {
    if (!IsActive()) {
        Cancel();
        return false;
    }
    const PairF q = Normalised(position);
    // With no drag running, a move only shows the resize cursor while it hovers over the line.
    if (!dragStart) {
        if (!HitTest(q)) return false;
        cursor.shape = kResizeCursor;
        return true;
    }
    cursor.shape = kResizeCursor;
    const double width = CanvasSize().x.value;
    // The width is a divisor below; the event still counts as used because the drag goes on.
    if (width <= 0) return true;
    // Width 1000, start 0.3, pointer moved from 0.31 to 0.507: p = 497, which is within 5 px of
    // 500 at zoom 1, so 0.5 is stored.
    double p = (dragStart->value + (q.x.value - pressPoint.x.value)) * width;
    if (std::fabs(p - width / 2) <= kLineTolerance * Zoom()) p = width / 2;
    // At width 1000 the largest result is 999 / 1000, which keeps the line visible; a negative p
    // is left to the clamp.
    if (p >= width) p = width - 1;
    effect->SetSplitX(std::clamp(p / width, 0.0, 1.0));
    RequestRender();
    return true;
}

bool GLSplitCtrl::mouseRelease(PairF, int, int, MouseShape&) {
    dragStart.reset();
    Cancel();
    return IsActive();
}

bool GLSplitCtrl::focusOut() {
    dragStart.reset();
    return true;
}

void GLSplitCtrl::ResetSplitPosition() {
    if (effect) effect->SetSplitX(0.5);
}

void GLSplitCtrl::Paint(TimeKey) {
    if (!effect || !effect->IsSplitting()) return;
    const PairF size = CanvasSize();
    const int width = static_cast<int>(size.x.value);
    const int height = static_cast<int>(size.y.value);
    GLint framebuffer = 0;
    // The canvas must draw into whatever frame buffer the caller has bound, which need not be 0.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (!canvas) canvas = std::make_unique<VectorCanvas>();
    if (!canvas->Begin(static_cast<unsigned>(framebuffer), width, height)) return;
    const double s = Zoom();
    const double x = effect->GetSplitX() * width + 1;
    const double half = kHandleHalf * s;
    // Two spare pixels on each side leave room for the handle's outline; at zoom 1 the strip is 27
    // px wide.
    const QRectF bounds(x - half - 2, 0, 2 * half + 4, height);
    canvas->Draw(bounds, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The shadow goes first and is three times as wide, so it shows on both sides of the amber
        // line.
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5), 3 * s, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
        const QColor amber = QColor::fromRgbF(1.0f, 0.8588f, 0.0f, 1.0f);
        painter.setPen(QPen(amber, 1 * s, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
        // The handle: a rounded square on the line with a grip of two short strokes.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5), 1 * s));
        painter.setBrush(amber);
        painter.drawRoundedRect(QRectF(x - half, height / 2.0 - half, 2 * half, 2 * half), 3 * s, 3 * s);
        painter.setPen(QPen(QColor::fromRgbF(0.2, 0.2, 0.2, 1.0), 1 * s));
        painter.drawLine(QPointF(x - 3 * s, height / 2.0 - 5 * s), QPointF(x - 3 * s, height / 2.0 + 5 * s));
        painter.drawLine(QPointF(x + 3 * s, height / 2.0 - 5 * s), QPointF(x + 3 * s, height / 2.0 + 5 * s));
    });
    canvas->End();
}
