#pragma once
// One pass of a scaling plan: a run of the model of a style and a scale ("x1", "x2", "x4"), or a
// plain resize when the style or the scale is empty. The key is resolved and the model attached
// when the plan is bound to a device; both are shared between copies of the plan.

#include <memory>
#include <string>

#include "src/inference/imageai/ModelKey.h"
#include "src/inference/imageai/ModelSource.h"

struct ScalingOperation {
    ScalingOperation() = default;
    ScalingOperation(std::string style, std::string scale)
        : style(std::move(style)), scale(std::move(scale)) {}

    std::string style;
    std::string scale;
    ModelKey key;
    std::shared_ptr<ModelSource> model;

    bool IsResize() const { return style.empty() || scale.empty(); }
    // The scale text without its first character as a number; values below 2 count as 1.
    int GetScale() const;
};
