/*
 * Builds the record of one pass, or of a finished picture, for the export plan, which then adds
 * sizes or an image.
 */
#include "src/pipeline/player/ExportResource.h"

std::shared_ptr<ExportResource> MakeExportResource(const std::shared_ptr<Resource>& resource, int32_t step,
                                                   int32_t lastStep, const PairF& size,
                                                   const std::shared_ptr<Effect>& effect) {
    auto made = std::make_shared<ExportResource>();
    made->resource = resource;
    made->step = step;
    made->lastStep = lastStep;
    made->size = size;
    made->effect = effect;
    // Records without a later SetSizes call, such as those for stored pictures, stay at zero.
    made->inSize = PairF(ValueKey(0.0, 1e-9), ValueKey(0.0, 1e-9));
    made->outSize = made->inSize;
    return made;
}
