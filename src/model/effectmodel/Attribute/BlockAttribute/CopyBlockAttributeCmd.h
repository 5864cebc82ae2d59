#pragma once
// The undo step of a whole-block edit and of a block duration edit: holds the edited block and a
// snapshot of its other state. The edit is applied when the command is made; undo and redo swap
// the block's content with the snapshot and post the event, so they alternate for ever. The block's
// media attribute objects of the same ids survive the swaps.

#include <memory>
#include <string>

#include "src/model/effectmodel/AttributeCommand.h"

class BlockAttribute;

class CopyBlockAttributeCmd : public AttributeCommand {
public:
    CopyBlockAttributeCmd(std::shared_ptr<EventManagerSender> eventManager,
                          std::shared_ptr<AttributeEvent> event, std::shared_ptr<BlockAttribute> target,
                          std::shared_ptr<BlockAttribute> snapshot, std::string name);
    ~CopyBlockAttributeCmd() override;

    // alreadyDone: only posts the event; otherwise swaps (redo) and posts. Always true.
    bool Execute(bool alreadyDone) override;
    bool Undo() override;
    std::string GetName() override { return "CopyBlockAttributeCmd" + name; }
    std::string GetDescription() override { return GetName(); }

    const std::shared_ptr<BlockAttribute>& GetTarget() const { return target; }
    const std::shared_ptr<BlockAttribute>& GetSnapshot() const { return snapshot; }

private:
    void Swap();

    std::shared_ptr<BlockAttribute> target;
    std::shared_ptr<BlockAttribute> snapshot;
};
