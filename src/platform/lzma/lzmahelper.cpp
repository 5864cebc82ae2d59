#include "src/platform/lzma/lzmahelper.h"

#include <algorithm>
#include <limits>

#include <lzma.h>

#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/StagedFile.h"
#include "src/foundation/utils/StringHelper.h"
#include "src/platform/lzma/LzmaException.h"

namespace {

constexpr size_t kStep = 4096;

// Feeds the input in 4096-byte pieces, the last with LZMA_FINISH, and collects the output, which
// may not exceed `maxOutput` bytes. The stream must reach its end exactly with the last input byte.
std::vector<uint8_t> RunCoder(lzma_stream& stream, const uint8_t* data, size_t length,
                              const char* errorPrefix, const char* function, uint64_t maxOutput) {
    std::vector<uint8_t> result;
    uint8_t window[kStep];
    size_t offset = 0;
    lzma_ret ret = LZMA_OK;
    while (offset < length && ret != LZMA_STREAM_END) {
        const size_t piece = std::min(kStep, length - offset);
        const bool last = offset + piece == length;
        const lzma_action action = last ? LZMA_FINISH : LZMA_RUN;
        stream.next_in = data + offset;
        stream.avail_in = piece;
        offset += piece;
        do {
            stream.next_out = window;
            stream.avail_out = sizeof(window);
            ret = lzma_code(&stream, action);
            if (ret != LZMA_OK && ret != LZMA_STREAM_END) {
                lzma_end(&stream);
                throw LzmaException(errorPrefix, ret, function, __FILE_NAME__, __LINE__);
            }
            const size_t produced = sizeof(window) - stream.avail_out;
            if (produced > maxOutput - result.size()) {
                lzma_end(&stream);
                throw LzmaException(FormatString("the decoded data exceed the limit of %llu bytes",
                                                 static_cast<unsigned long long>(maxOutput)),
                                    function, __FILE_NAME__, __LINE__);
            }
            result.insert(result.end(), window, window + produced);
            // A finishing pass goes on until the end of the stream: a cut stream then fails with
            // "No progress is possible" instead of returning what came out so far.
        } while (ret != LZMA_STREAM_END && (stream.avail_out == 0 || stream.avail_in > 0 || last));
    }
    const bool trailing = stream.avail_in > 0 || offset < length;
    lzma_end(&stream);
    if (trailing) throw LzmaException(errorPrefix, LZMA_DATA_ERROR, function, __FILE_NAME__, __LINE__);
    return result;
}

}  // namespace

std::vector<uint8_t> LzmaHelper::CompressM2M(const uint8_t* data, size_t length) {
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret ret = lzma_easy_encoder(&stream, 6, LZMA_CHECK_CRC64);
    if (ret != LZMA_OK)
        throw LzmaException("Failed to initialize the encoder:", ret, BV_ORIGIN("LzmaHelper::CompressM2M"));
    if (length == 0) {
        lzma_end(&stream);
        return {};
    }
    return RunCoder(stream, data, length, "Compression error: ", "LzmaHelper::CompressM2M",
                    std::numeric_limits<uint64_t>::max());
}

std::vector<uint8_t> LzmaHelper::DecompressM2M(const uint8_t* data, size_t length, uint64_t maxOutput,
                                               uint64_t memoryLimit) {
    lzma_stream stream = LZMA_STREAM_INIT;
    // Every stream this program writes carries CRC-64: one without a usable check is refused.
    const lzma_ret ret =
        lzma_stream_decoder(&stream, memoryLimit, LZMA_TELL_NO_CHECK | LZMA_TELL_UNSUPPORTED_CHECK);
    if (ret != LZMA_OK)
        throw LzmaException("Failed to initialize the decoder: ", ret,
                            BV_ORIGIN("LzmaHelper::DecompressM2M"));
    if (length == 0) {
        lzma_end(&stream);
        return {};
    }
    return RunCoder(stream, data, length, "Decompression error: ", "LzmaHelper::DecompressM2M", maxOutput);
}

std::vector<uint8_t> LzmaHelper::DecompressM2MVector(const std::vector<uint8_t>& data, uint64_t maxOutput,
                                                     uint64_t memoryLimit) {
    return DecompressM2M(data.data(), data.size(), maxOutput, memoryLimit);
}

void LzmaHelper::CompressToFile(const uint8_t* data, size_t length, const std::string& path) {
    const auto packed = CompressM2M(data, length);
    // Written beside the target and renamed over it: the old file stays whole until the new one is.
    StagedFile file(path);
    file.Write(packed.data(), packed.size());
    file.Commit();
}

std::vector<uint8_t> LzmaHelper::DecompressFile(const std::string& path, uint64_t maxOutput,
                                                uint64_t memoryLimit) {
    FileOperations::File file(path, "rb");
    uint64_t size = 0;
    const auto bytes = file.ReadAll(&size);
    return DecompressM2M(reinterpret_cast<const uint8_t*>(bytes.get()), static_cast<size_t>(size), maxOutput,
                         memoryLimit);
}
