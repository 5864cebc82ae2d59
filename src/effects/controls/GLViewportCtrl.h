#pragma once

#include <memory>
#include <string>

#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/GLExtraCtrl.h"
#include "src/effects/controls/PopupContent.h"
#include "src/effects/controls/PressedBtn.h"

// Pans and zooms the preview: a drag sends absolute view offsets, the wheel a zoom change anchored at
// the pointer, a left double click the toggle between two zoom states; holding Space shows the open
// hand and puts the control ahead of all others. A right click (released where it was pressed)
// shows the host's context menu, when the host gave one. It only computes what it sends; the host
// applies it. It draws nothing.
class GLViewportCtrl : public GLExtraCtrl, public GLCtrlBase {
public:
    static constexpr int kKeySpace = 32;
    static constexpr int kOpenHand = 11;
    static constexpr int kClosedHand = 12;
    static constexpr double kZoomIn = 1.1111111111111112;
    static constexpr double kZoomOut = 0.9;
    // How far (view pixels) the pointer may travel between the press and release of a right click.
    static constexpr double kClickSlop = 3.0;

    std::string GetName() override { return "GLViewportCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override { SetEffect(effect); }
    bool mousePress(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseDoubleClick(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool wheel(PairF point, int delta, int modifiers) override;
    bool keyPress(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool keyRelease(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool IsBusy() override;
    void SetPointerActive(bool active) override;
    void SetKeyboardActive(bool active) override;
    void Paint(TimeKey) override {}
    // The host shows the menu and acts on the choice itself.
    void OnPopup(PopupContent& popup) override;

    void SetEnabled(bool enabled);
    bool IsEnabled();
    // The menu of a right click on the view; one without entries (the default) shows nothing.
    void SetContextMenu(const PopupContent& menu);

private:
    // The pointer in view pixels.
    PairF ViewPixels(PairF point);
    // Where the view's corner lies on the displayed canvas, in display pixels.
    PairF ViewOffset();

    std::shared_ptr<PressedBtn> mPressed;
    bool mDragging = false;
    std::shared_ptr<PairF> mPanStart;
    ValueKey mPressX = ValueKey(0.0, 1e-9);
    ValueKey mPressY = ValueKey(0.0, 1e-9);
    bool mSpaceHeld = false;
    bool mEnabled = false;
    PopupContent mContextMenu;
};
