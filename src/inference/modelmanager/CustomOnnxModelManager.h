#pragma once
// The custom ONNX models listed in "onnx.config" of the common model folder (options style, scale).

#include "src/inference/modelmanager/CustomListModelManager.h"

class CustomOnnxModelManager : public CustomListModelManager {
public:
    explicit CustomOnnxModelManager(QObject* parent = nullptr);
};
