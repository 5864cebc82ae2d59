/*
 * Takes over a key and a model file and accepts them as a pair if they are usable and carry the
 * same name.
 */
#include "src/inference/imageai/ModelSource.h"

#include "src/inference/imageai/ModelText.h"
#include "src/foundation/utils/Logging.h"

ModelSource::ModelSource(ModelKey modelKey, std::shared_ptr<ModelFile> modelFile)
    : key(std::move(modelKey)), file(std::move(modelFile)) {
    // The unsigned cast turns a negative platform into a huge number, so one comparison enforces 0
    // to 4.
    CHECK_FATAL(static_cast<uint32_t>(key.platform) <= 4, "ModelSource: Invalid ModelKey.");
    CHECK_FATAL(!key.name.empty(), "ModelSource: Invalid ModelKey String.");
    CHECK_FATAL(key.scale >= 1, "ModelSource: Wrong ModelKey Params.");
    CHECK_FATAL(!HasSizeSuffix(key.name) || (key.width >= 1 && key.height >= 1), "ModelSource Create Error.");
    CHECK_FATAL(file && file->getFileCount() > 0, "ModelSource: None model file.");
    CHECK_FATAL(file->getName() == key.name, "ModelSource: ModelKey confilicts with ModelFile");
}
