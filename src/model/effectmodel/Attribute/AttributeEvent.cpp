#include "Decoder/Attribute/AttributeEvent.h"

#include "Decoder/Effect.h"
#include "Decoder/MediaAttribute.h"
#include "Decoder/Attribute/EffectSettingBase.h"

AttributeEvent::~AttributeEvent() = default;

void AttributeEvent::SetAllAffected() {
    affectTimelineBlock = true;
    affectDataOrgnization = true;
    affectGLCtrlGraph = true;
}

void AttributeEvent::CollectFromEffect(const std::shared_ptr<Effect>& effect) {
    if (!effect) return;
    if (auto attribute = effect->GetMediaAttribute()) attributeId = attribute->GetId();
    effectId = effect->GetId();
    for (const auto& setting : effect->GetSettings()) {
        if (!setting) continue;
        if (setting->IsAffectTimelineBlock()) affectTimelineBlock = true;
        if (setting->IsAffectDataOrgnization()) affectDataOrgnization = true;
        if (setting->IsAffectGLCtrlGraph()) affectGLCtrlGraph = true;
    }
}
