/*
 * Builds the frame interpolation effect from a block's duration, passing the default duration as
 * file time only for blocks with curve speed.
 */
#include "src/effects/memc/MemcAIResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/memc/MemcAI.h"

MemcAIResource::MemcAIResource() : RevodEzoziRaduVavizaResource("MemcAI") {
    SetIsMediaSource(false);
}

MemcAIResource::~MemcAIResource() = default;

std::shared_ptr<Effect> MemcAIResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    std::shared_ptr<Resource> self = weak_from_this().lock();
    // Without a duration both stay 0, and MemcAI::filter then gets a ratio of 0, which it rejects.
    TimeKey fileTime(0.0), play(0.0);
    if (duration) {
        if (duration->HasCurveSpeed()) fileTime = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<MemcAI>(fileTime, play, self, nullptr);
}
