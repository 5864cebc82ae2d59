/*
 * Picks the clock by which a setting is read, from the info's type and the setting's time mode.
 */
#include "src/effects/geometry/FrameTimeForSetting.h"

#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"

TimeKey FrameTimeForSetting(const std::shared_ptr<UniversalInfo>& info,
                            const std::shared_ptr<EffectSettingBase>& setting) {
    // A null info fails this cast too, so it also gives 0.
    auto times = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!times) return TimeKey(0.0);
    if (!setting) return times->BlockTime();
    return setting->GetTimeMode() == 0 ? times->FileTime() : times->SourceBlockTime();
}
