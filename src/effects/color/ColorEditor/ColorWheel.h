#pragma once
// The four colour wheels of the colour editor (Shadows, Halftone, Highlights, Shift). Each keeps
// the wheel's hue, saturation and lightness as the user set them and the red, green and blue gains
// the renderer applies; all gains 0 leave the image unchanged. Compares exactly.

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class ColorWheel : public CustomSettingData {
public:
    ColorWheel() = default;
    ColorWheel(const ColorWheel&) = default;
    ColorWheel& operator=(const ColorWheel&) = default;
    ~ColorWheel() override;

    bool operator==(const ColorWheel& other) const;
    bool operator!=(const ColorWheel& other) const { return !(*this == other); }

    // Flat object of the 24 members "ShadowsH" ... "ShiftB"; H, S, L as integers.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // All 24 members or nothing; a member of the wrong kind (H, S, L not an integer, a gain not a
    // number) counts as missing. Never throws.
    bool Unserialize(const rapidjson::Value& value) override;

    // The largest gain, up or down: at full weight it doubles a channel or takes it to 0.
    static constexpr float kMaxGain = 1.0f;
    // This value with every gain made usable, as the renderer takes it: a NaN gain is 0 (the
    // default) and the others are clamped into [-kMaxGain, kMaxGain], infinities included.
    ColorWheel Bounded() const;

    // Any gain of the wheel is not zero, so the wheel takes part in rendering.
    bool ShadowsActive() const { return ShadowsR != 0 || ShadowsG != 0 || ShadowsB != 0; }
    bool HalftoneActive() const { return HalftoneR != 0 || HalftoneG != 0 || HalftoneB != 0; }
    bool HighlightsActive() const { return HighlightsR != 0 || HighlightsG != 0 || HighlightsB != 0; }
    bool ShiftActive() const { return ShiftR != 0 || ShiftG != 0 || ShiftB != 0; }

    int ShadowsH = 0, ShadowsS = 0, ShadowsL = 50;
    float ShadowsR = 0, ShadowsG = 0, ShadowsB = 0;
    int HalftoneH = 0, HalftoneS = 0, HalftoneL = 50;
    float HalftoneR = 0, HalftoneG = 0, HalftoneB = 0;
    int HighlightsH = 0, HighlightsS = 0, HighlightsL = 50;
    float HighlightsR = 0, HighlightsG = 0, HighlightsB = 0;
    int ShiftH = 0, ShiftS = 0, ShiftL = 50;
    float ShiftR = 0, ShiftG = 0, ShiftB = 0;
};
