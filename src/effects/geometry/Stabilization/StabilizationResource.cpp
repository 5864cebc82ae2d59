/*
 * Builds stabilisation effects for blocks, turning a block's duration object into the two times
 * the effect is constructed with.
 */
#include "src/effects/geometry/Stabilization/StabilizationResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/geometry/Stabilization/Stabilization.h"

StabilizationResource::StabilizationResource() : RevodEzoziRaduVavizaResource("Stabilization") {}

StabilizationResource::~StabilizationResource() = default;

std::shared_ptr<Effect> StabilizationResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey curveDefault(0.0), play(0.0);
    // Without a duration both times stay 0; without a curve speed only curveDefault does, and the
    // play duration is still passed on.
    if (duration) {
        if (duration->HasCurveSpeed()) curveDefault = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<Stabilization>(curveDefault, play, self, static_cast<MediaAttribute*>(nullptr));
}
