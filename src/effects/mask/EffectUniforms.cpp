/*
 * Feeds a shader-effect program its inputs in three groups: the built-in frame values, the
 * effect's own settings and its input textures. Update must run before Apply, as it derives
 * seconds, frame number and progress from the render context and Apply only sends what the record
 * holds. Settings go out by their uniform name, with the value type code choosing the glUniform
 * call. Textures go to consecutive units, each tied to a fixed sampler name. The program has to be
 * current throughout, since glUniform writes to the program in use.
 */
#include "src/effects/mask/EffectUniforms.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/HHMMSS.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/PixRect.h"
#include "src/model/effectmodel/Attribute/PixSize.h"
#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"

namespace {

constexpr int kTextureUnits = 10;
// One fewer than the texture units: the tenth texture, on unit 9, gets no resolution uniform, and
// BindEffectTextureUnit checks this bound before indexing the names.
constexpr int kResolutionUnits = 9;
const char* const kTextureNames[kTextureUnits] = {"iTexture01", "iTexture02", "iTexture03", "iTexture04",
                                                  "iTexture05", "iTexture06", "iTexture07", "iTexture08",
                                                  "iTexture09", "iTexture10"};
const char* const kResolutionNames[kResolutionUnits] = {
    "iChannelResolution[0]", "iChannelResolution[1]", "iChannelResolution[2]",
    "iChannelResolution[3]", "iChannelResolution[4]", "iChannelResolution[5]",
    "iChannelResolution[6]", "iChannelResolution[7]", "iChannelResolution[8]"};

template <typename T>
T ValueOf(const std::shared_ptr<EffectSettingBase>& setting, const TimeKey& time) {
    // A setting whose real type does not match T yields a value-initialised T, such as 0 or false,
    // instead of a bad cast.
    auto typed = std::dynamic_pointer_cast<EffectSetting<T>>(setting);
    return typed ? typed->GetValue(time) : T{};
}

}  // namespace

void EffectUniforms::Update(const std::shared_ptr<UniversalInfo>& context) {
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(context);
    // Any other kind of context leaves the record as it was.
    if (!video) return;
    // A size set by the caller beforehand is kept; only a zero or negative one is filled in.
    if (width <= 0.0f) width = static_cast<float>(video->outputSize.first);
    if (height <= 0.0f) height = static_cast<float>(video->outputSize.second);
    time = static_cast<float>(video->BlockTime().value) / 1000.0f;
    duration = static_cast<float>(video->PlayDuration().value) / 1000.0f;
    // Only a render that knows its frame rate can count frames.
    auto render = std::dynamic_pointer_cast<EffectRenderInfo>(context);
    frameRate = render ? static_cast<float>(render->frameRate) : 0.0f;
    timeDelta = frameRate > 0.0f ? 1.0f / frameRate : 0.0f;
    // Rounds up to the next whole frame, with a small allowance so that float error on an exact
    // boundary does not add one. At 25 frames per second the delta is 0.04: time 0.5 gives 12.5
    // and so frame 13, while time 0.4 gives about 10 and stays frame 10.
    frame = timeDelta > 0.0f ? static_cast<int32_t>(std::ceil(time / timeDelta - 1e-4f)) : 0;
    progress = duration > 0.0f ? time / duration : 0.0f;
}

void EffectUniforms::Apply(unsigned program) const {
    GLint at = glGetUniformLocation(program, "iResolution");
    if (at != -1) glUniform2f(at, width, height);
    if ((at = glGetUniformLocation(program, "iProgress")) != -1) glUniform1f(at, progress);
    if ((at = glGetUniformLocation(program, "iTime")) != -1) glUniform1f(at, time);
    if ((at = glGetUniformLocation(program, "iTimeDelta")) != -1) glUniform1f(at, timeDelta);
    if ((at = glGetUniformLocation(program, "iTimeDur")) != -1) glUniform1f(at, duration);
    if ((at = glGetUniformLocation(program, "iFrame")) != -1) glUniform1i(at, frame);
    if ((at = glGetUniformLocation(program, "iFrameRate")) != -1) glUniform1f(at, frameRate);
    // The date and mouse uniforms are constants, so a shader that reads them gets the same values
    // on every frame.
    if ((at = glGetUniformLocation(program, "iDate")) != -1) glUniform4f(at, 2022.0f, 6.0f, 1.0f, 10000.0f);
    if ((at = glGetUniformLocation(program, "iMouse")) != -1) glUniform4f(at, 0.5f, 0.5f, 0.0f, 0.0f);
}

void SetUniformInt(unsigned program, const char* name, int value) {
    const GLint at = glGetUniformLocation(program, name);
    // The mask wraps values outside 0 to 255: 256 is sent as 0 and -1 as 255.
    if (at != -1) glUniform1i(at, value & 0xFF);
}

void SetIsHdrUniform(unsigned program, bool hdr) { SetUniformInt(program, "IsHDR", hdr ? 1 : 0); }

void SetSettingUniforms(unsigned program, const std::vector<std::shared_ptr<EffectSettingBase>>& settings,
                        const TimeKey& time) {
    for (const auto& setting : settings) SetSettingUniform(program, setting, time);
}

void SetSettingUniform(unsigned program, const std::shared_ptr<EffectSettingBase>& setting, const TimeKey& time) {
    if (!setting) return;
    const std::string name = setting->GetUniformName();
    if (name.empty()) return;
    const int code = setting->GetValueType();
    // The value types a uniform can take; nothing is looked up for the others.
    static constexpr int kUniformTypes[] = {0, 2, 7, 10, 16, 18, 19, 20, 22, 23, 29};
    // A new value type must be added both to this list and to the switch below; in the switch
    // alone it would never be reached.
    if (std::find(std::begin(kUniformTypes), std::end(kUniformTypes), code) == std::end(kUniformTypes))
        return;
    const GLint at = glGetUniformLocation(program, name.c_str());
    if (at == -1) return;
    switch (code) {
        case 0: glUniform1i(at, ValueOf<bool>(setting, time) ? 1 : 0); break;
        case 2: glUniform1i(at, ValueOf<int>(setting, time)); break;
        case 7: glUniform1f(at, ValueOf<float>(setting, time)); break;
        case 10: glUniform1f(at, static_cast<float>(ValueOf<ValueKey>(setting, time).value)); break;
        case 16: {
            const ColorValue c = ValueOf<ColorValue>(setting, time);
            // The component count must match the shader's declaration: a colour with `ha` set
            // needs a vec4, one without it a vec3. GL rejects a mismatched call and leaves the
            // uniform unchanged. Channels are scaled from 0..255 to 0..1, so 51 becomes 0.2.
            if (c.ha)
                glUniform4f(at, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            else
                glUniform3f(at, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
            break;
        }
        case 18: {
            const PixPos p = ValueOf<PixPos>(setting, time);
            glUniform2f(at, p.x, p.y);
            break;
        }
        case 19: {
            const PixSize s = ValueOf<PixSize>(setting, time);
            glUniform2f(at, s.w, s.h);
            break;
        }
        case 20: {
            const PixRect r = ValueOf<PixRect>(setting, time);
            glUniform4f(at, r.x, r.y, r.w, r.h);
            break;
        }
        case 22: {
            const HHMMSS clock = ValueOf<HHMMSS>(setting, time);
            glUniform3i(at, clock.hh, clock.mm, clock.ss);
            break;
        }
        case 23: glUniform1i(at, ValueOf<Segments>(setting, time).select); break;
        case 29: glUniform1f(at, ValueOf<Angle>(setting, time).degrees); break;
        default: break;
    }
}

void BindEffectTextureUnit(unsigned program, unsigned textureId, unsigned target, int width, int height, int unit) {
    if (unit < 0 || unit >= kTextureUnits) return;
    const GLint at = glGetUniformLocation(program, kTextureNames[unit]);
    // When the program lacks this sampler, the unit's binding and the active unit stay untouched.
    if (at == -1) return;
    glUniform1i(at, unit);
    glActiveTexture(GL_TEXTURE0 + unit);
    // The sampler still points at its unit, but nothing is bound there, and the resolution uniform
    // keeps its earlier value.
    if (textureId == 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    glBindTexture(target, textureId);
    if (unit < kResolutionUnits) {
        const GLint resolution = glGetUniformLocation(program, kResolutionNames[unit]);
        if (resolution != -1) glUniform3f(resolution, static_cast<float>(width), static_cast<float>(height), 0.0f);
    }
}

void BindEffectTexture(unsigned program, Texture2D* texture, int unit) {
    if (texture) {
        int width = 0;
        int height = 0;
        texture->GetSize(width, height);
        // A texture without valid content is passed on as id 0, so its stale pixels are not
        // sampled.
        const unsigned id = texture->GetContentValid() ? texture->GetTextureId(4) : 0;
        BindEffectTextureUnit(program, id, GL_TEXTURE_2D, width, height, unit);
        return;
    }
    BindEffectTextureUnit(program, 0, GL_TEXTURE_2D, 0, 0, unit);
}

void BindEffectTextures(unsigned program, const std::vector<std::shared_ptr<VideoFrame>>& frames, int firstUnit) {
    int unit = firstUnit;
    for (const auto& frame : frames) {
        BindEffectTexture(program, frame ? frame->GetTexture() : nullptr, unit);
        // The unit advances for null frames too, so each later frame keeps its sampler name. With
        // firstUnit 1, the frames {a, null, b} use units 1, 2 and 3, and b is read as
        // "iTexture04".
        ++unit;
    }
}
