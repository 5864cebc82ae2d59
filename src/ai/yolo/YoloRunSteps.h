#pragma once
// The steps both detectors share: refusing images they cannot read, bringing the image to three
// channels, stretching it to the 640 x 640 model input, loading and running the model through the
// inference host and logging the run summary. Each detector passes its own trace texts.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "src/ai/effects/VideoAIEffect.h"
#include "src/ai/yolo/YoloMiddleObject.h"
#include "src/foundation/utils/PairF.h"

class ImageAI;
class ModelSource;

class YoloRunSteps {
public:
    struct Names {
        const char* detector;     // "[YoloDetector_v8_oiv7]"
        const char* loadModel;    // model-load line, with %d for the device
        const char* summary;      // run-summary line, with %s for the summary
        const char* doInference;  // detector-run line
        const char* before;       // pre-processing line
    };

    static constexpr int kInputSize = 640;

    // The one "yolo" operation of a detector's model: its key for the device and size, or an empty
    // key with a WARN when the host does not know the category (its fatal check would end the run).
    static std::vector<VideoAIEffect::Operation> ModelOperations(ImageAI& host, const char* modelName,
                                                                 const DeviceMemoryInfo& options,
                                                                 PairF sizeHint, const Names& names);
    // Takes the model of the first operation when its key names `modelName`; false otherwise.
    static bool TakeModel(const std::vector<VideoAIEffect::Operation>& operations, const char* modelName,
                          std::shared_ptr<ModelSource>& model);

    // Checks the image (not empty, 8-bit samples, 1, 3 or 4 channels) and gives a three-channel
    // working image: converted for 1 and 4 channels, shared for 3. False, with a WARN line, else.
    static bool PrepareImage(const cv::Mat& image, cv::Mat& working, const Names& names);
    // Load, pre-process, run and summary; false when the load or the run failed.
    static bool Process(ImageAI& host, const std::shared_ptr<ModelSource>& source, int device,
                        const cv::Mat& working, YoloMiddleObject& middle, const Names& names);
    // Stretches to 640 x 640 (area averaging when shrinking more than 409,600 samples, bicubic
    // otherwise) and converts to planar floats in [0, 1] in the image's own channel order.
    static void BeforeProcess(const cv::Mat& working, YoloMiddleObject& middle, std::vector<float>& input,
                              const Names& names);
    // The host's detector run; the output is copied into the middle object.
    static bool DoInference(ImageAI& host, YoloMiddleObject& middle, const std::vector<float>& input,
                            const Names& names);
};
