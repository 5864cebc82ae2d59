/*
 * Runs a stack of mask layers over one input frame and tracks which layer is selected. filter
 * draws the active layers into the output texture, one pass per layer with that layer's own
 * program, and copies the output to a second texture between passes so that the next layer can
 * read the result so far. EraseChildEffect, Unserialize and the copy methods update selectedIndex
 * along with the children; -1 means no selection. The mask setting has to stay at index 0, because
 * Clone and ResetMaskValue look it up there.
 */
#include "src/effects/mask/MaskMainEffect.h"

#include "src/effects/mask/controls/GLMaskCtrl.h"

#include <algorithm>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/mask/EffectUniforms.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/effects/mask/MaskMainRes.h"

MaskMainEffect::MaskMainEffect(std::shared_ptr<Resource> resource, Effect* parent, const TimeKey& duration,
                               bool fileTimeKeys)
    : MaskBlockEffect(std::move(resource), parent, 1), fileTimeKeys(fileTimeKeys) {
    // The first argument follows the same flag as the time used in filter: 0 for file time, 1 for
    // source block time. The value is a uint64_t because ResetMaskValue fetches the setting by
    // that type.
    auto mask = std::make_shared<EffectSetting<uint64_t>>(fileTimeKeys ? 0 : 1, duration, uint64_t{1});
    mask->SetInfo(kMaskSettingId, "Mask", "");
    mask->SetUniformName("");
    mask->SetVisible(false);
    AddSetting(mask);
    for (const auto& child : MaskMainRes::ChildResources()) AddChildResource(child);
}

// The first child becomes the selected one whenever children exist afterwards, even if the base
// read reported failure.
bool MaskMainEffect::Unserialize(const rapidjson::Value& value) {
    const bool read = Effect::Unserialize(value);
    if (!GetChildEffects().empty()) selectedIndex = 0;
    return read;
}

// The duration is taken back from the mask setting, since the effect does not store it itself.
// shared_from_this needs this effect to be held by a shared pointer.
std::shared_ptr<Effect> MaskMainEffect::Clone(Effect* parent) {
    auto setting = GetSettingAt(0);
    const TimeKey duration = setting ? setting->GetDuration() : TimeKey(0.0);
    auto copy = std::make_shared<MaskMainEffect>(GetResource(), parent, duration, fileTimeKeys);
    copy->CopyFrom(shared_from_this());
    return copy;
}

bool MaskMainEffect::Reset(const std::shared_ptr<AttributeEvent>& event) {
    for (const auto& child : GetChildEffects()) Effect::EraseChildEffect(child);
    return Effect::Reset(event);
}

// A source that is not a MaskMainEffect leaves the selection alone, but the base copy still runs.
bool MaskMainEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (auto mask = std::dynamic_pointer_cast<MaskMainEffect>(other)) selectedIndex = mask->selectedIndex;
    return Effect::CopyFrom(other);
}

bool MaskMainEffect::CopyValuesFrom(const std::shared_ptr<Effect>& other,
                                    const std::shared_ptr<BlockDuration>& otherDuration) {
    if (auto mask = std::dynamic_pointer_cast<MaskMainEffect>(other)) selectedIndex = mask->selectedIndex;
    return Effect::CopyValuesFrom(other, otherDuration);
}

bool MaskMainEffect::EraseChildEffect(const std::shared_ptr<Effect>& child) {
    const auto children = GetChildEffects();
    if (children.empty()) return false;
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end()) return false;
    const int position = static_cast<int>(found - children.begin());
    if (!Effect::EraseChildEffect(child)) return false;
    const int left = static_cast<int>(GetChildEffects().size());
    if (left == 0) {
        selectedIndex = -1;
        ResetMaskValue();
        return true;
    }
    // Keeps the same layer selected where possible. With A, B, C and C selected (2), erasing A
    // moves the index to 1, still C. Erasing C itself leaves two, so the index falls to 1, B.
    // Erasing B while B is selected changes nothing: index 1 now names C.
    const int selected = selectedIndex;
    if (position < selected)
        SelectMask(selected - 1);
    else if (position == selected && position >= left)
        SelectMask(left - 1);
    return true;
}

void MaskMainEffect::SelectMask(int index) {
    // Handled before the clamp, which would turn -1 into 0 and select the first layer. With three
    // children, 7 becomes 2 and -5 becomes 0.
    if (index == -1) {
        selectedIndex = -1;
        return;
    }
    const int count = static_cast<int>(GetChildEffects().size());
    selectedIndex = count == 0 ? -1 : std::clamp(index, 0, count - 1);
}

std::shared_ptr<MaskChildEffect> MaskMainEffect::GetSelectedMask() {
    const auto children = GetChildEffects();
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(children.size())) return nullptr;
    return std::dynamic_pointer_cast<MaskChildEffect>(children[selectedIndex]);
}

void MaskMainEffect::ResetMaskValue() {
    if (auto mask = GetSetting<uint64_t>(0)) mask->SetValue(TimeKey(0.0), uint64_t{1});
}

bool MaskMainEffect::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                            const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                            const std::shared_ptr<VideoFrame>& output) {
    EffectUniforms uniforms;
    const auto children = GetChildEffects();
    if (children.empty()) return false;
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (inputs.empty() || !render || !inputs[0] || !output || !render->device || !render->framePool) return false;
    Texture2D* target = output->GetTexture();
    if (!target) return false;
    const int width = inputs[0]->GetWidth();
    const int height = inputs[0]->GetHeight();
    GLPainter* painter = render->device->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo) return false;
    const bool hdr = DefaultTextureIsHalfFloat();
    const ImagePixelFormat format = OutputFormat(hdr);

    uniforms.width = static_cast<float>(width);
    uniforms.height = static_cast<float>(height);
    uniforms.Update(info);

    target->Resize(width, height, format);
    output->SetSize(width, height);
    // Each pass must replace the pixels outright; the layer's shader does the combining by reading
    // the previous result.
    glDisable(GL_BLEND);

    Texture2D* previous = render->framePool->NewTexture(PairF(0.0, 0.0), ImagePixelFormat::RGBA);
    if (!previous) return false;
    // Takes the output's size and format, so that copies between passes lose neither pixels nor
    // half-float range.
    previous->Resize(width, height, format);

    const TimeKey time = fileTimeKeys ? render->FileTime() : render->SourceBlockTime();

    int pass = 0;
    // With three active layers the order is 2, 1, 0: layer 2 gets IsFirstTime 1, the others 0, and
    // pass ends at 3. Inactive layers are skipped without counting, so the flag goes to the first
    // layer really drawn.
    for (int i = static_cast<int>(children.size()) - 1; i >= 0; --i) {
        auto child = std::dynamic_pointer_cast<MaskChildEffect>(children[i]);
        if (!child || !child->IsActiveAt(time)) continue;
        if (!child->PrepareProgram(painter)) return false;
        fbo->BindColor(target, {0.0f, 0.0f, 0.0f, 0.0f});
        const unsigned program = child->GetProgramId();
        glUseProgram(program);
        uniforms.Apply(program);
        SetSettingUniforms(program, child->GetSettings(), time);
        BindEffectTexture(program, previous, 0);
        BindEffectTextures(program, inputs, 1);
        // No earlier pass has filled the previous texture on the first draw, so the shader is told
        // by this flag.
        SetUniformInt(program, "IsFirstTime", pass == 0 ? 1 : 0);
        SetIsHdrUniform(program, hdr);
        glBindVertexArray(painter->GetQuadVao());
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glBindVertexArray(0);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        fbo->Unbind(true);
        ++pass;
        // Layer 0 is the last pass, so no later layer needs its result.
        if (i != 0) fbo->CopyTexture(target, previous);
    }
    return pass > 0;
}

GLCtrlBase* MaskMainEffect::CreateCtrl(const std::string&) {
    return new GLMaskCtrl();
}
