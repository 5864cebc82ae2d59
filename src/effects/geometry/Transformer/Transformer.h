#pragma once
// Places a block's frame on the canvas: an anchor point, the frame centre's offset from it swung about
// the anchor by a rotation, the frame's own rotation about its centre, width and height factors on the
// size that fits the source into the canvas, and flips. Answers the geometry queries of the editing
// controllers, hit-tests its handles and turns pointer drags and numeric edits into settings.
// Positions are canvas fractions with y up; x is multiplied by the canvas aspect ratio before any
// rotation, so angles are true angles on the pixel grid.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/effects/geometry/Transformer/ITransformer.h"
#include "src/effects/geometry/Transformer/RefLine.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/HandleOptions.h"
#include "src/foundation/utils/MvpMatrices.h"
#include "src/foundation/utils/RectPoint.h"

class Transformer : public ITransformer {
public:
    // The reference lines in force for one drag.
    struct PlayerFixStartedInfo {
        std::vector<RefLine> horizontal;
        std::vector<RefLine> vertical;
    };
    // Start of a scale drag; positions have x multiplied by the aspect ratio.
    struct ScaleStartedInfo {
        ValueKey anchorX, anchorY;
        ValueKey centerX, centerY;
        ValueKey rotation;        // radians
        ValueKey centerRotation;  // radians
        ValueKey fixedX, fixedY;
        ValueKey handleX, handleY;
        bool keepAspect = false;
        int mode = 0;  // 0 about the centre, 1 about the anchor, 2 about the opposite handle
        ValueKey startWidthFactor, startHeightFactor;
    };
    struct AnchorRotateStartedInfo {
        ValueKey anchorX, anchorY;
        ValueKey startAngle;     // degrees in [0, 360)
        ValueKey startRotation;  // degrees in [0, 360)
    };
    struct CenterRotateStartedInfo {
        ValueKey startAngle;
        ValueKey startCenterRotation;
    };
    // An open numeric edit: the state when it was opened.
    struct UIExtraFixInfo {
        ValueKey canvasWidth, canvasHeight;
        TimeKey time;
        ValueKey fittedWidth, fittedHeight;
        ValueKey startWidth, startHeight;
        ValueKey anchorX, anchorY;
        ValueKey centerX, centerY;
        ValueKey rotation, centerRotation;  // radians
        std::string name;
    };

    // Modifier bits of pointer input.
    static constexpr int kControl = 1;
    static constexpr int kAlt = 2;
    static constexpr int kShift = 4;

    // With curveDefaultDuration 0 the settings key in source-block time over playDuration, else in
    // file time over curveDefaultDuration. Reads "ZoomMode", "DefLineWH" and "DefPointLine" from the
    // host's settings store when there is one.
    Transformer(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                std::shared_ptr<Resource> resource, MediaAttribute* owner);
    Transformer(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                std::shared_ptr<Resource> resource, Effect* parent);
    ~Transformer() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Draws the first input into the output at the render size, placed by the settings at the frame's
    // time, on the cleared background. False before drawing when the info is not a picture render's,
    // a frame or its texture is missing, the input is empty or the render size is 0; false when the
    // frame buffer fails (the output is sized then).
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    // "GLTransformer", also without a resource.
    std::string GetCtrlName() override { return "GLTransformer"; }
    // The transform control (made through ControlMakers), owned by the caller.
    GLCtrlBase* CreateCtrl(const std::string& name) override;

    std::shared_ptr<EffectSetting<PairF>> GetAnchorPositionSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetRotationSetting() override;
    std::shared_ptr<EffectSetting<PairF>> GetCenterOffsetSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetCenterRotationSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetWidthFactorSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetHeightFactorSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetHFlipSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetVFlipSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetSizeRelationSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetRotateRelationSetting() override;
    std::shared_ptr<EffectSetting<int>> GetResizeTypeSetting() override;

    // ---- numeric edits ----
    // Opens a fix at the time for a canvas of that pixel size; a fix already open is replaced with a
    // warning.
    void BeginExtraSettingsFix(const PairF& canvasSize, const TimeKey& time,
                               const std::string& name) override;
    // keep: the one command of the edit; otherwise every setting goes back and null is returned.
    std::shared_ptr<EffectCopyCmd> EndExtraSettingsFix(bool keep) override;
    // The point is in canvas pixels and is made canvas fractions in place.
    void MoveCenterTo(PairF& point) override;
    PairF CenterPixelAt(const PairF& canvasSize, const TimeKey& time) override;
    bool IsCenteredOnCanvas(const PairF& canvasSize, const TimeKey& time) override;
    void CenterOnCanvas() override;
    void SetAnchorPixel(PairF& point) override;
    PairF AnchorPositionScaledAt(const PairF& size, const TimeKey& time) override;
    bool IsAnchorAtCenter(const PairF& canvasSize, const TimeKey& time) override;
    void AnchorToCenter() override;
    void SetCenterRotation(const ValueKey& degrees) override;
    ValueKey CenterRotationAt(const TimeKey& time) override;
    void SetRotation(const ValueKey& degrees) override;
    ValueKey RotationAt(const TimeKey& time) override;
    void SetScaledWidth(const ValueKey& pixels) override;
    ValueKey ScaledWidthAt(const PairF& canvasSize, const TimeKey& time) override;
    void SetScaledHeight(const ValueKey& pixels) override;
    ValueKey ScaledHeightAt(const PairF& canvasSize, const TimeKey& time) override;
    Rect2DInfo DisplayRectAt(const PairF& canvasSize, const TimeKey& time) override;

    // ---- geometry ----
    PairF AnchorPositionAt(const TimeKey& time);
    // The frame centre: the anchor (or the override) plus the centre offset, swung about the anchor by
    // the rotation.
    PairF AnchorCanvasPoint(const TimeKey& time, const ValueKey& ratio,
                            const std::optional<PairF>& anchor = {});
    PairF AnchorCanvasPointFor(const TimeKey& time, const CanvasInfo& canvas,
                               const std::optional<PairF>& anchor = {});
    // The displayed size in canvas units: the source fitted into the canvas times the factors,
    // negative on a flipped axis when asked.
    PairF ScaledSize(const TimeKey& time, const ValueKey& ratio, bool withFlips);
    PairF ScaledSizeFor(const TimeKey& time, const CanvasInfo& canvas, bool withFlips);
    MvpMatrices ComputeMvpAt(const TimeKey& time, const PairF& targetSize, const PairF& canvasSize);
    // Width over height of the source picture; `defaultRatio` when nothing is known.
    ValueKey SourceAspect(const ValueKey& defaultRatio);
    // The source's pixel size scaled to fit the bound.
    PairF SourceFitSize(const PairF& bound);

    void SetFixCallbacks(std::function<PairF(const PairF&)> canvasToView,
                         std::function<PairF(const PairF&)> viewToCanvas);
    // Whether a control's point mappings are installed.
    bool HasFixCallbacks() const { return mCanvasToView != nullptr || mViewToCanvas != nullptr; }
    void AddGuideItem(const RefLine& line);
    bool IsLayerMovable() const { return mLayerMovable; }
    HandleOptions GetHandleHitConfig() const { return mHitConfig; }
    // The source size used in place of the stream's (pixels); none by default.
    void SetSourceSizeOverride(std::optional<PairF> size);

    // ---- handles ----
    RectPoint HandlePosition(const PairF& anchor, const PairF& center, const PairF& size, const ValueKey& phi,
                             const CanvasInfo& canvas, int type);
    RectPoint HandleAt(const TimeKey& time, const CanvasInfo& canvas, int type);
    std::vector<RectPoint> CornerHandles(const PairF& anchor, const PairF& center, const PairF& size,
                                         const ValueKey& phi, const CanvasInfo& canvas);
    std::vector<RectPoint> GetHandles(const TimeKey& time, const CanvasInfo& canvas);
    std::vector<RectPoint> FrameHandles(const PairF& anchor, const PairF& center, const PairF& size,
                                        const ValueKey& phi, const CanvasInfo& canvas);
    RectPoint OppositeHandle(const PairF& anchor, const PairF& center, const PairF& size, const ValueKey& phi,
                             const CanvasInfo& canvas, int type);
    RectPoint HitTest(const TimeKey& time, const CanvasInfo& canvas, const PairF& point, int modifiers);
    bool ContainsPoint(const TimeKey& time, const CanvasInfo& canvas, const PairF& point);
    TimeKey AnchorKeyTimeAt(const CanvasInfo& canvas, const PairF& point);

    // ---- drags ----
    void StartPlayerFix(const std::vector<RefLine>& horizontal, const std::vector<RefLine>& vertical);
    void AnchorRotateFix(const TimeKey& time, const CanvasInfo& canvas, const PairF& pointer,
                         const PairF& press, int modifiers);
    void CenterRotateFix(const TimeKey& time, const CanvasInfo& canvas, const PairF& pointer,
                         const PairF& press);
    void AnchorMoveFix(const TimeKey& time, const CanvasInfo& canvas, PairF target);
    void MoveFix(const TimeKey& time, const CanvasInfo& canvas, PairF target, int modifiers);
    // A displayed side never gets smaller than one canvas pixel; its sign (a flip) is kept.
    void ScaleFix(const TimeKey& time, const CanvasInfo& canvas, const PairF& fitBound, int handleType,
                  PairF pointer, bool keepAspect, int modifiers);
    void EndFix();
    std::vector<RefLine> CopyGuideItems();
    void ResetTransform(const TimeKey& time, const CanvasInfo& canvas, bool nativeSize);
    // The offset that brings the smallest candidate within reach of a line onto it (0 for none); the
    // line reached is kept as a guide.
    ValueKey SnapToRefLines(int dimension, const ValueKey& scale, const std::vector<RefLine>& lines,
                            const std::set<ValueKey>& candidates);
    std::optional<PairF> SnapAlongSegment(const CanvasInfo& canvas, const PairF& fixed, const PairF& pointer,
                                          const std::vector<RefLine>& horizontal,
                                          const std::vector<RefLine>& vertical);

private:
    void Init();
    void ApplyHostConfiguration();
    // Writes a rotation target after snapping to the quarter turns, keeping whole turns; the change.
    ValueKey SnapAndWriteRotation(const std::shared_ptr<EffectSetting<ValueKey>>& setting,
                                  const TimeKey& time, ValueKey target);
    PairF ExtraFixCenter();
    void SetScaledSide(const ValueKey& pixels, bool width);
    void ClearGuides();

    HandleOptions mHitConfig;
    bool mSnapToOwnLines = true;
    bool mLayerMovable = false;
    uint8_t mAnchorIndex = 0, mRotationIndex = 0, mOffsetIndex = 0, mCenterRotationIndex = 0;
    uint8_t mWidthIndex = 0, mHeightIndex = 0, mHFlipIndex = 0, mVFlipIndex = 0;
    uint8_t mSizeRelationIndex = 0, mRotateRelationIndex = 0, mResizeTypeIndex = 0;
    TimeKey mCurveDefaultDuration;
    TimeKey mPlayDuration;
    std::shared_ptr<PlayerFixStartedInfo> mPlayerFix;
    std::shared_ptr<ScaleStartedInfo> mScaleStart;
    std::shared_ptr<AnchorRotateStartedInfo> mAnchorRotateStart;
    std::shared_ptr<CenterRotateStartedInfo> mCenterRotateStart;
    std::shared_ptr<UIExtraFixInfo> mExtraFix;
    // The settings when the open numeric edit began; put back when it is dropped, also for a
    // transformer outside any block, whose continuous-setting command has nothing to swap with.
    std::shared_ptr<Effect> mExtraFixSnapshot;
    std::mutex mGuideMutex;
    std::vector<RefLine> mGuides;
    std::shared_ptr<PairF> mSourceSizeOverride;
    std::function<PairF(const PairF&)> mCanvasToView;
    std::function<PairF(const PairF&)> mViewToCanvas;
    std::shared_ptr<int> mSourceWidth;
    std::shared_ptr<int> mSourceHeight;
};
