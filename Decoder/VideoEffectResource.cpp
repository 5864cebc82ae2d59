/*
 * Defines VideoEffectResource's destructor, which adds no clean-up of its own.
 */
#include "Decoder/VideoEffectResource.h"

VideoEffectResource::~VideoEffectResource() = default;
