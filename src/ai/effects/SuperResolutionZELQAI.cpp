/*
 * Enlarges one frame per call, picking the route from the type of the first input: a memory image
 * goes straight to the image filter, and other frames are treated as textures and pass through the
 * GL helpers. Both routes end in the same image filter, which also holds the warm-up flag set
 * while the model's input size is chosen. The 16-bit exchange belongs to the memory route: a
 * caller switches keeping on and may leave a source before a pass, then collects the result after
 * it. That exchange is state shared between calls, guarded by the effect's mutex.
 */
#include "src/ai/effects/SuperResolutionZELQAI.h"

#include <cmath>
#include <utility>

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/FilteringProgress.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/TileSizeSelection.h"
#include "src/platform/egl/GLApi.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ResizeTextureToSize.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Logging.h"

namespace {
// Gives one stage of the run its own progress callback. An empty function comes back when there is
// no stage info or nobody listens, so callers must test it before calling.
std::function<void(double)> StageCallback(FilteringProgress& progress, int stage) {
    std::shared_ptr<VideoUniversalInfo> info = progress.MakeStageInfo(stage);
    if (!info || !info->progress) return nullptr;
    // The stage copy's callback reports through `progress`, which outlives the run.
    return [info](double fraction) { info->progress(fraction); };
}
}  // namespace

SuperResolutionZELQAI::SuperResolutionZELQAI(std::shared_ptr<Resource> resource, Effect* parent)
    : SuperResolutionZELQAI(std::move(resource), parent, ImageAI::Instance()) {}

// The host is held by reference, here and as an argument to the image filter, so it must outlive
// the effect. The filter is also given AIProcessingEnabled, the flag that filter() reads itself
// before starting.
SuperResolutionZELQAI::SuperResolutionZELQAI(std::shared_ptr<Resource> resource, Effect* parent,
                                             IImageAI& inferenceHost)
    : ISuperResolutionAIZELQ(std::move(resource), parent),
      host(inferenceHost),
      imageFilter(inferenceHost, AIProcessingEnabled) {
    MarkChanged();
    SetBuiltIn(true);
}

SuperResolutionZELQAI::~SuperResolutionZELQAI() = default;

// The copy is built on this effect's own host instead of the process-wide one, so a clone of an
// effect with a custom host keeps using that host.
std::shared_ptr<Effect> SuperResolutionZELQAI::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<SuperResolutionZELQAI>(GetResource(), parent, host);
    copy->CopyFrom(self);
    return copy;
}

// The string is a function-local static, so the returned reference stays valid after the call and
// its first construction is thread-safe.
const std::string& SuperResolutionZELQAI::GetCategory() {
    static const std::string category = "super_resolution";
    return category;
}

VideoAIEffect::RefreshInformation SuperResolutionZELQAI::GetRefreshInformation(const PairF&) {
    return RefreshInformation();
}

// The size is cut to whole MiB before the comparison, so a fraction above 2048 still counts as
// small: 2048.9 MiB becomes 2048 and warms up, 2049 MiB does not. A negative device index gives
// false whatever the memory.
bool SuperResolutionZELQAI::NeedsWarmUp(int device, const DeviceMemoryInfo& memory) {
    const double mib = static_cast<double>(memory.dedicatedTotal) / 1024.0 / 1024.0;
    return device >= 0 && static_cast<int64_t>(std::trunc(mib)) < 2049;
}

void SuperResolutionZELQAI::ChooseInputSize(const ModelParams& params, const PairF& requested,
                                            const std::vector<std::pair<int, int>>& candidates, int platform,
                                            int device, const DeviceMemoryInfo& memory, bool, int& width,
                                            int& height) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    std::vector<TileRect> tiles;
    TileInfo info;
    bool warmUp = false;
    // The search works on copies that start from the caller's size. When it fails, the caller's
    // width and height and the filter's warm-up flag keep their earlier values.
    int32_t tileW = width;
    int32_t tileH = height;
    // The model's key is not made yet (its input size is chosen here): the file is that of the
    // key without a size, which only catalogues of open-size models have.
    const std::string modelFile =
        TileSizeSelection::ModelFileOf(host.GetModelInfo(params.category).get(), params);
    if (TileSizeSelection::CalculateTileSize(params, requested, candidates, platform, device, memory, tileW,
                                             tileH, tiles, info, warmUp, modelFile)) {
        // Only the tile size and the warm-up flag leave this method; the tile list and its summary
        // are dropped.
        width = tileW;
        height = tileH;
        imageFilter.SetWarmUpFirstTile(warmUp);
    }
}

// This effect offers no operations of its own, and the model methods below match that: they accept
// none, release nothing and report not ready. A false from IsModelsReady therefore does not mean
// that filter() cannot run.
std::vector<VideoAIEffect::Operation> SuperResolutionZELQAI::CurrentOperations(int, const DeviceMemoryInfo&,
                                                                               PairF) {
    return {};
}

bool SuperResolutionZELQAI::SetModels(std::vector<Operation>) {
    return false;
}

void SuperResolutionZELQAI::ReleaseModels() {}

bool SuperResolutionZELQAI::IsModelsReady() {
    return false;
}

void SuperResolutionZELQAI::SetWarmUpFirstTile(bool warmUp) {
    imageFilter.SetWarmUpFirstTile(warmUp);
}

bool SuperResolutionZELQAI::GetWarmUpFirstTile() {
    return imageFilter.WarmUpFirstTile();
}

// Switching off also drops a result not yet collected, so a later TakeWide returns an empty image.
// A source that is still waiting stays here until the next memory-image pass, which discards it.
void SuperResolutionZELQAI::SetKeepWide(bool keep) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    keepWide = keep;
    if (!keep) wide.release();
}

cv::Mat SuperResolutionZELQAI::TakeWide() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    // Copying a cv::Mat copies its header and shares the pixels, so the hand-over is cheap, and
    // releasing the member leaves the caller's reference intact.
    cv::Mat taken = wide;
    wide.release();
    return taken;
}

void SuperResolutionZELQAI::SetWideSource(cv::Mat source) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    // Only the header moves in. The pixels stay shared with any cv::Mat the caller still holds, so
    // they must not be overwritten before the pass has used them.
    wideSource = std::move(source);
}

// Runs the whole pass, alpha included. On the memory route the output frame is set only at the
// very end, so a failed or cancelled pass leaves it as it was.
bool SuperResolutionZELQAI::filter(const std::shared_ptr<UniversalInfo>& info,
                                   const std::shared_ptr<void>& context,
                                   const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                   const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty() || !inputs.front()) {
        LOG_ERROR("[ImageAI]filter() inputFrame is empty.");
        return false;
    }
    if (!AIProcessingEnabled.load()) {
        LOG_INFO("[ImageAI]filter was canceled by user.");
        return false;
    }
    auto input = std::dynamic_pointer_cast<CVFrame>(inputs.front());
    if (!input) return filterTexture(info, context, inputs, output);
    auto target = std::dynamic_pointer_cast<CVFrame>(output);
    if (!target) {
        LOG_ERROR("[ImageAI]filter() output object is not CVFramePtr.");
        return false;
    }
    std::shared_ptr<cv::Mat> image = input->GetMat();
    if (!image) {
        LOG_ERROR("[ImageAI]filter() input frame holds no image.");
        return false;
    }
    bool keep = false;
    cv::Mat source;
    {
        // The shared state is taken in one short step and the lock is let go before the model
        // runs, so the setters need not wait for this pass. Clearing the old result here means a
        // failed pass cannot hand out the previous frame's, and taking the source here uses it up
        // even if the pass fails later.
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        keep = keepWide;
        wide.release();
        source = std::move(wideSource);
        wideSource.release();
    }
    // With nothing to keep, a second model run over the 16-bit picture would be wasted, so the
    // source is dropped before the stages are counted.
    if (!keep) source.release();
    // Only the sizes are compared with the byte image, not the channel counts: the source has
    // three channels even when the image has four. A mismatch costs precision, not the pass.
    if (!source.empty() && (source.type() != CV_16UC3 || source.size() != image->size())) {
        LOG_WARN(
            "[ImageAI]The 16-bit picture (%dx%d type %d) is not the pass's %dx%d: its precision is not used.",
            source.cols, source.rows, source.type(), image->cols, image->rows);
        source.release();
    }
    // The render information carries no source stream here, so the picture's own channel count
    // says whether an alpha run follows; a run over the 16-bit picture comes last.
    const int byteStages = image->channels() == 4 ? 2 : 1;
    FilteringProgress progress(info, byteStages + (source.empty() ? 0 : 1));
    cv::Mat result;
    cv::Mat wideResult;
    const auto stage = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    // The byte run is asked for a 16-bit result only when no source is waiting. With a source,
    // wideResult stays empty here and is filled by the separate run below.
    const bool ok = imageFilter.Filter(*image, result, StageCallback(progress, 0), StageCallback(progress, 1),
                                       keep && source.empty() ? &wideResult : nullptr,
                                       stage ? stage->windowFocus : nullptr);
    // A run may return true and still have failed tiles, so the reason is recorded in that case
    // too. An empty reason leaves the earlier mLastError in place.
    if (imageFilter.FailedTiles() > 0 || !ok) {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        const std::string reason = imageFilter.LastError();
        if (!reason.empty()) mLastError = reason;
    }
    if (!ok) return false;
    if (!source.empty()) {
        // Stages count from 0, so byteStages is the index of the one after the byte runs: 2 for an
        // image with alpha, 1 without.
        const bool wideOk = imageFilter.FilterWide(source, wideResult, StageCallback(progress, byteStages));
        source.release();
        if (!wideOk) {
            // Cancelling during this run fails the whole pass, although the byte result is ready.
            // Any other failure gives up only the 16-bit result.
            if (!AIProcessingEnabled.load()) return false;
            // The bytes are whole: the export goes on with them widened, and says so.
            LOG_WARN("[ImageAI]The 16-bit run failed (%s); the pass keeps no 16-bit result.",
                     imageFilter.LastError().c_str());
            wideResult.release();
        }
    }
    if (keep) {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        // After a failed 16-bit run this stores an empty image, which is how the caller of
        // TakeWide learns that there is none.
        wide = wideResult;
    }
    target->SetMat(std::make_shared<cv::Mat>(result));
    return true;
}

// A single model run without alpha handling or the 16-bit exchange. filterTexture calls it once
// for colour and once for the grey alpha picture; its inputs are texture frames, so those calls go
// on to filterPriTexture.
bool SuperResolutionZELQAI::filterPri(const std::shared_ptr<UniversalInfo>& info,
                                      const std::shared_ptr<void>&,
                                      const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                      const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty() || !inputs.front()) return false;
    auto input = std::dynamic_pointer_cast<CVFrame>(inputs.front());
    if (!input) return filterPriTexture(info, inputs, output);
    if (!input) {
        LOG_WARN("[ImageAI]frame is nullptr failed");
        return false;
    }
    auto target = std::dynamic_pointer_cast<CVFrame>(output);
    if (!target) {
        LOG_WARN("[ImageAI]tarframe is nullptr failed");
        return false;
    }
    std::shared_ptr<cv::Mat> image = input->GetMat();
    if (!image) return false;
    // An info of another type is no error here: the run just goes without progress reports.
    std::shared_ptr<VideoUniversalInfo> stage = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    cv::Mat result;
    if (!imageFilter.FilterPri(*image, result, stage ? stage->progress : nullptr)) return false;
    target->SetMat(std::make_shared<cv::Mat>(result));
    return true;
}

namespace {

GLPainter* PainterOf(const std::shared_ptr<VideoUniversalInfo>& info) {
    return info && info->device ? info->device->GetPainter() : nullptr;
}

// A non-null result proves that the info, its device and its painter exist too. The callers below
// rely on this and test only the frame buffer before using the other three.
FrameBufferObject* FrameBufferOf(const std::shared_ptr<VideoUniversalInfo>& info) {
    GLPainter* painter = PainterOf(info);
    return painter ? painter->GetFrameBuffer() : nullptr;
}

// Draws four vertices as a fan, that is two triangles sharing a corner. It ends by unbinding the
// program, so uniforms and textures must be set before the call, and a caller that leaves earlier
// has to unbind the program itself.
void DrawQuad(GLPainter* painter) {
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace

std::shared_ptr<VideoFrame> SuperResolutionZELQAI::Alpha2RGB(const std::shared_ptr<UniversalInfo>& info,
                                                             const std::shared_ptr<VideoFrame>& frame) {
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    GLPainter* painter = PainterOf(render);
    FrameBufferObject* fbo = FrameBufferOf(render);
    if (!frame || !frame->GetTexture() || !fbo || !render->framePool) return nullptr;
    const unsigned program = painter->GetProgram("Alpha2RGB", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                 "fsrc_Alpha2RGB", ShaderSources::Find("fsrc_Alpha2RGB"));
    if (!program) return nullptr;
    Texture2D* source = frame->GetTexture();
    // The frame is requested with size 0 x 0 and gets the source's size below, before it is bound
    // as the drawing target: OpenGL does not accept a zero-sized image as a complete attachment.
    std::shared_ptr<VideoFrame> result = render->framePool->CreateFrame(PairF(ValueKey(0), ValueKey(0)));
    if (!result || !result->GetTexture()) return nullptr;
    glUseProgram(program);
    ResizeTextureToSize(result->GetTexture(), source->GetSizePair(), 0);
    if (!fbo->Bind(result->GetTexture())) {
        glUseProgram(0);
        return nullptr;
    }
    // glUniform1i acts on the program in use, so it must come after glUseProgram. The value is a
    // texture unit number, which has to match the unit made active for the source.
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    source->BindPlane(0, GL_TEXTURE_2D);
    DrawQuad(painter);
    fbo->Unbind(true);
    return result;
}

bool SuperResolutionZELQAI::MergeAlpha(const std::shared_ptr<UniversalInfo>& info,
                                       const std::shared_ptr<VideoFrame>& colour,
                                       const std::shared_ptr<VideoFrame>& alpha,
                                       const std::shared_ptr<VideoFrame>& output) {
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    GLPainter* painter = PainterOf(render);
    FrameBufferObject* fbo = FrameBufferOf(render);
    if (!colour || !colour->GetTexture() || !alpha || !alpha->GetTexture() || !output ||
        !output->GetTexture() || !fbo)
        return false;
    const unsigned program = painter->GetProgram("MergeAlpha", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                 "fsrc_MergeAlpha", ShaderSources::Find("fsrc_MergeAlpha"));
    if (!program) return false;
    glUseProgram(program);
    // The output takes the colour texture's size. The alpha texture is sampled over the same quad,
    // so its own size does not decide the result's.
    ResizeTextureToSize(output->GetTexture(), colour->GetTexture()->GetSizePair(), 0);
    if (!fbo->Bind(output->GetTexture())) {
        glUseProgram(0);
        return false;
    }
    glUniform1i(glGetUniformLocation(program, "TexSrc0"), 0);
    glActiveTexture(GL_TEXTURE0);
    colour->GetTexture()->BindPlane(0, GL_TEXTURE_2D);
    glUniform1i(glGetUniformLocation(program, "TexSrc1"), 1);
    glActiveTexture(GL_TEXTURE1);
    alpha->GetTexture()->BindPlane(0, GL_TEXTURE_2D);
    // Unit 0 is made active again, so that later code which binds a texture without choosing a
    // unit does not land on unit 1.
    glActiveTexture(GL_TEXTURE0);
    DrawQuad(painter);
    fbo->Unbind(true);
    return true;
}

// Splits a texture pass into its runs. Without alpha, one run writes straight into the output;
// with alpha, both results go into pool frames and the output is written only by the final merge,
// so a failure in either run leaves its picture untouched.
bool SuperResolutionZELQAI::filterTexture(const std::shared_ptr<UniversalInfo>& info,
                                          const std::shared_ptr<void>& context,
                                          const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                          const std::shared_ptr<VideoFrame>& output) {
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!FrameBufferOf(render)) {
        LOG_WARN("[ImageAI]filter() fbo is nullptr.");
        return false;
    }
    if (!output || !output->GetTexture()) {
        LOG_WARN("[ImageAI]filter() outputFrame is nullptr.");
        return false;
    }
    Texture2D* source = inputs.front()->GetTexture();
    // A missing texture counts as having no alpha; the single run then reaches filterPriTexture,
    // which rejects it.
    const bool hasAlpha = source && source->HasAlpha();
    FilteringProgress progress(info, hasAlpha ? 2 : 1);
    if (!hasAlpha) return filterPri(progress.MakeStageInfo(0), context, inputs, output);
    if (!render->framePool) return false;
    const PairF noSize(ValueKey(0), ValueKey(0));
    // The result is not tested here: filterPriTexture refuses a null output, so a failed creation
    // ends the pass through the check on the next line.
    std::shared_ptr<VideoFrame> colourResult = render->framePool->CreateFrame(noSize);
    if (!filterPri(progress.MakeStageInfo(0), context, inputs, colourResult)) return false;
    std::shared_ptr<VideoFrame> alphaInput = Alpha2RGB(info, inputs.front());
    // No grey picture, no alpha run: an empty frame never reaches the run.
    if (!alphaInput) return false;
    std::shared_ptr<VideoFrame> alphaResult = render->framePool->CreateFrame(noSize);
    if (!filterPri(progress.MakeStageInfo(1), context, {alphaInput}, alphaResult)) return false;
    return MergeAlpha(info, colourResult, alphaResult, output);
}

bool SuperResolutionZELQAI::filterPriTexture(const std::shared_ptr<UniversalInfo>& info,
                                             const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                             const std::shared_ptr<VideoFrame>& output) {
    // Unlike the memory route, this one holds the mutex through the whole model run, so
    // SetKeepWide, TakeWide and SetWideSource wait until it ends. The mutex is recursive, so the
    // same thread may already hold it.
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    if (!output) {
        LOG_WARN("[ImageAI]tarframe is nullptr failed.");
        return false;
    }
    auto stage = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!stage) {
        LOG_WARN("[ImageAI]universal is nullptr failed.");
        return false;
    }
    Texture2D* source = inputs.front()->GetTexture();
    if (!source) return false;
    // The wait for the texture's fence must come before the read-back, so that pending GPU work on
    // the texture is finished when its pixels are copied.
    source->WaitFence();
    std::shared_ptr<TempFramePool> pool = stage->framePool;
    if (!pool) {
        LOG_WARN("[ImageAI]inputTex is nullptr failed.");
        return false;
    }
    int width = 0, height = 0;
    source->GetSize(width, height);
    SuperResolutionImageFilter::ByteRun run;
    // The three callbacks capture locals by reference, so they are valid only until this method
    // returns.
    run.read = [&](uint8_t* bytes) { return pool->GLTex2Mat(source, bytes); };
    // The output's size comes from the run, not from the caller. It has to be set before the
    // write, which uploads into the texture resized here.
    run.sizeOutput = [&](int w, int h) {
        output->SetSize(w, h);
        if (output->GetTexture()) output->GetTexture()->Resize(w, h, ImagePixelFormat::RGBA);
    };
    run.write = [&](const uint8_t* bytes, int w, int h) {
        return pool->Mat2GLTex(w, h, 3, bytes, output->GetTexture());
    };
    return imageFilter.FilterPriBytes(width, height, run, stage->progress);
}
