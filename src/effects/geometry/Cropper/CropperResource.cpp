/*
 * Builds crop effects from a resource, giving each one the block's durations and a shared pointer
 * to the resource.
 */
#include "src/effects/geometry/Cropper/CropperResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/geometry/Cropper/Cropper.h"

CropperResource::CropperResource() : RevodEzoziRaduVavizaResource("Cropper") {}

CropperResource::~CropperResource() = default;

std::shared_ptr<Effect> CropperResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    // Needs this resource to be owned by a shared_ptr already, or shared_from_this throws.
    auto self = std::dynamic_pointer_cast<CropperResource>(shared_from_this());
    TimeKey fileDuration(0.0), blockDuration(0.0);
    if (duration) {
        // The file duration stays 0 without a curve speed; a null duration leaves both at 0.
        if (duration->HasCurveSpeed()) fileDuration = duration->GetDefaultDuration();
        blockDuration = duration->GetPlayDuration();
    }
    return std::make_shared<Cropper>(fileDuration, blockDuration, self,
                                     static_cast<MediaAttribute*>(nullptr));
}
