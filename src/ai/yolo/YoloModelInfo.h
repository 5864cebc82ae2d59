#pragma once
// Which YOLO model a detector runs: version, training set and size ("v8", "oiv7", "s").

#include <string>

struct YoloModelInfo {
    std::string version;
    std::string dataset;
    std::string size;
};
