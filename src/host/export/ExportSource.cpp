/*
 * Reads what an export needs to know about one picture's source and keeps no state between calls.
 * ResourceOf leads from an image-list entry to the resource that the other functions take. Without
 * a resource the path is empty, the size 0 x 0 and the sample matrix empty, so a caller has to
 * test for those values.
 */
#include "src/host/export/ExportSource.h"

#include <exception>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/Logging.h"

std::shared_ptr<Resource> ExportSource::ResourceOf(const std::shared_ptr<ProjectResource>& cell) {
    if (!cell) return nullptr;
    auto pack = cell->GetPackResource();
    return pack ? pack->GetResource() : nullptr;
}

std::string ExportSource::PathOf(const std::shared_ptr<Resource>& resource) {
    return resource ? resource->GetFullPath() : std::string();
}

PairF ExportSource::PlanningSize(const std::shared_ptr<Resource>& resource) {
    auto stream = resource ? resource->GetVideoStream() : nullptr;
    if (!stream) return PairF(0, 0);
    // A 1920 x 1080 stream with rotate 270 plans as 1080 x 1920: 270 % 90 is 0 and 270 % 180 is
    // 90. Rotations of 0 and 180 keep the stored order, and so does 45, which is no quarter turn.
    if (stream->rotate % 90 == 0 && stream->rotate % 180 != 0) return PairF(stream->height, stream->width);
    return PairF(stream->width, stream->height);
}

cv::Mat ExportSource::WideSamples(const std::shared_ptr<Resource>& resource) {
    if (!std::dynamic_pointer_cast<OpenCVResource>(resource)) return {};
    try {
        if (const std::shared_ptr<cv::Mat> picture = OpenCVResource::DecodeWideImage(resource)) {
            LOG_INFO("ExportPictures: %s stores 16-bit samples; the enlargement starts from them.",
                     resource->GetFullPath().c_str());
            // The returned cv::Mat shares the counted pixel buffer, so the samples outlive
            // `picture`.
            return *picture;
        }
    } catch (const std::exception& e) {
        LOG_WARN("ExportPictures: the 16-bit samples of %s cannot be read (%s); its bytes are used.",
                 resource->GetFullPath().c_str(), e.what());
    }
    return {};
}

void ExportSource::Problem(const std::shared_ptr<Resource>& resource, PictureOutputError& code,
                           std::string& why) {
    try {
        // The picture is decoded again just to learn the reason; the result itself is dropped.
        if (!ImageAIProcessor::DecodeResource(nullptr, resource)) {
            code = SourceUnreadable;
            why = "no decoder read the picture";
        }
    } catch (const PictureRefusal& e) {
        code = e.GetKind() == PictureRefusal::Changed ? SourceChanged : SourceUnreadable;
        why = e.what();
    } catch (const std::exception& e) {
        code = SourceUnreadable;
        why = e.what();
    }
}
