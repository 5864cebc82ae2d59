/*
 * Finds the faces of a picture, decides how strongly each needs restoring, runs an aligned 512 x
 * 512 crop of each through a restoration network and blends the answer into a copy of the picture.
 * Run drives the order: detection, optional exclusion by detected objects, selection with
 * alignment, weighing against the source, then crop, inference and paste face by face. The
 * FaceRecord of a face carries what one step learns to the next: box, landmarks, the crop's
 * transform both ways, weight and choice of network. The float planes belong to the host's cache,
 * which stays locked for the whole run.
 */
#include "src/ai/face/FaceRestorationPass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <thread>

// calib3d and photo for their constants only: their two calls go through FaceOpenCVModules.
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "src/ai/face/FaceOpenCVModules.h"
#include "src/ai/face/FaceCompression.h"
#include "src/ai/face/FaceSharpness.h"
#include "src/ai/yolo/IYoloDetector.h"
#include "src/ai/yolo/Yolov7FaceItem.h"
#include "src/foundation/utils/Logging.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/inference/imageai/PixelLayoutConverters.h"

namespace {

// The side of the square crop, in pixels. FaceTemplate's points are coordinates in this square, so
// the two must change together.
constexpr int kFaceSize = 512;
constexpr float kFaceThreshold = 0.4f;
constexpr float kObjectThreshold = 0.6f;

using Clock = std::chrono::steady_clock;

// Truncated to whole milliseconds, so a step of 0.9 ms counts as 0, and the steps summed over the
// views can come to less than the total logged.
int64_t Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count() / 1000000;
}

// The restorer runs on the eight views of the crop (four quarter turns, each also mirrored) and
// its outputs, turned back, are averaged: each view errs differently, and on held-out degraded faces
// the mean gains about 0.1 dB over one run, for eight times a face's inference.
constexpr int kViews = 8;
// InferFace steps through the views two at a time; with an odd count the last view's output would
// stay empty and could not be summed.
static_assert(kViews % 2 == 0, "the views run in pairs");
// Entry n - 1 makes n quarter turns clockwise, and entry 3 - n undoes them: one turn uses entry 0
// and is undone by entry 2, two turns use entry 1 both ways. View and Unview both depend on this
// order.
const cv::RotateFlags kTurns[3] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};

// View `view` of `image`: `view / 2` quarter turns clockwise, then mirrored left to right when odd.
cv::Mat View(const cv::Mat& image, int view) {
    // View 0 is returned as a header on the caller's own pixels, not a copy, so a view must be
    // treated as read-only.
    cv::Mat out = image;
    if (view / 2 > 0) {
        // Into a new matrix: a square turned into its own header would be turned in place, over
        // the crop the other views are taken from.
        cv::Mat turned;
        cv::rotate(image, turned, kTurns[view / 2 - 1]);
        out = turned;
    }
    if (view % 2 == 1) {
        cv::Mat mirrored;
        cv::flip(out, mirrored, 1);
        out = mirrored;
    }
    return out;
}

// The inverse of View.
cv::Mat Unview(const cv::Mat& image, int view) {
    cv::Mat out = image;
    // View mirrors last, so the mirror is undone first. View 3, for example, was turned clockwise
    // once and then mirrored: here it is mirrored back and then turned counterclockwise. In the
    // other order it would come out upside down.
    if (view % 2 == 1) {
        cv::Mat mirrored;
        cv::flip(image, mirrored, 1);
        out = mirrored;
    }
    if (view / 2 > 0) {
        cv::Mat turned;
        cv::rotate(out, turned, kTurns[3 - view / 2]);
        out = turned;
    }
    return out;
}

// Unlocks the inference cache on every way out of the pass.
class CacheLock {
public:
    explicit CacheLock(ImageAI& owner) : host(owner) { cache = host.LockCache(); }
    ~CacheLock() { host.UnlockCache(); }
    // A copy would unlock the cache a second time when it was destroyed.
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
    std::shared_ptr<VideoAICache> cache;

private:
    ImageAI& host;
};

// The item's box in pixels of a W x H picture, each value truncated toward zero.
cv::Rect PixelBox(const YoloItem& item, int width, int height) {
    const double cx = static_cast<double>(item.placement.centreX);
    const double cy = static_cast<double>(item.placement.centreY);
    const double w = static_cast<double>(item.placement.sizeW);
    const double h = static_cast<double>(item.placement.sizeH);
    // The placement holds the box's centre with y counted upward, as fractions of the picture,
    // hence the 1 - cy. In a 1000 x 800 picture, a centre of (0.5, 0.75) and a size of 0.25 x 0.25
    // give x = 375, y = 800 * (1 - 0.75 - 0.125) = 100, width 250 and height 200.
    return cv::Rect(static_cast<int>(width * (cx - w / 2)), static_cast<int>(height * (1 - cy - h / 2)),
                    static_cast<int>(width * w), static_cast<int>(height * h));
}

// Centre x, centre y, width and height, the form OverlapRatio takes. The upward y is kept, which
// does no harm as long as both boxes compared come from here.
cv::Vec4d Normalised(const YoloItem& item) {
    return cv::Vec4d(static_cast<double>(item.placement.centreX), static_cast<double>(item.placement.centreY),
                     static_cast<double>(item.placement.sizeW), static_cast<double>(item.placement.sizeH));
}

// A box lying this much (of the smaller box's area) in another face's is that face found again.
constexpr double kSameFace = 0.5;

// The same centre-and-size form for a box in pixels. OverlapRatio is a quotient of areas, so it
// gives the same answer in pixels as in fractions, provided its two boxes use the same unit.
cv::Vec4d Centred(const cv::Rect2f& box) {
    return cv::Vec4d(static_cast<double>(box.x) + static_cast<double>(box.width) / 2,
                     static_cast<double>(box.y) + static_cast<double>(box.height) / 2,
                     static_cast<double>(box.width), static_cast<double>(box.height));
}

// The object codes that keep a face from being restored. The -1 that stands for no match is not
// among them, so without the object check no face is dropped here.
bool Excluding(int code) {
    return code == 1 || code == 3 || code == 4;
}

// 255 at t = 0 falling to 0 at t = 1, fast at first.
uint8_t Ramp(double t) {
    // At t = 0.1, e is 0.5 and the result 186; at t = 0.5 it is 53. The case t >= 1 is needed to
    // end at exactly 0: the formula alone would still give 11 there, a visible rim at the crop's
    // edge.
    const double e = t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t);
    return cv::saturate_cast<uint8_t>(255.0 * std::pow(1.0 - e, 1.0 / 2.2));
}

}  // namespace

FaceRestorationPass::FaceRestorationPass(ImageAI& inferenceHost, IYoloDetector& faces, IYoloDetector& objects,
                                         const std::atomic<bool>& flag)
    : host(inferenceHost), faceDetector(faces), objectDetector(objects), runFlag(flag) {}

const std::array<cv::Point2f, 5>& FaceRestorationPass::FaceTemplate() {
    // AlignFace pairs these points with the detector's landmarks by index, so the order matters as
    // much as the values. The first two are the eyes, whose distance SeamlessClonePaste measures.
    static const std::array<cv::Point2f, 5> points = {
        cv::Point2f(192.98138f, 239.94708f), cv::Point2f(318.90277f, 240.1936f),
        cv::Point2f(256.63416f, 314.01935f), cv::Point2f(201.26117f, 371.41043f),
        cv::Point2f(313.08905f, 371.15118f)};
    return points;
}

double FaceRestorationPass::OverlapRatio(const cv::Vec4d& face, const cv::Vec4d& object) {
    const double ix = std::min(face[0] + face[2] / 2, object[0] + object[2] / 2) -
                      std::max(face[0] - face[2] / 2, object[0] - object[2] / 2);
    if (ix <= 0) return 0.0;
    const double iy = std::min(face[1] + face[3] / 2, object[1] + object[3] / 2) -
                      std::max(face[1] - face[3] / 2, object[1] - object[3] / 2);
    if (iy <= 0) return 0.0;
    // Dividing by the smaller area instead of the union makes a small box inside a large one count
    // fully: a 0.2 x 0.2 face within a 0.8 x 0.8 object gives 1.0, where the union would give
    // 0.0625.
    const double smaller = std::min(face[2] * face[3], object[2] * object[3]);
    return smaller == 0 ? 0.0 : ix * iy / smaller;
}

// NoPicture is returned before result is assigned, so the caller's matrix is untouched. Failed
// comes after result has become a copy of the input and may already hold some restored faces. Done
// with no face found gives a plain copy.
FaceRestorationPass::Outcome FaceRestorationPass::Run(const Options& options, const cv::Mat& input,
                                                      const cv::Mat& raw, cv::Mat& result) {
    // After the scaling, faces are looked for on the original brought to the output's size: in a
    // picture of its own, as the input (the scaled picture) must stay as it is. The faces are cropped
    // from the scaled picture, which the upscalers made better than that resize.
    cv::Mat detection;
    if (options.afterProcess)
        cv::resize(raw, detection, input.size(), 0, 0, options.resizeInterpolation);
    else
        detection = input;

    CacheLock cacheLock(host);
    CHECK_FATAL(cacheLock.cache != nullptr, "SuperResolutionZELQAI got none cache.");
    // These pointers lead into the locked cache and hold good only while cacheLock lives. The
    // second pair lets InferFace run two views at once without sharing a buffer.
    inputPlanes = &cacheLock.cache->inputPlanes;
    outputPlanes = &cacheLock.cache->outputPlanes;
    nextInputPlanes = &cacheLock.cache->nextInputPlanes;
    nextOutputPlanes = &cacheLock.cache->nextOutputPlanes;

    // A failed run would leave another picture's faces published, so it ends the pass.
    Detections faces;
    if (!DetectFaces(detection, faces)) return Outcome::NoPicture;
    if (faces.empty()) {
        result = input.clone();
        return Outcome::Done;
    }
    // One code per detected face, at the same index as in faces; -1 throughout when the object
    // check is off.
    const std::vector<int> codes = options.useObjectDetector ? ObjectCodes(options, detection, faces)
                                                             : std::vector<int>(faces.size(), -1);
    // This comes before the restorer is loaded, so the model logged is the one the host holds once
    // detection is over.
    LogLoadedModel(detection.size());
    std::vector<FaceRecord> records;
    if (!SelectFaces(options, faces, codes, detection.size(), records)) return Outcome::NoPicture;
    // An "after" run's source is the original; a "before" run's is its input itself, which the
    // scaling then enlarges.
    if (options.afterProcess)
        WeighFaces(raw, detection.size(), 1.0, records);
    else
        WeighFaces(input, detection.size(), std::max(options.targetScale, 1.0), records);
    // Must follow WeighFaces, which assigns faces to the second network, and precede the loop
    // below, where a missing second network would fail the whole pass instead of sparing its
    // faces.
    KeepSecondNetworkFaces(options, records);

    // A failed load would leave a detector's model in the engine for the face runs.
    if (!host.LoadModel(options.modelSource)) {
        LOG_ERROR("[FaceEnhancer]The face restoration model could not be loaded: %s",
                  host.GetLastMessage().c_str());
        return Outcome::NoPicture;
    }
    // Crops are taken from input and pastes go into this copy, so a face's crop does not contain a
    // neighbour's restoration already pasted.
    result = input.clone();
    // The first network's faces, then the second's: one load of each per run.
    for (const bool second : {false, true}) {
        const bool any = std::any_of(records.begin(), records.end(),
                                     [second](const FaceRecord& record) { return record.secondNetwork == second; });
        if (!any) continue;
        // The first network is in place from the load above, so the loop's first round loads
        // nothing. The faces are grouped by network because switching for each face would mean a
        // load each time.
        if (second && !host.LoadModel(options.modelSource, kSecondNetworkPart)) {
            LOG_ERROR("[FaceEnhancer]The second face restoration network could not be loaded: %s",
                      host.GetLastMessage().c_str());
            return Outcome::Failed;
        }
        for (size_t index = 0; index < records.size(); ++index) {
            if (records[index].secondNetwork != second) continue;
            // Read again before each face, so a cancel takes effect once the face in hand is
            // finished.
            if (!runFlag.load()) {
                LOG_INFO("filter was canceled by user.");
                return Outcome::Failed;
            }
            if (!RestoreFace(options, input, records, index, result)) return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

void FaceRestorationPass::KeepSecondNetworkFaces(const Options& options, std::vector<FaceRecord>& records) {
    const bool wanted = std::any_of(records.begin(), records.end(),
                                    [](const FaceRecord& record) { return record.secondNetwork; });
    if (!wanted) return;
    // A model source that is null or has no file counts as one without the second network.
    const bool packed = options.modelSource && options.modelSource->file &&
                        ModelPrecision::HasPart(options.modelSource->file->getFileNames(), kSecondNetworkPart);
    if (packed) return;
    // A package of an earlier release (or a user's own) holds the first network only: those faces
    // stay as they were before the second network shipped.
    LOG_WARN("[FaceEnhancer]The face restoration package has no \"%s\" network; the faces it is for are "
             "left as they are.",
             kSecondNetworkPart);
    for (FaceRecord& record : records) {
        if (!record.secondNetwork) continue;
        record.secondNetwork = false;
        // The weight of 1 was meant for the second network. Clearing the flag alone would send the
        // face through the first network at full strength.
        record.weight = 0.0;
    }
}

// Returns false when the detector itself fails. Finding nothing is a success with faces left
// empty, which Run answers with a copy of the input.
bool FaceRestorationPass::DetectFaces(const cv::Mat& detection, Detections& faces) {
    if (!faceDetector.Detect(detection, kFaceThreshold)) {
        LOG_ERROR("[FaceEnhancer]Face detection failed; the picture is left unchanged.");
        return false;
    }
    const auto faceGroups = faceDetector.GetResult();
    if (faceGroups.empty()) {
        LOG_WARN("[FaceEnhancer]Yolov7Face detect object count is empty.");
        return true;
    }
    faces = faceGroups.front()->items;
    if (faces.empty()) {
        LOG_WARN("[FaceEnhancer]Yolov7Face detect face count is empty.");
        return true;
    }
    LOG_INFO("Yolov7-face Detect Result Count :%5d\nDetect Result:", static_cast<int>(faces.size()));
    for (size_t i = 0; i < faces.size(); ++i) {
        const cv::Rect box = PixelBox(*faces[i], detection.cols, detection.rows);
        LOG_INFO("  [%2d]Socre: %.2f%%, Rect(%d %d %d %d)", static_cast<int>(i),
                 static_cast<double>(faces[i]->score) * 100, box.x, box.y, box.width, box.height);
    }
    return true;
}

std::vector<std::shared_ptr<YoloGroup>> FaceRestorationPass::DetectObjects(const cv::Mat& detection) {
    std::vector<std::shared_ptr<YoloGroup>> objectGroups;
    // Unlike a failed face detection, a failure here does not end the pass: the empty list leaves
    // each face's code at -1.
    if (objectDetector.Detect(detection, kObjectThreshold))
        objectGroups = objectDetector.GetResult();
    else
        LOG_WARN("[FaceEnhancer]Object detection failed; no face is excluded.");
    if (objectGroups.empty()) {
        LOG_WARN("[FaceEnhancer]Yolov8Oiv7 detect object count is empty.");
    } else if (objectGroups.front()->items.empty()) {
        LOG_WARN("[FaceEnhancer]Yolov8Oiv7 detect face count is empty.");
    } else {
        LOG_INFO("Yolov8-oiv7 Detect Result Count :%5d\nDetect Result:",
                 static_cast<int>(objectGroups.front()->items.size()));
        int index = 0;
        for (const auto& group : objectGroups) {
            for (const auto& item : group->items) {
                const cv::Rect box = PixelBox(*item, detection.cols, detection.rows);
                LOG_INFO("  [%2d]GroupID: %d,  Socre: %.2f%%, Rect(%d %d %d %d)", index++, group->group,
                         static_cast<double>(item->score) * 100, box.x, box.y, box.width, box.height);
            }
        }
    }
    return objectGroups;
}

std::vector<int> FaceRestorationPass::ObjectCodes(const Options& options, const cv::Mat& detection,
                                                  const Detections& faces) {
    // A face keeps the first excluding code any group gives it.
    std::vector<int> codes(faces.size(), -1);
    for (const auto& group : DetectObjects(detection)) {
        for (size_t i = 0; i < faces.size(); ++i) {
            int answer = -1;
            const cv::Vec4d face = Normalised(*faces[i]);
            for (size_t j = 0; j < group->items.size(); ++j) {
                const cv::Vec4d object = Normalised(*group->items[j]);
                const double ratio = OverlapRatio(face, object);
                const bool similar = ratio >= options.overlapThreshold;
                LOG_INFO(
                    "[%d]Yolov7Rect(%.4f %.4f %.4f %.4f) vs [%d]Yolov8Rect(%.4f %.4f %.4f %.4f), "
                    "%s(ovr:%.2f%%)",
                    static_cast<int>(i), face[0], face[1], face[2], face[3], static_cast<int>(j), object[0],
                    object[1], object[2], object[3],
                    similar ? "Face Objects Similar!" : "Face Objects NOT Similar!", ratio * 100);
                // The loop runs on after a match so that each pair is logged; the answer cannot
                // change, as the items of one group share its code.
                if (similar) answer = group->group;
            }
            // A later group may replace a code that does not exclude, but not one that does. If
            // groups 0, 3 and 1 all match in that order, the code goes from -1 to 0 to 3 and stays
            // there.
            if (!Excluding(codes[i]) && answer != -1) codes[i] = answer;
        }
    }
    return codes;
}

void FaceRestorationPass::LogLoadedModel(const cv::Size& input) {
    int platform = 0;
    const ModelKey loaded = host.GetLoadedModel(&platform);
    const auto style = loaded.params.options.find("style");
    LOG_INFO("Face Enhancer Filter: ");
    LOG_INFO("Input Size   :%5d x%5d", input.width, input.height);
    LOG_INFO("Model Key    :%s", loaded.name.c_str());
    LOG_INFO("Model Style  :%s", style == loaded.params.options.end() ? "" : style->second.c_str());
    LOG_INFO("Model Scale  :%d", loaded.scale);
    LOG_INFO("Model Size   :%5d x%5d\n", loaded.width, loaded.height);
}

bool FaceRestorationPass::SelectFaces(const Options& options, const Detections& faces,
                                      const std::vector<int>& codes, const cv::Size& size,
                                      std::vector<FaceRecord>& records) {
    for (size_t i = 0; i < faces.size(); ++i) {
        // The faces dropped from here on get no record, so an index into records is not an index
        // into faces.
        if (Excluding(codes[i])) continue;
        if (!runFlag.load()) {
            LOG_INFO("filter was canceled by user.");
            return false;
        }
        const cv::Rect box = PixelBox(*faces[i], size.width, size.height);
        if (!SizeWanted(options, box)) continue;
        FaceRecord record;
        record.score = faces[i]->score;
        record.box = cv::Rect2f(static_cast<float>(box.x), static_cast<float>(box.y),
                                static_cast<float>(box.width), static_cast<float>(box.height));
        const auto* face = dynamic_cast<const Yolov7FaceItem*>(faces[i].get());
        // An item of another type carries no landmarks, and without them the face cannot be
        // aligned.
        if (!face) continue;
        // The detector's suppression keeps boxes overlapping less than 0.6 of their union, so one
        // face can come twice, at two scales; restored twice, the second paste would go over the
        // first. The faces come best first, so the better box is kept.
        const auto same = std::find_if(records.begin(), records.end(), [&record](const FaceRecord& kept) {
            return OverlapRatio(Centred(kept.box), Centred(record.box)) >= kSameFace;
        });
        if (same != records.end()) {
            LOG_INFO("[FaceEnhancer]Face %d skipped: found twice (its box lies in face %d's)", static_cast<int>(i),
                     static_cast<int>(same - records.begin()));
            continue;
        }
        // A face that cannot be aligned is not recorded, so it does not block a second, weaker
        // finding of the same face. It also means that the recorded faces have both transforms.
        if (AlignFace(static_cast<int>(i), *face, size, record)) records.push_back(std::move(record));
    }
    return true;
}

void FaceRestorationPass::WeighFaces(const cv::Mat& source, const cv::Size& detection, double coming,
                                     std::vector<FaceRecord>& records) {
    const double sx = static_cast<double>(source.cols) / detection.width;
    const double sy = static_cast<double>(source.rows) / detection.height;
    // Picture pixels per source pixel, averaged over the two axes. For a 1000 x 800 original in a
    // 4000 x 3200 picture, sx and sy are 0.25 and this is 4. Before the scaling the source is the
    // picture itself, so this is 1 and the enlargement comes from `coming`: 2 for an x2 export.
    const double fromSource = 2.0 / (sx + sy);
    const double enlargement = fromSource * coming;
    for (FaceRecord& record : records) {
        const cv::Rect box(cvRound(record.box.x * sx), cvRound(record.box.y * sy),
                           cvRound(record.box.width * sx), cvRound(record.box.height * sy));
        record.sharpness = FaceSharpness::Ratio(source, box);
        record.compression = FaceCompression::Scale(source, box);
        // Blur lowers the sharpness; noise and coarse JPEG raise it, and show in the compression.
        record.weight = std::max(FaceSharpness::Weight(record.sharpness),
                                 FaceCompression::Weight(record.compression, enlargement));
        // A compressed face the first network leaves because the export enlarged it goes to the
        // second, whole; the second knows faces as the upscalers make them, not before.
        if (coming == 1.0 && record.weight <= 0.0 &&
            FaceCompression::ForSecondNetwork(record.compression, enlargement)) {
            // FaceCompression::Weight is 0 from an enlargement of 2 upward, so an enlarged
            // compressed face that is not blurred arrives here with no weight. A run before a
            // scaling of 1 or less also passes coming == 1, but its enlargement is 1 and
            // ForSecondNetwork refuses it.
            record.secondNetwork = true;
            record.weight = 1.0;
        }
        // Crop pixels per pixel of the source. A crop that reduces the face to 0.8 of its size, in
        // a picture four times its source, still enlarges the source's face 3.2 times.
        record.sourceScale = CropScale(record) * fromSource;
        record.weight *= SizeWeight(record.sourceScale);
        // A zero weight makes RestoreFace skip the face, which saves eight inferences for a change
        // too faint to matter.
        if (record.weight < kLeastWeight) record.weight = 0.0;
    }
}

double FaceRestorationPass::CropScale(const FaceRecord& record) {
    if (record.forward.empty()) return 1.0;
    // The 2 x 2 part is a rotation times a uniform scale, so its determinant is the scale squared
    // whatever the angle. Rows of (1.2, -1.6) and (1.6, 1.2) give 1.44 + 2.56 = 4, a scale of 2.
    return std::sqrt(std::abs(cv::determinant(record.forward(cv::Rect(0, 0, 2, 2)))));
}

// Rises in a straight line from 0 at kSourceScaleNone to 1 at kSourceScaleFull: the less the
// source holds of the face compared with the crop, the more there is for the network to add.
double FaceRestorationPass::SizeWeight(double sourceScale) {
    return std::clamp((sourceScale - kSourceScaleNone) / (kSourceScaleFull - kSourceScaleNone), 0.0, 1.0);
}

// The two runs divide the faces by their size after the scaling. With a limit of 720 and a scale
// of 4, a face 200 pixels wide becomes 800 and is restored before, and one of 150 becomes 600 and
// is left for after. A face of exactly 720 goes to the after run, as both tests use a strict
// comparison.
bool FaceRestorationPass::SizeWanted(const Options& options, const cv::Rect& box) {
    // An "after" run restores the faces the "before" run left: those small enough after the scaling.
    if (options.afterProcess) {
        if (box.width > options.maxFaceSize || box.height > options.maxFaceSize) return false;
        LOG_INFO("[FaceEnhancer]It is a %s Process, Face Rect[%d %d %d %d]", "After", box.x, box.y, box.width,
                 box.height);
        return true;
    }
    const double s = options.targetScale;
    if (!(s * box.width > options.maxFaceSize || s * box.height > options.maxFaceSize)) return false;
    LOG_INFO("[FaceEnhancer]It is a %s Process, Face TargetRect[%d %d %d %d]", "Before",
             static_cast<int>(s * box.x), static_cast<int>(s * box.y), static_cast<int>(s * box.width),
             static_cast<int>(s * box.height));
    return true;
}

bool FaceRestorationPass::AlignFace(int index, const Yolov7FaceItem& face, const cv::Size& size,
                                    FaceRecord& record) {
    for (size_t k = 0; k < 5; ++k) {
        // The landmark's y is used as it stands, counted from the top, while PixelBox has to turn
        // the box's centre over.
        record.landmarks[k] =
            cv::Point2f(static_cast<float>(size.width * static_cast<double>(face.landmarks[k].point.x)),
                        static_cast<float>(size.height * static_cast<double>(face.landmarks[k].point.y)));
    }
    try {
        const std::vector<cv::Point2f> from(record.landmarks.begin(), record.landmarks.end());
        const std::vector<cv::Point2f> to(FaceTemplate().begin(), FaceTemplate().end());
        cv::Mat inliers;
        // The transform leads from the picture to the crop and allows rotation, one scale and a
        // shift, without shear. CropScale and the single ratio in SeamlessClonePaste rely on that.
        record.forward =
            FaceOpenCVModules::EstimateAffinePartial2D(from, to, inliers, cv::LMEDS, 3, 2000, 0.99, 10);
        if (record.forward.empty()) {
            LOG_WARN("[FaceEnhancer]Face %d skipped: its landmarks give no alignment.", index);
            return false;
        }
        cv::invertAffineTransform(record.forward, record.inverse);
    } catch (const cv::Exception& error) {
        // This also catches calib3d failing to load, which FaceOpenCVModules reports as a
        // cv::Exception: the face is then skipped and the pass goes on.
        LOG_WARN("[FaceEnhancer]Face %d skipped: %s", index, error.what());
        return false;
    }
    return true;
}

// False, which ends the pass, comes from an unknown blend pattern alone. A face that needs
// nothing, whose inference fails or that raises a cv::Exception returns true, and the next face
// gets its turn.
bool FaceRestorationPass::RestoreFace(const Options& options, const cv::Mat& picture,
                                      const std::vector<FaceRecord>& records, size_t index, cv::Mat& result) {
    const int n = static_cast<int>(index) + 1;
    const int total = static_cast<int>(records.size());
    const auto start = Clock::now();
    const FaceRecord& record = records[index];
    const cv::Rect box(static_cast<int>(record.box.x), static_cast<int>(record.box.y),
                       static_cast<int>(record.box.width), static_cast<int>(record.box.height));
    if (record.weight <= 0.0) {
        LOG_INFO("[FaceEnhancer]face (%d/%d): %d %d %d %d left as it is: sharp in its source (%.3f, "
                 "compression %.2f) or about as large there as the crop or larger (crop scale %.2f)",
                 n, total, box.x, box.y, box.width, box.height, record.sharpness, record.compression,
                 record.sourceScale);
        return true;
    }
    Timing timing;
    bool inferred = false;
    try {
        cv::Mat crop;
        // A box with more pixels than the crop is being reduced and takes the shrinking filter:
        // 600 x 600 does, 700 x 300 does not. The 64-bit product keeps a huge box from
        // overflowing.
        const int interpolation = static_cast<int64_t>(box.width) * box.height > kFaceSize * kFaceSize
                                      ? options.shrinkInterpolation
                                      : options.resizeInterpolation;
        // At the picture's border the edge pixels are repeated into the crop, so the network does
        // not see a black wedge beside the face.
        cv::warpAffine(picture, crop, record.forward, cv::Size(kFaceSize, kFaceSize), interpolation,
                       cv::BORDER_REPLICATE);
        cv::Mat restored = cv::Mat::zeros(kFaceSize, kFaceSize, crop.type());
        inferred = InferFace(crop, restored, timing);
        // Mixing in the crop, ahead of the paste, serves both blend patterns. Where PictureFace
        // pastes a correction, restored - crop is thereby scaled by the weight: at 0.3, three
        // tenths of the network's change reach the picture.
        if (inferred && record.weight < 1.0)
            cv::addWeighted(crop, 1.0 - record.weight, restored, record.weight, 0.0, restored);
        if (inferred) {
            switch (options.faceBlendPattern) {
                case 0: {
                    cv::Mat inverse;
                    record.inverse.convertTo(inverse, CV_32F);
                    SoftMaskPaste(options, records, index,
                                  PictureFace(options, record, inverse, picture, crop, restored), result);
                    break;
                }
                case 1:
                    SeamlessClonePaste(options, record,
                                       PictureFace(options, record, record.inverse, picture, crop, restored),
                                       result);
                    break;
                // This pattern runs the inference but pastes nothing, so result keeps the face as
                // it was.
                case 2:
                    break;
                default:
                    LOG_ERROR("[FaceEnhancer]Face blend pattern unknown");
                    return false;
            }
        }
    } catch (const cv::Exception& error) {
        // Exceptions of other types leave Run altogether; CacheLock still unlocks the cache on
        // that way out.
        LOG_WARN("[FaceEnhancer]inference face (%d/%d) skipped: %s", n, total, error.what());
        return true;
    }
    const int64_t elapsed = Milliseconds(start, Clock::now());
    if (inferred) {
        LOG_INFO(
            "[FaceEnhancer]inference face (%d/%d): %d %d %d %d, inference success, %s network, weight %.2f "
            "(sharpness %.3f, compression %.2f), infer: %ldms, hwc2chw: %ldms, chw2hwc: %ldms, total: %ldms",
            n, total, box.x, box.y, box.width, box.height, record.secondNetwork ? "second" : "first",
            record.weight, record.sharpness, record.compression,
            static_cast<long>(timing.infer), static_cast<long>(timing.hwc2chw),
            static_cast<long>(timing.chw2hwc), static_cast<long>(elapsed));
    } else {
        LOG_WARN(
            "[FaceEnhancer]inference face (%d/%d): %d %d %d %d, inference failed, infer: %ldms, hwc2chw: "
            "%ldms, chw2hwc: %ldms, total: %ldms",
            n, total, box.x, box.y, box.width, box.height, static_cast<long>(timing.infer),
            static_cast<long>(timing.hwc2chw), 0L, static_cast<long>(elapsed));
    }
    return true;
}

bool FaceRestorationPass::InferFace(const cv::Mat& crop, cv::Mat& restored, Timing& timing) {
    std::array<cv::Mat, kViews> outputs;
    bool done = true;
    if (host.ConcurrentImageRuns()) {
        // Two views at a time: one run of the restorer's narrow layers leaves cores idle (eight
        // views of 512 x 512 on four cores: 0.67 s in pairs, 1.03 s one by one).
        Timing second;
        // Each lane has its own planes, its own output slot and its own Timing, so the two need no
        // lock between them. The times logged for a face are therefore those of the first lane.
        for (int view = 0; view + 1 < kViews && done; view += 2) {
            bool secondDone = false;
            std::exception_ptr secondError;
            // An exception leaving a thread's function would terminate the process, so it is kept
            // and thrown again on the calling thread, where RestoreFace can skip the face.
            std::thread lane([&, view] {
                try {
                    secondDone = InferView(crop, view + 1, *nextInputPlanes, *nextOutputPlanes, outputs[view + 1],
                                           second);
                } catch (...) {
                    secondError = std::current_exception();
                }
            });
            bool firstDone = false;
            std::exception_ptr firstError;
            // Caught here for the lane's sake: unwinding past a std::thread that has not been
            // joined would also terminate the process.
            try {
                firstDone = InferView(crop, view, *inputPlanes, *outputPlanes, outputs[view], timing);
            } catch (...) {
                firstError = std::current_exception();
            }
            // Joining has to come before secondDone and secondError are read and before anything
            // is rethrown, as the lane writes to variables of this scope.
            lane.join();
            if (firstError) std::rethrow_exception(firstError);
            if (secondError) std::rethrow_exception(secondError);
            done = firstDone && secondDone;
        }
    } else {
        for (int view = 0; view < kViews && done; ++view)
            done = InferView(crop, view, *inputPlanes, *outputPlanes, outputs[view], timing);
    }
    // restored is left as the caller made it, and RestoreFace then pastes nothing.
    if (!done) return false;
    cv::Mat sum = cv::Mat::zeros(crop.size(), CV_32FC3);
    for (const cv::Mat& output : outputs) sum += output;
    // The sum of eight views within 0..1 lies within 0..8, so 255 / 8 gives the mean in bytes: a
    // sum of 6 becomes 191. Summing in float means a single rounding, at the end.
    sum.convertTo(restored, CV_8UC3, 255.0 / kViews);
    return true;
}

bool FaceRestorationPass::InferView(const cv::Mat& crop, int view, FloatPlanes& input, FloatPlanes& output,
                                    cv::Mat& turnedBack, Timing& timing) {
    const auto start = Clock::now();
    cv::Mat source = View(crop, view);
    // The converter gets a pointer and a size but no row stride, so the rows must lie directly
    // after one another.
    if (!source.isContinuous()) source = source.clone();
    const size_t plane = static_cast<size_t>(source.cols) * static_cast<size_t>(source.rows);
    // Both buffers hold three planes, 786432 floats for a 512 x 512 crop. They live in the cache,
    // so later views and faces of that size reuse them without allocating.
    if (input.size() != 3 * plane || output.size() != 3 * plane) {
        input.resize(3 * plane);
        output.resize(3 * plane);
    }
    ConvertHwcToChw(3, static_cast<size_t>(source.cols), static_cast<size_t>(source.rows), source.ptr<uint8_t>(),
                    input.data(), 1.0 / 255.0);
    const auto converted = Clock::now();
    timing.hwc2chw += Milliseconds(start, converted);
    // Two shapes of batch, channels, height and width, one for the input and one for the output.
    // The restorer keeps the size of its crop.
    const int64_t shapes[8] = {1, 3, source.rows, source.cols, 1, 3, source.rows, source.cols};
    const bool done = host.DoInferenceImage(source.cols, source.rows, input.data(), shapes, source.cols,
                                            source.rows, output.data());
    const auto inferred = Clock::now();
    timing.infer += Milliseconds(converted, inferred);
    if (!done) return false;
    std::vector<cv::Mat> planes;
    planes.reserve(3);
    // These matrices are headers on the output buffer, not copies. The merge below copies the
    // pixels out, so the next view may overwrite the buffer.
    for (size_t c = 0; c < 3; ++c)
        planes.emplace_back(source.rows, source.cols, CV_32F, output.data() + c * plane);
    cv::Mat merged;
    cv::merge(planes, merged);
    // Each view within 0..1 before the mean, as a byte conversion of it alone would be.
    cv::min(merged, cv::Scalar::all(1.0), merged);
    cv::max(merged, cv::Scalar::all(0.0), merged);
    turnedBack = Unview(merged, view);
    timing.chw2hwc += Milliseconds(inferred, Clock::now());
    return true;
}

// Goes by the size of the whole picture, not of the face: a 400 x 600 picture has fewer pixels
// than the crop and takes the shrinking filter, a 1920 x 1080 one does not.
int FaceRestorationPass::PasteInterpolation(const Options& options, const cv::Size& size) {
    return static_cast<int64_t>(size.width) * size.height < int64_t(kFaceSize) * kFaceSize
               ? options.shrinkInterpolation
               : options.resizeInterpolation;
}

// Gives a matrix of the picture's size for the paste to blend from. Outside the crop it is black
// in the first case and the picture itself in the second, so the caller has to mask it either way.
cv::Mat FaceRestorationPass::PictureFace(const Options& options, const FaceRecord& record, const cv::Mat& inverse,
                                         const cv::Mat& picture, const cv::Mat& crop, const cv::Mat& restored) {
    const int interpolation = PasteInterpolation(options, picture.size());
    if (!(CropScale(record) < 1.0) && record.sourceScale >= kSourceScaleFull) {
        // The crop enlarged the face, and its source held it smaller still: the picture has no
        // detail finer than the crop, and what the crop's enlargement and reduction smooth away is
        // mostly its noise and blocks. A face the crop enlarges less than that loses its own
        // detail in the round trip, though the restorer gives it little.
        cv::Mat face;
        cv::warpAffine(restored, face, inverse, picture.size(), interpolation, cv::BORDER_CONSTANT, cv::Scalar(0));
        return face;
    }
    cv::Mat face = picture.clone();
    // Where the crop lands in the picture; only there does the correction reach.
    std::vector<cv::Point2f> corners{{0.0f, 0.0f},
                                     {static_cast<float>(kFaceSize), 0.0f},
                                     {0.0f, static_cast<float>(kFaceSize)},
                                     {static_cast<float>(kFaceSize), static_cast<float>(kFaceSize)}};
    cv::transform(corners, corners, record.inverse);
    // The extra two columns and rows leave room for the crop's far edges, and the intersection
    // keeps the area inside the picture. An empty area means the crop lands wholly outside.
    const cv::Rect area = (cv::boundingRect(corners) + cv::Size(2, 2)) & cv::Rect(cv::Point(), picture.size());
    if (area.empty()) return face;
    // The crop reduced the face, or hardly enlarged it: its restoration goes back as a correction of
    // the picture's own pixels, which keep their detail finer than the crop.
    cv::Mat correction;
    // Kept as signed floats, because a restoration darker than the crop gives negative values: 100
    // - 120 must stay -20, where bytes would clip it to 0.
    cv::subtract(restored, crop, correction, cv::noArray(), CV_32F);
    cv::Mat shifted;
    // The blend pattern decides whether the matrix arrives in float or double, and at<double>
    // below needs double. The shift moves the origin to the area's corner: with area.x = 300, a
    // point landing at x = 350 goes to column 50.
    inverse.convertTo(shifted, CV_64F);
    shifted.at<double>(0, 2) -= area.x;
    shifted.at<double>(1, 2) -= area.y;
    cv::Mat back;
    cv::warpAffine(correction, back, shifted, area.size(), interpolation, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::Mat sum;
    picture(area).convertTo(sum, CV_32F);
    sum += back;
    cv::Mat region = face(area);
    // region is a window on face, and with equal size and depth the conversion writes through it,
    // clipping to the byte range. A different type would give region memory of its own and leave
    // face without the correction.
    sum.convertTo(region, picture.type());
    return face;
}

// Warps a full mask of the crop into the picture, cuts out the other faces, shrinks and blurs it,
// and mixes face into result by it. Both must be 8-bit with three channels, as the rows are read
// as cv::Vec3b.
void FaceRestorationPass::SoftMaskPaste(const Options& options, const std::vector<FaceRecord>& records,
                                        size_t index, const cv::Mat& face, cv::Mat& result) {
    const FaceRecord& record = records[index];
    const cv::Size size = result.size();
    const int interpolation = PasteInterpolation(options, size);
    cv::Mat inverse;
    record.inverse.convertTo(inverse, CV_32F);
    cv::Mat mask(kFaceSize, kFaceSize, CV_8UC1, cv::Scalar(255));
    cv::Mat warpedMask;
    cv::warpAffine(mask, warpedMask, inverse, size, interpolation, cv::BORDER_CONSTANT, cv::Scalar(0));
    if (records.size() > 1) {
        for (size_t other = 0; other < records.size(); ++other) {
            if (other == index) continue;
            const cv::Rect2f& box = records[other].box;
            const cv::Rect area(cvRound(box.x), cvRound(box.y), cvRound(box.width), cvRound(box.height));
            // The other faces' boxes are cut out whether they have been restored yet, will be or
            // are left alone, so a paste cannot run over a neighbour. The intersection is needed
            // because a box may reach past the picture.
            warpedMask(area & cv::Rect(0, 0, size.width, size.height)).setTo(0);
        }
    }
    cv::Mat core;
    cv::erode(warpedMask, core, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(4, 4)));
    cv::Mat pasted = cv::Mat::zeros(size, face.type());
    face.copyTo(pasted, core);
    const int area = cv::countNonZero(core);
    // About a tenth of the face's side, rounded up to an even number: a core of 40000 pixels has a
    // side of 200 and gives 2 * 10 = 20. Being even, it makes e + 1 odd, which GaussianBlur
    // requires.
    const int e = 2 * static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area)) / 20.0));
    if (e <= 0) return;  // nothing of the face lies in the picture
    cv::Mat inner;
    // Pulls the edge in by about e / 2, which is as far as the blur then spreads it out again.
    // Without this step the soft rim would reach beyond the core, where pasted is black, and leave
    // a dark outline.
    cv::erode(core, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(e, e)));
    cv::Mat soft;
    cv::GaussianBlur(inner, soft, cv::Size(e + 1, e + 1), 0);
    for (int y = 0; y < size.height; ++y) {
        const uint8_t* alpha = soft.ptr<uint8_t>(y);
        const cv::Vec3b* in = pasted.ptr<cv::Vec3b>(y);
        cv::Vec3b* out = result.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            const float a = static_cast<float>(alpha[x]) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                // With an alpha of 0 the pixel keeps its value exactly, and with 255 it takes the
                // face's.
                out[x][c] = static_cast<uint8_t>(static_cast<float>(out[x][c]) * (1.0f - a) +
                                                 static_cast<float>(in[x][c]) * a);
            }
        }
    }
}

void FaceRestorationPass::SeamlessClonePaste(const Options& options, const FaceRecord& record,
                                             const cv::Mat& face, cv::Mat& result) {
    const cv::Size size = result.size();
    const int interpolation = PasteInterpolation(options, size);
    std::vector<cv::Point2f> marks(record.landmarks.begin(), record.landmarks.end());
    std::vector<cv::Point2f> cropMarks;
    cv::transform(marks, cropMarks, record.forward);
    const double d = cv::norm(marks[1] - marks[0]);
    // Crop pixels per picture pixel, measured between the eyes. Coinciding eyes make this a
    // division by zero, which the check below catches.
    const double r = cv::norm(cropMarks[1] - cropMarks[0]) / d;
    if (!std::isfinite(r)) {
        LOG_WARN("[FaceEnhancer]Face skipped: its eyes coincide.");
        return;
    }
    // The feathered box lies in the crop, so it is limited to the crop's pixels.
    const double limit = kFaceSize - 1;
    // Carries the box into the crop by its distance from the first eye. With the eye at x = 300,
    // the box at 250, r = 2 and the eye at 190 in the crop, left is 190 - 50 * 2 = 90; a width of
    // 150 puts right at 390.
    double left = cropMarks[0].x - (marks[0].x - record.box.x) * r;
    double top = cropMarks[0].y - (marks[0].y - record.box.y) * r;
    double right = left + record.box.width * r;
    double bottom = top + record.box.height * r;
    top = std::clamp(top, 0.0, limit);
    bottom = std::clamp(bottom, 0.0, limit);
    left = std::clamp(left, 0.0, limit);
    right = std::clamp(right, 0.0, limit);
    // The feather is a fifth of the box's side within the crop: from 90 to 390 it is 60 pixels. It
    // is laid along the crop's edges, not the box's, and at no more than 102 of 512 pixels
    // opposite ramps cannot meet.
    const int fv = static_cast<int>(0.2 * std::abs(std::trunc(bottom) - std::trunc(top)));
    const int fh = static_cast<int>(0.2 * std::abs(std::trunc(right) - std::trunc(left)));

    cv::Mat mask(kFaceSize, kFaceSize, CV_8UC1, cv::Scalar(255));
    // A side without feather keeps its full mask: there is nothing to ramp.
    if (fv > 0) {
        // Runs from row fv - 1 out to row 0, where t = 1 gives 0, so the mask is black at the edge
        // and full from row fv inward.
        for (int g = 1; g <= fv; ++g) mask.row(fv - g).setTo(Ramp(static_cast<double>(g) / fv));
        cv::Mat bottomRamp(kFaceSize, kFaceSize, CV_8UC1, cv::Scalar(255));
        for (int m = 0; m <= fv; ++m)
            bottomRamp.row(kFaceSize - 1 - fv + m).setTo(Ramp(static_cast<double>(m) / fv));
        // Taking the minimum lets the ramps meet in the corners with the darker value. Writing the
        // side ramps straight into the mask would undo the top and bottom ones there.
        cv::min(mask, bottomRamp, mask);
    }
    if (fh > 0) {
        cv::Mat leftRamp(kFaceSize, kFaceSize, CV_8UC1, cv::Scalar(255));
        for (int g = 1; g <= fh; ++g) leftRamp.col(fh - g).setTo(Ramp(static_cast<double>(g) / fh));
        cv::min(mask, leftRamp, mask);
        cv::Mat rightRamp(kFaceSize, kFaceSize, CV_8UC1, cv::Scalar(255));
        for (int m = 0; m <= fh; ++m)
            rightRamp.col(kFaceSize - 1 - fh + m).setTo(Ramp(static_cast<double>(m) / fh));
        cv::min(mask, rightRamp, mask);
    }
    cv::Mat warpedMask;
    cv::warpAffine(mask, warpedMask, record.inverse, size, interpolation, cv::BORDER_CONSTANT, cv::Scalar(0));
    // The box around the non-zero pixels of the mask once it is back in the picture; the clone is
    // limited to it.
    const cv::Rect bounds = cv::boundingRect(warpedMask);
    if (bounds.area() == 0) return;  // the face lies outside the picture
    // seamlessClone places the source by its centre, so the centre of the same bounds puts the
    // face back where it was cut out.
    const cv::Point centre(static_cast<int>(bounds.width * 0.5 + bounds.x),
                           static_cast<int>(bounds.height * 0.5 + bounds.y));
    // A failure here, including photo not loading, is raised as a cv::Exception, and RestoreFace
    // then skips this face.
    FaceOpenCVModules::SeamlessClone(face(bounds), result, warpedMask(bounds), centre, result,
                                     cv::NORMAL_CLONE);
}
