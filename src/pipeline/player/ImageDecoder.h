#pragma once
// First stage of the group export: the picture of one export record, either the output of an
// earlier pass (a raw cache file, read once and removed when it is intermediate) or its decoded
// source, and for the face pass after the scaling the decoded source beside it. Runs on the export
// manager's thread only; its own pipeline thread is never started.

#include <memory>

#include "src/foundation/utils/PipelineProcessor.h"

class CVFrame;
class GLDevice;
class ImageCacheStore;
struct ExportResource;

class ImageDecoder : public Pipeline::Processor {
public:
    explicit ImageDecoder(ImageCacheStore* store);
    ~ImageDecoder() override;

    // Empty for a task or frame of another type or a frame without record; otherwise a new frame
    // whose picture is empty when the source could not be decoded.
    std::shared_ptr<Pipeline::Frame> ProcessFrame(const std::shared_ptr<Pipeline::Task>& task,
                                                  const std::shared_ptr<Pipeline::Frame>& frame) override;
    GLDevice* GetDevice() const { return device; }

private:
    // The record's decoded source; null, with the record failed as missing, changed or unreadable,
    // when it cannot be had.
    std::shared_ptr<CVFrame> DecodeSource(const std::shared_ptr<ExportResource>& record);

    GLDevice* device = nullptr;
    ImageCacheStore* store = nullptr;
};
