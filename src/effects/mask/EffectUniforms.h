#pragma once
// The built-in uniforms of a shader-effect program for one rendered frame, and the calls that feed a
// program its settings and input textures. Used between glUseProgram and the draw, with the GL
// context current. Uniforms the program does not have are skipped silently.

#include <cstdint>
#include <memory>
#include <vector>

class EffectSettingBase;
class Texture2D;
class TimeKey;
class UniversalInfo;
class VideoFrame;

struct EffectUniforms {
    float width = 0.0f;
    float height = 0.0f;
    float progress = 0.0f;
    float time = 0.0f;
    float timeDelta = 0.0f;
    float duration = 0.0f;
    int32_t frame = 0;
    float frameRate = 0.0f;

    // Completes the record from the render context: a missing width or height becomes the output
    // size; times (milliseconds in the context) become seconds. Without a frame rate the delta and
    // frame stay 0, and without a duration the progress stays 0, so no uniform is ever NaN.
    void Update(const std::shared_ptr<UniversalInfo>& context);
    void Apply(unsigned program) const;
};

// glUniform1i of the low 8 bits of the value, when the program has the uniform.
void SetUniformInt(unsigned program, const char* name, int value);
void SetIsHdrUniform(unsigned program, bool hdr);
void SetSettingUniforms(unsigned program, const std::vector<std::shared_ptr<EffectSettingBase>>& settings,
                        const TimeKey& time);
void SetSettingUniform(unsigned program, const std::shared_ptr<EffectSettingBase>& setting, const TimeKey& time);
// A texture on a unit ("iTexture01" is unit 0); a texture whose content is not valid, or null, binds 0.
void BindEffectTexture(unsigned program, Texture2D* texture, int unit);
void BindEffectTextures(unsigned program, const std::vector<std::shared_ptr<VideoFrame>>& frames, int firstUnit);
void BindEffectTextureUnit(unsigned program, unsigned textureId, unsigned target, int width, int height, int unit);
