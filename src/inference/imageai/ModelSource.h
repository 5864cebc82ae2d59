#pragma once
// A model key joined with the unpacked model file whose first entry the engine loads. Checked
// once when made and never changed afterwards; callers share it through a shared pointer.

#include <memory>

#include "src/inference/imageai/ModelKey.h"
#include "src/inference/modelmanager/ModelFile.h"

class ModelSource {
public:
    // Fatal (CHECK_FATAL) when the key or the file is unusable or they name different models.
    ModelSource(ModelKey key, std::shared_ptr<ModelFile> file);

    const ModelKey key;
    const std::shared_ptr<ModelFile> file;
};
