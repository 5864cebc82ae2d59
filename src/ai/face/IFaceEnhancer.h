#pragma once
// The face enhancement effect as the pipeline and the face panel see it: its switch, how restored
// faces are put back, and which of the two runs around super-resolution it is.

#include "src/ai/effects/VideoAIEffect.h"
#include "src/foundation/utils/ValueKey.h"

class IFaceEnhancer : public VideoAIEffect {
public:
    using VideoAIEffect::VideoAIEffect;

    virtual void SetEnable(bool enable) = 0;
    virtual bool GetEnable() = 0;
    // 0 soft-mask blend, 1 seamless clone, 2 not put back; other values fail the next pass.
    virtual void SetFaceBlendPattern(int32_t pattern) = 0;
    virtual int32_t GetFaceBlendPattern() = 0;
    // false: the run before super-resolution; true: the run after it.
    virtual void SetAfterProcess(bool after) = 0;
    // The scale of the super-resolution step that follows a "before" run.
    virtual void SetTargetScale(const ValueKey& scale) = 0;
};
