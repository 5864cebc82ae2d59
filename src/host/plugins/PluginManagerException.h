#pragma once
// The plug-in host's errors: the message, the operation ("PluginManager::PluginRegister"), the
// source "PluginManager" and the line.

#include "src/foundation/utils/BvException.h"

class PluginManagerException : public BvException {
public:
    using BvException::BvException;
    ~PluginManagerException() override;
};
