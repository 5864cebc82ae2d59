#pragma once
// Second stage of the group export: resizes the picture to the pass's input size, runs the group's
// model through the record's effect (progress to the group's queue), resizes to the output size and
// draws the text layers over a final picture.

#include <memory>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/PipelineProcessor.h"

class GLDevice;
class ImageCacheStore;
class VideoFrame;

class ImageRenderer : public Pipeline::Processor {
public:
    explicit ImageRenderer(ImageCacheStore* store);
    ~ImageRenderer() override;

    std::shared_ptr<Pipeline::Frame> ProcessFrame(const std::shared_ptr<Pipeline::Task>& task,
                                                  const std::shared_ptr<Pipeline::Frame>& frame) override;
    // The picture at `size` (area interpolation, sizes truncated); unchanged when it has that size
    // already or either side of `size` is 0; empty for a frame without a host picture.
    static std::shared_ptr<VideoFrame> ResizeFrame(const std::shared_ptr<VideoFrame>& frame,
                                                   const PairF& size);
    GLDevice* GetDevice() const { return device; }

private:
    GLDevice* device = nullptr;
    ImageCacheStore* store = nullptr;
};
