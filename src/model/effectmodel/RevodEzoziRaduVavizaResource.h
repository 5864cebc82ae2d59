#pragma once
// The resource of a block effect (super-resolution, face enhancement, the video effects): type
// "EFFECT", with the effect's identifier as uuid and title, no path and no duration. Its host image
// is an empty placeholder owned by the resource.

#include <string>

#include "src/model/effectmodel/VideoEffectResource.h"

class RevodEzoziRaduVavizaResource : public VideoEffectResource {
public:
    explicit RevodEzoziRaduVavizaResource(const std::string& effectId);
    ~RevodEzoziRaduVavizaResource() override;

    // `current`, or a new image owned by this resource when it is empty, made ready and empty.
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override;
};
