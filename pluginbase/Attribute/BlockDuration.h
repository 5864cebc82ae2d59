#pragma once
// The duration model of one timeline block: how long it plays and how a setting's own times map
// onto the block's play time. Settings pass themselves so the model can read their time mode.

#include <memory>

#include "utils/TimeKey.h"

class EffectSettingBase;

class BlockDuration {
public:
    virtual ~BlockDuration() = default;

    // The length the block plays.
    virtual TimeKey GetPlayDuration() = 0;
    // Whether a speed curve is attached to the block.
    virtual bool HasCurveSpeed() = 0;
    // True when a speed curve is attached and the block plays reversed.
    virtual bool IsCurveSpeedReversed() = 0;
    // From the setting's time base (file time for time mode 0, source-block time otherwise) to
    // block time; an empty setting gives the time back unchanged.
    virtual TimeKey SettingTimeToBlockTime(const TimeKey& time,
                                           const std::shared_ptr<EffectSettingBase>& setting) = 0;
    // The inverse of SettingTimeToBlockTime.
    virtual TimeKey BlockTimeToSettingTime(const TimeKey& time,
                                           const std::shared_ptr<EffectSettingBase>& setting) = 0;
};
