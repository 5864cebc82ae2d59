#pragma once
// One colour layer of a title: fills the glyph outlines with the text's own colours (the main layer)
// or with a gradient across each line, draws outlined glyphs as strokes and the underlines. Image
// fills are loaded and kept but draw nothing.

#include <memory>
#include <string>

#include "src/model/effectmodel/Attribute/TitlePattern.h"
#include "src/effects/titles/TextChild/TextChildEffect.h"
#include "src/base/text/TextPresetAttris.h"
#include "src/effects/textrender/TextCharRecord.h"

class TextCharEffect : public TextChildEffect {
public:
    static constexpr const char* kColorId = "char-color-option-9b4233eadde9";

    TextCharEffect(std::shared_ptr<Resource> resource, Effect* parent);
    TextCharEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextCharEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    bool CopyValuesFrom(const std::shared_ptr<Effect>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;

    void InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) override;
    void UpdateAtTime(const TimeKey& time) override;
    void Draw(TextDrawContext& context) override;
    bool UsesTextColors() override { return record.usesTextColors; }
    void ApplyTextColors(const TitleData& data, const std::string& imagePath) override;

    void ApplyPattern(const TitlePattern& pattern);
    void ApplyPreset(const brevanti::TextPresetAttris* attris);
    TitlePattern GetPatternAt(const TimeKey& time);
    const TextCharRecord& Record() const { return record; }

private:
    void DrawOwnColours(TextDrawContext& context);
    void DrawGradient(TextDrawContext& context);

    TextCharRecord record;
};
