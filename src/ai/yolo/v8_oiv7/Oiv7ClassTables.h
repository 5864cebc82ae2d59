#pragma once
// The object detector's vocabulary: the 601 Open Images V7 class names (their count is the
// decoder's class count) and the coarse group of each class. Both are made once and never change.

#include <cstdint>
#include <string>
#include <vector>

namespace yolov8_oiv7 {

class Oiv7ClassTables {
public:
    static const std::vector<std::string>& ClassNames();
    // Group id 0 to 10 per class index; group 11 ("Human Face") only comes from relabelling.
    static const std::vector<int32_t>& ClassGroups();
};

}  // namespace yolov8_oiv7
