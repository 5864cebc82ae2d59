/*
 * Fills a change event from an effect's ids and settings, only ever raising affect flags, so
 * collecting from several effects adds their flags up while effectId is that of the last one.
 */
#include "src/model/effectmodel/Attribute/AttributeEvent.h"

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"

AttributeEvent::~AttributeEvent() = default;

void AttributeEvent::SetAllAffected() {
    affectTimelineBlock = true;
    affectDataOrgnization = true;
    affectGLCtrlGraph = true;
}

// A null effect leaves the event untouched.
void AttributeEvent::CollectFromEffect(const std::shared_ptr<Effect>& effect) {
    if (!effect) return;
    // Without a media attribute, the earlier attributeId stays.
    if (auto attribute = effect->GetMediaAttribute()) attributeId = attribute->GetId();
    effectId = effect->GetId();
    for (const auto& setting : effect->GetSettings()) {
        if (!setting) continue;
        if (setting->IsAffectTimelineBlock()) affectTimelineBlock = true;
        if (setting->IsAffectDataOrgnization()) affectDataOrgnization = true;
        if (setting->IsAffectGLCtrlGraph()) affectGLCtrlGraph = true;
    }
}
