#pragma once
// One file unpacked into memory: its name (the last component of its packed path), its size and
// its bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LzmaFileData : public std::enable_shared_from_this<LzmaFileData> {
public:
    std::string name;
    uint64_t size = 0;
    std::vector<uint8_t> data;  // exactly `size` bytes once the record is complete
};
