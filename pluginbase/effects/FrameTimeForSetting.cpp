/*
 * Chooses which of a render pass's times applies to a setting, by the setting's time mode.
 */
#include "pluginbase/effects/FrameTimeForSetting.h"

#include "pluginbase/Attribute/EffectSettingBase.h"
#include "pluginbase/effects/EffectRenderInfo.h"

TimeKey FrameTimeForSetting(const std::shared_ptr<UniversalInfo>& info,
                            const std::shared_ptr<EffectSettingBase>& setting) {
    auto times = std::dynamic_pointer_cast<EffectRenderInfo>(info);
    // Null info and info of another type both fail the cast and give 0.
    if (!times) return TimeKey(0.0);
    if (!setting) return times->blockTime;
    return setting->GetTimeMode() == 0 ? times->fileTime : times->sourceBlockTime;
}
