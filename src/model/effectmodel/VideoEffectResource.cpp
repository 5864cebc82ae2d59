#include "Decoder/VideoEffectResource.h"

VideoEffectResource::VideoEffectResource() = default;
VideoEffectResource::~VideoEffectResource() = default;
