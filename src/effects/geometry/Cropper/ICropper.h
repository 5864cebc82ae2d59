/*
 * Lets callers read, edit and compose a crop through pure virtual methods, with construction left
 * to the inherited VideoBlockEffect constructors. Rendering takes two steps in order: the
 * inherited filter prepares the frame's crop, then ApplyCropMode places the cropped picture by the
 * mode. The setting getters feed both steps, so they may be called for each rendered frame.
 */
#pragma once
// The crop effect's interface: typed setting getters, keyframe operations over the crop, margin edits
// and queries in source pixels, and the composition of a cropped frame by the crop mode.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/effects/geometry/Cropper/CropRatio.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class MediaFrame;
class UniversalInfo;

class ICropper : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~ICropper() override = default;

    // Cropper reads this at time 0 in both render steps, so one value switches the crop for the
    // whole block.
    virtual std::shared_ptr<EffectSetting<bool>> GetCropEnableSetting() = 0;
    // Its time mode also picks the time at which the crop's rotation and mode are read for a
    // frame.
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetLeftSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetRightSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetTopSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetBottomSetting() = 0;
    virtual std::shared_ptr<EffectSetting<CropRatio>> GetRatioSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetModeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<Angle>> GetRotateSetting() = 0;
    virtual void AddCropKeyframe(const TimeKey& time) = 0;
    virtual bool RemoveCropKeyframe(const TimeKey& time) = 0;
    virtual bool IsCropDefault() = 0;
    virtual bool ResetCrop() = 0;
    virtual bool EditLeft(const TimeKey& time, ValueKey& value) = 0;
    virtual bool EditRight(const TimeKey& time, ValueKey& value) = 0;
    virtual bool EditTop(const TimeKey& time, ValueKey& value) = 0;
    virtual bool EditBottom(const TimeKey& time, ValueKey& value) = 0;
    virtual bool EditRatio(const TimeKey& time, CropRatio ratio) = 0;
    virtual ValueKey LeftPixelsAt(const TimeKey& time) = 0;
    virtual ValueKey RightPixelsAt(const TimeKey& time) = 0;
    virtual ValueKey TopPixelsAt(const TimeKey& time) = 0;
    virtual ValueKey BottomPixelsAt(const TimeKey& time) = 0;
    // Cropper takes the stage that its filter left, so a second call without another filter run
    // returns the frame unchanged.
    virtual std::shared_ptr<MediaFrame> ApplyCropMode(const std::shared_ptr<UniversalInfo>& info,
                                                      const std::shared_ptr<MediaFrame>& frame) = 0;
};
