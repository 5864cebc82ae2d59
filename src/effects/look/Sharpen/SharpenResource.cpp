/*
 * Makes the sharpen effect for one block from the block's durations and this resource.
 */
#include "src/effects/look/Sharpen/SharpenResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/look/Sharpen/Sharpen.h"

SharpenResource::SharpenResource() : RevodEzoziRaduVavizaResource("Sharpen") {}

SharpenResource::~SharpenResource() = default;

std::shared_ptr<Effect> SharpenResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        // Without a curve speed the first duration stays 0, which makes the effect key its
        // settings over the play duration.
        if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<Sharpen>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
