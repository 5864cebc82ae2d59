#pragma once
// A neural-network detector of things in a still picture: names its model, takes the loaded model
// from the caller, detects on an 8-bit image and publishes its detections as groups of items in
// fractions of the image size. One object per process for each detector class (its Instance).

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/ai/yolo/YoloGroup.h"
#include "src/ai/yolo/YoloModelInfo.h"
#include "src/foundation/utils/PairF.h"

class IYoloDetector {
public:
    virtual ~IYoloDetector();

    virtual const YoloModelInfo& GetModelInfo() const = 0;
    // The group names; a name's index is its group id.
    virtual std::vector<const char*> GetGroupNames() const = 0;
    // True once SetModels gave the detector its model.
    virtual bool IsModelFilesReady() = 0;
    // The one model the detector needs ("yolo"), with an empty source for the caller to fill.
    virtual std::vector<VideoAIEffect::Operation> CurrentOperations(int device,
                                                                    const DeviceMemoryInfo& options,
                                                                    PairF sizeHint) = 0;
    // Takes the first operation's source when it names this detector's model.
    virtual bool SetModels(std::vector<VideoAIEffect::Operation> operations) = 0;
    // True when a new result was published; a failed run leaves the previous one.
    virtual bool Detect(const cv::Mat& image, float threshold) = 0;
    // A copy of the published list; the groups are shared and never changed afterwards.
    virtual std::vector<std::shared_ptr<YoloGroup>> GetResult() = 0;
};
