#pragma once

#include <memory>
#include <vector>

#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"
#include "src/effects/mask/controls/MaskShape.h"

// The handler of a straight-line mask across the canvas: a point of the line (moved) and its angle
// (turned by the handle beside the point).
class MaskOneLine : public GLMaskCtrlDispatch {
public:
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
    // H0 (rotate) and H1 (the line's point).
    FloatPoint RotateHandle(const MaskShape& shape);
    const MaskShape& Shape() const { return mShape; }

private:
    int Hit(const MaskShape& shape, const FloatPoint& q);
    void ApplyDrag(int code, const FloatPoint& q);

    MaskShape mShape;
    FloatPoint mPressH0{};
    FloatPoint mPressCentre{};
};
