#pragma once
// The built-in effect registry of this application: it holds the text plug-in.

#include "src/host/plugins/BuildInEffectManager.h"

class TextManagerPriv : public BuildInEffectManager {};
