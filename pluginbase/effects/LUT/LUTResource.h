#pragma once
// The resource of the LUT effect (type EFFECT, uuid "VideoLUT") and, in the LUT types (TRACK_LUT,
// BLOCK_LUT), the resource of one LUT file with its preview picture.

#include <memory>
#include <string>

#include "Decoder/VideoEffectResource.h"

class LUTResource : public VideoEffectResource {
public:
    LUTResource(int type, const std::string& uuid, const std::string& title, const std::string& path,
                const std::string& previewPath);
    ~LUTResource() override;

    // A new LUT effect for the block: keys in file time over the default duration when the block plays
    // with a speed curve, else in block time over its play duration.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
    // `current`, or a new image of the preview file, made ready and empty.
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override;
    const std::string& GetPreviewPath() const { return mPreviewPath; }

private:
    std::string mPreviewPath;
};
