/*
 * Finds objects of the Open Images vocabulary in an image and publishes them grouped by coarse
 * kind. Detect runs the model through YoloRunSteps, and YoloAfterProcess picks one of two decoders
 * by the size of the output; both produce the same YoloObject records, so sorting, suppression,
 * mapping back and face relabelling are common to them. Class indices lead to groups through
 * Oiv7ClassTables, and group ids are positions in the list of GetGroupNames. The model source,
 * device and last result are guarded by one recursive mutex, and SetModels has to supply the
 * source before Detect can use it.
 */
#include "src/ai/yolo/v8_oiv7/YoloDetector_v8_oiv7.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <omp.h>

#include "src/inference/imageai/ImageAI.h"
#include "src/ai/yolo/YoloRunSteps.h"
#include "src/ai/yolo/v8_oiv7/Oiv7ClassTables.h"
#include "src/foundation/utils/Logging.h"

namespace yolov8_oiv7 {

namespace {

const YoloRunSteps::Names kNames{"[YoloDetector_v8_oiv7]", "[YoloDetector_v8_oiv7]LoadModel device: ",
                                 "[YoloDetector]Inference success: ", "[YoloDetector_v8_oiv7]DoInference",
                                 "[YoloDetector_v8_oiv7]YoloBeforeProcess"};
// 300 rows of 6 values. An output of 601 classes has 605 values per anchor, and 1800 is no
// multiple of 605, so the size alone tells the two layouts apart.
constexpr size_t kYolov10Values = 1800;
// These two ids must match the positions of "BodyPart" and "Human Face" in GetGroupNames.
constexpr int32_t kBodyPartGroup = 10;
constexpr int32_t kHumanFaceGroup = 11;
// An index into the class names, unlike the two group ids above.
constexpr int32_t kHumanFaceClass = 264;

float Limit(float value, float high) {
    if (value > high) return high;
    if (value < 0.0f) return 0.0f;
    return value;
}

float Intersection(const YoloObject& a, const YoloObject& b) {
    // Empty boxes share nothing with others; together with the edge test below this keeps negative
    // extents out of the product. Boxes that only touch give 0 too.
    if (a.width <= 0.0f || a.height <= 0.0f || b.width <= 0.0f || b.height <= 0.0f) return 0.0f;
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return 0.0f;
    return (right - left) * (bottom - top);
}

}  // namespace

YoloDetector_v8_oiv7& YoloDetector_v8_oiv7::Instance() {
    // Never destroyed: other process-wide objects may still detect while the process ends.
    static YoloDetector_v8_oiv7* detector =
        new YoloDetector_v8_oiv7(static_cast<ImageAI&>(ImageAI::Instance()));
    return *detector;
}

YoloDetector_v8_oiv7::YoloDetector_v8_oiv7(ImageAI& inferenceHost) : host(inferenceHost) {}

YoloDetector_v8_oiv7::~YoloDetector_v8_oiv7() = default;

const YoloModelInfo& YoloDetector_v8_oiv7::GetModelInfo() const {
    // Read without the mutex because the member is const and never changes after construction.
    return modelInfo;
}

std::vector<const char*> YoloDetector_v8_oiv7::GetGroupNames() const {
    // The position is the group id, so a new name may only be added at the end unless the class
    // groups and the constants above change with it.
    static const std::vector<const char*> names = {"Human",
                                                   "Animal",
                                                   "Plant",
                                                   "Food Or Utensil",
                                                   "Electronics",
                                                   "Transportation Tool",
                                                   "Building Or FixedStructure",
                                                   "IndoorOffice Or HouseholdItem",
                                                   "Sports Products",
                                                   "Clothing Or Accessory",
                                                   "BodyPart",
                                                   "Human Face"};
    return names;
}

bool YoloDetector_v8_oiv7::IsModelFilesReady() {
    LOG_INFO("[YoloDetector_v8_oiv7]IsModelFilesReady");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // True once SetModels has stored a non-null source; the model may not have been loaded into
    // the engine yet.
    return modelSource != nullptr;
}

std::vector<VideoAIEffect::Operation> YoloDetector_v8_oiv7::CurrentOperations(int newDevice,
                                                                              const DeviceMemoryInfo& options,
                                                                              PairF sizeHint) {
    LOG_INFO("[YoloDetector_v8_oiv7]CurrentOperations");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Kept for the next Detect, which passes it on to YoloRunSteps::Process.
    device = newDevice;
    return YoloRunSteps::ModelOperations(host, kModelName, options, sizeHint, kNames);
}

bool YoloDetector_v8_oiv7::SetModels(std::vector<VideoAIEffect::Operation> operations) {
    LOG_INFO("[YoloDetector_v8_oiv7]SetModels");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return YoloRunSteps::TakeModel(operations, kModelName, modelSource);
}

std::vector<std::shared_ptr<YoloGroup>> YoloDetector_v8_oiv7::GetResult() {
    LOG_INFO("[YoloDetector_v8_oiv7]GetResult");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The caller gets its own list of shared groups; a later Detect replaces the stored list and
    // leaves those groups alone.
    return result;
}

bool YoloDetector_v8_oiv7::Detect(const cv::Mat& image, float threshold) {
    LOG_INFO("[YoloDetector_v8_oiv7]Detect");
    // Covers the model load and the run as well, so a model cannot be exchanged in the middle of a
    // detection.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    YoloMiddleObject middle;
    cv::Mat working;
    if (!YoloRunSteps::PrepareImage(image, working, kNames)) return false;
    if (!YoloRunSteps::Process(host, modelSource, device, working, middle, kNames)) {
        LOG_WARN("Yolo Detect Failed");
        return false;
    }
    LOG_INFO("[YoloDetector_v8_oiv7]Output");
    std::vector<YoloObject> objects;
    // Up to here a failure returns with `result` unchanged, so the previous detection stays
    // published.
    if (!YoloAfterProcess(middle, threshold, 0.6f, objects)) return false;

    // Groups in ascending id; items keep the descending score order.
    std::map<int32_t, std::shared_ptr<YoloGroup>> groups;
    for (const YoloObject& object : objects) {
        auto item = std::make_shared<YoloItem>();
        // Only the group goes into the item; the class index in object.label is not passed on.
        item->group = object.group;
        item->score = object.score;
        item->placement.centreX = ValueKey(static_cast<double>(object.x + object.width * 0.5f));
        // Flips y, since placement counts upward from the bottom: y 0.1 with height 0.4 has its
        // centre at 0.3 and is published as 0.7.
        item->placement.centreY = ValueKey(1.0 - static_cast<double>(object.y + object.height * 0.5f));
        item->placement.sizeW = ValueKey(static_cast<double>(object.width));
        item->placement.sizeH = ValueKey(static_cast<double>(object.height));
        // The map creates a null pointer for an id seen for the first time, which the next test
        // replaces with a real group.
        auto& group = groups[object.group];
        if (!group) {
            group = std::make_shared<YoloGroup>();
            group->group = object.group;
        }
        group->items.push_back(std::move(item));
    }
    // Groups without objects are left out, so an image with no finds publishes an empty list and
    // Detect still returns true.
    std::vector<std::shared_ptr<YoloGroup>> published;
    for (auto& [id, group] : groups) published.push_back(group);
    result = std::move(published);
    return true;
}

bool YoloDetector_v8_oiv7::YoloAfterProcess(const YoloMiddleObject& middle, float confidence,
                                            float suppression, std::vector<YoloObject>& objects) {
    LOG_INFO("[YoloDetector_v8_oiv7]YoloAfterProcess");
    std::vector<YoloObject> decoded;
    if (middle.do_infer_result.size() == kYolov10Values) {
        if (!filterYolov10Detections(middle.do_infer_result, confidence, decoded)) return false;
    } else {
        const int classCount = static_cast<int>(Oiv7ClassTables::ClassNames().size());
        // Each anchor holds 4 box values and one score per class. The decoder indexes by these
        // dimensions without further checks, so both the row count and the total have to fit
        // first.
        if (middle.outputDim1 != static_cast<uint64_t>(4 + classCount) ||
            middle.do_infer_result.size() != middle.outputDim1 * middle.outputDim2) {
            LOG_WARN(
                "[YoloDetector_v8_oiv7]The model output {%llu, %llu} with %zu values is no YOLOv8 output of "
                "%d classes.",
                static_cast<unsigned long long>(middle.outputDim1),
                static_cast<unsigned long long>(middle.outputDim2), middle.do_infer_result.size(),
                classCount);
            return false;
        }
        decoded =
            filterYolov8Detections(middle.do_infer_result.data(), confidence, middle.outputDim1,
                                   middle.outputDim2, classCount, middle.inputWidth, middle.inputHeight);
    }
    LOG_INFO("[YoloDetector_v8_oiv7]QsortDescentInplace");
    // Stable, so records of equal score keep their decoding order.
    std::stable_sort(decoded.begin(), decoded.end(),
                     [](const YoloObject& a, const YoloObject& b) { return a.score > b.score; });
    // With false, boxes compete only inside their own group: a person and the jacket they wear can
    // overlap fully and both stay, being in different groups.
    const std::vector<size_t> picked = NmsSortedBboxes(decoded, suppression, false);
    objects = filterPickedRollbackImageSizeResult(decoded, picked, middle.sourceWidth, middle.sourceHeight,
                                                  middle.scaleX, middle.scaleY);
    // Comes after suppression, so only boxes that survived are counted.
    RelabelFaces(objects);
    return true;
}

bool YoloDetector_v8_oiv7::filterYolov10Detections(const std::vector<float>& data, float confidence,
                                                   std::vector<YoloObject>& objects) {
    LOG_INFO("[YoloDetector_v8_oiv7]filterYolov10Detections");
    const std::vector<int32_t>& groups = Oiv7ClassTables::ClassGroups();
    std::vector<YoloObject> found;
    for (size_t row = 0; row + 6 <= data.size(); row += 6) {
        const float* values = data.data() + row;
        // A score equal to the threshold passes here, while filterYolov8Detections requires a
        // higher one. NaN fails in both.
        if (!(values[4] >= confidence)) continue;
        const float label = std::trunc(values[5]);
        // Checked while still a float, because converting NaN or an out-of-range value to an
        // integer is undefined. One bad class refuses the whole output, though rows below the
        // threshold are never looked at.
        if (!(label >= 0.0f && label < static_cast<float>(groups.size()))) {
            LOG_WARN("[YoloDetector_v8_oiv7]The model output names the class %g, which does not exist.",
                     static_cast<double>(values[5]));
            return false;
        }
        YoloObject object;
        object.label = static_cast<int32_t>(label);
        object.group = groups[static_cast<size_t>(object.label)];
        object.score = values[4];
        object.x = values[0];
        object.y = values[1];
        // Values 0 to 3 are two corners, not centre and size, so the size is their difference.
        object.width = values[2] - values[0];
        object.height = values[3] - values[1];
        found.push_back(object);
    }
    // Assigned only on success; after a refusal the caller's list is unchanged.
    objects = std::move(found);
    return true;
}

std::vector<YoloObject> YoloDetector_v8_oiv7::filterYolov8Detections(const float* data, float confidence,
                                                                     uint64_t dim1, uint64_t dim2,
                                                                     int classCount, int inputWidth,
                                                                     int inputHeight) {
    LOG_INFO("[YoloDetector_v8_oiv7]filterYolov8Detections");
    // Row k of the output is feature k over all anchors; transposed, a row is one anchor.
    const cv::Mat view(static_cast<int>(dim1), static_cast<int>(dim2), CV_32F, const_cast<float*>(data));
    const cv::Mat anchors = view.t();
    const std::vector<int32_t>& groups = Oiv7ClassTables::ClassGroups();
    const float width = static_cast<float>(inputWidth);
    const float height = static_cast<float>(inputHeight);
    const int count = anchors.rows;
    std::vector<YoloObject> objects;
    std::mutex objectsMutex;
    const int threads = omp_get_max_threads();
#pragma omp parallel num_threads(threads)
    {
        const int thread = omp_get_thread_num();
        // The runtime may give fewer threads than requested, so the split uses the real team size;
        // otherwise some anchors would go to nobody.
        const int team = omp_get_num_threads();
        const int chunk = count / team;
        const int first = thread * chunk;
        // The last thread also takes the remainder: 10 anchors on 4 threads give a chunk of 2 and
        // the ranges 0-2, 2-4, 4-6 and 6-10.
        const int last = thread == team - 1 ? count : first + chunk;
        // Collected per thread, so the lock is needed only once per thread, for the merge.
        std::vector<YoloObject> mine;
        for (int a = first; a < last; ++a) {
            const float* row = anchors.ptr<float>(a);
            int best = 0;
            for (int c = 1; c < classCount; ++c) {
                if (row[4 + c] > row[4 + best]) best = c;  // the first maximum stays
            }
            const float score = row[4 + best];
            if (!(score > confidence)) continue;
            // Corners are limited before the size is taken, so a box over the edge is cut and not
            // shifted: centre 10 and width 40 give -10 to 30, which becomes 0 to 30 with width 30.
            const float x0 = Limit(row[0] - row[2] * 0.5f, width);
            const float y0 = Limit(row[1] - row[3] * 0.5f, height);
            const float x1 = Limit(row[0] + row[2] * 0.5f, width);
            const float y1 = Limit(row[1] + row[3] * 0.5f, height);
            YoloObject object;
            object.label = best;
            object.group = groups[static_cast<size_t>(best)];
            object.score = score;
            object.x = x0;
            object.y = y0;
            object.width = x1 - x0;
            object.height = y1 - y0;
            mine.push_back(object);
        }
        // Blocks are appended in the order in which threads get the lock, so the order between
        // threads can differ from run to run; the caller sorts by score afterwards.
        std::lock_guard<std::mutex> lock(objectsMutex);
        objects.insert(objects.end(), mine.begin(), mine.end());
    }
    return objects;
}

std::vector<size_t> YoloDetector_v8_oiv7::NmsSortedBboxes(const std::vector<YoloObject>& sorted,
                                                          float threshold, bool anyGroup) {
    LOG_INFO("[YoloDetector_v8_oiv7]NmsSortedBboxes");
    std::vector<float> areas(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) areas[i] = sorted[i].width * sorted[i].height;
    std::vector<size_t> picked;
    for (size_t i = 0; i < sorted.size(); ++i) {
        bool keep = true;
        // Compares with kept boxes only, so a box that was itself removed cannot remove others.
        // The result holds indices into `sorted`, in its order.
        for (size_t kept : picked) {
            if (!anyGroup && sorted[kept].group != sorted[i].group) continue;
            const float inter = Intersection(sorted[i], sorted[kept]);
            const float iou = inter / (areas[i] + areas[kept] - inter);
            // Two 10 x 10 boxes shifted by 2 share 80, and 80 / 120 = 0.67 drops the later one at
            // 0.6; shifted by 3 they give 70 / 130 = 0.54 and both stay. Two boxes of zero area
            // give 0 / 0, a NaN, which fails the test and keeps the box.
            if (iou > threshold) {
                keep = false;
                break;
            }
        }
        if (keep) picked.push_back(i);
    }
    return picked;
}

std::vector<YoloObject> YoloDetector_v8_oiv7::filterPickedRollbackImageSizeResult(
    const std::vector<YoloObject>& sorted, const std::vector<size_t>& picked, int sourceWidth,
    int sourceHeight, float scaleX, float scaleY) {
    LOG_INFO("[YoloDetector_v8_oiv7]filterPickedRollbackImageSizeResult");
    std::vector<YoloObject> mapped;
    const float w = static_cast<float>(sourceWidth);
    const float h = static_cast<float>(sourceHeight);
    for (size_t index : picked) {
        YoloObject object = sorted[index];
        // Undoes the stretch, then divides by the source size: x = 160 in a 1280-wide image has
        // scale 0.5 and becomes 320, then 0.25. Boxes from filterYolov10Detections are limited
        // here for the first time.
        const float x0 = Limit(object.x / scaleX / w, 1.0f);
        const float y0 = Limit(object.y / scaleY / h, 1.0f);
        const float x1 = Limit((object.x + object.width) / scaleX / w, 1.0f);
        const float y1 = Limit((object.y + object.height) / scaleY / h, 1.0f);
        object.x = x0;
        object.y = y0;
        object.width = x1 - x0;
        object.height = y1 - y0;
        mapped.push_back(object);
    }
    return mapped;
}

void YoloDetector_v8_oiv7::RelabelFaces(std::vector<YoloObject>& objects) {
    int bodyParts = 0;
    int faces = 0;
    for (const YoloObject& object : objects) {
        if (object.group != kBodyPartGroup) continue;
        ++bodyParts;
        if (object.label == kHumanFaceClass) ++faces;
    }
    // All or nothing: three body parts that are all faces move to group 11, but two faces and a
    // hand stay in group 10. The first test covers images without body parts, where both counts
    // are 0.
    if (faces == 0 || faces != bodyParts) return;
    for (YoloObject& object : objects) {
        // Only the group changes; the label stays the face class.
        if (object.group == kBodyPartGroup) object.group = kHumanFaceGroup;
    }
}

}  // namespace yolov8_oiv7
