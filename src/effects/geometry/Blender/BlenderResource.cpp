/*
 * Turns a block's duration into the two durations Blender chooses between: the file time is filled
 * in only under a speed curve, where a nonzero value wins over the play duration.
 */
#include "src/effects/geometry/Blender/BlenderResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/geometry/Blender/Blender.h"

BlenderResource::BlenderResource() : RevodEzoziRaduVavizaResource("Blender") {}

BlenderResource::~BlenderResource() = default;

std::shared_ptr<Effect> BlenderResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    // Taken without throwing: a resource no shared pointer owns gives an effect without resource.
    std::shared_ptr<Resource> self = weak_from_this().lock();
    // Without a block duration both stay 0.
    TimeKey fileTime(0.0), play(0.0);
    if (duration) {
        if (duration->HasCurveSpeed()) fileTime = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<Blender>(fileTime, play, self, nullptr);
}
