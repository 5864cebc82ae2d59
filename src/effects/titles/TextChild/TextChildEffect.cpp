/*
 * Gives title child effects neutral defaults: clone yields null, time updates and drawing do
 * nothing, a query answers true. Subclasses override what they need, and the two helpers serve
 * their settings and the typed access templates.
 */
#include "src/effects/titles/TextChild/TextChildEffect.h"

#include "src/foundation/log/CLog.h"

TextChildEffect::TextChildEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : Effect(std::move(resource), parent) {}

TextChildEffect::TextChildEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : Effect(std::move(resource), owner) {}

TextChildEffect::~TextChildEffect() = default;

std::shared_ptr<Effect> TextChildEffect::Clone(Effect*) {
    return nullptr;
}

// Returning false reports that no output was made here; the main effect calls Draw instead.
bool TextChildEffect::filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                             const std::vector<std::shared_ptr<VideoFrame>>&,
                             const std::shared_ptr<VideoFrame>&) {
    return false;
}

void TextChildEffect::InitFromOption(const PluginOptions*, const TimeKey&, int) {}
void TextChildEffect::UpdateAtTime(const TimeKey&) {}
void TextChildEffect::Draw(TextDrawContext&) {}
void TextChildEffect::ApplyTextColors(const TitleData&, const std::string&) {}
void TextChildEffect::SetActive(bool, const TimeKey&) {}
bool TextChildEffect::AnswerQuery(const TimeKey&) {
    return true;
}

// The id and name are set before the setting joins the list. Call order fixes the index that
// get_value and set_value use later.
void TextChildEffect::AddNamedSetting(const std::shared_ptr<EffectSettingBase>& setting,
                                      const std::string& id, const std::string& name) {
    setting->SetInfo(id, name, "");
    AddSetting(setting);
}

void TextChildEffect::LogAccess(int index, int count, const char* message) const {
    CLogLog1(1, "TextRenderEffect_AI", 1029, "TextChild:[%d,%d] %s", index, count, message);
}
