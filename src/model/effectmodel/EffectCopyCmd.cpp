/*
 * Undoes and redoes an effect edit by exchanging the effect's state with one saved copy. The block
 * is kept by pointer, but attribute and effect by id, looked up again on each swap.
 */
#include "src/model/effectmodel/EffectCopyCmd.h"

#include <utility>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"

EffectCopyCmd::EffectCopyCmd(std::shared_ptr<EventManagerSender> eventManager,
                             std::shared_ptr<AttributeEvent> event, const std::shared_ptr<Effect>& effect,
                             std::shared_ptr<Effect> saved, std::string name)
    : AttributeCommand(std::move(eventManager), std::move(event), std::move(name)), saved(std::move(saved)) {
    // Without an effect or its media attribute, block stays empty and Swap returns false.
    if (!effect) return;
    effectId = effect->GetId();
    if (auto attribute = effect->GetMediaAttribute()) {
        mediaAttributeId = attribute->GetId();
        block = attribute->GetBlockAttribute();
    }
}

EffectCopyCmd::~EffectCopyCmd() = default;

bool EffectCopyCmd::Swap() {
    if (!block || !saved) return false;
    std::shared_ptr<MediaAttribute> attribute = block->GetAttribute(mediaAttributeId);
    if (!attribute) return false;
    std::shared_ptr<Effect> effect = attribute->FindEffectById(effectId);
    if (!effect) return false;
    // Cloned before CopyFrom overwrites the state: if an edit took 1 to 2, undo restores 1 and
    // saves 2 for redo.
    std::shared_ptr<Effect> current = effect->Clone(nullptr);
    if (!current) return false;
    effect->CopyFrom(saved);
    saved = std::move(current);
    SendEvent();
    return true;
}

bool EffectCopyCmd::Execute(bool firstRun) {
    // The edit is already made on the first run, so swapping would revert it.
    if (!firstRun) return Swap();
    SendEvent();
    return true;
}

bool EffectCopyCmd::Undo() {
    return Swap();
}
