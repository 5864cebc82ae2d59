/*
 * Takes an effect's whole identity from its identifier and supplies a host image that holds no
 * picture.
 */
#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

#include "src/model/effectmodel/HostImage.h"

RevodEzoziRaduVavizaResource::RevodEzoziRaduVavizaResource(const std::string& effectId) {
    type = kResourceEffect;
    uuid = effectId;
    title = effectId;
    duration = 0.0;
}

RevodEzoziRaduVavizaResource::~RevodEzoziRaduVavizaResource() = default;

std::shared_ptr<HostImage> RevodEzoziRaduVavizaResource::CreateHostImage(std::shared_ptr<HostImage> current) {
    if (!current) current = HostImage::Create(this, std::string());
    // Runs for an image passed in as well, so its earlier content is dropped.
    current->Reset(true);
    return current;
}
