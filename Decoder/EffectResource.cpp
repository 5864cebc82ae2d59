/*
 * Anchors the abstract resource's destructor in one translation unit; nothing else is implemented
 * here.
 */
#include "Decoder/EffectResource.h"

EffectResource::~EffectResource() = default;
