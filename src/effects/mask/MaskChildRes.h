#pragma once
// The resource of a mask layer: its shader name and, beside its file, the "multiple_shader" folder
// that holds the layer's shader body. No kind of mask layer is defined by this system.

#include <string>

#include "src/model/effectmodel/VideoEffectResource.h"

class MaskChildRes : public VideoEffectResource {
public:
    explicit MaskChildRes(std::string shaderName) : shaderName(std::move(shaderName)) {}
    ~MaskChildRes() override = default;

    const std::string& GetShaderName() const { return shaderName; }

private:
    std::string shaderName;
};
