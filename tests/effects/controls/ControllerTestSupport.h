#pragma once
// Blocks, attributes and a plain control for the controller tests; the controllers run on a
// GLController without a device, as the preview's host would drive them.

#include <map>
#include <memory>
#include <string>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/effects/controls/GLCtrlBase.h"

namespace ctltest {

inline PairF P(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// An effect with nothing to draw.
class PlainEffect : public VideoEffect {
public:
    PlainEffect() : VideoEffect(nullptr, static_cast<MediaAttribute*>(nullptr)) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return true;
    }
};

class EffectsAttribute final : public MediaAttribute {
public:
    explicit EffectsAttribute(const EffectList& effects)
        : MediaAttribute(nullptr, nullptr, effects, nullptr) {}
    std::shared_ptr<MediaAttribute> Clone(BlockAttribute*) override { return nullptr; }
    bool CanAddEffect(const std::shared_ptr<Resource>&) override { return false; }
};

// A block holding media attributes by id.
class FakeBlock final : public BlockAttribute {
public:
    FakeBlock() : BlockAttribute(nullptr, TimeKey(1000), false, {}) {}
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) override {
        auto found = attributes.find(id);
        return found == attributes.end() ? nullptr : found->second;
    }
    std::map<std::string, std::shared_ptr<MediaAttribute>> attributes;
};

// A control that counts its deactivations.
class CountingCtrl : public GLCtrlBase {
public:
    std::string GetName() override { return "Counting"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override { SetEffect(effect); }
    void Paint(TimeKey) override {}
    void Cancel() override {
        ++cancels;
        GLCtrlBase::Cancel();
    }
    void SetPointerActive(bool active) override {
        if (!active) ++pointerOff;
    }
    void SetKeyboardActive(bool active) override {
        if (!active) ++keyboardOff;
    }
    int cancels = 0;
    int pointerOff = 0;
    int keyboardOff = 0;
};

}  // namespace ctltest
