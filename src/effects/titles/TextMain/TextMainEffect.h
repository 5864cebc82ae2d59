#pragma once
// One title drawn onto the picture of a block. The effect keeps no settings of its own: its
// children (Text, Layout and Position base-info children, one colour layer, border or shadow per
// style option, the background last) hold everything, and are made from the text style item its
// resource names on first use. A render reads them at the frame time, lays the text out with the
// canvas renderer (which rebuilds only what changed) and lets the active children draw onto the
// incoming texture, last child first; the texture then moves to the output frame.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "src/effects/titles/TextEffectBase/TextEffectBase.h"
#include "src/foundation/utils/PairF.h"

class SkiaGLSurface;
class TextBaseInfoEffect;
class TextCanvasRenderer;

class TextMainEffect : public TextEffectBase {
public:
    TextMainEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner, const TimeKey& duration);
    ~TextMainEffect() override;

    // ---- Effect ----
    bool Unserialize(const rapidjson::Value& value) override;
    bool QueryChildById(const std::string& id, void* argument) override;
    // The child with the id answers; false when none has it.
    bool QueryChild(const std::string& id, const TimeKey& time);
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    std::vector<std::shared_ptr<Effect>> GetChildEffects() override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    bool CopyValuesFrom(const std::shared_ptr<Effect>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;

    // ---- VideoEffect / TextEffectBase ----
    std::string GetCtrlName() override { return "TextTransformCtrl"; }
    // A new TextTransformCtrl, whatever the name.
    GLCtrlBase* CreateCtrl(const std::string& name) override;
    void BeginControl() override;
    void GetTransform(TextGeometry& geometry, const TimeKey& time) override;
    void SetTransform(const TextGeometry& geometry, const TimeKey& time) override;
    std::shared_ptr<EffectCopyCmd> EndControl(bool keep) override;
    bool HasPath() override { return true; }
    AttributeCurve* GetPathCurve() override;
    void SetPathCurve(const AttributeCurve* curve) override;

    // Draws the text alone into a transparent picture of the view size and writes it as a PNG whose
    // shorter side is 200 pixels; false when nothing was written.
    bool RenderThumbnail(const TimeKey& time, const std::string& path);
    // The text box's width and height as fractions of the canvas.
    PairF TextBoxSize();
    const TimeKey& Duration() const { return duration; }
    TextCanvasRenderer& Renderer() { return *renderer; }
    // Makes the next render's canvas fail to open (for tests of that path).
    void FailNextCanvasForTest();

protected:
    // The layout step at time t for a target of the aspect; false with fewer than three children.
    bool LayOut(const std::vector<std::shared_ptr<Effect>>& children, const TimeKey& t, float aspect);
    std::shared_ptr<TextBaseInfoEffect> PositionChild();

private:
    void CreateChildren();

    TimeKey duration;
    std::unique_ptr<TextCanvasRenderer> renderer;
    std::unique_ptr<SkiaGLSurface> surface;
    std::mutex lock;
    std::atomic<bool> childrenReady{false};
};
