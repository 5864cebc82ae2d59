#pragma once
// The files of a package unpacked into memory, in package order.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/platform/lzma/LzmaFileData.h"

class LzmaData : public std::enable_shared_from_this<LzmaData> {
public:
    // Sets `count` to n and appends n new, empty records.
    void CreateFileData(int32_t n);

    int32_t count = 0;
    std::vector<std::shared_ptr<LzmaFileData>> files;
};
