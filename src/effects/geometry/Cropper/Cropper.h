#pragma once
// The crop effect of a block's chain: turns the source by a keyframable angle, cuts out the rectangle
// of four keyframable margins (optionally keeping an aspect ratio) and renders it at its own pixel
// size. At the defaults it draws nothing. Without a video stream to measure, the edits answer false,
// the pixel queries 0 and the render draws nothing; each logs why at ERROR.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/effects/geometry/Cropper/CropperRect.h"
#include "src/effects/geometry/Cropper/ICropper.h"
#include "src/foundation/utils/PairF.h"

class CropRatioSetting;
class VideoFrame;

class Cropper : public ICropper {
public:
    // What one filter call settled for its frame; ApplyCropMode composes from it.
    struct FilterStage {
        bool active = true;
        TimeKey time{0.0};
        ValueKey sourceWidth{0.0};
        ValueKey sourceHeight{0.0};
        PairF centre{0.5, 0.5};
        PairF size{1.0, 1.0};
        ValueKey angle{0.0};  // radians
        int mode = 0;
        ValueKey outputWidth{0.0};
        ValueKey outputHeight{0.0};
        std::shared_ptr<VideoFrame> intermediate;
    };

    // Settings key in source-block time over blockDuration when fileDuration is 0, else in file time.
    Cropper(const TimeKey& fileDuration, const TimeKey& blockDuration, std::shared_ptr<Resource> resource,
            MediaAttribute* owner);
    // A child or mask effect of `parent`, as the effect base's parent form.
    Cropper(const TimeKey& fileDuration, const TimeKey& blockDuration, std::shared_ptr<Resource> resource,
            Effect* parent);
    ~Cropper() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Draws the crop of the first input into `output` at the crop's pixel size; true when drawn.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    std::string GetCtrlName() override { return "GLCropCtrl"; }
    // The crop controller (GLCropCtrl, made through ControlMakers), owned by the caller.
    GLCtrlBase* CreateCtrl(const std::string& name) override;

    // The crop's own switch ("Crop_Enable"); also the effect's enable setting.
    std::shared_ptr<EffectSetting<bool>> GetCropEnableSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetLeftSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetRightSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetTopSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetBottomSetting() override;
    std::shared_ptr<EffectSetting<CropRatio>> GetRatioSetting() override;
    std::shared_ptr<EffectSetting<int>> GetModeSetting() override;
    std::shared_ptr<EffectSetting<Angle>> GetRotateSetting() override;
    void AddCropKeyframe(const TimeKey& time) override;
    bool RemoveCropKeyframe(const TimeKey& time) override;
    bool IsCropDefault() override;
    bool ResetCrop() override;
    // Moves an edge to `value` source pixels from its side; `value` becomes the clamped fraction.
    bool EditLeft(const TimeKey& time, ValueKey& value) override;
    bool EditRight(const TimeKey& time, ValueKey& value) override;
    bool EditTop(const TimeKey& time, ValueKey& value) override;
    bool EditBottom(const TimeKey& time, ValueKey& value) override;
    // Sets the ratio and refits the rectangle about its centre.
    bool EditRatio(const TimeKey& time, CropRatio ratio) override;
    ValueKey LeftPixelsAt(const TimeKey& time) override;
    ValueKey RightPixelsAt(const TimeKey& time) override;
    ValueKey TopPixelsAt(const TimeKey& time) override;
    ValueKey BottomPixelsAt(const TimeKey& time) override;
    std::shared_ptr<MediaFrame> ApplyCropMode(const std::shared_ptr<UniversalInfo>& info,
                                              const std::shared_ptr<MediaFrame>& frame) override;

    // The aspect (width over height) the ratio setting chooses at the time; 0 is free.
    ValueKey RatioSizeAt(const TimeKey& time);
    // Set by the crop controller while it drags: the render then draws the darkened editing view.
    void SetFilterStage(bool editing);
    std::shared_ptr<CropRatioSetting> GetCropRatioSetting();
    // The stream's display size; (0, 0), logged, without a video stream.
    PairF SourceDisplaySize();
    // The same with its own message; false without a video stream.
    bool SourceSize(ValueKey& width, ValueKey& height);
    static ValueKey CropRatioToAspect(CropRatio ratio, const ValueKey& sourceAspect);
    ValueKey ClampMargin(const ValueKey& value);
    // Whether a rectangle in source pixels lies inside the source (tolerance 1e-9).
    static bool RectFitsSource(const PairF& centre, const PairF& size, const PairF& source);
    // Builds the stage of the frame at `time` over a source of that pixel size; answers its `active`.
    bool BuildFilterStage(const TimeKey& time, const PairF& sourceSize);
    // The stage of the latest filter call (empty before one, and after ApplyCropMode took it).
    std::shared_ptr<FilterStage> GetFilterStage() const { return mStage; }

private:
    void Init();
    // 0 left, 1 right, 2 top, 3 bottom.
    bool EditEdge(int edge, const TimeKey& time, ValueKey& value);
    // A local rectangle over the source filled from the settings at the time.
    void FillRect(CropperRect& rect, const TimeKey& time, const PairF& source);
    void WriteMargins(const TimeKey& time, const CropperRect::Margins& margins);
    ValueKey PixelsAt(const std::shared_ptr<EffectSetting<ValueKey>>& setting, const TimeKey& time,
                      bool width);
    ValueKey RotationAt(const TimeKey& time);

    TimeKey mFileDuration;
    TimeKey mBlockDuration;
    CropperRect mRect;
    std::mutex mMutex;
    bool mEditing = false;
    std::shared_ptr<FilterStage> mStage;
};
