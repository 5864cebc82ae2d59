#pragma once
// The built-in effect registry of this application: it holds the text plug-in.

#include "plugins/BuildInEffectManager.h"

class TextManagerPriv : public BuildInEffectManager {};
