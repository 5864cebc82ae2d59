/*
 * Gives neutral answers for catalogues that override nothing here: no file name, no default, every
 * model present.
 */
#include "src/inference/modelmanager/ModelInfo.h"

ModelInfo::~ModelInfo() = default;

std::string ModelInfo::getModelFile(const std::string&) {
    return std::string();
}

std::string ModelInfo::getDefaultValue(const std::string&) {
    return std::string();
}

bool ModelInfo::isModelPresent(const std::string&) {
    return true;
}
