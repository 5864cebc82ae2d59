#pragma once

#include <memory>
#include <vector>

#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"
#include "src/effects/mask/controls/MaskShape.h"

// The handler of a band mask between two parallel lines: its centre, width (in canvas widths) and
// angle; either line is moved alone while the other stays.
class MaskDoubleLine : public GLMaskCtrlDispatch {
public:
    // H0 (rotate), L (left line), Rt (right line), C (centre).
    struct Handles {
        FloatPoint h0, left, right, centre;
    };

    using GLMaskCtrlDispatch::GLMaskCtrlDispatch;

    bool Press(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool Drag(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool Release(PairF point, int button, int modifiers, MouseShape& shape) override;
    void Refresh() override;
    int HitTest(const FloatPoint& q) override;
    void Paint() override;
    const std::vector<MaskHint>& HintsFor(int code) override;
    int HitForSelection(const FloatPoint& q, const std::shared_ptr<MaskChildEffect>& child,
                        const TimeKey& time) override;

    static MaskShape ReadShape(const std::shared_ptr<MaskChildEffect>& mask, const TimeKey& time);
    Handles ComputeHandles(const MaskShape& shape);
    const MaskShape& Shape() const { return mShape; }

private:
    int Hit(const MaskShape& shape, const FloatPoint& q);
    FloatPoint Snap(int code, FloatPoint q, bool display);
    void ApplyDrag(int code, const FloatPoint& q);

    MaskShape mShape;
    Handles mPress{};
};
