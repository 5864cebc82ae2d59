#pragma once
// One border (outline) style of a title: on or off, colour and size, kept as settings. It strokes
// the glyph outlines in its colour, size pixels beyond the glyph edge, at its offset, beneath the
// characters, following the text's transform and each glyph's opacity.

#include <cstdint>
#include <memory>

#include "src/effects/titles/TextChild/TextChildEffect.h"

struct TextBorderRecord {
    float offsetX = 0;
    float offsetY = 0;
    uint32_t color = 0xFF000000;
    int32_t size = 2;
};

struct TextPresetBorderValues {
    bool enabled = true;
    int32_t size = 0;
    std::string color = "#FFFFFFFF";
};

class TextBorderEffect : public TextChildEffect {
public:
    static constexpr const char* kEnableId = "border-enable-option-7b92f50c0220";
    static constexpr const char* kColorId = "border-color-option-15e1e38c6296";
    static constexpr const char* kSizeId = "border-size-option-acdea6d6a9b8";

    TextBorderEffect(std::shared_ptr<Resource> resource, Effect* parent);
    TextBorderEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextBorderEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    void InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) override;
    void UpdateAtTime(const TimeKey& time) override;
    void Draw(TextDrawContext& context) override;
    bool IsActive() override;
    void SetActive(bool flag, const TimeKey& time) override;

    uint32_t GetColorAt(const TimeKey& time);
    int GetSizeAt(const TimeKey& time);
    void ApplyPreset(const TextPresetBorderValues* preset, const TimeKey& time);
    void SetColorAndSizeAt(uint32_t color, int size, const TimeKey& time);
    const TextBorderRecord& Record() const { return record; }

private:
    TextBorderRecord record;
};
