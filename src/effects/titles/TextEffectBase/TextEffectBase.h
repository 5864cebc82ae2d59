#pragma once
// Base of the effects that draw on the canvas (title, subtitle, sticker, shape): the operations the
// on-canvas controllers move, turn and resize them through, each with a neutral default.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/effects/titles/TextEffectBase/TextGeometry.h"

class AttributeCurve;
class EffectCopyCmd;

class TextEffectBase : public VideoBlockEffect {
public:
    TextEffectBase(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextEffectBase() override;

    virtual void BeginControl() {}
    virtual void GetTransform(TextGeometry& geometry, const TimeKey& time) { (void)geometry, (void)time; }
    virtual void SetTransform(const TextGeometry& geometry, const TimeKey& time) {
        (void)geometry, (void)time;
    }
    virtual std::shared_ptr<EffectCopyCmd> EndControl(bool keep) {
        (void)keep;
        return nullptr;
    }
    virtual bool IsPathShown() { return false; }
    virtual bool HasPath() { return false; }
    virtual bool IsStickerEffect() { return false; }
    virtual bool IsShapeEffect() { return false; }
    // A new copy owned by the caller, or null.
    virtual AttributeCurve* GetPathCurve() { return nullptr; }
    virtual void SetPathCurve(const AttributeCurve* curve) { (void)curve; }

    // Tells the block's listeners that the effect changed (the controllers call it after edits).
    void NotifyChanged();
};
