/*
 * Builds a ColorEditor for a block, taking its two time spans from the block's durations and
 * handing it a shared pointer to this resource.
 */
#include "src/effects/color/ColorEditor/ColorEditorResource.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"

ColorEditorResource::ColorEditorResource() : RevodEzoziRaduVavizaResource("ColorEditor") {}

ColorEditorResource::~ColorEditorResource() = default;

std::shared_ptr<Effect> ColorEditorResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    auto self = shared_from_this();
    // Both spans stay 0 without a block, and speedCurve stays 0 when the block has no speed curve.
    TimeKey speedCurve(0.0), play(0.0);
    if (duration) {
        if (duration->HasCurveSpeed()) speedCurve = duration->GetFileDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<ColorEditor>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
}
