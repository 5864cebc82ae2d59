#pragma once
// The mask of a block: its children are mask layers (MaskChildEffect), drawn last to first into the
// output, each over the result of the layers after it; one of them is selected for the controller.
// One hidden setting, "Mask" (value 1).

#include <memory>
#include <string>
#include <vector>

#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/effects/mask/MaskBlockEffect.h"
#include "src/foundation/utils/TimeKey.h"

class MaskChildEffect;

class MaskMainEffect : public MaskBlockEffect {
public:
    static constexpr const char* kMaskSettingId = "secret-UUID-50F554D9-9F4E-41BD-B494-F9BCF30B9778";

    MaskMainEffect(std::shared_ptr<Resource> resource, Effect* parent, const TimeKey& duration, bool fileTimeKeys);
    ~MaskMainEffect() override = default;

    bool Unserialize(const rapidjson::Value& value) override;
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    bool Reset(const std::shared_ptr<AttributeEvent>& event) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    bool CopyValuesFrom(const std::shared_ptr<Effect>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;
    bool EraseChildEffect(const std::shared_ptr<Effect>& child) override;
    std::string GetCtrlName() override { return "MaskControl"; }
    // A new GLMaskCtrl, whatever the name.
    GLCtrlBase* CreateCtrl(const std::string& name) override;

    // The texture format of the output: half float with HDR, else 8-bit RGBA.
    static ImagePixelFormat OutputFormat(bool hdr) { return hdr ? ImagePixelFormat::RGBA16F : ImagePixelFormat::RGBA; }

    bool UsesFileTime() const override { return fileTimeKeys; }
    // -1 clears the selection; any other index is clamped to the children (-1 without children).
    void SelectMask(int index);
    int GetSelectedIndex() const { return selectedIndex; }
    std::shared_ptr<MaskChildEffect> GetSelectedMask();
    void ResetMaskValue();

private:
    bool fileTimeKeys;
    int selectedIndex = -1;
};
