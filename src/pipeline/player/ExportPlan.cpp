/*
 * Turns a batch of pictures into ordered groups of export records, one picture at a time. Add
 * plans a picture into a local list: the scaling passes are worked out first, then the optional
 * face passes, then a stored result is looked up, and a hit replaces all the passes with one
 * record. The list reaches the groups only when nothing threw. Groups, step map and super
 * resolution effect are shared by the whole batch. Finish is called once, after the last Add,
 * because it appends the groups to the member it returns a copy of.
 */
#include "src/pipeline/player/ExportPlan.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/RenderItem.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The plan's own face restoration resource, kept for the process.
std::shared_ptr<FaceEnhancerResource> AnalysisFaceResource() {
    static const std::shared_ptr<FaceEnhancerResource> resource = FaceEnhancerResource::Shared();
    return resource;
}

// Null when the resource creates an effect of another type; planFaces checks for that.
std::shared_ptr<FaceEnhancer> NewFaceEnhancer() {
    return std::dynamic_pointer_cast<FaceEnhancer>(AnalysisFaceResource()->CreateEffect(nullptr));
}

}  // namespace

// `memory` is held by reference and used while pictures are added, so it must outlive the plan.
ExportPlan::ExportPlan(ExportAISettings settings, int32_t gpuIndex, DeviceMemoryInfo& memory)
    : settings(std::move(settings)),
      gpuIndex(gpuIndex),
      memory(memory),
      stored(std::make_shared<ExportGroup>()),
      faceBefore(std::make_shared<ExportGroup>()),
      faceAfter(std::make_shared<ExportGroup>()) {}

void ExportPlan::Add(const std::shared_ptr<Resource>& resource) {
    if (!resource) return;
    Picture picture;
    picture.resource = resource;
    std::vector<Addition> additions;
    try {
        plan(picture, additions);
    } catch (const std::exception& e) {
        LOG_WARN("AnalyzeExportingResource: %s cannot be exported: %s", resource->GetFullPath().c_str(),
                 e.what());
        analysis.refused.emplace_back(resource, e.what());
        return;
    }
    for (auto& [group, record] : additions) group->resources.push_back(record);
    // Counts records, not pictures: two model passes with face restoration add 4, a stored picture
    // adds 1.
    analysis.outputs += static_cast<int32_t>(additions.size());
}

ExportAnalysis ExportPlan::Finish() {
    // The step map iterates in rising order, so a picture's record at step -1 lies in an earlier
    // group than its record at step 0. Within a step the groups stand in the order their models
    // were first met.
    if (!stored->resources.empty()) analysis.groups.push_back(stored);
    if (!faceBefore->resources.empty()) analysis.groups.push_back(faceBefore);
    // A group made for a picture that was refused afterwards stays empty.
    for (const auto& [step, groups] : steps)
        for (const auto& group : groups)
            if (!group->resources.empty()) analysis.groups.push_back(group);
    if (!faceAfter->resources.empty()) analysis.groups.push_back(faceAfter);
    return analysis;
}

void ExportPlan::plan(Picture& picture, std::vector<Addition>& additions) {
    planScaling(picture);
    // Needs the pipe, the size and the step count set by planScaling.
    if (settings.faceEnhance) planFaces(picture);
    const PairF outSize = picture.pipe->GetOutputSize();
    RenderItem item;
    item.resource = picture.resource;
    // The lookup is described by the planned pipe and by `before` (null without face restoration),
    // so it has to follow both planning steps.
    item.attribute = PlayerZELQ::BuildVideoAttribute(picture.pipe, picture.before);
    auto storedImage = ImageCacheStore::OpenCachedTarget(item, outSize.x.ToInt(), outSize.y.ToInt());
    if (storedImage) {
        // Step and last step are equal here, which sets a finished picture apart: a record for a
        // pass has a step below its last step.
        auto record = MakeExportResource(picture.resource, picture.last, picture.last, outSize, srEffect);
        record->image = storedImage;
        additions.emplace_back(stored, record);
        return;
    }
    int32_t offset = -1;
    std::shared_ptr<ExportResource> previous;
    // The face pass takes step -1, so the offset moves to 0 and the scaling passes start one step
    // later. As `previous`, its record can also take over the output size of a leading resize.
    if (settings.faceEnhance) {
        auto record = MakeExportResource(picture.resource, -1, picture.last, picture.size, picture.before);
        record->SetSizes(picture.size, picture.size);
        additions.emplace_back(faceBefore, record);
        previous = record;
        offset = 0;
    }
    addPasses(picture, previous, offset, additions);
    if (settings.faceEnhance) {
        // With two model passes and no resize, last is 3: the face pass before runs at -1, the
        // models at 0 and 1, and this one at 2.
        auto record =
            MakeExportResource(picture.resource, picture.last - 1, picture.last, outSize, picture.after);
        record->SetSizes(outSize, outSize);
        additions.emplace_back(faceAfter, record);
    }
}

void ExportPlan::planScaling(Picture& picture) {
    auto stream = picture.resource->GetVideoStream();
    CHECK_FATAL(stream != nullptr, "AnalyzeExportingResource: the picture has no image stream");
    picture.size = PairF(stream->width, stream->height);
    // True for 90 and 270 degrees, not for 0 or 180: a 4000 x 3000 stream rotated by 90 is planned
    // as 3000 x 4000.
    if (stream->rotate % 90 == 0 && stream->rotate % 180 != 0)
        picture.size = PairF(picture.size.y, picture.size.x);
    picture.pipe = SRScalingPipeline::Create();
    picture.pipe->SetSourceFile(picture.resource->GetFullPath());
    picture.pipe->Init(picture.size, settings.style, settings.scale, settings.twoPassStyle);
    picture.pipe->CurrentOperations(gpuIndex, memory, picture.size);
    picture.passes = picture.pipe->GetOperations();
    picture.refresh = picture.pipe->GetRefreshInformation(picture.size);
    // addPasses reads both lists with one index, so they must be equally long.
    if (picture.passes.size() != picture.refresh.passes.size()) {
        LOG_ERROR("AnalyzeExportingResource Error 0");
        CHECK_FATAL(false, "AnalyzeExportingResource Error 0");
    }
    // Taken from the first picture that gets this far and reused in the records of all later ones.
    if (!srEffect) srEffect = picture.pipe->GetSuperResolutionEffect();
    // Three model passes give 2; two model passes and a resize give 1.
    picture.last = static_cast<int32_t>(picture.passes.size()) - 1;
    // A resize pass folds into the model pass next to it: one output fewer.
    const bool anyResize =
        std::any_of(picture.passes.begin(), picture.passes.end(),
                    [](const ScalingOperation& pass) { return pass.style.empty() || pass.key.name.empty(); });
    if (anyResize) picture.last -= 1;
}

void ExportPlan::planFaces(Picture& picture) {
    std::string style, secondStyle;
    SRSScale scale;
    picture.pipe->GetParameters(style, scale, secondStyle);
    const ValueKey factor = scale.GetTargetScale();
    picture.before = NewFaceEnhancer();
    CHECK_FATAL(picture.before != nullptr, "AnalyzeExportingResource: no face enhancer");
    picture.before->SetEnable(true);
    picture.before->SetFaceBlendPattern(settings.faceBlendMode);
    auto operations = picture.before->CurrentOperations(gpuIndex, memory, picture.size);
    // Both face groups get the same model key; without a usable operation their keys stay as they
    // were.
    if (!operations.empty() && operations.back().key) {
        faceBefore->SetKey(*operations.back().key);
        faceAfter->SetKey(*operations.back().key);
    }
    picture.before->SetAfterProcess(false);
    picture.before->SetTargetScale(factor);
    picture.after = NewFaceEnhancer();
    CHECK_FATAL(picture.after != nullptr, "AnalyzeExportingResource: no face enhancer");
    // Copy first, then set the flag, so the value copied from `before` cannot replace it.
    picture.after->CopyFrom(picture.before);
    picture.after->SetAfterProcess(true);
    picture.after->SetTargetScale(factor);
    picture.last += 2;
}

void ExportPlan::addPasses(const Picture& picture, std::shared_ptr<ExportResource> previous, int32_t offset,
                           std::vector<Addition>& additions) {
    // The output size of a leading resize, held until the first model pass takes it as its input
    // size.
    std::optional<PairF> pendingSize;
    for (size_t i = 0; i < picture.passes.size(); ++i) {
        const ScalingOperation& pass = picture.passes[i];
        const VideoAIEffect::PassInformation& sizes = picture.refresh.passes[i];
        if (!pass.style.empty() && !pass.key.name.empty()) {
            // For a resize followed by a model without faces, the resize lowers the offset from -1
            // to -2, so the model at index 1 still gets step -1.
            const int32_t step = offset + static_cast<int32_t>(i);
            auto group = groupFor(step, pass.key);
            auto record = MakeExportResource(picture.resource, step, picture.last, sizes.inputSize, srEffect);
            record->SetSizes(pendingSize ? *pendingSize : sizes.inputSize, sizes.outputSize);
            pendingSize.reset();
            previous = record;
            additions.emplace_back(group, record);
        } else {
            if (previous) {
                // The record is already in `additions`, but the pointer is shared, so the new
                // output size shows there too.
                previous->SetSizes(previous->inSize, sizes.outputSize);
            } else if (i + 1 == picture.passes.size()) {
                // Reached when there is neither a face pass nor a model pass to carry the resize;
                // the throw makes Add refuse the picture.
                LOG_ERROR("AnalyzeExportingResource Error 2");
                CHECK_FATAL(false, "AnalyzeExportingResource Error 2");
            } else {
                pendingSize = sizes.outputSize;
            }
            // Keeps the following steps free of a gap, as a resize makes no record of its own.
            offset -= 1;
        }
    }
}

std::shared_ptr<ExportGroup> ExportPlan::groupFor(int32_t step, const ModelKey& key) {
    auto& groups = steps[step];
    for (const auto& group : groups) {
        // Other fields of the key play no part; the group keeps the key of the picture that opened
        // it.
        if (group->key.platform == key.platform && group->key.device == key.device &&
            group->key.category == key.category && group->key.name == key.name)
            return group;
    }
    auto group = std::make_shared<ExportGroup>();
    group->SetKey(key);
    groups.push_back(group);
    return group;
}
