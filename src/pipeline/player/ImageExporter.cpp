/*
 * Ends a pass by turning the rendered picture into a new host image on the export record. Before
 * the last step this is a raw file, which ImageDecoder reads when the record comes round again; at
 * the last step the pixels go into the host image itself. Failures are noted on the record, and
 * the host image is set in either case.
 */
#include "src/pipeline/player/ImageExporter.h"

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/Resource.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/ImageAIFrame.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/ImageAITask.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Md5.h"

ImageExporter::ImageExporter() : Pipeline::Processor("ImageExporter", 2) {
    device = GlobalOpenGL::Instance().AcquireDevice("ImageExporter", true);
}

ImageExporter::~ImageExporter() {
    Shutdown();
    if (device) device->Recycle();
}

// Returns the frame it was given; the result travels in the record's `image`, not in the frame.
std::shared_ptr<Pipeline::Frame> ImageExporter::ProcessFrame(const std::shared_ptr<Pipeline::Task>& task,
                                                             const std::shared_ptr<Pipeline::Frame>& frame) {
    auto aiTask = std::dynamic_pointer_cast<ImageAITask>(task);
    auto aiFrame = std::dynamic_pointer_cast<ImageAIFrame>(frame);
    if (!aiTask || !aiFrame || !aiFrame->resource) return nullptr;
    const std::shared_ptr<ExportResource> record = aiFrame->resource;
    const std::string fullPath = record->resource ? record->resource->GetFullPath() : std::string();
    LOG_INFO("ImageExporter Res: %s, Stage: %d/%d", fullPath.c_str(), record->step, record->lastStep);
    auto out = HostImage::Create(nullptr, "");
    if (record->step < record->lastStep) {
        auto picture = std::dynamic_pointer_cast<CVFrame>(aiFrame->image);
        std::shared_ptr<cv::Mat> mat = picture && picture->HasMat() ? picture->GetMat() : nullptr;
        if (mat && !mat->empty()) {
            // The step is part of the name, so the passes of one picture write to different files:
            // path "a.jpg" gives "a.jpg_0" and then "a.jpg_1" as the text to hash.
            const std::string text = fullPath + "_" + std::to_string(record->step);
            const std::string key = Md5HexUpper(text.data(), text.size());
            // The path comes back empty when nothing was written, for example for lack of room or
            // a pixel type the raw format does not take.
            const std::string path = ImageCacheStore::WriteRawImage(key, mat);
            // The stride has no row gaps, as the raw file stores none: 1000 pixels with 3 channels
            // give 3000 bytes.
            out->SetFile(mat->channels() != 3 ? 1 : 0, path, mat->cols, mat->rows,
                         mat->cols * mat->channels(), 0);
            if (path.empty())
                record->Fail(ExportResource::Failure::Processing,
                             "the intermediate picture could not be stored");
        } else {
            out->Reset(true);
            // An earlier stage may have noted a more exact reason, which this general one must not
            // replace.
            if (!record->Failed())
                record->Fail(ExportResource::Failure::Processing, "no intermediate picture");
        }
    } else {
        ImageAIProcessor::ExportImage(aiFrame->image, out);
        uint8_t* pixels = nullptr;
        int format = 0, width = 0, height = 0, stride = 0;
        // Asked only to learn whether pixels arrived; the format and the sizes are not used
        // further.
        out->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr);
        if (!pixels && !record->Failed())
            record->Fail(ExportResource::Failure::Processing, "no finished picture");
    }
    record->image = out;
    return aiFrame;
}
