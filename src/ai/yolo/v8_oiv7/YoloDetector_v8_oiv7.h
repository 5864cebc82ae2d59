#pragma once
// The object detector: a YOLO model over the 601 Open Images V7 classes, whose hits are filed into
// twelve coarse groups (Human, Animal, ... Human Face) so the face pass can tell faces from other
// things. Reads the YOLOv8 output matrix {1, 605, anchors} and the end-to-end YOLOv10 list
// {1, 300, 6}; suppression works within a group only.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/ai/yolo/IYoloDetector.h"
#include "src/ai/yolo/YoloMiddleObject.h"
#include "src/ai/yolo/v8_oiv7/YoloObject.h"

class ImageAI;
class ModelSource;

namespace yolov8_oiv7 {

class YoloDetector_v8_oiv7 : public IYoloDetector {
public:
    static constexpr const char* kModelName = "yolov8-s-oiv7";

    // The detector of the process, on the process's inference host; made on first use, never null.
    static YoloDetector_v8_oiv7& Instance();
    // A detector on the given host (tests run their own hosts).
    explicit YoloDetector_v8_oiv7(ImageAI& host);
    ~YoloDetector_v8_oiv7() override;

    const YoloModelInfo& GetModelInfo() const override;
    std::vector<const char*> GetGroupNames() const override;
    bool IsModelFilesReady() override;
    std::vector<VideoAIEffect::Operation> CurrentOperations(int device, const DeviceMemoryInfo& options,
                                                            PairF sizeHint) override;
    bool SetModels(std::vector<VideoAIEffect::Operation> operations) override;
    bool Detect(const cv::Mat& image, float threshold) override;
    std::vector<std::shared_ptr<YoloGroup>> GetResult() override;

    // Post-processing of one run: decode (YOLOv10 for exactly 1,800 values, else YOLOv8), sort by
    // score, suppress within groups, map back to fractions and relabel. False, logged, for an
    // output this detector cannot read (not 605 features, a class outside 0..600).
    static bool YoloAfterProcess(const YoloMiddleObject& middle, float confidence, float suppression,
                                 std::vector<YoloObject>& objects);
    // The YOLOv8 matrix: anchors whose best class score is above the threshold (strictly), boxes
    // limited to the input; decoded on all worker threads.
    static std::vector<YoloObject> filterYolov8Detections(const float* data, float confidence, uint64_t dim1,
                                                          uint64_t dim2, int classCount, int inputWidth,
                                                          int inputHeight);
    // The YOLOv10 rows [x1, y1, x2, y2, score, class]: scores at or above the threshold. False for
    // a class that is no class index.
    static bool filterYolov10Detections(const std::vector<float>& data, float confidence,
                                        std::vector<YoloObject>& objects);
    // Kept indices into the score-sorted list, increasing: a record is dropped when its IoU with a
    // kept one (of its own group unless anyGroup) is above the threshold.
    static std::vector<size_t> NmsSortedBboxes(const std::vector<YoloObject>& sorted, float threshold,
                                               bool anyGroup);
    static std::vector<YoloObject> filterPickedRollbackImageSizeResult(const std::vector<YoloObject>& sorted,
                                                                       const std::vector<size_t>& picked,
                                                                       int sourceWidth, int sourceHeight,
                                                                       float scaleX, float scaleY);
    // Every body part found is a human face: they all move to group 11 ("Human Face").
    static void RelabelFaces(std::vector<YoloObject>& objects);

private:
    ImageAI& host;
    std::recursive_mutex mutex;
    const YoloModelInfo modelInfo{"v8", "oiv7", "s"};
    std::shared_ptr<ModelSource> modelSource;
    int device = -1;
    std::vector<std::shared_ptr<YoloGroup>> result;
};

}  // namespace yolov8_oiv7
