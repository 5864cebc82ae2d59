#pragma once

#include <array>
#include <memory>
#include <vector>

#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"
#include "src/effects/mask/controls/MaskShape.h"

// The handler of a circle mask: a centre and a diameter (stored in hundredths of the canvas height),
// resized from four sides and four corners about its fixed centre.
class MaskCycle : public GLMaskCtrlDispatch {
public:
    // K0 to K7 and the centre.
    using Handles = std::array<FloatPoint, 9>;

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
    static Handles ComputeHandles(const MaskShape& shape, float aspect);
    const MaskShape& Shape() const { return mShape; }

private:
    int Hit(const Handles& handles, const MaskShape& shape, const FloatPoint& q);
    FloatPoint SnapDrag(int code, FloatPoint q, bool display);
    void ApplyDrag(int code, const FloatPoint& q);

    MaskShape mShape;
    Handles mHandles{};
    Handles mPressHandles{};
    std::array<PairF, 9> mWidget{};
};
