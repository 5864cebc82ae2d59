// Fuzz entry of the still-image decoders' memory paths: the common-format buffer decoder (whole, for
// a preview and at 16 bits), the HEIC primary and thumbnail decoders and the camera RAW thumbnail and
// developing paths. Any input must give no picture, an 8-bit picture of three or four channels (16-bit
// from the 16-bit decode), or a PictureRefusal (too large, damaged); anything else aborts (which the
// fuzzer reports as a crash).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/heic/HEICDecoding.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/raw/RawDecoding.h"
#include "src/foundation/log/CLog.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_still_images: broken promise: %s\n", what);
        std::abort();
    }
}

void CheckPicture(const std::function<std::shared_ptr<cv::Mat>()>& decode, const char* decoder,
                  int depth = CV_8U) {
    std::shared_ptr<cv::Mat> picture;
    try {
        picture = decode();
    } catch (const PictureRefusal& refusal) {
        Require(refusal.GetKind() == PictureRefusal::TooLarge || refusal.GetKind() == PictureRefusal::Damaged,
                decoder);
        return;
    }
    if (!picture) return;
    Require(!picture->empty(), decoder);
    Require(picture->depth() == depth, decoder);
    Require(picture->channels() == 3 || picture->channels() == 4, decoder);
    Require(picture->isContinuous() || picture->rows == 1, decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused inputs are logged on every run; the fuzzer's output stays readable without them.
    static const bool quiet = [] {
        CLogSetLogFunc([](const CLogRecord&) {});
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> bytes(data, data + size);
    CheckPicture([&] { return OpenCVDecodeBuffer(bytes, "fuzz"); }, "OpenCVDecodeBuffer");
    StillPictureInfo info;
    CheckPicture([&] { return OpenCVDecodePreviewBuffer(bytes, "fuzz", 300, 200, info); },
                 "OpenCVDecodePreviewBuffer");
    CheckPicture([&] { return OpenCVDecodeWideBuffer(bytes, "fuzz"); }, "OpenCVDecodeWideBuffer", CV_16U);
    CheckPicture([&] { return HEICDecodeBuffer(bytes); }, "HEICDecodeBuffer");
    int32_t width = -1;
    int32_t height = -1;
    int32_t channels = -1;
    CheckPicture([&] { return HEICThumbBuffer(bytes, &width, &height, &channels); }, "HEICThumbBuffer");
    CheckPicture([&] { return RawThumbBuffer(bytes, "fuzz", true, &width, &height, &channels); },
                 "RawThumbBuffer");
    CheckPicture([&] { return RawDecodeBuffer(bytes, "fuzz"); }, "RawDecodeBuffer");
    return 0;
}
