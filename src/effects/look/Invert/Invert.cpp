/*
 * Inverts the picture's colours in one full-frame pass, blended with the original by a keyframable
 * amount. Both constructors run Init, which registers the settings and keeps the indices that the
 * getters look them up by. filter reads the settings first, and only when there is something to
 * draw does it take the frames, size the output, get the program and draw. A step that fails ends
 * it with false.
 */
#include "src/effects/look/Invert/Invert.h"

#include "src/platform/egl/GLApi.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/effects/geometry/FullFramePass.h"

namespace {

// The effect's own fragment shader; "TexSrc" is bound by FullFramePass::Draw.
const char* const kInvertSource = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D TexSrc;
uniform float amount;
void main() {
    vec4 c = texture(TexSrc, texuv);
    if (c.a == 0.0) {
        out_color = c;
        return;
    }
    vec3 rgb = clamp(c.rgb, 0.0, 1.0);
    out_color = vec4(mix(rgb, vec3(1.0) - rgb, amount), c.a);
}
)";

}  // namespace

Invert::Invert(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
               std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : VideoBlockEffect(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

Invert::Invert(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
               std::shared_ptr<Resource> resource, Effect* parent)
    : VideoBlockEffect(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

Invert::~Invert() = default;

// The settings, in the order projects store them: the switch, then the amount.
void Invert::Init() {
    // Under a speed curve the values are keyed in file time (mode 0), else in block time (mode 1).
    const bool fileTime = !(ValueKey(mSpeedCurveDuration.value) == ValueKey(0.0));
    const int mode = fileTime ? 0 : 1;
    // With a speed curve duration of 0 and a play duration of 8, the settings get mode 1 over 8;
    // with 5 and 8 they get mode 0 over 5.
    const TimeKey duration = fileTime ? mSpeedCurveDuration : mPlayDuration;
    auto enabled =
        std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this);
    mEnableIndex = AddSetting(enabled);
    enabled->SetInfo("InvertEnabled", "", "");
    enabled->SetEffectEnableSetting(true);
    // The default of 100 is also the top of the range 0 to 100, so a new effect inverts fully.
    auto amount = std::make_shared<LinearDynamicSetting<ValueKey>>(
        mode, duration, ValueKey(100.0), ValueKey(0.0), ValueKey(100.0), ValueKey(1.0), this);
    mAmountIndex = AddSetting(amount);
    amount->SetInfo("InvertAmount", "InvertAmount", "");
    // filter sets this uniform by a literal name, so a rename has to reach the shader source,
    // filter and this line.
    amount->SetUniformName("amount");
}

std::shared_ptr<Effect> Invert::Clone(Effect* parent) {
    auto self = shared_from_this();
    // The constructor has already run Init, so the copy has its own settings before CopyFrom
    // brings over this effect's state.
    auto copy = std::make_shared<Invert>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool Invert::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                    const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                    const std::shared_ptr<VideoFrame>& output) {
    auto enabled = GetEnabledSetting();
    auto amount = GetAmountSetting();
    if (!enabled || !amount) return false;
    const TimeKey t = FrameTimeForSetting(info, amount);
    // The switch is read at its own frame time, not at the amount's.
    if (!enabled->GetValue(FrameTimeForSetting(info, enabled))) return false;
    const double value = amount->GetValue(t).value;
    // The chain passes the input on when an effect draws nothing, so an amount of 0 costs no pass.
    if (!(value > 0.0)) return false;
    // The output is untouched up to here: it is resized only after Take has accepted the frames.
    FullFramePass pass;
    if (!pass.Take(info, inputs, output)) return false;
    pass.SizeOutput();
    const unsigned program = pass.painter->GetProgram("Invert", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                      "fsrc_invert", kInvertSource);
    if (program == 0) return false;
    return pass.Draw(program, [&](unsigned p) {
        // The percentage becomes the shader's mix weight: an amount of 25 gives 0.25, and a
        // channel of 0.8 then becomes 0.8 * 0.75 + 0.2 * 0.25 = 0.65.
        glUniform1f(glGetUniformLocation(p, "amount"), static_cast<float>(value / 100.0));
    });
}

std::shared_ptr<EffectSetting<bool>> Invert::GetEnabledSetting() const {
    return GetSetting<bool>(mEnableIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Invert::GetAmountSetting() const {
    return GetSetting<ValueKey>(mAmountIndex);
}
