#pragma once
// Chooses a model's fixed input size from the sizes the model offers while the inference host
// completes a model key. The AI effects derive from it and may override the rule (the
// super-resolution effect chooses by its tile size); the base rule is the smallest size that
// covers the request.

#include <utility>
#include <vector>

#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/inference/imageai/ModelParams.h"
#include "src/foundation/utils/PairF.h"

class InputSizeChooser {
public:
    virtual ~InputSizeChooser();

    // Base rule: (-1, -1) for no candidates; else, over the first pair listed for each width in
    // ascending width, the first whose sides are at least the requested ones; else the largest
    // width. Only the requested size and the candidates are read.
    virtual void ChooseInputSize(const ModelParams& params, const PairF& requested,
                                 const std::vector<std::pair<int, int>>& candidates, int platform, int device,
                                 const DeviceMemoryInfo& memory, bool flag, int& width, int& height);
};
