#pragma once
// The custom TensorRT models listed in "trt.config" of the common model folder (options style,
// scale, resolution).

#include "src/inference/modelmanager/CustomListModelManager.h"

class CustomTrtModelManager : public CustomListModelManager {
public:
    explicit CustomTrtModelManager(QObject* parent = nullptr);
};
