#pragma once
// One model category as the model management hands it to the inference host: its name, the
// engine platform that serves it on the current device and its catalogue.

#include <memory>
#include <string>

#include "src/inference/modelmanager/ModelInfo.h"

struct ModelCategoryInfo {
    std::string name;
    int platform = 0;
    std::shared_ptr<ModelInfo> manager;

    // The catalogue is compared by identity: a rebuilt manager is a different category source
    // even when its content is the same.
    bool operator==(const ModelCategoryInfo& other) const {
        return name == other.name && platform == other.platform && manager == other.manager;
    }
};
