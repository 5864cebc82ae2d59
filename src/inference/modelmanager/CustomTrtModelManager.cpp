/*
 * Binds the shared list code to "trt.config" with three options.
 */
#include "src/inference/modelmanager/CustomTrtModelManager.h"

CustomTrtModelManager::CustomTrtModelManager(QObject* parent)
    : CustomListModelManager("trt.config", {"style", "scale", "resolution"}, parent) {}
