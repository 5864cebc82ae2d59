#pragma once
// One-shot xz (LZMA2, CRC-64) coding of whole buffers in memory, and of small files kept as xz.
// Every failure is an LzmaException naming the liblzma status.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LzmaHelper {
public:
    // One xz stream of the input (preset 6, CRC-64, one thread). Empty input gives an empty result.
    static std::vector<uint8_t> CompressM2M(const uint8_t* data, size_t length);
    // The content of one complete xz stream. Empty input gives an empty result; a cut stream or
    // bytes after the stream's end are errors, never a silently shortened result.
    static std::vector<uint8_t> DecompressM2M(const uint8_t* data, size_t length);
    static std::vector<uint8_t> DecompressM2MVector(const std::vector<uint8_t>& data);
    // CompressM2M into the file at `path`, which is replaced only once the new content is whole.
    static void CompressToFile(const uint8_t* data, size_t length, const std::string& path);
    // DecompressM2M of the whole file at `path`.
    static std::vector<uint8_t> DecompressFile(const std::string& path);
};
