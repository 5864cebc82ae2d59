/*
 * Runs face restoration as an effect on one picture: filter checks its frames and models, copies
 * the settings into a FaceRestorationPass and puts the picture that comes back into the output
 * frame. Before that, a caller asks CurrentOperations which models are wanted, hands them over
 * through SetModels and can check IsModelsReady; an enabled filter fails without them. A disabled
 * effect asks for no model, counts as ready and passes its input on. filter holds the effect's
 * recursive mutex for the whole pass, so a setter called from another thread waits until the
 * picture is done.
 */
#include "src/ai/face/FaceEnhancer.h"

#include <utility>

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/ai/effects/HiddenColourFill.h"
#include "src/ai/yolo/v7_face/YoloDetector_v7_face.h"
#include "src/ai/yolo/v8_oiv7/YoloDetector_v8_oiv7.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {
// These keys name the members in saved documents, so changing one makes existing documents lose
// that setting. Serialize hands them to rapidjson by reference, without a copy, which needs
// strings that live as long as the document does.
const char* const kEnableKey = "FaceEnhancer_enable";
const char* const kPatternKey = "FaceEnhancer_faceBlendPattern";
}  // namespace

FaceEnhancer::FaceEnhancer(std::shared_ptr<Resource> resource, Effect* parent)
    : FaceEnhancer(std::move(resource), parent, static_cast<ImageAI&>(ImageAI::Instance()),
                   yolov7_face::YoloDetector_v7_face::Instance(),
                   yolov8_oiv7::YoloDetector_v8_oiv7::Instance()) {}

// The host and both detectors are kept as references, not owned: they must outlive this effect and
// its clones, since Clone passes the same ones on.
FaceEnhancer::FaceEnhancer(std::shared_ptr<Resource> resource, Effect* parent, ImageAI& inferenceHost,
                           IYoloDetector& faces, IYoloDetector& objects)
    : IFaceEnhancer(std::move(resource), parent),
      host(inferenceHost),
      faceDetector(faces),
      objectDetector(objects) {}

FaceEnhancer::~FaceEnhancer() = default;

// Only the switch and the blend pattern are saved; the target scale, the before/after choice and
// the model are not. The members are allocated from the document, so the value must not outlive
// it.
rapidjson::Value FaceEnhancer::Serialize(rapidjson::Document& document) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember(rapidjson::StringRef(kEnableKey), rapidjson::Value(enable), document.GetAllocator());
    object.AddMember(rapidjson::StringRef(kPatternKey), rapidjson::Value(faceBlendPattern),
                     document.GetAllocator());
    return object;
}

// A missing key leaves its setting as it is, while a switch of the wrong type turns the effect
// off: {"FaceEnhancer_enable": 1} gives false, as 1 is no boolean. A value that is no object
// returns false; a bad pattern throws.
bool FaceEnhancer::Unserialize(const rapidjson::Value& value) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    if (!value.IsObject()) return false;
    const auto pattern = value.FindMember(kPatternKey);
    const bool hasPattern = pattern != value.MemberEnd();
    // A pattern that is no whole number is refused before anything changes.
    if (hasPattern && !pattern->value.IsInt())
        throw SerializationException("FaceEnhancer_faceBlendPattern is not an integer.",
                                     BV_ORIGIN("FaceEnhancer::Unserialize"));
    const auto enabled = value.FindMember(kEnableKey);
    if (enabled != value.MemberEnd()) enable = enabled->value.IsBool() && enabled->value.GetBool();
    if (hasPattern) faceBlendPattern = pattern->value.GetInt();
    return true;
}

std::shared_ptr<Effect> FaceEnhancer::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<FaceEnhancer>(GetResource(), parent, host, faceDetector, objectDetector);
    copy->CopyFrom(self);
    return copy;
}

// Drops the model source only: the settings survive, but an enabled effect needs SetModels again
// before filter can run.
bool FaceEnhancer::Reset(const std::shared_ptr<AttributeEvent>&) {
    ReleaseModels();
    return true;
}

// The model source is shared with the original, so a copy can run without a SetModels of its own.
// The before/after choice and the target scale are not taken over. A null effect or one of another
// type gives false and changes nothing.
bool FaceEnhancer::CopyFrom(const std::shared_ptr<Effect>& other) {
    auto source = std::dynamic_pointer_cast<FaceEnhancer>(other);
    if (!source) return false;
    enable = source->enable;
    faceBlendPattern = source->faceBlendPattern;
    modelSource = source->modelSource;
    return true;
}

const std::string& FaceEnhancer::GetCategory() {
    static const std::string category = "faceenhancer";
    return category;
}

VideoAIEffect::RefreshInformation FaceEnhancer::GetRefreshInformation(const PairF&) {
    return RefreshInformation();  // the effect never changes the picture's size
}

// The category alone does not settle it, because operations of the face detector are "yolo" too;
// the style tells the two apart.
bool FaceEnhancer::ObjectModelListed(IImageAI& host) {
    if (!host.GetModelInfo("yolo")) return false;
    ModelParams params;
    params.category = "yolo";
    params.options = {{"style", yolov8_oiv7::YoloDetector_v8_oiv7::kModelName}};
    return host.IsModelListed(params);
}

// The order matters: the detectors' operations come first and the effect's own comes last, because
// SetModels takes its model from the back of the list. A detector whose files are ready adds
// nothing, so the list may hold the restorer alone.
std::vector<VideoAIEffect::Operation> FaceEnhancer::CurrentOperations(int device,
                                                                      const DeviceMemoryInfo& options,
                                                                      PairF sizeHint) {
    LOG_INFO("[FaceEnhancer]CurrentOperations");
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    std::vector<Operation> operations;
    if (!enable) return operations;
    if (!faceDetector.IsModelFilesReady()) {
        auto more = faceDetector.CurrentOperations(device, options, sizeHint);
        operations.insert(operations.end(), more.begin(), more.end());
    }
    // No object model ships: without one listed the pass runs without the object check.
    if (!objectDetector.IsModelFilesReady() && ObjectModelListed(host)) {
        auto more = objectDetector.CurrentOperations(device, options, sizeHint);
        operations.insert(operations.end(), more.begin(), more.end());
    }
    ModelParams query;
    query.category = GetCategory();
    query.options = {{"style", kModelName}};
    ModelKey key;
    if (host.GetModelInfo(query.category))
        key = host.MakeModelKey(nullptr, query, sizeHint, device, options, false);
    else
        LOG_WARN("[FaceEnhancer]The model category \"faceenhancer\" is not known.");
    operations.push_back(Operation{GetCategory(), std::make_shared<ModelKey>(key), nullptr});
    return operations;
}

// A disabled effect accepts the list without storing anything, so SetModels has to be called again
// once it is switched on. Success says only that the last key names the restorer: a null model is
// stored as it is and shows up later in MissingModels.
bool FaceEnhancer::SetModels(std::vector<Operation> operations) {
    LOG_INFO("[FaceEnhancer]SetModels");
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    if (!enable) return true;
    if (operations.empty()) return false;
    for (const Operation& operation : operations) {
        if (operation.category != "yolo") continue;
        // The category does not say which detector an operation is for, so both are offered each
        // one and their answers are not looked at.
        faceDetector.SetModels({operation});
        objectDetector.SetModels({operation});
    }
    const Operation& last = operations.back();
    if (!last.key || last.key->name != kModelName) return false;
    modelSource = last.model;
    return true;
}

void FaceEnhancer::ReleaseModels() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    modelSource.reset();
}

// To be called with the mutex held, as IsModelsReady and filter do. The object model counts as
// missing only when the host lists one.
std::string FaceEnhancer::MissingModels() {
    std::string missing;
    auto add = [&missing](const char* what) {
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    if (!modelSource) add("the face restoration model");
    if (!faceDetector.IsModelFilesReady()) add("the face detection model");
    if (!objectDetector.IsModelFilesReady() && ObjectModelListed(host)) add("the object detection model");
    return missing;
}

bool FaceEnhancer::IsModelsReady() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return !enable || MissingModels().empty();
}

void FaceEnhancer::SetEnable(bool value) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    enable = value;
}

bool FaceEnhancer::GetEnable() {
    return enable;
}

void FaceEnhancer::SetFaceBlendPattern(int32_t pattern) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    faceBlendPattern = pattern;
}

int32_t FaceEnhancer::GetFaceBlendPattern() {
    return faceBlendPattern;
}

void FaceEnhancer::SetAfterProcess(bool after) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    afterProcess = after;
}

void FaceEnhancer::SetTargetScale(const ValueKey& scale) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    targetScale.value = scale.value;
    targetScale.tolerance = scale.tolerance;
}

// The first input is the picture to restore and the last is the original; with a single input both
// are the same frame. The frames are checked even when the effect is off.
bool FaceEnhancer::filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                          const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                          const std::shared_ptr<VideoFrame>& output) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    if (inputs.empty() || !inputs.front()) {
        LOG_ERROR("[FaceEnhancer]filter() inputFrame is empty.");
        return false;
    }
    if (!inputs.back()) {
        LOG_ERROR("[FaceEnhancer]filter() inputRawFrame is empty.");
        return false;
    }
    auto inputFrame = std::dynamic_pointer_cast<CVFrame>(inputs.front());
    auto rawFrame = std::dynamic_pointer_cast<CVFrame>(inputs.back());
    if (!inputFrame || !rawFrame || !inputFrame->HasMat() || !rawFrame->HasMat()) {
        LOG_ERROR("[FaceEnhancer]filter() inputFrame is not CVFrame.");
        return false;
    }
    auto target = std::dynamic_pointer_cast<CVFrame>(output);
    if (!target) {
        LOG_ERROR("[FaceEnhancer]filter() output object is not CVFramePtr.");
        return false;
    }
    const std::shared_ptr<cv::Mat> inputMat = inputFrame->GetMat();
    if (!enable) {
        // The output shares the input's matrix here; no pixel is copied.
        target->SetMat(inputMat);
        return true;
    }
    const std::string missing = MissingModels();
    if (!missing.empty()) {
        LOG_ERROR("[FaceEnhancer]filter() cannot run without %s.", missing.c_str());
        return false;
    }
    const bool useObjects = objectDetector.IsModelFilesReady();
    if (!useObjects && !loggedNoObjectModel) {
        LOG_WARN(
            "[FaceEnhancer]No object detection model is installed; faces are restored without the object "
            "check.");
        loggedNoObjectModel = true;
    }

    const std::shared_ptr<cv::Mat> rawMat = rawFrame->GetMat();
    const int channels = inputMat->channels();
    const bool readable = inputMat->depth() == CV_8U && rawMat->depth() == CV_8U && rawMat->channels() >= 3 &&
                          rawMat->channels() <= 4 && (channels == 3 || channels == 4);
    if (!readable) {
        const int shown = (channels == 3 || channels == 4) ? rawMat->channels() : channels;
        LOG_WARN("[FaceEnhancer]filter() input_mat channel is equal %d. FaceEnhancer UnSupport it.", shown);
        target->SetMat(inputMat);  // the picture passes on unchanged
        return true;
    }

    FaceRestorationPass::Options options;
    options.faceBlendPattern = faceBlendPattern;
    options.afterProcess = afterProcess;
    options.targetScale = targetScale.value;
    options.maxFaceSize = maxFaceSize;
    options.overlapThreshold = overlapThreshold;
    options.resizeInterpolation = resizeInterpolation;
    options.shrinkInterpolation = shrinkInterpolation;
    options.modelSource = modelSource;
    options.useObjectDetector = useObjects;

    // Colour planes 0-2; the alpha plane is put back afterwards.
    auto colour = [](const cv::Mat& image) {
        // A three-channel picture comes back as a header on the same pixels, a four-channel one as
        // a new matrix.
        if (image.channels() == 3) return image;
        cv::Mat three;
        std::vector<cv::Mat> planes;
        cv::split(image, planes);
        planes.resize(3);
        cv::merge(planes, three);
        return three;
    };
    cv::Mat input = colour(*inputMat);
    cv::Mat alpha;
    if (channels == 4) {
        // The restorer sees a face's surroundings too: the colour stored under fully transparent
        // pixels would reach the visible edge of a cut-out face.
        cv::extractChannel(*inputMat, alpha, 3);
        // Fill may write to input: with four channels it is the copy made by the lambda above, so
        // the caller's frame keeps its pixels.
        HiddenColourFill::Fill(input, alpha);
    }
    const cv::Mat raw = colour(*rawMat);
    FaceRestorationPass pass(host, faceDetector, objectDetector, AIProcessingEnabled);
    cv::Mat result;
    const FaceRestorationPass::Outcome outcome = pass.Run(options, input, raw, result);
    // No result was made, so the output frame is left as it was.
    if (outcome == FaceRestorationPass::Outcome::NoPicture) return false;
    auto picture = std::make_shared<cv::Mat>();
    if (channels == 4) {
        std::vector<cv::Mat> planes;
        cv::split(result, planes);
        // The result starts as a clone of the input and keeps its size, so the saved alpha plane
        // fits as it is.
        planes.push_back(alpha);
        cv::merge(planes, *picture);
    } else {
        *picture = result;
    }
    target->SetSize(picture->cols, picture->rows);
    target->SetMat(picture);
    // A pass that stopped midway still hands over its picture, with the faces finished so far, but
    // reports false.
    return outcome == FaceRestorationPass::Outcome::Done;
}
