#pragma once
// Registers the makers of the effect resources compiled into this program for the media resources'
// default effect chains (see Decoder/EffectResourceMakers.h). Called once before the built-in
// plug-ins are loaded; later calls change nothing.

void RegisterBuiltinEffectMakers();
