/*
 * Carries one frame through a single pass of its record and puts the result back into the same
 * frame. ResizeFrame brackets the work, fitting the picture to the record's inSize before the
 * effect and to outSize after it. With a group model the pass advances the record's step, and that
 * new value decides whether the picture is final and gets its text. A failed step leaves a null
 * image that the later steps pass along, with the record holding the reason.
 */
#include "src/pipeline/player/ImageRenderer.h"

#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/Resource.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/pipeline/player/ExportGroup.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/ImageAIFrame.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/ImageAITask.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/Logging.h"

ImageRenderer::ImageRenderer(ImageCacheStore* imageStore)
    : Pipeline::Processor("ImageRenderer For Export", 2), store(imageStore) {
    device = GlobalOpenGL::Instance().AcquireDevice("ImageRenderer For Export", true);
}

ImageRenderer::~ImageRenderer() {
    Shutdown();
    if (device) device->Recycle();
}

std::shared_ptr<VideoFrame> ImageRenderer::ResizeFrame(const std::shared_ptr<VideoFrame>& frame,
                                                       const PairF& size) {
    auto picture = std::dynamic_pointer_cast<CVFrame>(frame);
    if (!picture || !picture->HasMat() || picture->GetMat()->empty()) return nullptr;
    const std::shared_ptr<cv::Mat> mat = picture->GetMat();
    // A zero side means no size was asked for, so the same frame is returned, not a copy; callers
    // share its pixels.
    if (size.x == ValueKey(0.0) || size.y == ValueKey(0.0)) return frame;
    if (PairF(mat->cols, mat->rows) == size) return frame;
    const int width = static_cast<int>(size.x.value);
    const int height = static_cast<int>(size.y.value);
    // Truncation can bring a small side to 0: a size of 0.5 x 300 passes the zero test above but
    // becomes 0 x 300, which cv::resize would reject with an exception.
    if (width <= 0 || height <= 0) return nullptr;
    auto resized = std::make_shared<cv::Mat>();
    cv::resize(*mat, *resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return CVFrame::Create(resized);
}

std::shared_ptr<Pipeline::Frame> ImageRenderer::ProcessFrame(const std::shared_ptr<Pipeline::Task>& task,
                                                             const std::shared_ptr<Pipeline::Frame>& frame) {
    auto aiTask = std::dynamic_pointer_cast<ImageAITask>(task);
    auto aiFrame = std::dynamic_pointer_cast<ImageAIFrame>(frame);
    if (!aiTask || !aiFrame || !aiFrame->resource) return nullptr;
    const std::shared_ptr<ExportResource> record = aiFrame->resource;
    const std::string fullPath = record->resource ? record->resource->GetFullPath() : std::string();
    LOG_INFO("ImageRenderer Res: %s, Stage: %d/%d", fullPath.c_str(), record->step, record->lastStep);
    const std::shared_ptr<ModelSource> model = aiTask->group ? aiTask->group->model : nullptr;
    const std::shared_ptr<Effect> effect = record->effect;
    // The decoder has already failed the record in this case, so the frame goes on as it is and
    // the step is not advanced.
    if (!aiFrame->image) {
        LOG_WARN("ImageRenderer got empty frame.");
        return aiFrame;
    }
    std::shared_ptr<VideoFrame> image = ResizeFrame(aiFrame->image, record->inSize);
    if (model) {
        record->size = record->outSize;
        // The step counts this pass before it runs, and the test for the final picture below
        // relies on that: with lastStep 2, a record arriving at step 1 becomes 2 and gets its
        // text, while one arriving at 0 becomes 1 and stays intermediate.
        record->step += 1;
        if (!effect) {
            LOG_ERROR("ImageRenderer Error: none effect.");
            CHECK_FATAL(false, "ImageRenderer Error: none effect.");
        }
        LOG_INFO("Exporting Start loading model: %s", model->key.name.c_str());
        if (auto* host = dynamic_cast<ImageAI*>(&ImageAI::Instance())) host->LoadModel(model);
        if (auto aiEffect = std::dynamic_pointer_cast<VideoAIEffect>(effect)) {
            VideoAIEffect::Operation operation{aiEffect->GetCategory(),
                                               std::make_shared<ModelKey>(model->key), model};
            // The effect is given a list of exactly one operation, built from its own category and
            // the group's model, so the pass runs with the model loaded above. Effects of other
            // types skip this.
            aiEffect->SetModels({operation});
        }
        image = ImageAIProcessor::RenderEffect(device, effect, record->resource, image, aiTask->queue, record,
                                               aiFrame->origin);
        if (!image) record->Fail(ExportResource::Failure::Processing, "the enhancement gave no picture");
    } else if (aiTask->queue) {
        // Without a model there is no enhancement to follow, so the queue hears of completion at
        // once.
        aiTask->queue->OnProgress(1.0, record);
    }
    // A null image from a failed effect stays null here, which also keeps it out of the text step.
    image = ResizeFrame(image, record->outSize);
    if (image && record->step >= record->lastStep) {
        if (device) {
            GLEnvironment environment(device);
            image = ImageAIProcessor::RenderText(device, environment, aiTask->blocks, true, image,
                                                 PairF(0, 0), PairF(1, 1), ValueKey(1.0));
        }
        // The image was not null on entry to this block, so a null here comes from the text
        // drawing alone and does not overwrite the reason of an earlier failure.
        if (!image) {
            LOG_ERROR("ImageRenderer::RenderText failed.");
            record->Fail(ExportResource::Failure::Processing, "the text could not be drawn");
        }
    }
    aiFrame->image = image;
    return aiFrame;
}
