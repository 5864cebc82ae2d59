#pragma once
// Base of every undoable command handed to the host's undo history. Execute(true) only announces a
// change the creating control has already made; Execute(false) makes it again (redo). A command is
// persistent: each kind writes and reads its own JSON form through SerializationBase.

#include <string>

#include "src/foundation/utils/Serialization.h"

class CBaseCommand : public SerializationBase {
public:
    CBaseCommand();
    CBaseCommand(const CBaseCommand&) = default;
    CBaseCommand& operator=(const CBaseCommand&) = default;
    ~CBaseCommand() override;

    virtual bool Execute(bool alreadyApplied) = 0;
    virtual bool Undo() = 0;
    // A fixed name of the command kind, such as "EffectCopyCmd".
    virtual std::string GetName() = 0;
    // The text shown in the undo history, built from the name.
    virtual std::string GetDescription() = 0;
};
