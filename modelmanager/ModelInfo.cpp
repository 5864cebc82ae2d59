/*
 * Supplies a default getModelFile() that ignores its argument and returns nothing.
 */
#include "modelmanager/ModelInfo.h"

ModelInfo::~ModelInfo() = default;

std::string ModelInfo::getModelFile(const std::string&) {
    return std::string();
}
