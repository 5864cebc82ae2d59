#pragma once
// The undo step of an effect edit: holds a copy of the effect from before the edit and swaps it
// with the live effect on undo and redo, so the live effect object stays the same. The effect is
// found again by ids (block, media attribute id, effect id); when it is gone the command restores
// nothing, sends nothing and reports false.

#include <memory>
#include <string>

#include "src/model/effectmodel/AttributeCommand.h"

class BlockAttribute;
class Effect;

class EffectCopyCmd : public AttributeCommand {
public:
    EffectCopyCmd(std::shared_ptr<EventManagerSender> eventManager, std::shared_ptr<AttributeEvent> event,
                  const std::shared_ptr<Effect>& effect, std::shared_ptr<Effect> saved, std::string name);
    ~EffectCopyCmd() override;

    // First run: the edit is already made, only the event is sent. Otherwise a swap (redo).
    bool Execute(bool firstRun) override;
    bool Undo() override;
    std::string GetName() override { return "EffectCopyCmd"; }
    std::string GetDescription() override { return "EffectCopyCmd" + name; }
    // The description does not depend on the text.
    std::string GetDescription(const std::string&) { return GetDescription(); }

    const std::shared_ptr<Effect>& GetSaved() const { return saved; }
    const std::string& GetEffectId() const { return effectId; }
    const std::string& GetMediaAttributeId() const { return mediaAttributeId; }

private:
    bool Swap();

    std::shared_ptr<BlockAttribute> block;
    std::string mediaAttributeId;
    std::string effectId;
    std::shared_ptr<Effect> saved;
};
