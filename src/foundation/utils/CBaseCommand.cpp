#include "utils/CBaseCommand.h"

CBaseCommand::CBaseCommand() : SerializationBase() {}

CBaseCommand::~CBaseCommand() = default;
