#pragma once
// The group export's plan of a batch: each picture's passes (face restoration before scaling when
// chosen, the model passes, face restoration after) as export records in groups by step and model,
// in the order they run, and a picture whose result the store holds at its output size in a group
// of its own that needs no model. A picture that cannot be planned is refused with its reason and
// adds nothing to any group; the others go on.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/ai/effects/ScalingOperation.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/pipeline/player/ExportAISettings.h"
#include "src/pipeline/player/ExportAnalysis.h"
#include "src/foundation/utils/PairF.h"

class Effect;
class FaceEnhancer;
class Resource;
class SRScalingPipeline;

class ExportPlan {
public:
    ExportPlan(ExportAISettings settings, int32_t gpuIndex, DeviceMemoryInfo& memory);

    // Plans `picture` into the groups, or names it among the refused.
    void Add(const std::shared_ptr<Resource>& picture);
    // The plan: the non-empty groups in export order, the count of their records, the refused.
    ExportAnalysis Finish();

private:
    using Addition = std::pair<std::shared_ptr<ExportGroup>, std::shared_ptr<ExportResource>>;
    // What one picture's plan holds while its records are made.
    struct Picture {
        std::shared_ptr<Resource> resource;
        PairF size;  // upright
        std::shared_ptr<SRScalingPipeline> pipe;
        std::vector<ScalingOperation> passes;
        VideoAIEffect::RefreshInformation refresh;  // one entry a pass
        int32_t last = 0;                           // the step of its final output
        std::shared_ptr<FaceEnhancer> before;
        std::shared_ptr<FaceEnhancer> after;
    };
    // One picture's records, added to the groups only once the whole picture is planned.
    void plan(Picture& picture, std::vector<Addition>& additions);
    // The picture's scaling plan and the step of its final output; throws when it cannot be planned.
    void planScaling(Picture& picture);
    // Face restoration before and after the scaling, at the scaling's factor.
    void planFaces(Picture& picture);
    // The records of the picture's model passes, a resize folded into the pass next to it.
    void addPasses(const Picture& picture, std::shared_ptr<ExportResource> previous, int32_t offset,
                   std::vector<Addition>& additions);
    // The step's group for the model (same platform, device, category and name), made when new.
    std::shared_ptr<ExportGroup> groupFor(int32_t step, const ModelKey& key);

    ExportAISettings settings;
    int32_t gpuIndex;
    DeviceMemoryInfo& memory;
    std::shared_ptr<ExportGroup> stored;
    std::shared_ptr<ExportGroup> faceBefore;
    std::shared_ptr<ExportGroup> faceAfter;
    std::map<int32_t, std::vector<std::shared_ptr<ExportGroup>>> steps;
    std::shared_ptr<Effect> srEffect;
    ExportAnalysis analysis;
};
