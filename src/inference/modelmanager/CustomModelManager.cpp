/*
 * Passes each catalogue question to the list that target picks for the current platform. The
 * choice is made anew on every call, so setPlatform takes effect at once and both lists stay
 * loaded. Without a list the answers are empty.
 */
#include "src/inference/modelmanager/CustomModelManager.h"

#include "src/inference/modelmanager/CustomOnnxModelManager.h"
#include "src/inference/modelmanager/CustomTrtModelManager.h"
#include "src/inference/modelmanager/RealModelFile.h"

// Both lists are QObject children of this object and are deleted with it.
CustomModelManager::CustomModelManager(QObject* parent)
    : QObject(parent), onnxManager(new CustomOnnxModelManager(this)), trtManager(new CustomTrtModelManager(this)) {}

// The platform starts at 1, which has no list, so answers stay empty until setPlatform selects 0,
// 2 or 3.
ModelInfoJson* CustomModelManager::target() {
    if (platform == 0 || platform == 2) return onnxManager;
    if (platform == 3) return trtManager;
    return nullptr;
}

std::vector<std::string> CustomModelManager::getOptions() {
    auto* list = target();
    return list ? list->getOptions() : std::vector<std::string>();
}

std::vector<std::string> CustomModelManager::getOptionValues(const std::string& option) {
    auto* list = target();
    return list ? list->getOptionValues(option) : std::vector<std::string>();
}

std::vector<std::string> CustomModelManager::getModels() {
    auto* list = target();
    return list ? list->getModels() : std::vector<std::string>();
}

std::string CustomModelManager::getModelFile(const std::string& key) {
    auto* list = target();
    return list ? list->getModelFile(key) : std::string();
}

std::shared_ptr<ModelFile> CustomModelManager::requestModel(const std::string& key) {
    auto* list = target();
    return list ? list->requestModel(key) : std::make_shared<RealModelFile>(std::string());
}
