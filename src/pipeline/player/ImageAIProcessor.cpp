/*
 * Takes one picture from its resource to finished pixels. DecodeAndStore fills a DecodeResult from
 * the store or a fresh decode; ProcessPreview then either runs the item's effects over it or
 * shrinks it, and ExportImage passes pixels to a HostImage. RenderEffect and RenderText apply a
 * single effect or the text layers outside that path. Between steps a picture is a host-memory
 * CVFrame, and MatOf returning null is how a missing one is noticed. Work on the device happens
 * inside a GLEnvironment scope that has to outlive the frames drawn in it, so results are read
 * back to host memory before it closes.
 */
#include "src/pipeline/player/ImageAIProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/DecodeFlags.h"
#include "src/model/effectmodel/Effect.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/gl/frames/FilteringProgress.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/IDecoder.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/OpenCVInstance.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/SourceFrameQueue.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/decoders/heic/HEICResource.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/raw/RawImageResource.h"
#include "src/decoders/image/StillImageResource.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/MakeFFmpegDecoderSettings.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/effects/imagerenderer/FFmpegImageRendererResource.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The side of the windows a picture larger than a texture gets its text layers drawn in, and the
// margin drawn around each and dropped: what a layer's edge effects (shadow, glow) reach across a
// window's border.
constexpr int kTextWindowSide = 4096;
constexpr int kTextWindowMargin = 64;

// Null for a null frame, for a frame of another class and for a CVFrame without pixels, so callers
// need one test for all three. The matrix is shared with the frame, not copied: writing through
// it, as the flip in DecodeMediaImage does, changes the frame itself.
std::shared_ptr<cv::Mat> MatOf(const std::shared_ptr<VideoFrame>& frame) {
    auto image = std::dynamic_pointer_cast<CVFrame>(frame);
    return image && image->HasMat() ? image->GetMat() : nullptr;
}

// Unlocks an AI effect however its filter run ends.
class EffectLock {
public:
    // Accepts null because RunEffectChain passes the result of a cast, which is null for an effect
    // that is not an AI effect; such an effect runs without a lock.
    explicit EffectLock(VideoAIEffect* effect) : effect(effect) {
        if (effect) effect->Lock();
    }
    ~EffectLock() {
        if (effect) effect->Unlock();
    }
    // A copy would unlock the same effect a second time when it is destroyed.
    EffectLock(const EffectLock&) = delete;
    EffectLock& operator=(const EffectLock&) = delete;

private:
    // Not owned: the caller's shared pointer has to outlive the lock, as it does in the body of
    // the chain's loop.
    VideoAIEffect* effect;
};

}  // namespace

DecodeResult ImageAIProcessor::DecodeAndStore(GLDevice* device, ImageCacheStore* store, const RenderItem& item,
                                              bool exporting, bool clearCache, bool needSource) {
    DecodeResult result;
    result.item = item;
    // An export never takes a stored result of a file that has changed since it was added.
    if (exporting) {
        if (const auto still = std::dynamic_pointer_cast<StillImageResource>(item.resource))
            still->CheckUnchanged();
    }
    if (store) result = clearCache ? store->ClearResourceCache(item) : store->SearchTarget(item, !exporting);
    // A stored target is complete only when the last effect of the current chain made it. With
    // effects A and B and a target stored after A, B still has to run and takes the decoded source
    // as its second input, so the source is needed too. An emptied chain also makes the target
    // stale, since no effect should show any more.
    bool stale = false;
    if (result.target && item.attribute) {
        const auto chain = item.attribute->GetRenderEffects();
        stale = chain.empty() || result.cachedEffectId != chain.back()->GetId();
    }
    // Decoding is skipped when the store already gave a source, or when its target is complete and
    // the caller did not ask for the source.
    if (!result.source && (!result.target || stale || needSource)) {
        auto frame = DecodeResource(device, item.resource);
        // A failed decode leaves the source empty, but whatever target the store found is still
        // returned, so callers have to test the two separately.
        if (!frame) return result;
        result.source = frame;
        LOG_INFO("Decode success");
        // Sources decoded for an export are not put in the store; later previews find just those
        // that previews decoded.
        if (!exporting && store && item.resource) store->StoreSource(item.resource->GetUuid(), frame);
        LOG_INFO("Storage success");
    }
    return result;
}

std::shared_ptr<VideoFrame> ImageAIProcessor::DecodeResource(GLDevice* device,
                                                             const std::shared_ptr<Resource>& resource) {
    // Tested before the still classes because this path needs the device to draw the picture,
    // while the still decoders take the resource alone.
    if (std::dynamic_pointer_cast<FFmpegResource>(resource)) return DecodeMediaImage(device, resource);
    const auto still = std::dynamic_pointer_cast<StillImageResource>(resource);
    if (!still) return nullptr;
    std::shared_ptr<VideoFrame> picture;
    if (std::dynamic_pointer_cast<OpenCVResource>(resource))
        picture = OpenCVResource::DecodeImage(resource);
    else if (std::dynamic_pointer_cast<RawImageResource>(resource))
        picture = RawImageResource::DecodeImage(resource);
    else if (std::dynamic_pointer_cast<HEICResource>(resource))
        picture = HEICResource::DecodeImage(resource);
    // The picture must come from the file as it was added, also when another picture of the same
    // size took its place: checked once it is read, so a file replaced before or while it was read
    // is refused. A file no decoder reads any more keeps that reason.
    if (picture) still->CheckUnchanged();
    return picture;
}

// Asks the decoder for the single time 0, takes one frame from the queue, draws it through the
// image renderer and reads it back. The result stays empty when no device is given, even if
// decoding worked, because the drawing step needs one.
std::shared_ptr<VideoFrame> ImageAIProcessor::DecodeMediaImage(GLDevice* device,
                                                               const std::shared_ptr<Resource>& resource) {
    if (!resource || resource->GetFullPath().empty()) return nullptr;
    std::shared_ptr<IDecoder> decoder = resource->CreateDecoder();
    std::shared_ptr<VideoStream> stream = resource->GetVideoStream();
    if (!decoder || !stream) return nullptr;
    std::shared_ptr<FileHandle> handle = resource->CreateFileHandle(stream->index);
    auto queue = std::make_shared<SourceFrameQueue>(2);
    std::shared_ptr<FFmpegDecoderSettings> settings = MakeFFmpegDecoderSettings();
    settings->hwDec = 4;
    settings->maxDecodeResRefProject = false;
    settings->graphicsMMP = false;
    DecodeFlags flags;
    flags.mode = 0;
    flags.interrupt = true;
    int owner = 0;
    // The range starts and ends at 0, so one picture is requested rather than a stretch of video.
    // The queue must exist before this call, and the Pop below takes what the decoder put in it.
    decoder->Decode(&owner, resource, handle, settings, queue, {{TimeKey(0.0), TimeKey(0.0)}}, flags);
    std::shared_ptr<MediaFrame> popped = queue->Pop(nullptr);
    // An end marker in place of a picture means the decoder had nothing to give; it is treated
    // like an empty pop.
    auto frame = popped && !popped->IsEndMarker() ? std::dynamic_pointer_cast<VideoFrame>(popped) : nullptr;
    std::shared_ptr<VideoFrame> result;
    if (frame && device) {
        GLEnvironment scope(device);
        // Ties the decoded frame to the scope, which has to stay open until the drawn picture has
        // been read back below.
        scope.Keep(frame);
        // Orientation, aspect ratio and colour parameters are set on the frame before it is drawn,
        // because the renderer gets no other description of the stream than the frame and the
        // info.
        frame->SetOrientation(stream->rotate, stream->vflip);
        // The cast keeps the fraction (1920 by 1080 gives about 1.78, not 1), and the height test
        // avoids a division by zero for a stream that reports no size.
        if (stream->height > 0) frame->SetAspectRatio(static_cast<double>(stream->width) / stream->height);
        frame->SetColorParameter(stream->colorParams.get());
        frame->SyncTexture(device);
        auto info = std::make_shared<VideoUniversalInfo>(&scope);
        const std::pair<int, int> size{frame->GetWidth(), frame->GetHeight()};
        info->canvasSize = info->renderSize = info->outputSize = size;
        std::shared_ptr<CVFrame> host = CVFrame::FromVideoFrame(device, RenderMediaFrame(info, frame));
        // The renderer draws four channels; without alpha in the stream the fourth carries
        // nothing, so it is dropped and later steps see an ordinary three-channel picture.
        if (host && MatOf(host) && !stream->alpha && MatOf(host)->channels() == 4) {
            cv::cvtColor(*MatOf(host), *MatOf(host), cv::COLOR_BGRA2BGR);
        }
        // The renderer only turns; a mirror before the turn is, after it, a mirror across the same
        // axis for a half turn and across the other one for a quarter turn.
        const auto media = std::dynamic_pointer_cast<FFmpegVideoStream>(stream);
        if (host && MatOf(host) && media && media->mirror) {
            // Adding 360 keeps the remainder positive for negative angles: -90 becomes 270, and
            // 270 % 180 is 90, a quarter turn; 180 becomes 540, and 540 % 180 is 0, a half turn.
            // In cv::flip, 0 swaps top and bottom and 1 swaps left and right.
            const bool quarter = ((stream->rotate % 360) + 360) % 180 != 0;
            cv::flip(*MatOf(host), *MatOf(host), quarter ? 0 : 1);
        }
        result = host;
    }
    // Reached with or without a picture, so the queue is stopped on every path that created it.
    queue->SetRunning(false);
    return result;
}

// Feeds each effect the output of the one before, with the decoded source beside it. `current` is
// replaced as the chain advances, so on return it holds the last output. `resumeId` is cleared
// once its effect is met; if no effect has that id, every effect is skipped and `current` stays as
// it came in.
bool ImageAIProcessor::RunEffectChain(const std::shared_ptr<VideoUniversalInfo>& info, ImageCacheStore* store,
                                      const RenderItem& item, const std::shared_ptr<VideoFrame>& origin,
                                      std::shared_ptr<VideoFrame>& current, std::string& resumeId,
                                      std::string* errorText) {
    if (!item.attribute || !MatOf(current)) return false;
    const auto effects = item.attribute->GetRenderEffects();
    // Progress is divided among the AI effects alone; other effects do not get a share of their
    // own.
    const auto stages = static_cast<int32_t>(std::count_if(effects.begin(), effects.end(), [](const auto& effect) {
        return std::dynamic_pointer_cast<VideoAIEffect>(effect) != nullptr;
    }));
    FilteringProgress progress(info, stages);
    bool result = true;
    int32_t seen = 0;
    for (const auto& effect : effects) {
        // Taken before `seen` grows, so the first AI effect gets stage 0. Skipped effects are
        // counted as well: in a chain of two AI effects resumed after the first, the second still
        // reports as stage 1 of 2.
        auto stageInfo = progress.MakeStageInfo(seen);
        auto aiEffect = std::dynamic_pointer_cast<VideoAIEffect>(effect);
        if (aiEffect) ++seen;
        if (!resumeId.empty()) {
            if (effect->GetId() == resumeId) resumeId.clear();
            continue;
        }
        // Sizes are read again for each effect because an earlier one, such as an enlargement, may
        // have changed the picture's dimensions.
        auto input = MatOf(current);
        if (stageInfo && input) {
            const std::pair<int, int> size{input->cols, input->rows};
            stageInfo->canvasSize = stageInfo->renderSize = stageInfo->outputSize = size;
        }
        // Built before `current` is pointed at the new output; this list then keeps the input
        // picture alive while the effect reads it.
        const std::vector<std::shared_ptr<VideoFrame>> inputs{current, origin};
        std::shared_ptr<VideoFrame> output = CVFrame::Create();
        current = output;
        bool ok = false;
        {
            // The inner braces end the lock right after the filter, so the store is written with
            // the effect already unlocked.
            EffectLock lock(aiEffect.get());
            ok = effect->filter(stageInfo ? stageInfo : info, nullptr, inputs, output);
        }
        if (ok) {
            // Storing after each success lets a later run resume from the last finished effect
            // instead of starting over.
            if (store) store->StoreTarget(item, effect, output);
            continue;
        }
        // The failure is remembered, so the run reports false even when later effects succeed.
        result = false;
        if (aiEffect && errorText) {
            *errorText = aiEffect->GetLastError();
            return false;
        }
    }
    return result;
}

void ImageAIProcessor::ExportImage(const std::shared_ptr<VideoFrame>& frame, const std::shared_ptr<HostImage>& hostImage) {
    if (!hostImage) return;
    auto mat = MatOf(frame);
    if (!mat) {
        LOG_WARN("Exporting got invalid image.");
        // The host image is reset rather than left untouched, so pixels from an earlier export
        // cannot be taken for this one.
        hostImage->Reset(true);
        return;
    }
    const int channels = mat->channels();
    if (channels != 3 && channels != 4) {
        LOG_ERROR("ExportImage: Wront mat channels.");
        CHECK_FATAL(false, "ExportImage: %d channels", channels);
    }
    // A whole 8-bit picture is handed over as it is: the host image holds the frame's memory (its
    // reference keeps the super-resolution cache from writing into it again), and the writers read
    // it in place. A copy here held the finished picture twice at the export's peak (490 MB more
    // for a 34000 x 4800 result).
    if (mat->depth() == CV_8U && mat->isContinuous()) {
        hostImage->SetPixelsHeld(std::make_shared<cv::Mat>(*mat), 0);
        LOG_INFO("ImageAIProcessor::ExportImage successfully.");
        return;
    }
    // Row by row: a picture cut from a larger one is not continuous.
    const size_t rowBytes = static_cast<size_t>(mat->cols) * channels * mat->elemSize1();
    auto* pixels = static_cast<uint8_t*>(std::malloc(rowBytes * mat->rows));
    CHECK_FATAL(pixels != nullptr, "ExportImage: out of memory");
    // ptr(row) follows the matrix's own stride, which may be longer than the packed row; one copy
    // of the whole block would carry over bytes from outside the picture.
    for (int row = 0; row < mat->rows; ++row) std::memcpy(pixels + row * rowBytes, mat->ptr(row), rowBytes);
    hostImage->SetPixels(channels == 4 ? 1 : 0, pixels, mat->cols, mat->rows, static_cast<int>(rowBytes), 0);
    LOG_INFO("ImageAIProcessor::ExportImage successfully.");
}

// One factor, measured on the target when there is one and on the source otherwise, scales both
// frames. An 8192 by 4096 target gives 0.5 and becomes 4096 by 2048; a source of half that size is
// halved as well, so the ratio between the two is kept.
void ImageAIProcessor::LimitPreviewSize(bool skip, DecodeResult& result) {
    if (skip) return;
    auto mat = MatOf(result.target ? result.target : result.source);
    if (!mat) return;
    const int longest = std::max(mat->cols, mat->rows);
    if (longest < kPreviewLimit) return;
    const ValueKey factor(static_cast<double>(kPreviewLimit) / longest);
    result.source = ResizeFrame(factor, result.source);
    result.target = ResizeFrame(factor, result.target);
}

std::shared_ptr<VideoFrame> ImageAIProcessor::ResizeFrame(const ValueKey& factor,
                                                          const std::shared_ptr<VideoFrame>& frame) {
    auto mat = MatOf(frame);
    if (!mat) return frame;
    const int width = ValueKey(mat->cols * factor.value).ToInt();
    const int height = ValueKey(mat->rows * factor.value).ToInt();
    // A very long, thin picture can lose its short side to the scaling; it is returned at full
    // size, since cv::resize does not accept an empty size.
    if (width <= 0 || height <= 0) return frame;
    auto resized = std::make_shared<cv::Mat>();
    cv::resize(*mat, *resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return CVFrame::Create(resized);
}

std::shared_ptr<Effect> ImageAIProcessor::ImageRendererEffect() {
    // A function-local static is initialised once even when several threads arrive together, and
    // every later call shares the same effect.
    static const std::shared_ptr<Effect> effect = [] {
        auto resource = std::make_shared<FFmpegImageRendererResource>();
        return resource->CreateEffect(BlockDuration::Create(TimeKey(5000.0), false, nullptr));
    }();
    return effect;
}

void ImageAIProcessor::InstallImageRenderer() {
    // Does nothing when the installed instance is of another class. The factory makes a new
    // resource at each call, unlike the shared effect above.
    if (auto bridge = std::dynamic_pointer_cast<OpenCVInstance>(OpenCVInstance::Instance())) {
        bridge->SetRendererFactory([] { return std::make_shared<FFmpegImageRendererResource>(); });
    }
}

std::shared_ptr<VideoFrame> ImageAIProcessor::RenderMediaFrame(const std::shared_ptr<VideoUniversalInfo>& info,
                                                               const std::shared_ptr<VideoFrame>& frame) {
    // Falling back to the input lets the caller go on to the read-back with the frame as decoded.
    // The info's sizes have to be set before this call, as DecodeMediaImage does.
    if (!info || !info->environment) return frame;
    auto effect = ImageRendererEffect();
    auto output = info->environment->CreateFrame(PairF(0.0, 0.0));
    if (!output) return frame;
    return effect->filter(info, nullptr, {frame}, output) ? output : frame;
}

bool ImageAIProcessor::ProcessPreview(const std::function<void(double)>& progress, GLDevice* device,
                                      ImageCacheStore* store, const RenderItem& item, bool exporting, bool render,
                                      DecodeResult& result, std::string* errorText,
                                      std::shared_ptr<WindowFocus> focus) {
    if (!device) return false;
    GLEnvironment scope(device);
    auto info = std::make_shared<VideoUniversalInfo>(&scope);
    info->videoStream = item.resource ? item.resource->GetVideoStream() : nullptr;
    info->progress = progress;
    info->windowFocus = std::move(focus);
    info->quality = exporting ? 1 : 0;
    bool ok = true;
    if (render || exporting) {
        // Without a cached target the chain starts from the source. Both pointers then share one
        // picture, which is fine because the chain replaces the target pointer with new frames and
        // leaves the source pointer alone.
        if (!result.target) result.target = result.source;
        // A copy, because the chain clears the id it is given; the result keeps naming the effect
        // its cached target came from.
        std::string resumeId = result.cachedEffectId;
        // An export passes no store, so its intermediate pictures are not cached.
        ok = RunEffectChain(info, exporting ? nullptr : store, item, result.source, result.target, resumeId,
                            errorText);
        if (!exporting) {
            // The model is released after a preview run, whether or not the chain succeeded; an
            // export leaves it loaded.
            if (auto* host = dynamic_cast<ImageAI*>(&ImageAI::Instance())) host->ReleaseModel();
        }
    } else {
        LimitPreviewSize(false, result);
    }
    return ok;
}

std::shared_ptr<VideoFrame> ImageAIProcessor::RenderEffect(GLDevice* device, const std::shared_ptr<Effect>& effect,
                                                           const std::shared_ptr<Resource>& resource,
                                                           const std::shared_ptr<VideoFrame>& frame,
                                                           const std::shared_ptr<OutputQueue>& queue,
                                                           const std::shared_ptr<ExportResource>& exportResource,
                                                           const std::shared_ptr<VideoFrame>& origin) {
    // Unlike RunEffectChain, this hands the caller a new picture or null and leaves the input
    // pointer unchanged, so the caller decides what a failed effect means.
    auto mat = MatOf(frame);
    if (!mat || !effect || !device) return nullptr;
    GLEnvironment scope(device);
    scope.Keep(frame);
    auto info = std::make_shared<VideoUniversalInfo>(&scope);
    info->videoStream = resource ? resource->GetVideoStream() : nullptr;
    info->canvasSize = info->renderSize = info->outputSize = {mat->cols, mat->rows};
    info->quality = 1;  // the group export's render
    if (queue) {
        // The callback holds the queue weakly, so a stored callback does not keep it alive;
        // progress that arrives after the queue is gone is dropped. The export record is held
        // strongly and stays valid for the report.
        std::weak_ptr<OutputQueue> weakQueue = queue;
        info->progress = [weakQueue, exportResource](double value) {
            if (auto target = weakQueue.lock()) target->OnProgress(value, exportResource);
        };
    }
    std::shared_ptr<VideoFrame> output = CVFrame::Create();
    std::vector<std::shared_ptr<VideoFrame>> inputs{frame};
    // The second input is added only when given, so an effect called without an origin sees a list
    // of one.
    if (origin) {
        scope.Keep(origin);
        inputs.push_back(origin);
    }
    if (!effect->filter(info, nullptr, inputs, output)) {
        LOG_WARN("RenderEffect: Filter Failed.");
        return nullptr;
    }
    return output;
}

// Has two modes. With `hostFrames` the picture is uploaded, drawn on and read back; otherwise the
// frame must already have a texture, and a texture frame is returned. Offset and scale tell the
// text effects which part of the whole picture this frame covers, which is how a window gets its
// share of a layer.
std::shared_ptr<VideoFrame> ImageAIProcessor::RenderText(
    GLDevice* device, GLEnvironment& environment,
    const std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>>& blocks, bool hostFrames,
    std::shared_ptr<VideoFrame> frame, PairF offset, PairF scale, ValueKey zoom) {
    if (!blocks || blocks->empty()) return frame;
    LOG_INFO("ImageAIProcessor::RenderText 1");
    if (hostFrames) {
        auto image = std::dynamic_pointer_cast<CVFrame>(frame);
        // A picture enlarged on the host may be larger than any texture: it is drawn on in windows.
        const std::shared_ptr<cv::Mat> mat = image ? image->GetMat() : nullptr;
        const int limit = GetMaxTextureSize();
        if (mat && (mat->cols > limit || mat->rows > limit)) {
            // The window side never exceeds the texture limit, so the RenderText call made for
            // each window takes the direct path below and does not split again.
            auto drawn = RenderTextInWindows(device, blocks, image, std::min(limit, kTextWindowSide));
            if (!drawn) LOG_ERROR("RenderText: a window of the %dx%d picture could not be drawn on.", mat->cols,
                                  mat->rows);
            return drawn;
        }
        frame = image ? VideoFrame::FromCVFrame(device, image) : nullptr;
        if (!frame) {
            LOG_ERROR("RenderText got none frame.");
            return nullptr;
        }
    } else if (!frame || !frame->HasTexture()) {
        LOG_ERROR("RenderText got none texture.");
        return nullptr;
    }
    environment.Keep(frame);
    LOG_INFO("ImageAIProcessor::RenderText 2");
    auto info = std::make_shared<VideoUniversalInfo>(&environment);
    info->zoom = zoom;
    info->offset = offset;
    info->scale = scale;
    // The frame is passed by reference and replaced after each layer, so later blocks are drawn
    // over earlier ones.
    for (const auto& block : *blocks) {
        if (!block) continue;
        if (auto attribute = block->GetAttribute("TextAttribute")) ProcessTextAttribute(info, frame, attribute);
    }
    LOG_INFO("ImageAIProcessor::RenderText 3");
    if (!hostFrames) return frame;
    std::shared_ptr<CVFrame> result = frame ? CVFrame::FromVideoFrame(device, frame) : nullptr;
    if (!result) {
        LOG_ERROR("RenderText: Texture download failed.");
        CHECK_FATAL(false, "RenderText: no frame to download");
    }
    // Released only after the read-back, which needs the texture's contents.
    frame->ReleaseTexture();
    LOG_INFO("ImageAIProcessor::RenderText E");
    return result;
}

std::shared_ptr<CVFrame> ImageAIProcessor::RenderTextInWindows(
    GLDevice* device, const std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>>& blocks,
    const std::shared_ptr<CVFrame>& picture, int windowSide) {
    const std::shared_ptr<cv::Mat> source = picture ? picture->GetMat() : nullptr;
    if (!device || !source || source->empty()) return nullptr;
    const int width = source->cols, height = source->rows;
    // A quarter of the side at most goes to each margin, so small windows still advance: a side of
    // 200 gives a margin of 50 and a kept step of 100. The usual 4096 gives 64 and 3968.
    const int margin = std::min(kTextWindowMargin, windowSide / 4);
    const int inner = windowSide - 2 * margin;
    // The step of both loops; zero or less would keep them from ever ending.
    if (inner <= 0) return nullptr;
    // Windows read the picture as it was, so the result is a picture of its own, as the whole
    // picture's upload and read-back give.
    auto result = std::make_shared<cv::Mat>();
    for (int y = 0; y < height; y += inner) {
        for (int x = 0; x < width; x += inner) {
            // The kept areas cover the picture without gap or overlap. At a width of 34000 and a
            // step of 3968 there are nine columns, the last starting at 31744 and keeping 2256
            // pixels.
            const cv::Rect keep(x, y, std::min(inner, width - x), std::min(inner, height - y));
            const int x0 = std::max(0, x - margin), y0 = std::max(0, y - margin);
            // The margin is cut off at the picture's borders. The first column is drawn from 0 to
            // 4032; the second keeps 3968 to 7936 but is drawn from 3904 to 8000, a full 4096.
            const cv::Rect drawn(x0, y0, std::min(width, keep.x + keep.width + margin) - x0,
                                 std::min(height, keep.y + keep.height + margin) - y0);
            // Cloned so that the window is continuous and has memory of its own, apart from the
            // source that the next windows still read.
            auto window = CVFrame::Create(std::make_shared<cv::Mat>((*source)(drawn).clone()));
            // A scope per window: its frames are given back before the next one is made.
            GLEnvironment scope(device);
            // Fractions of the whole picture, taken from the drawn area with its margin: the
            // second column of a 34000-wide picture gets offset 3904 / 34000, about 0.115, and
            // scale 4096 / 34000, about 0.12.
            const PairF offset(ValueKey(static_cast<double>(drawn.x) / width),
                               ValueKey(static_cast<double>(drawn.y) / height));
            const PairF scale(ValueKey(static_cast<double>(drawn.width) / width),
                              ValueKey(static_cast<double>(drawn.height) / height));
            auto out = std::dynamic_pointer_cast<CVFrame>(
                RenderText(device, scope, blocks, true, window, offset, scale, ValueKey(1.0)));
            const std::shared_ptr<cv::Mat> mat = out ? out->GetMat() : nullptr;
            // The kept part is cut out by pixel position, so a window that came back in another
            // size could not be placed.
            if (!mat || mat->cols != drawn.width || mat->rows != drawn.height) return nullptr;
            // Created from the first window's type, because the read-back may differ from the
            // source in channels; later windows must match it.
            if (result->empty()) result->create(height, width, mat->type());
            if (mat->type() != result->type()) return nullptr;
            (*mat)(cv::Rect(keep.x - drawn.x, keep.y - drawn.y, keep.width, keep.height))
                .copyTo((*result)(keep));
        }
    }
    return CVFrame::Create(result);
}

void ImageAIProcessor::ProcessTextAttribute(const std::shared_ptr<VideoUniversalInfo>& info,
                                            std::shared_ptr<VideoFrame>& frame,
                                            const std::shared_ptr<MediaAttribute>& attribute) {
    if (!info || !attribute || !frame || !frame->HasTexture()) return;
    // Earlier drawing on the texture has to be finished before this layer reads it.
    frame->WaitTexture();
    const int width = frame->GetWidth();
    const int height = frame->GetHeight();
    if (width <= 0 || height <= 0) return;
    info->canvasSize = info->renderSize = info->outputSize = {width, height};
    std::shared_ptr<VideoFrame> base = frame;
    std::shared_ptr<VideoFrame> current;
    // The loop swaps before each effect, so the picture starts as the spare: the first effect draws
    // on it, and each later one on what the one before handed on.
    std::shared_ptr<VideoFrame> spare = base;
    const auto effects = attribute->GetRenderEffects();
    if (effects.empty()) LOG_ERROR("ProcessTextAttribute Error: empty effects.");
    for (const auto& effect : effects) {
        if (current) current->WaitTexture();
        // Two frames trade places: the first effect reads the picture and draws into a new frame,
        // the second reads that frame and draws into the picture's, and so on. `spare` therefore
        // holds the newest result after each pass.
        std::swap(current, spare);
        // Runs for the first effect, when the swap has left no spare; later effects reuse the two
        // frames.
        if (!spare && info->environment) spare = info->environment->CreateFrame(PairF(0.0, 0.0));
        LOG_INFO("ProcessTextAttribute Text Filter 1");
        if (!effect->filter(info, base, {current}, spare)) {
            LOG_WARN("Text rendering failed, Check-- universal: %d, background: %d, input: %d, target: %d", 1,
                     base->HasTexture() ? 1 : 0, current && current->HasTexture() ? 1 : 0,
                     spare && spare->HasTexture() ? 1 : 0);
            // The picture is still the input: it goes on (and out) without this layer.
            std::swap(current, spare);
        }
        LOG_INFO("ProcessTextAttribute Text Filter 2");
    }
    // With no effects `spare` is still the original picture, so it passes through unchanged.
    frame = spare ? spare : base;
}
