/*
 * Runs a denoising shader over the frame as one full-frame pass, controlled by settings for the
 * switch, two radii and the strength. Init registers the settings and keeps their indexes, through
 * which the getters find them. filter leaves early while the switch is at its default; otherwise
 * it lets FullFramePass prepare the program, reads the values and hands them over as uniforms
 * inside the draw.
 */
#include "src/effects/look/DenoiseAI/DenoiseAI.h"

#include "src/platform/egl/GLApi.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/effects/geometry/FullFramePass.h"

DenoiseAI::DenoiseAI(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                     std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IDenoiseAI(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

DenoiseAI::DenoiseAI(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                     std::shared_ptr<Resource> resource, Effect* parent)
    : IDenoiseAI(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

// Run by both constructors. The speed curve duration plays no part here; it is kept so that Clone
// can pass it on.
void DenoiseAI::Init() {
    // Plain settings keyed in block time, whatever the block's speed curve.
    auto enabled =
        std::make_shared<EffectSetting<bool>>(1, mPlayDuration, false, nullptr, nullptr, nullptr, this);
    auto type = std::make_shared<EffectSetting<int>>(1, mPlayDuration, 0, nullptr, nullptr, nullptr, this);
    // Builds an integer setting with step 1; the arguments are the default, the lowest and the
    // highest value.
    auto ranged = [this](int value, int low, int high) {
        return std::make_shared<EffectSetting<int>>(1, mPlayDuration, value, std::make_shared<int>(low),
                                                    std::make_shared<int>(high), std::make_shared<int>(1),
                                                    this);
    };
    auto templateRadius = ranged(1, 1, 2);
    auto searchRadius = ranged(3, 1, 18);
    // Default 10, from 0 to 24 in steps of 0.1.
    auto strength = std::make_shared<EffectSetting<float>>(
        1, mPlayDuration, 10.0f, std::make_shared<float>(0.0f), std::make_shared<float>(24.0f),
        std::make_shared<float>(0.1f), this);
    mEnableIndex = AddSetting(enabled);
    mTypeIndex = AddSetting(type);
    mTemplateRadiusIndex = AddSetting(templateRadius);
    mSearchRadiusIndex = AddSetting(searchRadius);
    mStrengthIndex = AddSetting(strength);
    enabled->SetInfo("DenoiseAIEnabled", "Enabled", "");
    type->SetInfo("DenoiseAIType", "Type", "");
    templateRadius->SetInfo("DenoiseAITemplateRadius", "TemplateRadius", "");
    searchRadius->SetInfo("DenoiseAISearchRadius", "SearchRadius", "");
    strength->SetInfo("DenoiseAIStrength", "Strength", "");
    enabled->SetEffectEnableSetting(true);
    type->SetVisible(false);
    SetBuiltIn(true);
}

DenoiseAI::~DenoiseAI() = default;

// The new effect builds its own settings in Init before CopyFrom brings over this one's state.
std::shared_ptr<Effect> DenoiseAI::Clone(Effect* parent) {
    auto self = shared_from_this();
    auto copy = std::make_shared<DenoiseAI>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool DenoiseAI::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                       const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                       const std::shared_ptr<VideoFrame>& output) {
    auto enabled = GetEnabledSetting();
    // The switch defaults to false, so being at its default means denoising is off. Changing that
    // default in Init would invert this test.
    if (!enabled || enabled->IsDefault()) return false;
    FullFramePass pass;
    const unsigned program = pass.Begin(info, inputs, output, "Denoise", "fsrc_denoise");
    // Program 0 means the pass could not begin, so nothing is drawn.
    if (program == 0) return false;
    auto templateRadius = GetTemplateRadiusSetting();
    auto searchRadius = GetSearchRadiusSetting();
    auto strength = GetStrengthSetting();
    // The values are read at time zero, not at the frame's time, so a frame's position in the
    // block does not affect them.
    const TimeKey zero(0.0);
    // The fallbacks 1, 3 and 10 repeat the defaults in Init and should be kept in step with them.
    const int d = templateRadius ? templateRadius->GetValue(zero) : 1;
    const int D = searchRadius ? searchRadius->GetValue(zero) : 3;
    const float h = strength ? strength->GetValue(zero) : 10.0f;
    // The uniforms are set from inside Draw, which hands the callback the program they belong to.
    return pass.Draw(program, [&](unsigned p) {
        pass.SetSizeUniform(p, "textureSize");
        glUniform1i(glGetUniformLocation(p, "NLMeans_ds"), d);
        glUniform1i(glGetUniformLocation(p, "NLMeans_Ds"), D);
        glUniform1f(glGetUniformLocation(p, "NLMeans_h"), h);
    });
}

std::shared_ptr<EffectSetting<bool>> DenoiseAI::GetEnabledSetting() {
    // The value type must agree with the one Init registered under this index; the same holds for
    // the getters below.
    return GetSetting<bool>(mEnableIndex);
}

std::shared_ptr<EffectSetting<int>> DenoiseAI::GetTypeSetting() {
    return GetSetting<int>(mTypeIndex);
}

std::shared_ptr<EffectSetting<int>> DenoiseAI::GetTemplateRadiusSetting() {
    return GetSetting<int>(mTemplateRadiusIndex);
}

std::shared_ptr<EffectSetting<int>> DenoiseAI::GetSearchRadiusSetting() {
    return GetSetting<int>(mSearchRadiusIndex);
}

std::shared_ptr<EffectSetting<float>> DenoiseAI::GetStrengthSetting() {
    return GetSetting<float>(mStrengthIndex);
}
