#pragma once
// A batch cut into export groups (one per model and pass step, in export order) and the number of
// export records of all groups together.

#include <cstdint>
#include <memory>
#include <vector>

#include "player/ExportGroup.h"

struct ExportAnalysis {
    std::vector<std::shared_ptr<ExportGroup>> groups;
    int32_t outputs = 0;
};
