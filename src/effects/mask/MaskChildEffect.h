#pragma once
// A mask layer: a child of the mask effect drawn with one shader program of its own. Its settings
// end with a bool that hides it and an enable switch (a bool setting marked as the effect's enable
// setting) that turns it on and off over time.

#include <cstdint>
#include <memory>
#include <string>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/effects/mask/ShaderEffectSource.h"
#include "src/foundation/utils/TimeKey.h"

class GLPainter;

class MaskChildEffect : public VideoBlockEffect {
public:
    MaskChildEffect(std::shared_ptr<Resource> resource, Effect* parent) : VideoBlockEffect(std::move(resource), parent) {}
    ~MaskChildEffect() override = default;

    // A layer draws only through its mask effect.
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>&) override {
        return false;
    }

    // Shown unless the second-to-last setting (a bool) is true; always shown with fewer than two settings.
    bool IsShown();
    // Shown and, when the last setting is an enable switch, switched on at the time.
    bool IsActiveAt(const TimeKey& time);
    // The program of this layer, built on first use; false when it cannot be built. A failure is
    // remembered per program name until the shader file changes, so it is not rebuilt and logged on
    // every frame.
    bool PrepareProgram(GLPainter* painter);
    unsigned GetProgramId() const { return programId; }
    // The directory of the resource path, "/multiple_shader/", and its file name.
    static std::string BuildShaderPath(const std::string& resourcePath);

    int kind = 2;
    bool fileTimeKeys = false;
    bool oval = false;
    TextureKinds textureKinds{1};

    bool IsOneLine() const { return kind == 0; }
    bool IsDoubleLine() const { return kind == 1; }
    bool IsCycle() const { return kind == 3; }
    bool IsQuad() const { return kind == 2 || kind >= 4; }

private:
    unsigned programId = 0;
};
