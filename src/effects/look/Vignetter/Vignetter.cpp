/*
 * Draws a vignette over a picture in one shader pass, steered by a switch and five keyframable
 * values. Init builds the values from a table that ties each one's key, default, range and uniform
 * name to the member holding its index. The getters use those indices, and filter sends each value
 * to the shader under the uniform name its setting carries. The switch is checked before the pass
 * begins, the amount after it.
 */
#include "src/effects/look/Vignetter/Vignetter.h"

#include "src/platform/egl/GLApi.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/effects/geometry/FullFramePass.h"

Vignetter::Vignetter(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                     std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IVignetter(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

Vignetter::Vignetter(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                     std::shared_ptr<Resource> resource, Effect* parent)
    : IVignetter(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

void Vignetter::Init() {
    // A speed curve duration other than 0 gives every setting mode 0 over that duration; otherwise
    // they get mode 1 over the play duration, so 0 and 10 give mode 1 over 10.
    const bool fileTime = !(ValueKey(mSpeedCurveDuration.value) == ValueKey(0.0));
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mSpeedCurveDuration : mPlayDuration;
    auto enabled =
        std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this);
    mEnableIndex = AddSetting(enabled);
    enabled->SetInfo("VignetterEnabled", "", "");
    enabled->SetEffectEnableSetting(true);
    // One row per value: its key, default, lowest and highest value, its shader uniform, and the
    // member that receives its index.
    struct Row {
        const char* key;
        double value, low, high;
        const char* uniform;
        uint8_t* index;
    };
    // The amount is the one value that can go below 0, with its default in the middle of -100 to
    // 100. The uniform names must match those in the shader.
    const Row rows[] = {{"VignetterAmount", 0, -100, 100, "amount", &mAmountIndex},
                        {"VignetterSize", 100, 0, 100, "size", &mSizeIndex},
                        {"VignetterRoundness", 0, 0, 100, "roundness", &mRoundnessIndex},
                        {"VignetterFeather", 50, 0, 100, "feather", &mFeatherIndex},
                        {"VignetterInnerlight", 0, 0, 100, "innerlight", &mInnerlightIndex}};
    std::shared_ptr<LinearDynamicSetting<ValueKey>> made[5];
    // The settings are added in row order after the switch, and each index is written through the
    // row's pointer. Moving a row changes the order of the settings; a new row also needs the 5 in
    // the array and the loops raised.
    for (int i = 0; i < 5; ++i) {
        made[i] = std::make_shared<LinearDynamicSetting<ValueKey>>(
            mode, duration, ValueKey(rows[i].value), ValueKey(rows[i].low), ValueKey(rows[i].high),
            ValueKey(1.0), this);
        *rows[i].index = AddSetting(made[i]);
    }
    for (int i = 0; i < 5; ++i) made[i]->SetInfo(rows[i].key, rows[i].key, "");
    for (int i = 0; i < 5; ++i) made[i]->SetUniformName(rows[i].uniform);
}

Vignetter::~Vignetter() = default;

std::shared_ptr<Effect> Vignetter::Clone(Effect* parent) {
    auto self = shared_from_this();
    // The constructor runs Init, so the copy has its six settings before CopyFrom fills them from
    // this effect.
    auto copy = std::make_shared<Vignetter>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool Vignetter::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                       const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                       const std::shared_ptr<VideoFrame>& output) {
    auto enabled = GetEnabledSetting();
    // Read at time 0 for every frame, so the switch does not follow the frame's time as the values
    // do.
    if (!enabled || !enabled->GetValue(TimeKey(0.0))) return false;
    FullFramePass pass;
    const unsigned program = pass.Begin(info, inputs, output, "Vignetter", "fsrc_vignetter");
    if (program == 0) return false;
    auto amount = GetAmountSetting();
    // The amount alone decides here: with an inner light of 60 and the amount at its default,
    // nothing is drawn.
    if (!amount || amount->IsDefault()) return false;
    // Every value is read at the amount's time, as whole numbers.
    const TimeKey t = FrameTimeForSetting(info, amount);
    // The order in this list does not matter, because each setting names its own uniform.
    const std::shared_ptr<EffectSetting<ValueKey>> values[] = {
        amount, GetSizeSetting(), GetRoundnessSetting(), GetFeatherSetting(), GetInnerlightSetting()};
    return pass.Draw(program, [&](unsigned p) {
        for (const auto& setting : values) {
            // GL keeps a program's uniform values between draws, so skipping a missing setting
            // leaves its uniform as it was.
            if (!setting) continue;
            // Values go in the settings' own units, so an amount of -40 arrives as -40 and not
            // -0.4. A name the program does not use gives location -1, which GL ignores.
            glUniform1i(glGetUniformLocation(p, setting->GetUniformName().c_str()),
                        setting->GetValue(t).ToInt());
        }
        pass.SetSizeUniform(p, "ScreenSize");
    });
}

std::shared_ptr<EffectSetting<bool>> Vignetter::GetEnabledSetting() {
    return GetSetting<bool>(mEnableIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Vignetter::GetAmountSetting() {
    return GetSetting<ValueKey>(mAmountIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Vignetter::GetSizeSetting() {
    return GetSetting<ValueKey>(mSizeIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Vignetter::GetRoundnessSetting() {
    return GetSetting<ValueKey>(mRoundnessIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Vignetter::GetFeatherSetting() {
    return GetSetting<ValueKey>(mFeatherIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Vignetter::GetInnerlightSetting() {
    return GetSetting<ValueKey>(mInnerlightIndex);
}
