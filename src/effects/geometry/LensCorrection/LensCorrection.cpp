/*
 * Sets up two settings, a switch and an adjustable strength, and draws the first input through a
 * shader program that takes the strength beside the fixed coefficient. Both constructors run Init,
 * which keeps the indices AddSetting returns; the getters reach the settings through these
 * indices, and filter reads its values through the getters. A render checks its frames, sizes the
 * output and looks up the program before it asks whether the correction is on.
 */
#include "src/effects/geometry/LensCorrection/LensCorrection.h"

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"

LensCorrection::LensCorrection(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                               std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : ILensCorrection(std::move(resource), owner),
      mCurveDefaultDuration(curveDefaultDuration),
      mPlayDuration(playDuration) {
    Init();
}

LensCorrection::LensCorrection(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                               std::shared_ptr<Resource> resource, Effect* parent)
    : ILensCorrection(std::move(resource), parent),
      mCurveDefaultDuration(curveDefaultDuration),
      mPlayDuration(playDuration) {
    Init();
}

// Runs in the constructor bodies, after the member initialisers, because the settings take
// mPlayDuration.
void LensCorrection::Init() {
    auto enabled =
        std::make_shared<EffectSetting<bool>>(1, mPlayDuration, false, nullptr, nullptr, nullptr, this);
    enabled->SetInfo("LensCorrectionEnabled", "enabled", "");
    enabled->SetEffectEnableSetting(true);
    // The getters depend on this index, so GetEnabledSetting works only after Init has run.
    mEnabledIndex = AddSetting(enabled);
    auto adjust = std::make_shared<EffectSetting<float>>(
        1, mPlayDuration, 0.022f, std::make_shared<float>(-1.0f), std::make_shared<float>(1.0f),
        std::make_shared<float>(0.001f), this);
    adjust->SetInfo("LensCorrectionAdjustValue", "LensCorrectionAdjustValue", "");
    mAdjustValueIndex = AddSetting(adjust);
    SetBuiltIn(true);
}

LensCorrection::~LensCorrection() = default;

// The new effect starts with the default settings from Init; CopyFrom then puts this effect's in
// their place.
std::shared_ptr<Effect> LensCorrection::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<LensCorrection>(mCurveDefaultDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

std::shared_ptr<EffectSetting<bool>> LensCorrection::GetEnabledSetting() {
    return GetSetting<bool>(mEnabledIndex);
}

std::shared_ptr<EffectSetting<float>> LensCorrection::GetAdjustValueSetting() {
    return GetSetting<float>(mAdjustValueIndex);
}

bool LensCorrection::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                            const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                            const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty() || !inputs.front() || !output) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    Texture2D* source = inputs.front()->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!source || !target) return false;
    int w = 0, h = 0;
    source->GetSize(w, h);
    if (w <= 0 || h <= 0) return false;
    GLPainter* painter = video->device->GetPainter();
    if (!painter) return false;
    FrameBufferObject* fb = painter->GetFrameBuffer();
    // Sizing comes before the program lookup and the test of the switch, so a correction that is
    // off still leaves an output of the input's size.
    target->ResizeMultisample(w, h, 0);
    output->SetSize(w, h);
    const unsigned program =
        painter->GetProgram("LensCorrection", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                            "fsrc_lens_correction", ShaderSources::Find("fsrc_lens_correction"));
    if (!program) return false;
    auto enabled = GetEnabledSetting();
    // The switch is created with false, so its default state means off.
    if (!enabled || enabled->IsDefault()) return false;
    if (!fb || !fb->Bind(target)) return false;
    auto adjust = GetAdjustValueSetting();
    // The value is read at time zero, so one strength holds for the whole block; a missing setting
    // gives 0 and leaves the k1 term at work.
    const float k2 = adjust ? adjust->GetValue(TimeKey(0.0)) : 0.0f;
    // The program must be current before the uniforms are set, since glUniform calls write to the
    // current program.
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "k1"), kK1);
    glUniform1f(glGetUniformLocation(program, "k2"), k2);
    glUniform2f(glGetUniformLocation(program, "ScreenSize"), static_cast<float>(w), static_cast<float>(h));
    // Sampler value 0 names texture unit 0, the unit activated below for the source.
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->GetTextureId(4));
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    fb->Unbind(true);
    return true;
}
