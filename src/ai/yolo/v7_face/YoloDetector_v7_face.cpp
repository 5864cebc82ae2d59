/*
 * Finds faces in an image and publishes them as one group of items placed in fractions of the
 * image. SetModels has to store a model source before Detect can run it; Detect then passes the
 * image through YoloRunSteps and the copied output through Yolov7AfterProcess, which decodes,
 * sorts, suppresses and maps back to the source image. The decoding steps are static and work only
 * on their arguments, while the model source, device and last result are shared state behind one
 * recursive mutex. GetResult hands out what the last successful Detect stored.
 */
#include "src/ai/yolo/v7_face/YoloDetector_v7_face.h"

#include <algorithm>

#include "src/inference/imageai/ImageAI.h"
#include "src/ai/yolo/YoloRunSteps.h"
#include "src/ai/yolo/Yolov7FaceItem.h"
#include "src/foundation/utils/Logging.h"

namespace yolov7_face {

namespace {

// The texts follow the field order of Names; all are plain strings, so swapping two would compile
// and only show up in the log.
const YoloRunSteps::Names kNames{"[YoloDetector_v7_face]", "[Yolov7Detector]LoadModel device: ",
                                 "[Yolov7Detector]Inference success: ", "[Yolov7Detector]DoInference",
                                 "[YoloDetector_v7_face]Yolov7BeforeProcess"};
// 4 box values, objectness, class score and 5 x 3 landmark values; 25,200 rows of 21 make the
// 529,200 values that Yolov7AfterProcess demands.
constexpr size_t kRowValues = 21;

float Limit(float value) {
    if (value > 1.0f) return 1.0f;
    if (value < 0.0f) return 0.0f;
    return value;
}

// Faces of equal score keep their order, so the same output gives the same survivors on each run.
void SortByScore(std::vector<Yolov7FaceObject>& faces) {
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Yolov7FaceObject& a, const Yolov7FaceObject& b) { return a.score > b.score; });
}

}  // namespace

YoloDetector_v7_face& YoloDetector_v7_face::Instance() {
    // The object is never deleted, so it stays usable while other static objects are being
    // destroyed.
    static YoloDetector_v7_face* detector =
        new YoloDetector_v7_face(static_cast<ImageAI&>(ImageAI::Instance()));
    return *detector;
}

YoloDetector_v7_face::YoloDetector_v7_face(ImageAI& inferenceHost) : host(inferenceHost) {}

YoloDetector_v7_face::~YoloDetector_v7_face() = default;

const YoloModelInfo& YoloDetector_v7_face::GetModelInfo() const {
    return modelInfo;
}

std::vector<const char*> YoloDetector_v7_face::GetGroupNames() const {
    // A name's position is its group id: Detect publishes group 0. The pointers refer to string
    // literals and stay valid in the returned copy.
    static const std::vector<const char*> names = {"Face"};
    return names;
}

bool YoloDetector_v7_face::IsModelFilesReady() {
    LOG_INFO("[YoloDetector_v7_face]IsModelFilesReady");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Says whether SetModels has stored a source; nothing is loaded or looked up on disk here.
    return modelSource != nullptr;
}

std::vector<VideoAIEffect::Operation> YoloDetector_v7_face::CurrentOperations(int newDevice,
                                                                              const DeviceMemoryInfo& options,
                                                                              PairF sizeHint) {
    LOG_INFO("[YoloDetector_v7_face]CurrentOperations");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    device = newDevice;
    return YoloRunSteps::ModelOperations(host, kModelName, options, sizeHint, kNames);
}

bool YoloDetector_v7_face::SetModels(std::vector<VideoAIEffect::Operation> operations) {
    LOG_INFO("[YoloDetector_v7_face]SetModels");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return YoloRunSteps::TakeModel(operations, kModelName, modelSource);
}

std::vector<std::shared_ptr<YoloGroup>> YoloDetector_v7_face::GetResult() {
    LOG_INFO("[YoloDetector_v7_face]GetResult");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Copies the list of shared pointers. Detect builds new groups instead of changing the old
    // ones, so a list taken earlier stays as it was.
    return result;
}

bool YoloDetector_v7_face::Detect(const cv::Mat& image, float threshold) {
    LOG_INFO("[YoloDetector_v7_face]Detect");
    // Held through model load and inference, so GetResult and SetModels on another thread wait for
    // the whole detection.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    YoloMiddleObject middle;
    cv::Mat working;
    // This and the other early returns leave `result` untouched, so GetResult still gives the
    // previous detection after a failure.
    if (!YoloRunSteps::PrepareImage(image, working, kNames)) return false;
    if (!YoloRunSteps::Process(host, modelSource, device, working, middle, kNames)) {
        LOG_WARN("Yolo Detect Failed");
        return false;
    }
    LOG_INFO("[YoloDetector_v7_face]Output");
    std::vector<Yolov7FaceObject> faces;
    if (!Yolov7AfterProcess(middle, threshold, 0.6f, faces)) return false;

    auto group = std::make_shared<YoloGroup>();
    group->group = 0;
    for (const Yolov7FaceObject& face : faces) {
        auto item = std::make_shared<Yolov7FaceItem>();
        item->group = 0;
        item->score = face.score;
        item->placement.centreX = ValueKey(static_cast<double>(face.x + face.width * 0.5f));
        // Placement measures y upward from the bottom, the model downward from the top: a face at
        // y 0.2 with height 0.2 has its centre at 0.3, which becomes 0.7. The landmarks below keep
        // the downward y.
        item->placement.centreY = ValueKey(1.0 - static_cast<double>(face.y + face.height * 0.5f));
        item->placement.sizeW = ValueKey(static_cast<double>(face.width));
        item->placement.sizeH = ValueKey(static_cast<double>(face.height));
        for (size_t k = 0; k < 5; ++k) {
            item->landmarks[k].point = PairF(ValueKey(static_cast<double>(face.landmarks[3 * k])),
                                             ValueKey(static_cast<double>(face.landmarks[3 * k + 1])));
            item->landmarks[k].score = face.landmarks[3 * k + 2];
        }
        group->items.push_back(std::move(item));
    }
    result = {group};
    return true;
}

bool YoloDetector_v7_face::Yolov7AfterProcess(const YoloMiddleObject& middle, float confidence,
                                              float suppression, std::vector<Yolov7FaceObject>& faces) {
    LOG_INFO("[YoloDetector_v7_face]Yolov7AfterProcess");
    if (middle.do_infer_result.size() != kOutputValues) {
        LOG_WARN(
            "OpenCV(%s) error: (-215:Assertion failed) in_mid_obj->do_infer_result.size() == 529200 in "
            "function 'yolov7_face::YoloDetector_v7_face::Yolov7AfterProcess' (the output holds %zu values)",
            CV_VERSION, middle.do_infer_result.size());
        return false;
    }
    std::vector<Yolov7FaceObject> decoded = filterYolov7Detections(middle.do_infer_result, confidence);
    LOG_INFO("[YoloDetector_v7_face]QsortDescentInplace");
    // Suppression lets an earlier face remove later ones, so the best score has to come first.
    SortByScore(decoded);
    const std::vector<Yolov7FaceObject> kept = NmsSortedBboxes(decoded, suppression);
    faces = filterPickedRollbackImageSizeResult(kept, middle.sourceWidth, middle.sourceHeight, middle.scaleX,
                                                middle.scaleY);
    return true;
}

std::vector<Yolov7FaceObject> YoloDetector_v7_face::filterYolov7Detections(const std::vector<float>& data,
                                                                           float confidence) {
    LOG_INFO("[YoloDetector_v7_face]filterYolov7Detections");
    std::vector<Yolov7FaceObject> faces;
    // Stops before an incomplete last row, so the reads up to values[20] stay inside the data.
    for (size_t row = 0; row + kRowValues <= data.size(); row += kRowValues) {
        const float* values = data.data() + row;
        const float objectness = values[4];
        const float score = objectness * values[5];
        // Written as negated comparisons so that a NaN is skipped as well. With a threshold of
        // 0.5, objectness 0.8 and class score 0.6 fail, since their product is 0.48.
        if (!(objectness > confidence) || !(score > confidence)) continue;
        Yolov7FaceObject face;
        // The model gives the box centre, the record holds the top-left corner: centre 100 and
        // width 40 give x = 80.
        face.x = static_cast<float>(static_cast<double>(values[0]) - static_cast<double>(values[2]) * 0.5);
        face.y = static_cast<float>(static_cast<double>(values[1]) - static_cast<double>(values[3]) * 0.5);
        face.width = values[2];
        face.height = values[3];
        std::copy(values + 6, values + 21, face.landmarks.begin());
        face.score = score;
        faces.push_back(face);
    }
    return faces;
}

std::vector<Yolov7FaceObject> YoloDetector_v7_face::NmsSortedBboxes(
    const std::vector<Yolov7FaceObject>& sorted, float threshold) {
    LOG_INFO("[YoloDetector_v7_face]NmsSortedBboxes");
    std::vector<Yolov7FaceObject> faces = sorted;
    // Leaves sorted input unchanged, but makes the result right for callers that pass unsorted
    // records.
    SortByScore(faces);
    std::vector<float> areas(faces.size());
    // Inclusive pixels: a box from 0 to 10 covers 11 columns. The + 1 here and in w and h below
    // must match, or identical boxes would not give an overlap of 1.
    for (size_t i = 0; i < faces.size(); ++i) areas[i] = (faces[i].width + 1.0f) * (faces[i].height + 1.0f);
    std::vector<bool> suppressed(faces.size(), false);
    for (size_t i = 0; i < faces.size(); ++i) {
        if (suppressed[i]) continue;
        for (size_t k = i + 1; k < faces.size(); ++k) {
            if (suppressed[k]) continue;
            const float xx1 = std::max(faces[i].x, faces[k].x);
            const float yy1 = std::max(faces[i].y, faces[k].y);
            const float xx2 = std::min(faces[i].x + faces[i].width, faces[k].x + faces[k].width);
            const float yy2 = std::min(faces[i].y + faces[i].height, faces[k].y + faces[k].height);
            // Limiting to 0 keeps two negative extents from multiplying into a positive area for
            // boxes apart on both axes.
            const float w = std::max(0.0f, xx2 - xx1 + 1.0f);
            const float h = std::max(0.0f, yy2 - yy1 + 1.0f);
            // Two 10 x 10 boxes shifted by 2 pixels share 9 x 11 = 99, and 99 / (121 + 121 - 99) =
            // 0.69 removes the later one at 0.6; shifted by 3 they give 88 / 154 = 0.57 and both
            // stay.
            const float overlap = w * h / (areas[i] + areas[k] - w * h);
            if (overlap >= threshold) suppressed[k] = true;
        }
    }
    std::vector<Yolov7FaceObject> kept;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (!suppressed[i]) kept.push_back(faces[i]);
    }
    return kept;
}

std::vector<Yolov7FaceObject> YoloDetector_v7_face::filterPickedRollbackImageSizeResult(
    const std::vector<Yolov7FaceObject>& kept, int sourceWidth, int sourceHeight, float scaleX,
    float scaleY) {
    LOG_INFO("[YoloDetector_v7_face]filterPickedRollbackImageSizeResult");
    const float w = static_cast<float>(sourceWidth);
    const float h = static_cast<float>(sourceHeight);
    std::vector<Yolov7FaceObject> mapped;
    for (Yolov7FaceObject face : kept) {
        // Dividing by the scale gives source pixels, dividing by the width a fraction: x = 320 in
        // a 1920-wide image becomes 960, then 0.5.
        face.x = Limit(face.x / scaleX / w);
        face.width = Limit(face.width / scaleX / w);
        face.y = Limit(face.y / scaleY / h);
        face.height = Limit(face.height / scaleY / h);
        for (size_t k = 0; k < 5; ++k) {
            // Only x and y are mapped; the third value of each landmark is its score and keeps its
            // value.
            face.landmarks[3 * k] = Limit(face.landmarks[3 * k] / scaleX / w);
            face.landmarks[3 * k + 1] = Limit(face.landmarks[3 * k + 1] / scaleY / h);
        }
        mapped.push_back(face);
    }
    return mapped;
}

}  // namespace yolov7_face
