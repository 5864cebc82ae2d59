#pragma once
// One picture of an export group between the stages: its export record, the picture in progress
// (a host-memory CVFrame; empty once decoding or rendering failed) and, for a pass that reads it
// (the face pass after the scaling), the decoded source.

#include <cstdint>
#include <memory>

#include "src/foundation/utils/PipelineFrame.h"

class VideoFrame;
struct ExportResource;

class ImageAIFrame : public Pipeline::Frame {
public:
    ImageAIFrame() = default;

    int32_t kind = 0;
    std::shared_ptr<ExportResource> resource;
    std::shared_ptr<VideoFrame> image;
    std::shared_ptr<VideoFrame> origin;
};

// A new frame: kind 0, index 0, no record and no picture.
std::shared_ptr<ImageAIFrame> MakeImageAIFrame();
