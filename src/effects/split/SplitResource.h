#pragma once
// The effect resource of the before/after split view.

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class SplitResource : public RevodEzoziRaduVavizaResource {
public:
    SplitResource();
    ~SplitResource() override;

    // Needs the resource held by a shared pointer (else std::bad_weak_ptr); the duration is unused.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
