#pragma once
// One shadow style of a title: on or off, colour, blur, distance, angle and strength, kept as
// settings. It draws the text in its colour at its offset, widened by its strength and blurred by
// its blur, beneath the borders and characters, following the text's transform and opacity.

#include <cstdint>
#include <memory>
#include <string>

#include "src/model/effectmodel/Attribute/Offset.h"
#include "src/effects/titles/TextChild/TextChildEffect.h"

struct TextShadowRecord {
    float offsetX = 0;
    float offsetY = 0;
    uint32_t color = 0xFFFFFFFF;
    float strength = 0;
    float blur = 0;
    int32_t type = 0;
};

struct TextPresetShadowValues {
    bool enabled = true;
    int32_t stype = 0;
    std::string color = "#FF000000";
    float expand = 0, blur = 0, offd = 0, offa = 0;
};

class TextShadowEffect : public TextChildEffect {
public:
    static constexpr const char* kEnableId = "shadow-enable-opt-06293a71a1c6";
    static constexpr const char* kColorId = "shadow-color-option-474f2b40238f";
    static constexpr const char* kBlurId = "shadow-blur-option-3f0d073c4b78";
    static constexpr const char* kDistanceId = "shadow-dist-option-ac45cdfeb84f";
    static constexpr const char* kAngleId = "shadow-angle-option-94c1c89fcdd1";
    static constexpr const char* kStrengthId = "shadow-size-option-dflghk";

    TextShadowEffect(std::shared_ptr<Resource> resource, Effect* parent);
    TextShadowEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextShadowEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    void InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) override;
    void UpdateAtTime(const TimeKey& time) override;
    void Draw(TextDrawContext& context) override;
    bool IsActive() override;
    void SetActive(bool flag, const TimeKey& time) override;

    uint32_t GetColorAt(const TimeKey& time);
    int GetBlurAt(const TimeKey& time);
    Offset GetOffsetAt(const TimeKey& time);
    int GetStrengthAt(const TimeKey& time);
    void ApplyPreset(const TextPresetShadowValues* preset, const TimeKey& time);
    void SetValuesAt(uint32_t color, int blur, float distance, float angle, int strength,
                     const TimeKey& time);
    const TextShadowRecord& Record() const { return record; }

private:
    TextShadowRecord record;
};
