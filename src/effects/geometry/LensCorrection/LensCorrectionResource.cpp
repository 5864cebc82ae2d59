/*
 * Builds a lens correction from a block's durations and hands it this resource with a null owner.
 */
#include "src/effects/geometry/LensCorrection/LensCorrectionResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/geometry/LensCorrection/LensCorrection.h"

LensCorrectionResource::LensCorrectionResource() : RevodEzoziRaduVavizaResource("LensCorrection") {}

LensCorrectionResource::~LensCorrectionResource() = default;

std::shared_ptr<Effect> LensCorrectionResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey curveDefault(0.0), play(0.0);
    if (duration) {
        // Without a speed curve the default duration stays 0; without a block duration both times
        // do.
        if (duration->HasCurveSpeed()) curveDefault = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<LensCorrection>(curveDefault, play, self, static_cast<MediaAttribute*>(nullptr));
}
