#pragma once
// The pictures of one export pass that share a model: the model's key, the model itself (filled by
// the caller before posting) and the pictures in export order.

#include <memory>
#include <vector>

#include "src/inference/imageai/ModelKey.h"
#include "src/pipeline/player/ExportResource.h"

class ModelSource;

struct ExportGroup {
    ModelKey key;
    std::shared_ptr<ModelSource> model;
    std::vector<std::shared_ptr<ExportResource>> resources;

    void SetKey(const ModelKey& newKey) { key = newKey; }
};
