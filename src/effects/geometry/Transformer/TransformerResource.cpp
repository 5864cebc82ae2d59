/*
 * Turns a block's duration into the two times a Transformer effect is built with and ties the new
 * effect to this resource. Without a duration both stay zero.
 */
#include "src/effects/geometry/Transformer/TransformerResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/geometry/Transformer/Transformer.h"

TransformerResource::TransformerResource() : RevodEzoziRaduVavizaResource("Transformer") {}

TransformerResource::~TransformerResource() = default;

std::shared_ptr<Effect> TransformerResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey curveDefault(0.0), play(0.0);
    if (duration) {
        // Without a curve speed the first time stays zero; the play time is taken either way.
        if (duration->HasCurveSpeed()) curveDefault = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<Transformer>(curveDefault, play, self, static_cast<MediaAttribute*>(nullptr));
}
