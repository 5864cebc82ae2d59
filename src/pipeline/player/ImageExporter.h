#pragma once
// Last stage of the group export: an intermediate picture goes to a raw cache file behind a
// file-backed host image, a final one into the host image's pixels for the writers.

#include <memory>

#include "src/foundation/utils/PipelineProcessor.h"

class GLDevice;

class ImageExporter : public Pipeline::Processor {
public:
    ImageExporter();
    ~ImageExporter() override;

    std::shared_ptr<Pipeline::Frame> ProcessFrame(const std::shared_ptr<Pipeline::Task>& task,
                                                  const std::shared_ptr<Pipeline::Frame>& frame) override;
    GLDevice* GetDevice() const { return device; }

private:
    GLDevice* device = nullptr;
};
