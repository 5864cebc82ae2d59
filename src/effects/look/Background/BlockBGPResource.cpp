/*
 * Creates the background effect from a block's duration. Without a speed curve the first time
 * stays zero, which makes BlockBGP key its settings by the play time.
 */
#include "src/effects/look/Background/BlockBGPResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/look/Background/BlockBGP.h"

BlockBGPResource::BlockBGPResource() : RevodEzoziRaduVavizaResource("BlockBGP") {}

BlockBGPResource::~BlockBGPResource() = default;

std::shared_ptr<Effect> BlockBGPResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    // The cast selects the constructor taking a MediaAttribute; a bare null would fit the Effect
    // one equally.
    return std::make_shared<BlockBGP>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
