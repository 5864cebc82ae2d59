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
    // The largest result the decoders give unless their caller names a smaller limit: a few bytes
    // of xz can stand for gigabytes.
    static constexpr uint64_t kMaxOutputSize = 256ull << 20;

    // The content of one complete xz stream. Empty input gives an empty result; a cut stream,
    // bytes after the stream's end and a stream without an integrity check (or with one liblzma
    // cannot compute) are errors, never a silently shortened or unchecked result. Content longer
    // than `maxOutput` (the caller's expected size, else kMaxOutputSize) fails as soon as the
    // decoder passes it, before the memory is taken. `memoryLimit` bounds the decoder's own memory
    // (the dictionary a stream asks for); a stream that needs more fails.
    static std::vector<uint8_t> DecompressM2M(const uint8_t* data, size_t length,
                                              uint64_t maxOutput = kMaxOutputSize,
                                              uint64_t memoryLimit = UINT64_MAX);
    static std::vector<uint8_t> DecompressM2MVector(const std::vector<uint8_t>& data,
                                                    uint64_t maxOutput = kMaxOutputSize,
                                                    uint64_t memoryLimit = UINT64_MAX);
    // CompressM2M into the file at `path`, which is replaced only once the new content is whole.
    static void CompressToFile(const uint8_t* data, size_t length, const std::string& path);
    // DecompressM2M of the whole file at `path`.
    static std::vector<uint8_t> DecompressFile(const std::string& path, uint64_t maxOutput = kMaxOutputSize,
                                               uint64_t memoryLimit = UINT64_MAX);
};
