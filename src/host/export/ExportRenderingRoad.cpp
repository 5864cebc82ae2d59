/*
 * Exports the collected pictures strictly one after another: each is planned, given its models,
 * rendered by the player and handed to the engine's writer thread as one record. Plan keeps the
 * records and Make walks them, with the picture in hand kept in shared state so that any later
 * step can name it in a failure. The boolean results mean "go on", not "picture written": a
 * skipped picture still gives true when the writer takes its record, while false ends the run
 * after a stop, a refused record or an error already pushed.
 */
#include "src/host/export/ExportRenderingRoad.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "src/model/effectmodel/HostImage.h"
#include "src/host/export/ExportSource.h"
#include "src/host/export/WidePicture.h"
#include "src/base/imageoutput/ExportNameInfo.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/yolo/v7_face/YoloDetector_v7_face.h"
#include "src/ai/yolo/v8_oiv7/YoloDetector_v8_oiv7.h"
#include "src/inference/modelmanager/ModelInfo.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

using Operations = std::vector<VideoAIEffect::Operation>;

// Models of one effect or detector from the catalogue of its category; false with the log line.
bool FillModels(Operations& operations, const std::string& category, const char* nullMessage) {
    // Operations without a key are passed over and keep no model, so a list of only such entries
    // succeeds even when the category has no catalogue. With a key present, a null catalogue gives
    // a null file and fails at that entry.
    auto info = ImageAI::Instance().GetModelInfo(category);
    for (auto& operation : operations) {
        if (!operation.key || operation.key->IsEmpty()) continue;
        std::shared_ptr<ModelFile> file = info ? info->requestModel(operation.key->name) : nullptr;
        if (!file) {
            LOG_ERROR("%s", nullMessage);
            return false;
        }
        // An exception from building the model source becomes a plain false here, so the caller
        // can end the run with ModelFileError and the picture's name.
        try {
            operation.model = std::make_shared<ModelSource>(*operation.key, file);
        } catch (const std::exception& e) {
            LOG_ERROR("%s (%s)", nullMessage, e.what());
            return false;
        }
    }
    return true;
}

// The models of `list` found and given to their effect through `apply`.
bool SetListModels(Operations& list, const std::string& category,
                   const std::function<bool(Operations)>& apply) {
    // The whole list is filled before the effect sees it: when one model is not found, `apply` is
    // not called and the effect keeps the models it had.
    if (!FillModels(list, category, " ExportRenderingRoad: modelFile null")) return false;
    if (!apply(list)) {
        LOG_WARN(" ExportRenderingRoad: mSRScalingPipeline->SetModels fail");
        return false;
    }
    return true;
}

}  // namespace

ExportRenderingRoad::ExportRenderingRoad(ExportPictures& owner) : engine(owner) {}

// The resource list is not used on this road, since makePicture looks the resource up from each
// record's entry. The writer is given its total even when that is 0, before the empty run is
// refused.
bool ExportRenderingRoad::Plan(std::vector<std::shared_ptr<Resource>>,
                               std::vector<ExportPictures::PictureRecord> collected) {
    engine.mWriter->setTotal(static_cast<int64_t>(collected.size()));
    if (collected.empty()) {
        LOG_WARN("ExportRenderingRoad: groups size =0 ");
        return false;
    }
    records = std::move(collected);
    return true;
}

// The stop flag is read before each picture, so after a stop no further one is begun. The first
// false from makePicture leaves the remaining records untouched.
bool ExportRenderingRoad::Make() {
    for (const ExportPictures::PictureRecord& record : records) {
        if (engine.stopFlag) return false;
        if (!makePicture(record)) return false;
    }
    return true;
}

// Blames the picture begun last, through the state makePicture sets. The failure is reported
// before the error is pushed, so the picture is named ahead of the final code.
void ExportRenderingRoad::Abort(const std::string& why) {
    engine.reportFailure(current, currentPath, RenderFailed, why);
    engine.pushError(RenderFailed);
}

bool ExportRenderingRoad::makePicture(const ExportPictures::PictureRecord& record) {
    auto resource = ExportSource::ResourceOf(record.cell);
    // Set before anything that can fail, because endWith, Abort, skip and the log lines read these
    // two instead of taking the picture as a parameter.
    current = record.cell;
    currentPath = ExportSource::PathOf(resource);
    const PairF size = ExportSource::PlanningSize(resource);
    // Each picture gets its own pipeline, since the plan depends on its size and on its source
    // file.
    auto scaling = SRScalingPipeline::Create();
    scaling->SetSourceFile(currentPath);
    std::string planError = "no plan";
    const bool planned = planScaling(*scaling, size, planError);
    auto face = faceEffect();
    // A plan that fails costs this picture alone, unlike the model failures further down, which
    // end the run. The reason stays "no plan" unless Init threw, in which case it is the
    // exception's text.
    if (!planned) {
        const SRSScale& target = engine.targetScaleRatio;
        LOG_WARN(
            "ExportRenderingRoad: SRScalingPipeline init fail.style=%s,curstomSize=%dx%d, "
            "predefinedRes=%d,targetScaleRatio=%d",
            engine.mStyle.c_str(), target.GetCustomSize().x.ToInt(), target.GetCustomSize().y.ToInt(),
            target.GetResolution(), target.GetRatio());
        return skip(record, RenderFailed, "the enlargement could not be planned: " + planError);
    }
    // Happens once per run, with the first picture that could be planned: if the first two fail
    // planning, the third is announced. It comes before the models are fetched, so the writer has
    // the announcement ahead of any rendered picture.
    if (!announced && !announce(record, *scaling)) return false;
    if (!fetchModels(*scaling, face, size)) return false;
    return render(record, resource, scaling, face);
}

// Init can fail in two ways: a false result leaves `why` as the caller set it, and an exception
// replaces it.
bool ExportRenderingRoad::planScaling(SRScalingPipeline& scaling, const PairF& size, std::string& why) const {
    try {
        return scaling.Init(size, engine.mStyle, engine.targetScaleRatio, engine.mTwoPassStyle);
    } catch (const std::exception& e) {
        LOG_WARN("ExportRenderingRoad: SRScalingPipeline init threw: %s", e.what());
        why = e.what();
    }
    return false;
}

// The effect is made even when face restoration is off, and is then passed along disabled. The
// result is null when creation throws or gives another type, so users of it must check.
std::shared_ptr<FaceEnhancer> ExportRenderingRoad::faceEffect() const {
    std::shared_ptr<FaceEnhancer> face;
    try {
        face = std::dynamic_pointer_cast<FaceEnhancer>(FaceEnhancerResource::Shared()->CreateEffect(nullptr));
    } catch (const std::exception& e) {
        LOG_WARN("ExportPictures: no face effect: %s", e.what());
        return nullptr;
    }
    if (face) {
        face->SetEnable(engine.mFaceEnhance);
        face->SetFaceBlendPattern(engine.mFaceEnhanceMode);
    }
    return face;
}

bool ExportRenderingRoad::announce(const ExportPictures::PictureRecord& record, SRScalingPipeline& scaling) {
    // Set before the push, so the announcement is not tried again; a refusal by the writer ends
    // the run through the returned false.
    announced = true;
    // This is the planned size, as nothing has been rendered yet; deliver builds its name details
    // from the size that really came out.
    const PairF outSize = scaling.GetOutputSize();
    auto announcement = std::make_shared<PictureOutputThread::Data>();
    announcement->cell = record.cell;
    announcement->sourcePath = currentPath;
    announcement->folderName = record.folderName;
    announcement->groupFolder = record.folderDir;
    announcement->width = outSize.x.ToInt();
    announcement->height = outSize.y.ToInt();
    announcement->announceOnly = true;
    announcement->nameInfo = nameInfoFor(outSize);
    return engine.mWriter->pushData(announcement);
}

// Collects the operations by effect, so that fetchModels can ask for all their keys together and
// setModels can give each list back to its own effect. The enlargement's choice takes the
// picture's size into account, so it is made anew for each picture. Without face restoration the
// other three lists stay empty.
ExportRenderingRoad::Models ExportRenderingRoad::modelsFor(SRScalingPipeline& scaling,
                                                           const std::shared_ptr<FaceEnhancer>& face,
                                                           const PairF& size) const {
    Models models;
    models.scaling = scaling.CurrentOperations(engine.gpuIndex, engine.memory, size);
    if (!engine.mFaceEnhance) return models;
    // The detectors are asked with -1 and a (-1, -1) size instead of the run's GPU index and the
    // picture's size, so their choice does not vary with the picture.
    models.faceDetector =
        yolov7_face::YoloDetector_v7_face::Instance().CurrentOperations(-1, engine.memory, PairF(-1, -1));
    // No object-detection model listed (none ships): the face pass runs without the object check,
    // so there is nothing to find for it.
    if (FaceEnhancer::ObjectModelListed(ImageAI::Instance()))
        models.objectDetector =
            yolov8_oiv7::YoloDetector_v8_oiv7::Instance().CurrentOperations(-1, engine.memory, PairF(-1, -1));
    if (face) {
        // Only the last operation is kept: from a list of three, the third is downloaded and set.
        // An empty list adds nothing, which also keeps back() from being called on it.
        auto all = face->CurrentOperations(engine.gpuIndex, engine.memory, size);
        if (!all.empty()) models.face.push_back(all.back());
    }
    return models;
}

// The order matters: the keys are collected, the callback gets them on disk, and only then does
// setModels look the files up. Each failure goes through endWith, so the run ends with
// ModelFileError and the caller has only to return false.
bool ExportRenderingRoad::fetchModels(SRScalingPipeline& scaling, const std::shared_ptr<FaceEnhancer>& face,
                                      const PairF& size) {
    Models models = modelsFor(scaling, face, size);
    // Keys are gathered without removing duplicates, so a model used by two effects is named
    // twice. The callback is asked for every planned picture, even when the one before used the
    // same models.
    std::vector<ModelKey> keys;
    for (const auto* list : {&models.scaling, &models.faceDetector, &models.objectDetector, &models.face})
        for (const auto& operation : *list)
            if (operation.key && !operation.key->IsEmpty()) keys.push_back(*operation.key);
    if (keys.empty()) {
        LOG_WARN(" ExportRenderingRoad:  modelkeys 0");
        endWith(ModelFileError, "no model fits the picture");
        return false;
    }
    if (!engine.mModelDownloadCallback(keys)) {
        LOG_WARN(" ExportRenderingRoad:  modelDownload fail");
        endWith(ModelFileError, "the models could not be had");
        return false;
    }
    if (!setModels(models, scaling, face)) {
        endWith(ModelFileError, "the models could not be set");
        return false;
    }
    return true;
}

// The enlargement's models are always set; the detectors' and the face effect's only with face
// restoration on. The first list that fails stops the rest.
bool ExportRenderingRoad::setModels(Models& models, SRScalingPipeline& scaling,
                                    const std::shared_ptr<FaceEnhancer>& face) const {
    if (!SetListModels(models.scaling, scaling.GetCategory(),
                       [&](auto list) { return scaling.SetModels(list); }))
        return false;
    if (!engine.mFaceEnhance) return true;
    if (!SetListModels(models.faceDetector, "yolo", [](auto list) {
            return yolov7_face::YoloDetector_v7_face::Instance().SetModels(list);
        }))
        return false;
    // An empty list means that no object model was listed, so the detector is left alone instead
    // of being given an empty list.
    if (!models.objectDetector.empty() && !SetListModels(models.objectDetector, "yolo", [](auto list) {
            return yolov8_oiv7::YoloDetector_v8_oiv7::Instance().SetModels(list);
        }))
        return false;
    // A missing face effect counts as success: the run goes on without it.
    return !face ||
           SetListModels(models.face, face->GetCategory(), [&](auto list) { return face->SetModels(list); });
}

bool ExportRenderingRoad::render(const ExportPictures::PictureRecord& record,
                                 const std::shared_ptr<Resource>& resource,
                                 const std::shared_ptr<SRScalingPipeline>& scaling,
                                 const std::shared_ptr<FaceEnhancer>& face) {
    // A 16-bit PNG gets the enlargement's own precision, not bytes widened.
    scaling->SetKeepPrecision(engine.KeepsPrecision());
    // Held until the chain's enlargement takes it (or this picture ends): one 16-bit copy of one
    // source at a time. Face restoration changes the picture before the enlargement, at 8 bits, so
    // with it the 16 bits come from the model over the bytes, as for 8-bit sources.
    if (engine.KeepsPrecision() && !engine.mFaceEnhance)
        scaling->SetPreciseSource(ExportSource::WideSamples(resource));
    auto target = HostImage::Create(nullptr, "");
    // Last look at the stop flag before the player is given the work; past this point a stop is
    // noticed in the waiting loop.
    if (engine.stopFlag) return false;
    // The engine itself is passed as the user pointer for RenderProgress. After a refusal the
    // target must not be waited for, as no task was accepted that would make it ready.
    if (!engine.iPlayerZELQ->ExportSingle(resource, scaling, face, engine.tBlockVeco,
                                          &ExportPictures::RenderProgress, &engine, target)) {
        LOG_WARN("ExportRenderingRoad: the player refused the picture %s", currentPath.c_str());
        endWith(RenderFailed, "the player refused the picture");
        return false;
    }
    // The player delivers the target however its task ends (empty when it failed or was dropped);
    // the stop flag is read between short waits, so a stop never waits for a picture that a
    // cancelled player will not deliver.
    while (!target->WaitReadyFor(std::chrono::milliseconds(100))) {
        if (engine.stopFlag) return false;
    }
    // An empty matrix lets go of the 16-bit copy if the enlargement did not take it, so it is not
    // held while the picture is delivered.
    scaling->SetPreciseSource(cv::Mat());
    return deliver(record, resource, *scaling, std::move(target));
}

// Takes over the caller's reference to the target and turns the rendered pixels into a writer
// record. Null pixels are how a failed or dropped render shows itself.
bool ExportRenderingRoad::deliver(const ExportPictures::PictureRecord& record,
                                  const std::shared_ptr<Resource>& resource, SRScalingPipeline& scaling,
                                  std::shared_ptr<HostImage> target) {
    int pixelFormat = 0, width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    target->GetPixelsEx(pixelFormat, pixels, width, height, stride, nullptr, nullptr);
    if (!pixels) return skipUnrendered(record, resource);
    auto picture = std::make_shared<PictureOutputThread::Data>();
    picture->hasAlpha = pixelFormat == 1;
    picture->cell = record.cell;
    picture->sourcePath = currentPath;
    picture->folderName = record.folderName;
    picture->groupFolder = record.folderDir;
    // This is the layout for the file, chosen from the source and the output format; the local
    // `pixelFormat` describes the rendered rows and only decides between four bytes a pixel (1)
    // and three.
    picture->pixelFormat = ExportPictures::WriterPixelFormat(resource, engine.mFormat);
    picture->width = width;
    picture->height = height;
    const size_t rowBytes = static_cast<size_t>(width) * (picture->hasAlpha ? 4 : 3);
    // Rows must be tightly packed to be shared: a picture 1001 wide without alpha has rows of 3003
    // bytes, so a stride of 3003 is shared and one of 3004 is copied. The shared frame points at
    // the pixels but owns the whole target, which therefore lives until the writer lets go of the
    // frame.
    if (stride > 0 && static_cast<size_t>(stride) == rowBytes) {
        // The rendered picture goes to the writer as it is: the target belongs to this picture alone
        // and the player leaves it alone once delivered, so a copy (over 100 ms for a 7680x4320
        // picture) would only delay the next render.
        picture->frame = std::shared_ptr<const uint8_t>(target, pixels);
    } else {
        const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(stride);
        picture->pixels.reset(static_cast<uint8_t*>(std::malloc(bytes)));
        // Running out of memory skips this picture and lets the run go on.
        if (!picture->pixels) {
            LOG_WARN("ExportRenderingRoad: out of memory for %s", picture->sourcePath.c_str());
            return skip(record, RenderFailed, "no memory for the picture");
        }
        std::memcpy(picture->pixels.get(), pixels, bytes);
    }
    // Merge reads the rendered bytes, so this has to come before the target is let go. An empty
    // result is not a failure: the picture is still delivered, with its 8-bit pixels.
    if (engine.KeepsPrecision()) {
        picture->wide = WidePicture::Merge(pixels, width, height, picture->hasAlpha ? 4 : 3,
                                           static_cast<size_t>(stride), scaling.TakePreciseOutput());
        if (picture->wide.empty())
            LOG_WARN("ExportRenderingRoad: no 16-bit result for %s: its bytes are widened",
                     currentPath.c_str());
    }
    picture->nameInfo = nameInfoFor(PairF(width, height));
    // Drops this road's own reference before the hand-over. A shared frame still keeps the image
    // alive, while a copied picture no longer needs it.
    target.reset();
    return engine.mWriter->pushData(picture);
}

bool ExportRenderingRoad::skipUnrendered(const ExportPictures::PictureRecord& record,
                                         const std::shared_ptr<Resource>& resource) {
    // A stop can also leave the target empty, and then nothing is reported against the picture.
    if (engine.stopFlag) return false;
    LOG_WARN("ExportRenderingRoad: hostImagePtr->data null.");
    engine.iPlayerZELQ->WaitUntilIdle();
    // The source may have gone since it was collected, or no longer be the picture that was added,
    // or no picture at all: named as the group road names it.
    const bool missing = !FileOperations::Exists(currentPath);
    // The lock covers only the list of missing files and ends with this block, before skip goes on
    // to report the failure.
    if (missing) {
        std::lock_guard<std::mutex> lock(engine.mFailureMutex);
        engine.mMissingFiles.push_back(currentPath);
    }
    // Code and text start as the general answer, which stands unless Problem finds a closer one
    // for a source that still exists.
    PictureOutputError code = missing ? SourceNotFound : RenderFailed;
    std::string why = missing ? "the file is missing" : "rendering gave no picture";
    if (!missing) ExportSource::Problem(resource, code, why);
    return skip(record, code, why);
}

// Reports the picture and also sends the writer a record without pixels, marked as skipped,
// because the writer's total was set from all collected pictures. True means the writer took it
// and the next picture can begin.
bool ExportRenderingRoad::skip(const ExportPictures::PictureRecord& record, PictureOutputError code,
                               const std::string& why) {
    engine.reportFailure(record.cell, currentPath, code, why);
    auto skipped = std::make_shared<PictureOutputThread::Data>();
    skipped->cell = record.cell;
    skipped->sourcePath = currentPath;
    skipped->errorInfo = code;
    skipped->skipped = true;
    return engine.mWriter->pushData(skipped);
}

// For failures that end the run. It does not stop the loop itself: the caller must return false
// afterwards.
void ExportRenderingRoad::endWith(PictureOutputError code, const std::string& why) {
    engine.reportFailure(current, currentPath, code, why);
    engine.pushError(code);
}

// Everything but the size comes from the run's settings, so names within a run differ here only by
// resolution. The size is cut to whole numbers, the planned one for the announcement and the
// rendered one for a finished picture.
ExportNameInfo ExportRenderingRoad::nameInfoFor(const PairF& outSize) const {
    ExportNameInfo info;
    info.setNameCustomText(engine.mCustomText);
    info.setNameStyle(engine.mStyle);
    info.setNameScale(engine.targetScaleRatio);
    info.setNameResolution(PairF(outSize.x.ToInt(), outSize.y.ToInt()));
    info.setName2pass(engine.mTwoPassStyle);
    if (engine.mFaceEnhance)
        info.setNameFaceEnhance(engine.mFaceEnhanceMode);
    else
        info.setNameFaceEnhanceText("");
    return info;
}
