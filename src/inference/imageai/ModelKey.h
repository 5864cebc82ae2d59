#pragma once
// One concrete, loadable model: category, model name (option values and size joined by "_"),
// input size, scale, device, memory figures and engine platform. An empty name is the empty key,
// which stands for no model.

#include <cstdint>
#include <string>

#include <QMetaType>

#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/inference/imageai/ModelParams.h"

struct ModelKey {
    std::string category;
    std::string name;
    // The model's input size when its name ends in a size; -1, -1 in a category without sizes.
    int32_t width = 0;
    int32_t height = 0;
    int32_t scale = 1;
    ModelParams params;
    // >= 0 a graphics adapter, -1 the processor, -2 the NPU, -3 every device the engine combines.
    int32_t device = 0;
    DeviceMemoryInfo memory;
    int32_t platform = 0;

    bool IsEmpty() const { return name.empty(); }
};

Q_DECLARE_METATYPE(ModelKey)
