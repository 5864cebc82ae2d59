#pragma once
// The on-canvas control of the split view: the split line with its handle in the middle, dragged
// across the view. Positions reach it as the screen's device passes them (points of the picture)
// and are mapped back through the controller into fractions of the view, where the line lives
// (x = 0 left, y = 0 bottom); sizes in pixels are fractions times the canvas (view) size. A drag
// ending within 5 x zoom pixels of the middle snaps to it; the line stays inside the view
// ([0, (W - 1) / W]). Only an interactive control bound to a splitting effect takes events;
// otherwise it cancels and reports them unused.

#include <memory>
#include <string>

#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/GLExtraCtrl.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class SplitEffect;
class VectorCanvas;

class GLSplitCtrl : public GLCtrlBase, public GLExtraCtrl {
public:
    static constexpr double kLineTolerance = 5.0;
    static constexpr double kHandleHalf = 11.5;
    static constexpr int kResizeCursor = 8;

    GLSplitCtrl();
    ~GLSplitCtrl() override;

    std::string GetName() override { return "SplitCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override;
    bool mousePress(PairF position, int button, int modifiers, MouseShape& cursor) override;
    bool mouseMove(PairF position, int button, int modifiers, MouseShape& cursor) override;
    bool mouseRelease(PairF position, int button, int modifiers, MouseShape& cursor) override;
    bool focusOut() override;
    bool IsBusy() override { return dragStart != nullptr; }
    void Cancel() override { dragStart.reset(); }
    // Draws the half-transparent shadow, the amber line and the handle into the bound frame buffer.
    void Paint(TimeKey time) override;

    void ResetSplitPosition();

private:
    bool IsActive();
    PairF Normalised(PairF position);
    bool HitTest(PairF normalised);
    PairF CanvasSize();
    double Zoom();
    void RequestRender();

    std::shared_ptr<SplitEffect> effect;
    std::shared_ptr<ValueKey> dragStart;
    PairF pressPoint;
    std::unique_ptr<VectorCanvas> canvas;
};
