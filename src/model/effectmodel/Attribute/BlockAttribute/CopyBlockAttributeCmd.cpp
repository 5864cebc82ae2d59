/*
 * Undo and redo are the same exchange of content between target and snapshot, followed by the
 * event, so a second undo in a row would act as a redo.
 */
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"

#include <utility>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"

CopyBlockAttributeCmd::CopyBlockAttributeCmd(std::shared_ptr<EventManagerSender> eventManager,
                                             std::shared_ptr<AttributeEvent> event,
                                             std::shared_ptr<BlockAttribute> target,
                                             std::shared_ptr<BlockAttribute> snapshot, std::string name)
    : AttributeCommand(std::move(eventManager), std::move(event), std::move(name)),
      target(std::move(target)),
      snapshot(std::move(snapshot)) {}

CopyBlockAttributeCmd::~CopyBlockAttributeCmd() {
    snapshot.reset();
    target.reset();
}

void CopyBlockAttributeCmd::Swap() {
    if (!target || !snapshot) return;
    // The current content must be cloned before CopyFrom overwrites it. After an edit from A to B
    // the snapshot holds A; undo puts A in the target and keeps B for redo.
    auto other = std::static_pointer_cast<BlockAttribute>(target->Clone(nullptr));
    target->CopyFrom(snapshot);
    snapshot = std::move(other);
}

bool CopyBlockAttributeCmd::Execute(bool alreadyDone) {
    // Swapping after an edit already made would revert it.
    if (!alreadyDone) Swap();
    SendEvent();
    return true;
}

bool CopyBlockAttributeCmd::Undo() {
    Swap();
    SendEvent();
    return true;
}
