/*
 * Turns pointer, wheel and key input into pan, zoom, double-click and context-menu requests for
 * the host, working in canvas pixels. A press stores its position and the view offset of that
 * moment, and later moves compute the pan from those two values, so a press must come before a
 * pan. Handlers that touch the shared press, drag and space-key state hold the recursive mutex,
 * which lets one call another on the same thread.
 */
#include "src/effects/controls/GLViewportCtrl.h"

#include <cmath>

using Lock = std::lock_guard<std::recursive_mutex>;

// Scales the widget position by the canvas size, so a widget x of 0.5 on a canvas 800 wide gives
// 400.
PairF GLViewportCtrl::ViewPixels(PairF point) {
    const PairF view = ScreenToWidget(point);
    const PairF size = GetCanvasSize();
    return PairF(ValueKey(view.x.value * size.x.value, 1e-9), ValueKey(view.y.value * size.y.value, 1e-9));
}

// Derives the current offset from where the widget's zero corner lies on screen, multiplied by the
// pixel scale.
PairF GLViewportCtrl::ViewOffset() {
    const PairF scale = GetPixelScale();
    const PairF corner = WidgetToScreen(PairF(ValueKey(0.0), ValueKey(0.0)));
    return PairF(ValueKey(scale.x.value * corner.x.value, 1e-9),
                 ValueKey(scale.y.value * corner.y.value, 1e-9));
}

bool GLViewportCtrl::mousePress(PairF point, int buttons, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (!UpdateEnabled()) return false;
    GLCtrlBase::mouseRelease(point, buttons, modifiers, shape);
    // Recorded for every button, so a move after a right press pans too; only button 1 counts as
    // dragging before the pointer moves.
    mPressed = std::make_shared<PressedBtn>(PressedBtn{point, buttons, modifiers});
    const PairF pixels = ViewPixels(point);
    mPressX = pixels.x;
    mPressY = pixels.y;
    mPanStart = std::make_shared<PairF>(ViewOffset());
    if (buttons == 1) {
        mDragging = true;
        shape.shape = kClosedHand;
    }
    return true;
}

bool GLViewportCtrl::mouseMove(PairF point, int, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (!UpdateEnabled()) return false;
    if (!mPressed) {
        shape.shape = kOpenHand;
        return true;
    }
    if (!mPanStart) return false;
    mDragging = true;
    shape.shape = kClosedHand;
    const PairF c = ViewPixels(point);
    // Absolute: the offset at the press plus the pointer's travel since, the view moving against it.
    const PairF offset(ValueKey(mPanStart->x.value + (mPressX.value - c.x.value), 1e-9),
                       ValueKey(mPanStart->y.value + (mPressY.value - c.y.value), 1e-9));
    NotifyPan(offset);
    RequestRender();
    return true;
}

bool GLViewportCtrl::mouseRelease(PairF point, int buttons, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    bool rightClick = false;
    // Both the release and the stored press must be button 2, and the distance is measured before
    // the base class handles the release.
    if (buttons == 2 && mPressed && mPressed->buttons == 2) {
        // A pointer that travelled more than a few pixels dragged the view instead.
        const PairF pressed = ViewPixels(mPressed->point);
        const PairF released = ViewPixels(point);
        rightClick = std::fabs(pressed.x.value - released.x.value) <= kClickSlop &&
                     std::fabs(pressed.y.value - released.y.value) <= kClickSlop;
    }
    GLCtrlBase::mouseRelease(point, buttons, modifiers, shape);
    if (rightClick && !mContextMenu.children.empty() && UpdateEnabled()) ShowPopup(mContextMenu);
    return false;
}

void GLViewportCtrl::OnPopup(PopupContent& popup) {
    // The entries are the host's own: it acts on the choice, nothing comes back here.
    QueryHostList(popup);
}

void GLViewportCtrl::SetContextMenu(const PopupContent& menu) {
    Lock lock(Mutex());
    mContextMenu = menu;
}

bool GLViewportCtrl::mouseDoubleClick(PairF point, int buttons, int, MouseShape&) {
    Lock lock(Mutex());
    if (!UpdateEnabled()) return false;
    if (buttons != 1) return false;
    NotifyDoubleClick(ViewPixels(point));
    RequestRender();
    return true;
}

bool GLViewportCtrl::wheel(PairF point, int delta, int) {
    Lock lock(Mutex());
    if (!UpdateEnabled()) return false;
    if (delta == 0) return false;
    const PairF anchor = ViewPixels(point);
    const double zoom = GetViewZoom().value;
    const double factor = delta > 0 ? kZoomIn : kZoomOut;
    // The host receives the change in zoom, not the new zoom: at zoom 2, a factor of 1.25 would
    // send 0.5. The anchor is the pointer's position in canvas pixels.
    NotifyZoom(ValueKey(zoom * factor - zoom, 1e-9), anchor);
    RequestRender();
    return true;
}

bool GLViewportCtrl::keyPress(PairF, int key, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (key != kKeySpace) return false;
    mSpaceHeld = true;
    shape.shape = kOpenHand;
    return true;
}

bool GLViewportCtrl::keyRelease(PairF, int key, int, MouseShape&) {
    Lock lock(Mutex());
    if (key == kKeySpace) mSpaceHeld = false;
    return false;
}

bool GLViewportCtrl::IsBusy() {
    Lock lock(Mutex());
    return mDragging || mSpaceHeld;
}

// The argument is ignored: gaining or losing the pointer both drop the press, so a pan needs a new
// one.
void GLViewportCtrl::SetPointerActive(bool) {
    Lock lock(Mutex());
    mPressed.reset();
    mPanStart.reset();
    mDragging = false;
}

void GLViewportCtrl::SetKeyboardActive(bool) {
    Lock lock(Mutex());
    mSpaceHeld = false;
}

void GLViewportCtrl::SetEnabled(bool enabled) {
    Lock lock(Mutex());
    mEnabled = enabled;
}

bool GLViewportCtrl::IsEnabled() {
    Lock lock(Mutex());
    return mEnabled;
}
