/*
 * Builds multi-colour effects that point back to this resource and start with the times of the
 * block they are made for.
 */
#include "src/effects/color/MultiColor/MultiColorResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/color/MultiColor/MultiColor.h"

MultiColorResource::MultiColorResource() : RevodEzoziRaduVavizaResource("MultiColor") {}

MultiColorResource::~MultiColorResource() = default;

std::shared_ptr<Effect> MultiColorResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    // Both times stay zero without a block, and the speed-curve time also stays zero for a block
    // without curve speed.
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<MultiColor>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
