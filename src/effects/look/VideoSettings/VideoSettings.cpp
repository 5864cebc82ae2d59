/*
 * Holds a single on/off setting and leaves pictures alone: filter returns false without looking at
 * its arguments. Both constructors run Init, which registers the setting and keeps the index its
 * getter uses.
 */
#include "src/effects/look/VideoSettings/VideoSettings.h"

#include "src/model/effectmodel/Attribute/EffectSetting.h"

VideoSettings::VideoSettings(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                             std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IVideoSettings(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

VideoSettings::VideoSettings(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                             std::shared_ptr<Resource> resource, Effect* parent)
    : IVideoSettings(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

void VideoSettings::Init() {
    // The switch is off by default and uses mode 1 over the play duration even under a speed
    // curve. The speed curve duration is kept just to be passed on by Clone.
    auto deinterlace =
        std::make_shared<EffectSetting<bool>>(1, mPlayDuration, false, nullptr, nullptr, nullptr, this);
    mForceDeinterlaceIndex = AddSetting(deinterlace);
    deinterlace->SetInfo("VideoSettings_ForceDeinterlace", "", "");
    deinterlace->SetEffectEnableSetting(true);
    deinterlace->SetAffectDataOrgnization(true);
    // This marks the effect itself, unlike the calls above, which configure the setting.
    SetBuiltIn(true);
}

VideoSettings::~VideoSettings() = default;

std::shared_ptr<Effect> VideoSettings::Clone(Effect* parent) {
    auto self = shared_from_this();
    // The new effect registers its own switch in Init before CopyFrom transfers the state.
    auto copy = std::make_shared<VideoSettings>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool VideoSettings::filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                           const std::vector<std::shared_ptr<VideoFrame>>&,
                           const std::shared_ptr<VideoFrame>&) {
    return false;
}

std::shared_ptr<EffectSetting<bool>> VideoSettings::GetForceDeinterlaceSetting() {
    return GetSetting<bool>(mForceDeinterlaceIndex);
}
