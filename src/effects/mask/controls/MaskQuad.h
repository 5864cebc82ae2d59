/*
 * Declares a mask control that keeps a working shape and ten handle points as members and
 * overrides the pointer, painting and hit-testing hooks of its base. Reading a shape and computing
 * its handles are static and take their inputs as parameters, so both can be called without a
 * control.
 */
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"
#include "src/effects/mask/controls/MaskShape.h"

// The handler of a rotatable rectangle mask, optionally with its inscribed oval: centre, size (kept
// aspect), angle and scale. Handles H0 (rotate), H1 (centre), H2-H5 (sides), H6-H9 (corners).
class MaskQuad : public GLMaskCtrlDispatch {
public:
    using Handles = std::array<FloatPoint, 10>;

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
    static Handles ComputeHandles(const MaskShape& shape, float aspect, float canvasPixelWidth,
                                  float canvasPixelHeight);
    // Hands out a reference to the live member, as Current does, so a caller that needs the value
    // to stay the same must copy it.
    const MaskShape& Shape() const { return mShape; }
    const Handles& Current() const { return mHandles; }

private:
    void Recompute();
    FloatPoint SnapDrag(int code, FloatPoint q, bool display);
    void ApplyDrag(int code, const FloatPoint& q);
    void WriteShape();

    MaskShape mShape;
    Handles mHandles{};
    Handles mPressHandles{};
    std::array<PairF, 10> mWidget{};
};
