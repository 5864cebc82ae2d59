/*
 * Supplies the constructor and destructor of the abstract command base.
 */
#include "src/foundation/utils/CBaseCommand.h"

CBaseCommand::CBaseCommand() : SerializationBase() {}

CBaseCommand::~CBaseCommand() = default;
