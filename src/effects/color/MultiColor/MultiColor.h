#pragma once
// Holds the colour editors of a block as children, all registered from one process-wide editor
// resource; asking for the children of an effect without any creates the first editor.

#include <memory>
#include <vector>

#include "src/effects/color/MultiColor/IMultiColor.h"
#include "src/foundation/utils/TimeKey.h"

class MultiColor : public IMultiColor {
public:
    MultiColor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
               std::shared_ptr<Resource> resource, MediaAttribute* owner);
    MultiColor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
               std::shared_ptr<Resource> resource, Effect* parent);
    ~MultiColor() override;

    // The editor resource every multi-colour effect registers, made once per process.
    static std::shared_ptr<Resource> SharedEditorResource();

    // Same times and resource; children are cloned with the settings. The current index is not kept.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The children; one editor is created first when there is none.
    std::vector<std::shared_ptr<Effect>> GetChildEffects() override;
    // The block's editor, or outside a block one with this effect's own times.
    std::shared_ptr<Effect> CreateChildEffect(const std::shared_ptr<Resource>& resource,
                                              int32_t index) override;
    bool EraseChildEffect(const std::shared_ptr<Effect>& child) override;
    // The children in a new order; the same editor stays current.
    bool ApplyChildEffectOrder(const std::vector<std::shared_ptr<Effect>>& order) override;
    bool SetChildOrder(const std::vector<std::shared_ptr<Effect>>& order) {
        return ApplyChildEffectOrder(order);
    }
    // Runs the active editors on the unchanged first input and composes their results into the
    // output: one unmasked editor writes straight into it; otherwise, with any unmasked editor the
    // first result is the base, else the first result is blended over the source, and every later
    // result is blended over the composition with its editor's "BlendMode" and "BlendOpacity".
    // An editor that renders nothing is skipped and the composition so far still reaches the
    // output. False, without GL work, for bad arguments or no active editor.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<Effect> GetCurrentEditor() override;
    uint8_t GetCurrentIndex() override;
    int IndexOfEditor(const std::shared_ptr<Effect>& editor) override;
    void SelectEditor(const std::shared_ptr<Effect>& editor) override;
    void SetCurrentIndex(int index) override;

private:
    void Init();

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mCurrentIndex = 0;  // under the effect's mutex
};
