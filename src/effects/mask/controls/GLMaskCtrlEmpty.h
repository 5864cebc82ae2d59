#pragma once

#include <vector>

#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"

// The handler without a shape (no active mask): hits nothing, draws nothing, hints nothing.
class GLMaskCtrlEmpty final : public GLMaskCtrlDispatch {
public:
    using GLMaskCtrlDispatch::GLMaskCtrlDispatch;
    int HitTest(const FloatPoint&) override { return 0; }
    void Paint() override {}
    const std::vector<MaskHint>& HintsFor(int) override {
        static const std::vector<MaskHint> none;
        return none;
    }
};
