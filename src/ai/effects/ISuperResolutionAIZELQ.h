#pragma once
// The super-resolution effect as the scaling pipeline sees it; adds nothing to the AI effect base.

#include "src/ai/effects/VideoAIEffect.h"

class ISuperResolutionAIZELQ : public VideoAIEffect {
public:
    using VideoAIEffect::VideoAIEffect;
};
