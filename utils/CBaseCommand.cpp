/*
 * Defines the defaulted constructor and destructor of the class out of line.
 */
#include "utils/CBaseCommand.h"

CBaseCommand::CBaseCommand() = default;

CBaseCommand::~CBaseCommand() = default;
