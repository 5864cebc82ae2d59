#pragma once
// Recolours a picture through a colour lookup table named by its "lutinfo" setting, with a switch
// and an opacity. Keeps the tables it has drawn with, by uuid, as GL textures until it is destroyed.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/effects/lut/IVideoLUT.h"
#include "src/effects/lut/LUTData.h"

class GLDevice;
class LUTInfo;

class VideoLUT : public IVideoLUT {
public:
    VideoLUT(const TimeKey& fileTimeDuration, const TimeKey& playDuration, std::shared_ptr<Resource> resource,
             Effect* parent);
    // Deletes the cached textures with the main device's context current.
    ~VideoLUT() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The picture of the first input (a track LUT: the auxiliary frame, at the render size) through the
    // LUT into `output`; below its maximum the opacity blends the result over the picture at value /
    // maximum. False when off, without a LUT or its file, when a frame has no texture or when the
    // table cannot be drawn; the output may have been sized by then.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    // Only the chain's effect (resource of type EFFECT) takes a LUT this way: a block LUT or none.
    bool SetLUT(const TimeKey& time, const std::shared_ptr<Resource>& resource) override;
    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() override;
    std::shared_ptr<EffectSetting<LUTInfo>> GetLUTSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetOpacitySetting() override;
    bool IsTrackLUT();

    // The program for the LUT's table, made current with the table on texture unit 1 (left active);
    // 0 without uuid, path or file, or when the table cannot be loaded or uploaded.
    unsigned BindLutProgram(GLDevice* device, const LUTInfo& lut);
    // True when the table has a texture (loading and uploading it first).
    bool PrepareLUTTexture(const std::shared_ptr<LUTData>& lut);
    // How many tables the cache holds (for tests and diagnostics).
    size_t CachedTableCount();

private:
    // Whether the table file is gone; said once (with file and reason) until another file is missing,
    // as LoadLUTData says why it refuses a file.
    bool IsMissing(const std::string& path);

    TimeKey mFileTimeDuration;
    TimeKey mPlayDuration;
    uint8_t mEnableIndex = 0;
    uint8_t mLutIndex = 0;
    uint8_t mOpacityIndex = 0;
    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<LUTData>> mLutCache;
    // The missing file last said so ("" when the last one asked was there).
    std::string mMissingSaid;
    // The device of the last drawing, whose share group holds the cached textures.
    GLDevice* mDevice = nullptr;
};
