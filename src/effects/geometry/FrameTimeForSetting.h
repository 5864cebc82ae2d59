#pragma once
// The time at which a setting is read for the frame being rendered: the file time for a setting keyed
// in file time (mode 0), the source-block time for one keyed in block time, the block time without a
// setting. An info that carries no times reads every setting at 0.

#include <memory>

#include "src/foundation/utils/TimeKey.h"

class EffectSettingBase;
class UniversalInfo;

TimeKey FrameTimeForSetting(const std::shared_ptr<UniversalInfo>& info,
                            const std::shared_ptr<EffectSettingBase>& setting);
