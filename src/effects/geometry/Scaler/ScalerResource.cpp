/*
 * Makes a disabled scaler tied to this resource, with a null owner; the block's duration plays no
 * part.
 */
#include "src/effects/geometry/Scaler/ScalerResource.h"

#include "src/effects/geometry/Scaler/Scaler.h"

ScalerResource::ScalerResource() : RevodEzoziRaduVavizaResource("Scaler") {}

ScalerResource::~ScalerResource() = default;

std::shared_ptr<Effect> ScalerResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    return std::make_shared<Scaler>(shared_from_this(), static_cast<MediaAttribute*>(nullptr));
}
