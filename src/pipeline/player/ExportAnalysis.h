#pragma once
// A batch cut into export groups (one per model and pass step, in export order), the number of
// export records of all groups together, and the pictures that could not be planned (left out of
// every group) with the reason.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/pipeline/player/ExportGroup.h"

class Resource;

struct ExportAnalysis {
    std::vector<std::shared_ptr<ExportGroup>> groups;
    int32_t outputs = 0;
    std::vector<std::pair<std::shared_ptr<Resource>, std::string>> refused;
};
