#pragma once
// The resource of the LUT effect (type EFFECT, uuid "VideoLUT") and, in the LUT types (TRACK_LUT,
// BLOCK_LUT), the resource of one LUT file with its preview picture.

#include <memory>
#include <string>

#include "src/model/effectmodel/VideoEffectResource.h"

class BlockAttribute;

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
    // A block of its own that applies this LUT: one LUT effect showing this LUT from time 0, over the
    // host's LUT default duration (5 000 000 ms when the host does not answer). `target` is the
    // resource the block is meant for; the block does not depend on it.
    std::shared_ptr<BlockAttribute> CreateLUTBlock(const std::shared_ptr<Resource>& target);

private:
    std::string mPreviewPath;
};
