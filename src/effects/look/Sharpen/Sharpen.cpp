/*
 * Sharpens a picture in one shader pass, driven by a switch and a keyframable amount. Init, run by
 * both constructors, registers the two settings and keeps their indices for the getters. filter
 * goes from the switch to the pass and its program, then to the amount, and hands the amount and
 * the picture size to the shader while drawing.
 */
#include "src/effects/look/Sharpen/Sharpen.h"

#include "src/platform/egl/GLApi.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/effects/geometry/FullFramePass.h"

Sharpen::Sharpen(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                 std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : ISharpen(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

Sharpen::Sharpen(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                 std::shared_ptr<Resource> resource, Effect* parent)
    : ISharpen(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

void Sharpen::Init() {
    // A speed curve duration other than 0 puts both settings in mode 0 over that duration;
    // otherwise they use mode 1 over the play duration. Durations of 0 and 6 give mode 1 over 6.
    const bool fileTime = !(ValueKey(mSpeedCurveDuration.value) == ValueKey(0.0));
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mSpeedCurveDuration : mPlayDuration;
    auto enabled =
        std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this);
    // The amount starts at 0, the bottom of its range 0 to 100.
    auto value = std::make_shared<LinearDynamicSetting<ValueKey>>(
        mode, duration, ValueKey(0.0), ValueKey(0.0), ValueKey(100.0), ValueKey(1.0), this);
    mEnableIndex = AddSetting(enabled);
    mValueIndex = AddSetting(value);
    enabled->SetInfo("SharpenEnabled", "", "");
    value->SetInfo("SharpenValue", "SharpenValue", "");
    enabled->SetEffectEnableSetting(true);
    value->SetUniformName("amount");
}

Sharpen::~Sharpen() = default;

std::shared_ptr<Effect> Sharpen::Clone(Effect* parent) {
    auto self = shared_from_this();
    // Init has run on the copy by the time CopyFrom is called, so the settings to copy into
    // already exist.
    auto copy = std::make_shared<Sharpen>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool Sharpen::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                     const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                     const std::shared_ptr<VideoFrame>& output) {
    auto enabled = GetEnabledSetting();
    // The switch is read at time 0 for every frame, whereas the amount below follows the frame's
    // time.
    if (!enabled || !enabled->GetValue(TimeKey(0.0))) return false;
    FullFramePass pass;
    const unsigned program = pass.Begin(info, inputs, output, "Sharpen", "fsrc_sharpen");
    if (program == 0) return false;
    auto value = GetValueSetting();
    // IsDefault is asked without a time, so the test is on the setting and not on this frame's
    // value.
    if (!value || value->IsDefault()) return false;
    const float amount = value->GetValue(FrameTimeForSetting(info, value)).ToFloat();
    // The shader gets the amount under the name set in Init and without scaling: it is not divided
    // by 100 as in Invert.
    const std::string uniform = value->GetUniformName();
    return pass.Draw(program, [&](unsigned p) {
        glUniform1f(glGetUniformLocation(p, uniform.c_str()), amount);
        pass.SetSizeUniform(p, "ScreenSize");
    });
}

std::shared_ptr<EffectSetting<bool>> Sharpen::GetEnabledSetting() {
    return GetSetting<bool>(mEnableIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Sharpen::GetValueSetting() {
    return GetSetting<ValueKey>(mValueIndex);
}
