// The colour editor's GPU grade: the activity rule shared by the filter and IsActive, the three
// passes with their curve textures and uniforms, the blend colour and the mask.

#include <algorithm>
#include <functional>
#include <vector>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/color/ColorEditor/BlendColor.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"
#include "src/effects/color/ColorEditor/ColorWheel.h"
#include "src/effects/color/ColorEditor/FixedCurves.h"
#include "src/effects/color/ColorEditor/HSLColors.h"
#include "src/effects/color/ColorEditor/SmoothBezierCurve.h"
#include "src/effects/geometry/FrameTimeForSetting.h"

namespace {

// Ties one built-in curve to its shader sampler and to the name of its 1-D texture. `curve` is the
// id handed to `FixedCurves::Get`, so the table data does not depend on any setting.
struct FixedCurveBinding {
    const char* sampler;
    const char* texture;
    int curve;
};

// The order is load-bearing: entry i goes to texture unit i + 1, and `RenderTemperature` treats
// the first six entries as temperature and the last six as tint. Moving an entry across that
// border would tie it to the wrong setting.
constexpr FixedCurveBinding kTemperatureCurves[] = {
    {"TexTempUpR", "TexTempUpRTex1D", FixedCurves::TempUpR_Curve},
    {"TexTempUpG", "TexTempUpGTex1D", FixedCurves::TempUpG_Curve},
    {"TexTempUpB", "TexTempUpBTex1D", FixedCurves::TempUpB_Curve},
    {"TexTempDownR", "TexTempDownRTex1D", FixedCurves::TempDownR_Curve},
    {"TexTempDownG", "TexTempDownGTex1D", FixedCurves::TempDownG_Curve},
    {"TexTempDownB", "TexTempDownBTex1D", FixedCurves::TempDownB_Curve},
    {"TexTintUpR", "TexTintUpRTex1D", FixedCurves::TintUpR_Curve},
    {"TexTintUpG", "TexTintUpGTex1D", FixedCurves::TintUpG_Curve},
    {"TexTintUpB", "TexTintUpBTex1D", FixedCurves::TintUpB_Curve},
    {"TexTintDownR", "TexTintDownRTex1D", FixedCurves::TintDownR_Curve},
    {"TexTintDownG", "TexTintDownGTex1D", FixedCurves::TintDownG_Curve},
    {"TexTintDownB", "TexTintDownBTex1D", FixedCurves::TintDownB_Curve},
};

// In pairs (up, down) for highlights, shadows, whites, blacks and exposure.
constexpr FixedCurveBinding kLightsCurves[] = {
    {"TexhighlightsUp", "TexhighlightsUpTex1D", FixedCurves::HighLightsUp_Curve},
    {"TexhighlightsDown", "TexhighlightsDownTex1D", FixedCurves::HighLightsDown_Curve},
    {"TexshadowsUp", "TexshadowsUpTex1D", FixedCurves::ShadowsUp_Curve},
    {"TexshadowsDown", "TexshadowsDownTex1D", FixedCurves::ShadowsDown_Curve},
    {"TexWhitesUp", "TexWhitesUpTex1D", FixedCurves::WhitesUp_Curve},
    {"TexWhitesDown", "TexWhitesDownTex1D", FixedCurves::WhitesDown_Curve},
    {"TexblacksUp", "TexblacksUpTex1D", FixedCurves::BlacksUp_Curve},
    {"TexblacksDown", "TexblacksDownTex1D", FixedCurves::BlacksDown_Curve},
    {"TexExposureUp", "TexExposureUpTex1D", FixedCurves::ExposureUp_Curve},
    {"TexExposureDown", "TexExposureDownTex1D", FixedCurves::ExposureDown_Curve},
};

// Highlights, Halftone, Shadows.
constexpr FixedCurveBinding kWheelCurves[] = {
    {"TexHighlights", "TexHightlightsTex1D", FixedCurves::HighLights_Curve},
    {"TexHalftone", "TexHalftoneTex1D", FixedCurves::Halftone_Curve},
    {"TexShadows", "TexShadowsTex1D", FixedCurves::Shadows_Curve},
};

// Like `FixedCurveBinding` but without a curve id, because the data comes from the editor's own
// settings. The table runs in step with the `curves` array in `RenderAdvanced`, so both must be
// reordered together.
struct SettingCurveBinding {
    const char* sampler;
    const char* texture;
};

// Red, green, blue, brightness, then hue-sat, hue-hue, hue-lum, lum-sat, sat-sat (units 1 to 9).
constexpr SettingCurveBinding kAdvancedCurves[] = {
    {"TexR", "RCurveTex1D"},
    {"TexG", "GCurveTex1D"},
    {"TexB", "BCurveTex1D"},
    {"TexW", "WCurveTex1D"},
    {"TexHue2Sat", "Hue2SatCurveTex1D"},
    {"TexHue2Hue", "Hue2HueCurveTex1D"},
    {"TexHue2Lum", "Hue2LumCurveTex1D"},
    {"TexLum2Sat", "Lum2SatCurveTex1D"},
    {"TexSat2Sat", "Sat2SatCurveTex1D"},
};
// The nine setting curves occupy units 1 to 9, so the three wheel curves take 10, 11 and 12. A
// tenth entry in `kAdvancedCurves` would collide with the first wheel curve unless this moves too.
constexpr int kFirstWheelUnit = 10;

// The value lands in whichever program is current, since `glUniform1i` takes no program; `program`
// serves only the lookup. The caller must therefore have made it current. A name the linked
// program does not have gives location -1 and is skipped.
void SetInt(unsigned program, const char* name, int value) {
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0) glUniform1i(location, value);
}

void SetFloat(unsigned program, const char* name, float value) {
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0) glUniform1f(location, value);
}

// Uploads a whole integer array in one call. An empty list leaves the array's earlier contents in
// the program, so the shader has to be told the count separately, as `HslColorCount` does.
void SetInts(unsigned program, const char* name, const std::vector<GLint>& values) {
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0 && !values.empty())
        glUniform1iv(location, static_cast<GLsizei>(values.size()), values.data());
}

// Switches are read at time 0 whatever the render time, so a group is on or off for the whole
// clip. A null setting counts as off.
bool FlagAtZero(const std::shared_ptr<EffectSetting<bool>>& setting) {
    return setting && setting->GetValue(TimeKey(0.0));
}

// Takes no time, so the answer is the same for every frame: a setting that is not at its default
// keeps its pass running even at a moment when its value happens to be neutral. A null setting
// counts as default.
bool NotDefault(const std::shared_ptr<EffectSettingBase>& setting) {
    return setting && !setting->IsDefault();
}

// The entries that change something; the others never reach the shader.
std::vector<HSLColor> KeptHslEntries(const HSLColors& colours) {
    // The original order is kept, so the indices of the result match the list only while no
    // identity entry stands before them.
    std::vector<HSLColor> kept;
    for (const HSLColor& entry : colours.entries)
        if (!entry.IsIdentity()) kept.push_back(entry);
    return kept;
}

// The pass program of the painter; `created` tells whether this call built it.
unsigned PassProgram(GLPainter* painter, const char* programName, const char* fragmentName, bool& created) {
    // Asks for the program by name alone first, with null sources, and fetches and hands over the
    // shader sources only when that yields 0. `created` is true for the single call that built the
    // program, which lets the caller do its one-time sampler setup.
    created = false;
    const unsigned cached = painter->GetProgram(programName, nullptr, nullptr, nullptr, nullptr);
    if (cached != 0) return cached;
    const unsigned program = painter->GetProgram(programName, "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                 fragmentName, ShaderSources::Find(fragmentName));
    // A failed build gives 0 with `created` false, so callers test the program for 0 and skip the
    // setup.
    created = program != 0;
    return program;
}

// One full-frame draw of `program` from `source` into `target`; `uniforms` sets the pass's own
// uniforms and curve textures with the program current.
bool DrawPass(GLPainter* painter, unsigned program, Texture2D* source, Texture2D* target,
              const std::function<void()>& uniforms) {
    // Binding the target comes before any other state change, so a failure here returns without
    // having touched the current program or the texture units.
    FrameBufferObject* fb = painter->GetFrameBuffer();
    if (!fb->Bind(target)) return false;
    glUseProgram(program);
    // Unit 0 is reserved for the source frame; the curve tables start at unit 1 in each of the
    // passes.
    SetInt(program, "TexSrc", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->GetTextureId(4));
    SetInt(program, "IsHDR", source->IsHalfFloat() ? 1 : 0);
    // Runs after `glUseProgram`, because uniform writes go to the current program, and before the
    // draw that reads them.
    uniforms();
    // Selects unit 0 again whatever unit the callback left active, so that the unbinding after the
    // draw releases the source texture and not a curve.
    glActiveTexture(GL_TEXTURE0);
    // The four vertices of the painter's quad, drawn as a fan, form two triangles.
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    fb->Unbind(true);
    return true;
}

}  // namespace

// Textures are looked up by name on the device, so editors rendering on the same device share them
// and one may have overwritten another's table. That is why an enabled curve is uploaded again on
// each call instead of being kept from the last draw.
void ColorEditor::BindCurveTexture(GLDevice* device, unsigned program, const SmoothBezierCurve& curve,
                                   const char* samplerName, const char* textureName, int unit, bool enabled) {
    if (!device || program == 0) return;
    const unsigned texture = device->GetNamedTexture(textureName);
    // The switch uniform is named after the sampler: "TexR" gives "TexREnabled".
    const std::string enabledName = std::string(samplerName) + "Enabled";
    // Returns before `curve` is read, so callers may pass an empty curve here. The sampler keeps
    // the unit it was given earlier, and the texture keeps its old contents.
    if (!enabled) {
        SetInt(program, enabledName.c_str(), 0);
        return;
    }
    SetInt(program, enabledName.c_str(), 1);
    SetInt(program, samplerName, unit);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_1D, texture);
    // The default minifying filter expects mipmaps, and a texture with just level 0 would be
    // incomplete under it. Nearest sampling together with base and max level 0 makes the single
    // level valid and returns table entries without blending neighbours.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Lookups at or beyond either end give the first or last entry instead of wrapping round to
    // the opposite end.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAX_LEVEL, 0);
    // The unrounded levels in single precision, so that a neutral table is exactly neutral (0.5 in the
    // middle of a signed range, i/255 on the identity); a curve with bytes only gives its bytes. A
    // table of another length (never made by the curve itself) is padded or cut to 256 entries.
    std::vector<float> table(256, 0.0f);
    // Exactly 256 levels are taken as they are. Any other count falls back to the bytes, where 128
    // becomes 128 / 255, about 0.502, and so misses an exact 0.5.
    if (curve.levels.size() == 256) {
        table = curve.levels;
    } else {
        // Stops at the shorter of the two lengths: 200 samples fill entries 0 to 199 and leave 200
        // to 255 at 0, while samples past 256 are ignored.
        for (size_t i = 0; i < table.size() && i < curve.samples.size(); ++i)
            table[i] = curve.samples[i] / 255.0f;
    }
    // Unpack alignment is shared GL state that another upload may have changed, so it is set here
    // to match 4-byte floats.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_R32F, 256, 0, GL_RED, GL_FLOAT, table.data());
    // Leaves unit 0 active for the caller; the curve stays bound to its own unit, where the draw
    // will look for it.
    glActiveTexture(GL_TEXTURE0);
}

// Starts with everything false and turns on what has work, so both early returns mean "nothing to
// do". The first rejects an info that is not a video render's, the second an editor whose main
// switch is off; neither touches the test colour.
ColorEditor::Activity ColorEditor::ComputeActivity(const std::shared_ptr<UniversalInfo>& info,
                                                   bool clearUnusedTestColor) {
    Activity activity;
    if (!std::dynamic_pointer_cast<VideoUniversalInfo>(info)) return activity;
    if (!FlagAtZero(GetColorEnableSetting())) return activity;
    // True as soon as one setting of the group differs from its default; an empty group gives
    // false.
    const auto changed = [this](const std::vector<uint8_t>& group) {
        return std::any_of(group.begin(), group.end(),
                           [this](uint8_t index) { return NotDefault(GetSettingAt(index)); });
    };
    // One switch governs two steps: temperature and lights both depend on it, but each looks at
    // its own group, so changing the tint alone runs only the temperature pass.
    const bool base = FlagAtZero(GetBaseEnabledSetting());
    activity.temperature = base && changed(mTemperatureGroup);
    activity.lights = base && changed(mBaseGroup);
    activity.rgbCurves = FlagAtZero(GetRgbCurveEnabledSetting()) && changed(mRgbCurveGroup);
    activity.hsyCurves = FlagAtZero(GetHsyCurveEnabledSetting()) && changed(mHsyCurveGroup);
    activity.wheels = FlagAtZero(GetWheelEnabledSetting()) && NotDefault(GetColorWheelSetting());
    // The test colour is looked at first: while one is set, the HSL part is active even with an
    // empty or all-identity list, so that the test has a pass to be drawn in.
    if (FlagAtZero(GetHslEnabledSetting())) {
        bool testColour = false;
        {
            std::lock_guard lock(mMutex);
            testColour = mTestColor != nullptr;
        }
        // The list is read at the time worked out for the red curve setting, the same time
        // `RenderAdvanced` uses. The two have to agree, or the step could be planned for entries
        // that the draw then does not find.
        auto hsl = GetHslSetting();
        // A list whose entries all leave colours alone renders nothing.
        activity.hsl =
            testColour ||
            (NotDefault(hsl) &&
             !KeptHslEntries(hsl->GetValue(FrameTimeForSetting(info, GetRedCurveSetting()))).empty());
    } else if (clearUnusedTestColor) {
        ClearTestColor();
    }
    // The blend colour has no switch setting of its own among the groups: `enabled` is part of its
    // value, read at render time, so it can differ from one moment to another.
    auto blend = GetBlendColorSetting();
    activity.blend = blend && blend->GetValue(FrameTimeForSetting(info, blend)).enabled;
    return activity;
}

// Passes false so that merely asking leaves a test colour in place; `filter` passes true and may
// drop it.
bool ColorEditor::IsActive(const std::shared_ptr<UniversalInfo>& info) {
    return ComputeActivity(info, false).Any();
}

// Collects the active steps in a fixed order and chains them, each reading what the one before
// wrote. The checks up to the size test come before the output is resized, so those exits leave it
// as it was.
bool ColorEditor::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                         const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                         const std::shared_ptr<VideoFrame>& output) {
    if (!FlagAtZero(GetColorEnableSetting())) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || inputs.empty() || !inputs.front() || !output) return false;
    const Activity activity = ComputeActivity(info, true);
    if (!activity.Any()) return false;

    GLDevice* device = video->device;
    GLPainter* painter = device ? device->GetPainter() : nullptr;
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    Texture2D* source = inputs.front()->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!fb || !source || !target) return false;
    int w = 0, h = 0;
    // An empty source would give zero-sized targets, so it ends the call here.
    source->GetSize(w, h);
    if (w <= 0 || h <= 0) return false;

    enum class Step { Temperature, Lights, Advanced, Blend };
    // The order is part of the look: each step works on already graded colours, so swapping two of
    // them changes the picture.
    std::vector<Step> steps;
    if (activity.temperature) steps.push_back(Step::Temperature);
    if (activity.lights) steps.push_back(Step::Lights);
    if (activity.Advanced()) steps.push_back(Step::Advanced);
    if (activity.blend) steps.push_back(Step::Blend);
    // Temporaries and the blend colour's layer come from the render's pool; without one nothing is drawn.
    TempFramePool* pool = video->framePool.get();
    if (!pool && (steps.size() > 1 || activity.blend)) return false;

    // The output takes the source's size, since every step is a full-frame draw of the same
    // dimensions.
    target->ResizeMultisample(w, h, 0);
    output->SetSize(w, h);
    const PairF size{ValueKey(w), ValueKey(h)};
    std::shared_ptr<VideoFrame> mask = RenderMaskLayer(info, size);
    Texture2D* maskTexture = mask ? mask->GetTexture() : nullptr;
    // Intermediate results keep the source's depth, so a half-float frame stays half-float to the end.
    const ImagePixelFormat workFormat =
        source->IsHalfFloat() ? ImagePixelFormat::RGBA16F : ImagePixelFormat::RGBA;

    Texture2D* current = source;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Only the final step without a mask draws straight into the output. With temperature and
        // blend active and no mask, temperature goes to a temporary and blend to the output; with
        // a mask both go to temporaries and the mask step fills the output.
        const bool last = i + 1 == steps.size() && !maskTexture;
        Texture2D* stepTarget = last ? target : pool->NewTexture(size, workFormat);
        if (!stepTarget) return false;
        bool drawn = false;
        switch (steps[i]) {
            case Step::Temperature:
                drawn = RenderTemperature(info, device, painter, current, stepTarget);
                break;
            case Step::Lights:
                drawn = RenderLights(info, device, painter, current, stepTarget);
                break;
            case Step::Advanced:
                drawn = RenderAdvanced(info, activity, device, painter, current, stepTarget);
                break;
            case Step::Blend:
                drawn = RenderBlendColor(info, pool, painter, current, stepTarget, workFormat);
                break;
        }
        // A failed step ends the whole grade. As the output is drawn by the last operation alone,
        // a failure in an earlier step leaves nothing half-graded in it.
        if (!drawn) return false;
        // A fresh texture is taken for each intermediate step, so no pass reads the texture it is
        // drawing into, which GL leaves undefined.
        current = stepTarget;
    }
    // The graded picture is in a temporary at this point because `last` is false throughout when a
    // mask exists. It can therefore be read here while the output is the bound target.
    if (maskTexture) {
        if (!fb->Bind(target)) return false;
        painter->BlendMask(current->GetTextureId(0), maskTexture->GetTextureId(0));
        fb->Unbind(true);
    }
    return true;
}

bool ColorEditor::RenderTemperature(const std::shared_ptr<UniversalInfo>& info, GLDevice* device,
                                    GLPainter* painter, Texture2D* source, Texture2D* target) {
    bool created = false;
    const unsigned program = PassProgram(painter, "ColorEditorTempProgram", "fsrc_main_color_temp", created);
    if (program == 0) return false;
    // Runs once per program. Samplers start out on unit 0, where the 2-D source sits, and GL
    // refuses a draw in which samplers of different types share a unit. Giving each curve its own
    // unit now matters because a disabled curve later sets only its "Enabled" uniform.
    if (created) {
        glUseProgram(program);
        for (int unit = 1; const FixedCurveBinding& b : kTemperatureCurves)
            BindCurveTexture(device, program, FixedCurves::Get(b.curve), b.sampler, b.texture, unit++, true);
    }
    auto temperature = GetTemperatureSetting();
    // Temperature and tint are both evaluated at the time worked out for the temperature setting.
    const TimeKey time = FrameTimeForSetting(info, temperature);
    const bool temperatureOn = NotDefault(temperature);
    const bool tintOn = NotDefault(GetTintSetting());
    return DrawPass(painter, program, source, target, [&] {
        // The uniform names come from the settings themselves, so a setting added to the group
        // needs a uniform of that same name in the shader to have an effect.
        for (uint8_t index : mTemperatureGroup) {
            auto setting = GetSetting<ValueKey>(index);
            if (setting)
                SetFloat(program, setting->GetUniformName().c_str(), setting->GetValue(time).ToFloat());
        }
        // With only the tint changed, entries 0 to 5 get "Enabled" 0 and entries 6 to 11 are
        // uploaded to units 7 to 12. The up and down curves of a setting are enabled together; its
        // sign is not looked at here.
        for (int i = 0; i < 12; ++i) {
            const FixedCurveBinding& b = kTemperatureCurves[i];
            const bool enabled = i < 6 ? temperatureOn : tintOn;
            BindCurveTexture(device, program, enabled ? FixedCurves::Get(b.curve) : SmoothBezierCurve(),
                             b.sampler, b.texture, i + 1, enabled);
        }
    });
}

bool ColorEditor::RenderLights(const std::shared_ptr<UniversalInfo>& info, GLDevice* device,
                               GLPainter* painter, Texture2D* source, Texture2D* target) {
    bool created = false;
    const unsigned program =
        PassProgram(painter, "ColorEditorLightsProgram", "fsrc_main_color_lights", created);
    if (program == 0) return false;
    // Same one-time setup as in `RenderTemperature`: ten curve samplers on units 1 to 10, kept
    // clear of the source on unit 0.
    if (created) {
        glUseProgram(program);
        for (int unit = 1; const FixedCurveBinding& b : kLightsCurves)
            BindCurveTexture(device, program, FixedCurves::Get(b.curve), b.sampler, b.texture, unit++, true);
    }
    // One time, worked out for the exposure setting, serves the whole group.
    const TimeKey time = FrameTimeForSetting(info, GetExposureSetting());
    // The curve pairs follow the table: highlights, shadows, whites, blacks, exposure.
    const bool pairOn[5] = {NotDefault(GetHighlightsSetting()), NotDefault(GetShadowsSetting()),
                            NotDefault(GetWhitesSetting()), NotDefault(GetBlacksSetting()),
                            NotDefault(GetExposureSetting())};
    return DrawPass(painter, program, source, target, [&] {
        for (uint8_t index : mBaseGroup) {
            auto setting = GetSetting<ValueKey>(index);
            if (setting)
                SetFloat(program, setting->GetUniformName().c_str(), setting->GetValue(time).ToFloat());
        }
        for (int i = 0; i < 10; ++i) {
            const FixedCurveBinding& b = kLightsCurves[i];
            // Integer division maps both curves of a pair to one flag: entries 4 and 5 give 2, the
            // whites. Contrast and saturation have no pair, so a change to them alone leaves all
            // ten curves disabled.
            const bool enabled = pairOn[i / 2];
            BindCurveTexture(device, program, enabled ? FixedCurves::Get(b.curve) : SmoothBezierCurve(),
                             b.sampler, b.texture, i + 1, enabled);
        }
    });
}

// Draws RGB curves, HSY curves, wheels and HSL in a single pass, switching parts on and off
// through uniforms. Uniforms keep their values in the program between draws, so each part's switch
// is written every time, off as well as on.
bool ColorEditor::RenderAdvanced(const std::shared_ptr<UniversalInfo>& info, const Activity& activity,
                                 GLDevice* device, GLPainter* painter, Texture2D* source, Texture2D* target) {
    bool created = false;
    const unsigned program =
        PassProgram(painter, "ColorEditorAdvancedProgram", "fsrc_main_color_advanced", created);
    if (program == 0) return false;
    const TimeKey time = FrameTimeForSetting(info, GetRedCurveSetting());
    const std::shared_ptr<EffectSetting<SmoothBezierCurve>> curves[9] = {
        GetRedCurveSetting(),        GetGreenCurveSetting(), GetBlueCurveSetting(),
        GetBrightnessCurveSetting(), GetHue2SatSetting(),    GetHue2HueSetting(),
        GetHue2LumSetting(),         GetLum2SatSetting(),    GetSat2SatSetting()};
    // A tone curve (the first four) needs two nodes to say anything: with fewer, as an empty or
    // one-node curve read from a file or set through the API, it is the identity, not a black or
    // flat channel.
    const auto curveAt = [&](int i) {
        // Works on a copy of the value at the render time. Entries 4 and up are returned as they
        // are, even without nodes; the identity fallback belongs to the four tone curves.
        SmoothBezierCurve curve = curves[i] ? curves[i]->GetValue(time) : SmoothBezierCurve();
        if (i < 4 && curve.nodes.size() < 2) return DefaultToneCurve();
        return curve;
    };

    // The stage limit and the test colour stay as read until the draw is done.
    std::lock_guard lock(mMutex);
    // Enables all twelve curves once so that each sampler gets its own unit; the draw below then
    // sets the real "Enabled" states. This needs the program current, which `DrawPass` does only
    // later.
    if (created) {
        glUseProgram(program);
        for (int i = 0; i < 9; ++i)
            BindCurveTexture(device, program, curveAt(i), kAdvancedCurves[i].sampler,
                             kAdvancedCurves[i].texture, i + 1, true);
        for (int i = 0; i < 3; ++i)
            BindCurveTexture(device, program, FixedCurves::Get(kWheelCurves[i].curve),
                             kWheelCurves[i].sampler, kWheelCurves[i].texture, kFirstWheelUnit + i, true);
    }
    auto wheelSetting = GetColorWheelSetting();
    // A missing wheel setting gives a default wheel; the bounded copy feeds both the active flags
    // and the gains.
    const ColorWheel wheel = (wheelSetting ? wheelSetting->GetValue(time) : ColorWheel()).Bounded();
    auto hslSetting = GetHslSetting();
    const std::vector<HSLColor> kept =
        hslSetting ? KeptHslEntries(hslSetting->GetValue(time)) : std::vector<HSLColor>();
    const int stage = mStageLimit;
    const std::shared_ptr<HSLColor> test = mTestColor;

    return DrawPass(painter, program, source, target, [&] {
        SetInt(program, "iRGBCurveEnabled", activity.rgbCurves ? 1 : 0);
        SetInt(program, "iHSYCurveEnabled", activity.hsyCurves ? 1 : 0);
        for (int i = 0; i < 9; ++i) {
            // The stage limit peels parts off from the end of the grade. At 0 everything may run;
            // at 1 HSL stops; at 2 the HSY curves and wheels stop as well; from 3 on the tone
            // curves are off too. Here i = 3, brightness, still runs at stage 2, while i = 4,
            // hue-sat, does not.
            const bool enabled = NotDefault(curves[i]) && stage < (i < 4 ? 3 : 2);
            BindCurveTexture(device, program, enabled ? curveAt(i) : SmoothBezierCurve(),
                             kAdvancedCurves[i].sampler, kAdvancedCurves[i].texture, i + 1, enabled);
        }

        SetInt(program, "iWheelEnabled", activity.wheels ? 1 : 0);
        struct WheelUniforms {
            const char* enabled;
            const char* r;
            const char* g;
            const char* b;
            bool active;
            float gains[3];
        };
        // The first three rows must keep the order of `kWheelCurves`, since the curve loop below
        // indexes both with the same i. Shift comes last because it has no curve.
        const WheelUniforms wheels[4] = {
            {"iHighlightsEnabled",
             "iHighlightsR",
             "iHighlightsG",
             "iHighlightsB",
             wheel.HighlightsActive(),
             {wheel.HighlightsR, wheel.HighlightsG, wheel.HighlightsB}},
            {"iHalftoneEnabled",
             "iHalftoneR",
             "iHalftoneG",
             "iHalftoneB",
             wheel.HalftoneActive(),
             {wheel.HalftoneR, wheel.HalftoneG, wheel.HalftoneB}},
            {"iShadowsEnabled",
             "iShadowsR",
             "iShadowsG",
             "iShadowsB",
             wheel.ShadowsActive(),
             {wheel.ShadowsR, wheel.ShadowsG, wheel.ShadowsB}},
            {"iShiftEnabled",
             "iShiftR",
             "iShiftG",
             "iShiftB",
             wheel.ShiftActive(),
             {wheel.ShiftR, wheel.ShiftG, wheel.ShiftB}},
        };
        for (const WheelUniforms& u : wheels) {
            // The gains are sent even for an inactive wheel; this flag carries both the wheel's
            // own state and the stage limit.
            SetInt(program, u.enabled, u.active && stage < 2 ? 1 : 0);
            SetFloat(program, u.r, u.gains[0]);
            SetFloat(program, u.g, u.gains[1]);
            SetFloat(program, u.b, u.gains[2]);
        }
        for (int i = 0; i < 3; ++i) {
            const bool enabled = wheels[i].active;
            BindCurveTexture(device, program,
                             enabled ? FixedCurves::Get(kWheelCurves[i].curve) : SmoothBezierCurve(),
                             kWheelCurves[i].sampler, kWheelCurves[i].texture, kFirstWheelUnit + i, enabled);
        }

        SetInt(program, "iHSLEnabled", activity.hsl ? 1 : 0);
        // A test colour takes the place of the list: the count goes to 0 and only the window of
        // the test colour is sent, its centres, ranges and gradients, without any offsets.
        if (stage <= 0 && test) {
            SetInt(program, "HslColorCount", 0);
            SetInt(program, "bEnableTest", 1);
            SetInt(program, "iTestHue", test->hue);
            SetInt(program, "iTestHueRange", test->hueRange);
            SetInt(program, "iTestHueLeft", test->hueLeftGradientRange);
            SetInt(program, "iTestHueRight", test->hueRightGradientRange);
            SetInt(program, "iTestSat", test->sat);
            SetInt(program, "iTestSatRange", test->satRange);
            SetInt(program, "iTestSatLeft", test->satLeftGradientRange);
            SetInt(program, "iTestSatRight", test->satRightGradientRange);
            SetInt(program, "iTestLum", test->lum);
            SetInt(program, "iTestLumRange", test->lumRange);
            SetInt(program, "iTestLumLeft", test->lumLeftGradientRange);
            SetInt(program, "iTestLumRight", test->lumRightGradientRange);
        } else if (stage <= 0) {
            SetInt(program, "HslColorCount", static_cast<int>(kept.size()));
            SetInt(program, "bEnableTest", 0);
            // The shader's arrays hold 16 entries (and it reads the first 10).
            const size_t n = std::min<size_t>(kept.size(), 16);
            std::vector<GLint> field(n);
            // The shader takes one array per field, so the entries are turned from records into
            // columns: two kept entries with hues 30 and 200 are sent as iHue = {30, 200}. `field`
            // is refilled for each column, which works because the upload copies it at once.
            const auto upload = [&](const char* name, int32_t HSLColor::*member) {
                for (size_t i = 0; i < n; ++i) field[i] = kept[i].*member;
                SetInts(program, name, field);
            };
            upload("iHue", &HSLColor::hue);
            upload("iHueRange", &HSLColor::hueRange);
            upload("iHueLeft", &HSLColor::hueLeftGradientRange);
            upload("iHueRight", &HSLColor::hueRightGradientRange);
            upload("iHueOffset", &HSLColor::hueOffset);
            upload("iSat", &HSLColor::sat);
            upload("iSatRange", &HSLColor::satRange);
            upload("iSatLeft", &HSLColor::satLeftGradientRange);
            upload("iSatRight", &HSLColor::satRightGradientRange);
            upload("iSatOffset", &HSLColor::satOffset);
            upload("iLum", &HSLColor::lum);
            upload("iLumRange", &HSLColor::lumRange);
            upload("iLumLeft", &HSLColor::lumLeftGradientRange);
            upload("iLumRight", &HSLColor::lumRightGradientRange);
            upload("iLumOffset", &HSLColor::lumOffset);
            upload("iAlphaOffset", &HSLColor::alphaOffset);
        } else {
            // Both are cleared explicitly, as the program would otherwise still hold the list
            // count or test flag of an earlier draw, possibly from another editor.
            SetInt(program, "HslColorCount", 0);
            SetInt(program, "bEnableTest", 0);
        }
    });
}

// Fills a frame-sized layer with the blend colour and combines it with the source in the target.
// The layer uses the same format as the other intermediates.
bool ColorEditor::RenderBlendColor(const std::shared_ptr<UniversalInfo>& info, TempFramePool* pool,
                                   GLPainter* painter, Texture2D* source, Texture2D* target,
                                   ImagePixelFormat format) {
    int w = 0, h = 0;
    source->GetSize(w, h);
    Texture2D* layer = pool->NewTexture(PairF(ValueKey(w), ValueKey(h)), format);
    if (!layer) return false;
    auto colourSetting = GetBlendColorSetting();
    // Colour and opacity are separate settings, each read at the time worked out for itself.
    // Without an opacity setting the blend runs at 0.5.
    const BlendColor colour =
        colourSetting ? colourSetting->GetValue(FrameTimeForSetting(info, colourSetting)) : BlendColor();
    // Components are kept unclamped in the value; a negative one would ask the fill for its default colour.
    const auto unit = [](int32_t v) { return static_cast<float>(std::clamp(v, 0, 255)) / 255.0f; };
    FrameBufferObject* fb = painter->GetFrameBuffer();
    if (!fb->Fill(layer, {unit(colour.r), unit(colour.g), unit(colour.b), unit(colour.a)})) return false;
    auto opacitySetting = GetBlendColorOpacitySetting();
    const ValueKey opacity =
        opacitySetting ? opacitySetting->GetValue(FrameTimeForSetting(info, opacitySetting)) : ValueKey(0.5);
    // Binding the target has to follow the fill, because both go through the painter's one frame
    // buffer object and the fill directs it at the layer.
    if (!fb->Bind(target)) return false;
    // Codes outside the blend table blend as normal.
    const int mode = colour.mode >= 0 && colour.mode <= 23 ? colour.mode : 0;
    // `upper` swaps the two pictures passed to the blend. The order matters for modes that do not
    // treat both inputs alike, and for any opacity that weighs one against the other.
    if (colour.upper)
        painter->Blend(source, layer, mode, opacity);
    else
        painter->Blend(layer, source, mode, opacity);
    fb->Unbind(true);
    return true;
}
