/*
 * Passes construction on to the video block base and lets controllers announce an edit to the
 * block's listeners.
 */
#include "src/effects/titles/TextEffectBase/TextEffectBase.h"

#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/foundation/utils/EventManagerSender.h"

TextEffectBase::TextEffectBase(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : VideoBlockEffect(std::move(resource), owner) {}

TextEffectBase::~TextEffectBase() = default;

void TextEffectBase::NotifyChanged() {
    std::shared_ptr<EventManagerSender> manager = GetEventManager();
    // Without an event manager there is nobody to tell, so the call ends quietly.
    if (!manager) return;
    // An empty event: the listeners re-read what they show.
    manager->Send(std::make_shared<AttributeEvent>());
}
