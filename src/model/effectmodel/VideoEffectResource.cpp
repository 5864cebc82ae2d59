/*
 * The constructor and destructor add nothing to those of EffectResource.
 */
#include "src/model/effectmodel/VideoEffectResource.h"

VideoEffectResource::VideoEffectResource() = default;
VideoEffectResource::~VideoEffectResource() = default;
