/*
 * Binds the shared list code to "onnx.config" with two options.
 */
#include "src/inference/modelmanager/CustomOnnxModelManager.h"

CustomOnnxModelManager::CustomOnnxModelManager(QObject* parent)
    : CustomListModelManager("onnx.config", {"style", "scale"}, parent) {}
