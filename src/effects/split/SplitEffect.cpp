/*
 * Combines two input pictures into one output texture, choosing the source by horizontal position,
 * or draws a single input when the view is not split. The state lives in three settings, which the
 * getters and SetSplitX access at time 0. The control made here writes the position through
 * SetSplitX, and the next filter call passes it to the shader. In filter the checks come first,
 * then the target is sized and bound, and from then on each way out has to unbind it.
 */
#include "src/effects/split/SplitEffect.h"

#include <algorithm>
#include <utility>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/split/GLSplitCtrl.h"

namespace {

const TimeKey kSettingDuration(5000.0);

const char* const kFragmentSplit = R"(#version 330
in vec2 texuv;
out vec4 out_color;
uniform sampler2D iTexFst;
uniform sampler2D iTexSec;
uniform float iSplitX;
void main() {
    vec4 first = texture(iTexFst, texuv);
    vec4 second = texture(iTexSec, texuv);
    out_color = texuv.x >= iSplitX ? second : first;
}
)";

}  // namespace

SplitEffect::SplitEffect(std::shared_ptr<Resource> resource)
    : VideoBlockEffect(std::move(resource), static_cast<Effect*>(nullptr)) {
    // The settings are added in the order of kEnableIndex, kModeIndex and kSplitXIndex, by which
    // the getters look them up; a new setting belongs after them.
    auto enable = std::make_shared<EffectSetting<bool>>(1, kSettingDuration, true);
    enable->SetInfo("SplitEffectEnable", "", "");
    enable->SetVisible(false);
    enable->SetEffectEnableSetting(true);
    AddSetting(enable);
    auto mode = std::make_shared<EffectSetting<int>>(1, kSettingDuration, 0);
    mode->SetInfo("SplitEffectMode", "", "");
    mode->SetVisible(false);
    AddSetting(mode);
    auto splitX = std::make_shared<EffectSetting<ValueKey>>(
        1, kSettingDuration, ValueKey(0.5), std::make_shared<ValueKey>(0.0), std::make_shared<ValueKey>(1.0),
        std::make_shared<ValueKey>(0.0001));
    splitX->SetInfo("SplitEffectSplitX", "", "");
    splitX->SetVisible(false);
    AddSetting(splitX);
}

SplitEffect::~SplitEffect() = default;

GLCtrlBase* SplitEffect::CreateCtrl(const std::string&) {
    return new GLSplitCtrl();
}

std::shared_ptr<Effect> SplitEffect::Clone(Effect*) {
    auto copy = std::make_shared<SplitEffect>(GetResource());
    // The copy starts with default settings until CopyFrom runs. shared_from_this throws
    // std::bad_weak_ptr unless this effect is already held by a shared pointer.
    copy->CopyFrom(shared_from_this());
    return copy;
}

bool SplitEffect::IsSplitEnabled() const {
    auto setting = GetSetting<bool>(kEnableIndex);
    // A missing setting counts as off, so the picture is then not split.
    return setting && setting->GetValue(TimeKey(0.0));
}

int SplitEffect::GetMode() const {
    auto setting = GetSetting<int>(kModeIndex);
    return setting ? setting->GetValue(TimeKey(0.0)) : 0;
}

double SplitEffect::GetSplitX() const {
    auto setting = GetSetting<ValueKey>(kSplitXIndex);
    return setting ? setting->GetValue(TimeKey(0.0)).value : 0.5;
}

void SplitEffect::SetSplitX(double value) {
    if (auto setting = GetSetting<ValueKey>(kSplitXIndex)) setting->SetValue(TimeKey(0.0), ValueKey(value));
}

bool SplitEffect::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                         const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                         const std::shared_ptr<VideoFrame>& output) {
    if (inputs.size() != 2 || !inputs[0] || !inputs[1] || !output) return false;
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!render || !render->device) return false;
    GLPainter* painter = render->device->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    Texture2D* first = inputs[0]->GetTexture();
    Texture2D* second = inputs[1]->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!fbo || !first || !second || !target) return false;

    int width = 0;
    int height = 0;
    second->GetSize(width, height);
    // The target gets its size before it is bound for drawing. A first input of 960 x 540 and a
    // second of 1920 x 1080 give a 1920 x 1080 output, with the first stretched to fit.
    target->ResizeMultisample(width, height, 0);
    output->SetSizeFromPair(second->GetSizePair());
    if (!fbo->BindClear(target, false)) return false;

    if (!IsSplitting()) {
        // Mode 1 draws the first input; mode 0 with the enable setting off lands here too and
        // draws the second. The target is unbound even when drawing fails.
        const bool drawn = painter->render_transform2(GetMode() == 1 ? first : second, false, false, 0);
        fbo->Unbind(true);
        return drawn;
    }
    const unsigned program =
        painter->GetProgram("SplitEffect", "vsrc_tex", ShaderSources::Find("vsrc_tex"), "fsrc_split", kFragmentSplit);
    if (!program) {
        fbo->Unbind(false);
        return false;
    }
    // glUniform calls act on the program in use, so this has to precede them.
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "iSplitX"), static_cast<float>(GetSplitX()));
    glActiveTexture(GL_TEXTURE0);
    first->BindPlane(0, GL_TEXTURE_2D);
    // A sampler takes the number of a texture unit, not a texture name: 0 here matches
    // GL_TEXTURE0, 1 below matches GL_TEXTURE1.
    glUniform1i(glGetUniformLocation(program, "iTexFst"), 0);
    glActiveTexture(GL_TEXTURE1);
    second->BindPlane(0, GL_TEXTURE_2D);
    glUniform1i(glGetUniformLocation(program, "iTexSec"), 1);
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    // Unit 0 becomes active again so that later code binding a texture without choosing a unit
    // does not change unit 1.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    fbo->Unbind(true);
    return true;
}
