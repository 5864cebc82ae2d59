/*
 * Makes the vignette effect for one block from the block's durations and this resource.
 */
#include "src/effects/look/Vignetter/VignetterResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/look/Vignetter/Vignetter.h"

VignetterResource::VignetterResource() : RevodEzoziRaduVavizaResource("Vignetter") {}

VignetterResource::~VignetterResource() = default;

std::shared_ptr<Effect> VignetterResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        // A block without a curve speed leaves this at 0, and the effect then keys its settings
        // over the play duration.
        if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<Vignetter>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
