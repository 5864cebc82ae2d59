// Fuzz entry of the preview's raw disk cache reader: the input is a cache file ("WWWWW_HHHHH_C_"
// header, then the bare pixels) as a crash, a full disk or another program may have left it. The
// reader gives no picture or exactly the picture the file holds: the header's size and channel
// count, checked here with a reader of its own, and the pixels byte for byte. It never allocates
// more than the file holds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include <opencv2/core.hpp>

#include "src/pipeline/player/ImageCacheStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "fuzz_raw_cache";

void Require(bool condition, const char* what) {
    fuzzsupport::Require(condition, kEntry, what);
}

// The header as the file format defines it: three decimal numbers, each ended by "_", within the
// first 14 bytes; false when there is no such header.
bool ExpectedHeader(const uint8_t* data, size_t size, int64_t& width, int64_t& height, int64_t& channels,
                    size_t& pixelsAt) {
    int64_t numbers[3] = {0, 0, 0};
    int part = 0;
    for (size_t i = 0; i < size && i < 14; ++i) {
        const uint8_t c = data[i];
        if (c >= '0' && c <= '9') {
            if (numbers[part] > 99999) return false;
            numbers[part] = numbers[part] * 10 + (c - '0');
        } else if (c == '_') {
            if (part == 2) {
                width = numbers[0];
                height = numbers[1];
                channels = numbers[2];
                pixelsAt = i + 1;
                return true;
            }
            ++part;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    fuzzsupport::ScratchFolder scratch("pm-fuzz-rawcache");
    const fs::path path = scratch.Path() / "0123456789abcdef.modetailtemp";
    fuzzsupport::WriteFile(path, data, size);

    const std::shared_ptr<cv::Mat> image = ImageCacheStore::ReadRawImage(path.string());
    if (!image) return 0;

    int64_t width = 0, height = 0, channels = 0;
    size_t pixelsAt = 0;
    Require(size >= 14 && ExpectedHeader(data, size, width, height, channels, pixelsAt),
            "a picture comes only from a file with a whole header");
    Require(image->cols == width && image->rows == height, "the picture has the header's size");
    Require(image->channels() == channels && (channels == 3 || channels == 4),
            "the picture has the header's three or four channels");
    Require(image->depth() == CV_8U && image->isContinuous(), "the picture is continuous 8-bit");
    const size_t bytes = static_cast<size_t>(width * height * channels);
    Require(size - pixelsAt == bytes, "the file holds exactly the picture's pixels after the header");
    Require(std::memcmp(image->data, data + pixelsAt, bytes) == 0, "the picture holds the file's pixels");
    return 0;
}
