/*
 * Makes the video settings effect for one block from the block's durations and this resource.
 */
#include "src/effects/look/VideoSettings/VideoSettingsResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/look/VideoSettings/VideoSettings.h"

VideoSettingsResource::VideoSettingsResource() : RevodEzoziRaduVavizaResource("VideoSettings") {}

VideoSettingsResource::~VideoSettingsResource() = default;

std::shared_ptr<Effect> VideoSettingsResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        // The curve duration is passed on and stored, but the effect's switch is keyed over the
        // play duration alone.
        if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<VideoSettings>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
