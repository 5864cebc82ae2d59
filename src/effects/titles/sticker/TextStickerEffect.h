#pragma once
// An animated Lottie sticker placed on the canvas like a title: position (fraction of the target,
// y from the bottom), width and height scales (negative until fitted on the first frame), angle,
// speed and loop. Played with rlottie, drawn with QPainter into the block's output texture.

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "src/effects/titles/TextEffectBase/TextEffectBase.h"
#include "src/effects/titles/sticker/StickerState.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"

class FrameBufferObject;
class SkiaGLSurface;
class QTransform;

class TextStickerEffect : public TextEffectBase {
public:
    static constexpr uint8_t kPosition = 0;
    static constexpr uint8_t kWidthScale = 1;
    static constexpr uint8_t kHeightScale = 2;
    static constexpr uint8_t kKeepAspect = 3;
    static constexpr uint8_t kAngle = 4;
    static constexpr uint8_t kSpeed = 5;
    static constexpr uint8_t kLoop = 6;

    TextStickerEffect(std::shared_ptr<Resource> resource, Effect* parent, const TimeKey& duration);
    ~TextStickerEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    std::string GetCtrlName() override { return "TextStickerCtrl"; }
    // The title's controller, a new TextTransformCtrl, whatever the name.
    GLCtrlBase* CreateCtrl(const std::string& name) override;
    void BeginControl() override;
    void GetTransform(TextGeometry& geometry, const TimeKey& time) override;
    void SetTransform(const TextGeometry& geometry, const TimeKey& time) override;
    std::shared_ptr<EffectCopyCmd> EndControl(bool keep) override;
    bool IsStickerEffect() override { return true; }

    // Reads the animation of the resource's style file; false (the state's animation empty) when it
    // cannot be read or parsed, logged once per path.
    bool LoadAnimation();
    // The animation's size as a fraction of the target (or, when the target is the preview, the canvas).
    PairF NaturalSize() const;
    // The scale that fits 80 % of the canvas height or width, whichever is nearer 1; written as the
    // value of both scale settings (the same setting objects). 1 and no change without an animation.
    float ResetFitScale(float canvasWidth, float canvasHeight);
    // The animation position 0..1 shown at the block time (milliseconds).
    static double PlayPosition(double blockTimeMs, double speed, bool loop, double duration);

    const StickerState& State() const { return state; }

    // The drawing surface reused across frames (tests make its next frame fail).
    SkiaGLSurface& Surface() { return *surface; }

private:
    void BuildSettings();
    bool RenderStickerFrame(FrameBufferObject* fbo, double blockTimeMs, double speed, bool loop,
                            const QTransform& placement, float drawWidth, float drawHeight);

    TimeKey storedDuration;
    std::mutex mutex;
    std::unique_ptr<SkiaGLSurface> surface;
    StickerState state;
    std::set<std::string> reportedPaths;
};
