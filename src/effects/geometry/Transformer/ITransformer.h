/*
 * Lets callers edit and query a frame's placement without depending on the class that computes it.
 * The setters take neither a time nor a canvas size; only BeginExtraSettingsFix receives these, so
 * an edit runs from it through the setters to EndExtraSettingsFix. The queries take their own
 * time, and a canvas size where pixels matter.
 */
#pragma once
// The placement effect's interface: its settings, the numeric edits of its placement between an
// opening and a closing of an extra-settings fix, and the queries of where the frame lies.

#include <memory>
#include <string>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Rect2DInfo.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

// A forward declaration is enough, since the type appears here only inside a shared_ptr.
class EffectCopyCmd;

class ITransformer : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~ITransformer() override = default;

    virtual std::shared_ptr<EffectSetting<PairF>> GetAnchorPositionSetting() = 0;
    // Degrees by which the frame's centre swings about the anchor; the picture's own turn is the
    // centre rotation.
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetRotationSetting() = 0;
    // The centre's distance from the anchor in canvas fractions, before the rotation swings it.
    virtual std::shared_ptr<EffectSetting<PairF>> GetCenterOffsetSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetCenterRotationSetting() = 0;
    // Multiplies the width at which the source fits the canvas, so 1 keeps the fitted width.
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetWidthFactorSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetHeightFactorSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetHFlipSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetVFlipSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetSizeRelationSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetRotateRelationSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetResizeTypeSetting() = 0;

    virtual void BeginExtraSettingsFix(const PairF& canvasSize, const TimeKey& time,
                                       const std::string& name) = 0;
    virtual std::shared_ptr<EffectCopyCmd> EndExtraSettingsFix(bool keep) = 0;
    virtual void MoveCenterTo(PairF& point) = 0;
    virtual PairF CenterPixelAt(const PairF& canvasSize, const TimeKey& time) = 0;
    virtual bool IsCenteredOnCanvas(const PairF& canvasSize, const TimeKey& time) = 0;
    virtual void CenterOnCanvas() = 0;
    virtual void SetAnchorPixel(PairF& point) = 0;
    // Multiplies the anchor's fractions by size: an anchor of (0.5, 0.5) with a size of 1920 by
    // 1080 gives (960, 540).
    virtual PairF AnchorPositionScaledAt(const PairF& size, const TimeKey& time) = 0;
    virtual bool IsAnchorAtCenter(const PairF& canvasSize, const TimeKey& time) = 0;
    virtual void AnchorToCenter() = 0;
    virtual void SetCenterRotation(const ValueKey& degrees) = 0;
    virtual ValueKey CenterRotationAt(const TimeKey& time) = 0;
    virtual void SetRotation(const ValueKey& degrees) = 0;
    virtual ValueKey RotationAt(const TimeKey& time) = 0;
    virtual void SetScaledWidth(const ValueKey& pixels) = 0;
    virtual ValueKey ScaledWidthAt(const PairF& canvasSize, const TimeKey& time) = 0;
    virtual void SetScaledHeight(const ValueKey& pixels) = 0;
    virtual ValueKey ScaledHeightAt(const PairF& canvasSize, const TimeKey& time) = 0;
    virtual Rect2DInfo DisplayRectAt(const PairF& canvasSize, const TimeKey& time) = 0;
};
