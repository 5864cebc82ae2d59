#include "pluginbase/effects/MEMC/MemcAIResource.h"

#include "Decoder/Attribute/BlockAttribute/BlockDuration.h"
#include "pluginbase/effects/MEMC/MemcAI.h"

MemcAIResource::MemcAIResource() : RevodEzoziRaduVavizaResource("MemcAI") {
    SetIsMediaSource(false);
}

MemcAIResource::~MemcAIResource() = default;

std::shared_ptr<Effect> MemcAIResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    std::shared_ptr<Resource> self = weak_from_this().lock();
    TimeKey fileTime(0.0), play(0.0);
    if (duration) {
        if (duration->HasCurveSpeed()) fileTime = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<MemcAI>(fileTime, play, self, nullptr);
}
