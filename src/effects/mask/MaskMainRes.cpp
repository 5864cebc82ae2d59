/*
 * Describes the built-in mask resource and creates its effect, choosing the time base of the
 * effect's keys from the block's speed.
 */
#include "src/effects/mask/MaskMainRes.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/mask/MaskMainEffect.h"

MaskMainRes::MaskMainRes() {
    SetIsMediaSource(false);
    SetType(kResourceEffect);
    SetUuid("Mask");
    SetTitle("Mask");
    SetDuration(TimeKey(0.0));
    SetName("");
    SetPath("");
}

const std::vector<std::shared_ptr<Resource>>& MaskMainRes::ChildResources() {
    static const std::vector<std::shared_ptr<Resource>> empty;
    return empty;
}

// A block with curve speed gets keys in file time. Without a duration the effect gets length 0 and
// keys in source block time.
std::shared_ptr<Effect> MaskMainRes::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    const bool fileTimeKeys = duration && duration->HasCurveSpeed();
    std::shared_ptr<Resource> self = shared_from_this();
    const TimeKey playDuration = duration ? duration->GetPlayDuration() : TimeKey(0.0);
    return std::make_shared<MaskMainEffect>(self, nullptr, playDuration, fileTimeKeys);
}
