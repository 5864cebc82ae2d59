/*
 * Builds the denoise effect for one block, handing it the block's durations and a shared pointer
 * to this resource.
 */
#include "src/effects/look/DenoiseAI/DenoiseAIResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/look/DenoiseAI/DenoiseAI.h"

DenoiseAIResource::DenoiseAIResource() : RevodEzoziRaduVavizaResource("DenoiseAI") {}

DenoiseAIResource::~DenoiseAIResource() = default;

std::shared_ptr<Effect> DenoiseAIResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        // Without a curve speed the first duration stays 0; without a block both do.
        if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<DenoiseAI>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
