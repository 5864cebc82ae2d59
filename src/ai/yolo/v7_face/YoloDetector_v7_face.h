#pragma once
// The face detector: a small YOLOv7 face model whose 25,200 output rows hold a box, objectness,
// class score and five landmarks. Every face competes with every other in the suppression, which
// treats pixel coordinates as inclusive. Publishes one group (id 0, "Face") of Yolov7FaceItems,
// also when no face was found.

#include <memory>
#include <mutex>
#include <vector>

#include "src/ai/yolo/IYoloDetector.h"
#include "src/ai/yolo/YoloMiddleObject.h"
#include "src/ai/yolo/v7_face/Yolov7FaceObject.h"

class ImageAI;
class ModelSource;

namespace yolov7_face {

class YoloDetector_v7_face : public IYoloDetector {
public:
    static constexpr const char* kModelName = "yolov7-tiny-face";
    static constexpr size_t kOutputValues = 529200;

    // The detector of the process, on the process's inference host; made on first use, never null.
    static YoloDetector_v7_face& Instance();
    explicit YoloDetector_v7_face(ImageAI& host);
    ~YoloDetector_v7_face() override;

    const YoloModelInfo& GetModelInfo() const override;
    std::vector<const char*> GetGroupNames() const override;
    bool IsModelFilesReady() override;
    std::vector<VideoAIEffect::Operation> CurrentOperations(int device, const DeviceMemoryInfo& options,
                                                            PairF sizeHint) override;
    bool SetModels(std::vector<VideoAIEffect::Operation> operations) override;
    bool Detect(const cv::Mat& image, float threshold) override;
    std::vector<std::shared_ptr<YoloGroup>> GetResult() override;

    // Decode, sort, suppress and map back. False, with the failed size check logged, when the
    // output does not hold exactly 529,200 values.
    static bool Yolov7AfterProcess(const YoloMiddleObject& middle, float confidence, float suppression,
                                   std::vector<Yolov7FaceObject>& faces);
    // Rows whose objectness and objectness x class score are both above the threshold.
    static std::vector<Yolov7FaceObject> filterYolov7Detections(const std::vector<float>& data,
                                                                float confidence);
    // The kept records in order: a record is removed when its inclusive-pixel overlap with an
    // earlier kept one is at least the threshold.
    static std::vector<Yolov7FaceObject> NmsSortedBboxes(const std::vector<Yolov7FaceObject>& sorted,
                                                         float threshold);
    // Fractions of the source image, each value limited to 0..1 on its own.
    static std::vector<Yolov7FaceObject> filterPickedRollbackImageSizeResult(
        const std::vector<Yolov7FaceObject>& kept, int sourceWidth, int sourceHeight, float scaleX,
        float scaleY);

private:
    ImageAI& host;
    std::recursive_mutex mutex;
    const YoloModelInfo modelInfo{"v7", "face", "tiny"};
    std::shared_ptr<ModelSource> modelSource;
    int device = -1;
    std::vector<std::shared_ptr<YoloGroup>> result;
};

}  // namespace yolov7_face
