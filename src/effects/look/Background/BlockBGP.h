#pragma once
// Fills what lies behind a block's picture: a colour or two-colour gradient, a blurred copy of the
// block's source frame, or a pattern picture, chosen by the exclusive "Pattern" group, and then
// composites the picture over it. Draws only when the render asks for backgrounds and a pattern is
// chosen; the new effect has the empty pattern.

#include <memory>

#include "src/effects/look/Background/IBlockBGP.h"
#include "src/foundation/utils/TimeKey.h"

class VideoUniversalInfo;

class BlockBGP : public IBlockBGP {
public:
    // Pattern codes: the index of the selected item of the "Pattern" group.
    static constexpr int kPatternNone = 0;
    static constexpr int kPatternColor = 1;
    static constexpr int kPatternBlur = 2;
    static constexpr int kPatternPicture = 3;

    BlockBGP(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
             std::shared_ptr<Resource> resource, MediaAttribute* owner);
    BlockBGP(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
             std::shared_ptr<Resource> resource, Effect* parent);
    ~BlockBGP() override;

    // std::bad_weak_ptr when no shared pointer owns this effect.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The background under the first input into `output` at the render size. `auxiliary` is the block's
    // source frame (a VideoFrame, may be empty) of the blurred pattern; the picture pattern takes a
    // second input. False when the render asks for no background, no pattern is chosen, an argument
    // is missing or has no texture, or GL fails.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<ColorValuePair>> GetColorSetting() override;
    std::shared_ptr<EffectSetting<int>> GetIndexedIntSetting() override;
    std::shared_ptr<EffectSetting<SettingResource>> GetImageSetting() override;
    // The selected pattern's code; -1 without a group or selection.
    int GetPattern() const;
    // Selects the pattern by code; false for a code outside the group.
    bool SetPattern(int code);

private:
    void Init();
    bool RenderColor(const std::shared_ptr<VideoUniversalInfo>& info,
                     const std::shared_ptr<UniversalInfo>& base, VideoFrame& input, VideoFrame& output);
    bool RenderBlur(const std::shared_ptr<VideoUniversalInfo>& info,
                    const std::shared_ptr<UniversalInfo>& base, VideoFrame& input, VideoFrame& source,
                    VideoFrame& output);
    bool RenderPicture(const std::shared_ptr<VideoUniversalInfo>& info, VideoFrame& input,
                       VideoFrame& picture, VideoFrame& output);

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mColorSettingIndex = 0;
    uint8_t mBlurLevelSettingIndex = 0;
    uint8_t mImageSettingIndex = 0;
};
