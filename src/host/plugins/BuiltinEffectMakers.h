#pragma once
// Registers the makers of the effect resources compiled into this program for the media resources'
// default effect chains (see src/model/effectmodel/EffectResourceMakers.h). Called once before the built-in
// plug-ins are loaded; later calls change nothing. The effects are one table in the source, one
// line each (docs/adding-an-effect.md).

#include <string>
#include <vector>

void RegisterBuiltinEffectMakers();

// The names the table registers, in its order (the subtitle maker, which has a form of its own, is
// not among them).
std::vector<std::string> BuiltinEffectNames();
