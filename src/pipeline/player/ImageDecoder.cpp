/*
 * Turns an export record into a frame with its pixels loaded, as input for the rendering stage.
 * ProcessFrame chooses by the record's state: a host image left there is read back from its file
 * and released, otherwise DecodeSource decodes the record's resource. Failures to decode travel as
 * data, not exceptions: DecodeSource marks the record with a reason and returns null, and the
 * frame goes on with an empty picture. The record is shared by the stages, so its image, step and
 * failure carry over from one pass to the next.
 */
#include "src/pipeline/player/ImageDecoder.h"

#include <exception>

#include <opencv2/core.hpp>

#include "src/ai/face/FaceEnhancer.h"
#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/Resource.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/ImageAIFrame.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/ImageAITask.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

ImageDecoder::ImageDecoder(ImageCacheStore* imageStore)
    : Pipeline::Processor("ImageDecoder For Export", 2), store(imageStore) {
    device = GlobalOpenGL::Instance().AcquireDevice("ImageDecoder For Export", true);
}

ImageDecoder::~ImageDecoder() {
    // Shutdown comes before the device is given back, so the processor is stopped while its device
    // is still held.
    Shutdown();
    if (device) device->Recycle();
}

std::shared_ptr<Pipeline::Frame> ImageDecoder::ProcessFrame(const std::shared_ptr<Pipeline::Task>& task,
                                                            const std::shared_ptr<Pipeline::Frame>& frame) {
    auto aiTask = std::dynamic_pointer_cast<ImageAITask>(task);
    auto aiFrame = std::dynamic_pointer_cast<ImageAIFrame>(frame);
    if (!aiTask || !aiFrame || !aiFrame->resource) return nullptr;
    const std::shared_ptr<ExportResource>& record = aiFrame->resource;
    std::shared_ptr<VideoFrame> picture;
    bool fromSource = false;
    if (record->image) {
        if (!record->image->IsReady()) {
            LOG_ERROR("ImageDecoder Error: host image is not ready.");
            CHECK_FATAL(false, "ImageDecoder Error: host image is not ready.");
        }
        std::unique_ptr<GLEnvironment> scope;
        if (device) scope = std::make_unique<GLEnvironment>(device);
        // The path is copied while the host image is still held, because the image is dropped
        // below and the file may be removed after that.
        const std::string path = record->image->GetFilePath();
        std::shared_ptr<cv::Mat> mat = path.empty() ? nullptr : ImageCacheStore::ReadRawImage(path);
        if (!mat || mat->empty()) {
            LOG_ERROR("Got wrong host image for ImageDecoder.");
            CHECK_FATAL(false, "Got wrong host image for ImageDecoder.");
        }
        picture = CVFrame::Create(mat);
        // Dropping the image makes the file a one-time input: if this record came back without a
        // new image, its source would be decoded instead.
        record->image.reset();
        // An intermediate result is read once; a cached preview result stays for the preview.
        if (record->step < record->lastStep) FileOperations::Remove(path);
    } else {
        picture = DecodeSource(record);
        fromSource = true;
    }
    // The face pass after the scaling weighs each face by how degraded the source shows it: it gets
    // the source beside the scaled picture (alone, it would measure the enlarged face).
    std::shared_ptr<VideoFrame> origin;
    const auto face = std::dynamic_pointer_cast<FaceEnhancer>(record->effect);
    if (picture && face && face->GetAfterProcess()) {
        // A pass whose picture is the source itself reads it once.
        origin = fromSource ? picture : DecodeSource(record);
        // Without the source the face pass has no reference, so the loaded picture is given up as
        // well. DecodeSource has already failed the record by then, and the renderer passes an
        // empty picture through.
        if (!origin) picture.reset();
    }
    auto out = MakeImageAIFrame();
    out->resource = record;
    out->image = picture;
    out->origin = origin;
    return out;
}

std::shared_ptr<CVFrame> ImageDecoder::DecodeSource(const std::shared_ptr<ExportResource>& record) {
    std::shared_ptr<CVFrame> picture;
    std::string reason;
    bool changed = false;
    try {
        // The cast also yields null for a frame that is not a CVFrame. Nothing is thrown then, so
        // the reason stays empty until the fallback text below fills it.
        picture = std::dynamic_pointer_cast<CVFrame>(ImageAIProcessor::DecodeResource(device, record->resource));
    } catch (const PictureRefusal& e) {
        LOG_WARN("ImageDecoder: %s", e.what());
        changed = e.GetKind() == PictureRefusal::Changed;
        reason = e.what();
    } catch (const std::exception& e) {
        // A vanished or unreadable source is this picture's failure, not the group's.
        LOG_WARN("ImageDecoder: %s", e.what());
        reason = e.what();
    }
    if (!picture) {
        LOG_ERROR("ImageDecoder decode failed, stage: %d/%d", record->step, record->lastStep);
        const std::string path = record->resource ? record->resource->GetFullPath() : std::string();
        // The missing file is tested first and wins over the other causes: a source refused as
        // changed and gone by the time of this check is reported as SourceMissing, not
        // SourceChanged.
        if (path.empty() || !FileOperations::Exists(path)) {
            record->Fail(ExportResource::Failure::SourceMissing, "the source file is missing: " + path);
        } else if (changed) {
            record->Fail(ExportResource::Failure::SourceChanged, reason);
        } else {
            if (reason.empty()) reason = "no decoder read the picture";
            record->Fail(ExportResource::Failure::SourceUnreadable, reason);
        }
    }
    return picture;
}
