/*
 * Turns one 8-bit picture into a complete WebP file in memory and hands it to WriteBytes in a
 * single call. The pixels are imported into a WebPPicture and encoded into a memory writer; if
 * there is metadata to store, a mux then wraps that result and assembles a second buffer. Each
 * failure before the write returns false with nothing written. Guards release the libwebp objects
 * on every return path.
 */
#include "src/base/imageoutput/WebpOutput.h"

#include <algorithm>
#include <memory>

#include <webp/encode.h>
#include <webp/mux.h>

#include "src/base/imageoutput/OutputIccProfile.h"
#include "src/foundation/utils/Logging.h"

namespace {

struct PictureGuard {
    WebPPicture* picture;
    ~PictureGuard() { WebPPictureFree(picture); }
};

struct MemoryGuard {
    WebPMemoryWriter* writer;
    ~MemoryGuard() { WebPMemoryWriterClear(writer); }
};

struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

}  // namespace

bool WebpOutput::cvColorCon(const uint8_t* pixels, const int& width, const int& height, const bool& hasAlpha) {
    if (!pixels || width <= 0 || height <= 0) {
        LOG_WARN("WebpOutput: invalid picture %dx%d", width, height);
        return false;
    }
    // Checked before the row strides are formed, which also keeps them small: at most 16383 * 4 =
    // 65532 bytes.
    if (width > kMaxSide || height > kMaxSide) {
        LOG_WARN("WebpOutput: %dx%d is larger than WebP holds (%d pixels a side)", width, height, kMaxSide);
        return false;
    }
    WebPConfig config;
    if (!WebPConfigInit(&config)) return false;
    config.lossless = mLossless ? 1 : 0;
    // When lossless, this number sets the compression effort, not the fidelity. Lossy values are
    // clamped: 0 becomes 1 and 150 becomes 100.
    config.quality = mLossless ? 75.0f : static_cast<float>(std::clamp(mQuality, 1, 100));
    config.exact = mLossless ? 1 : 0;  // lossless keeps the colour under transparent pixels too
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) return false;

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return false;
    PictureGuard pictureGuard{&picture};
    // Must be set before the import, which converts the pixels to ARGB or YUV according to it.
    picture.use_argb = mLossless ? 1 : 0;
    picture.width = width;
    picture.height = height;
    const bool imported = hasAlpha ? WebPPictureImportRGBA(&picture, pixels, width * 4)
                                   : WebPPictureImportRGB(&picture, pixels, width * 3);
    if (!imported) {
        LOG_WARN("WebpOutput: the picture could not be taken (%d)", picture.error_code);
        return false;
    }
    WebPMemoryWriter memory;
    WebPMemoryWriterInit(&memory);
    MemoryGuard memoryGuard{&memory};
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    if (!WebPEncode(&config, &picture)) {
        LOG_WARN("WebpOutput: encoding failed (%d)", picture.error_code);
        return false;
    }

    const char* refusal = mIccProfile.empty() ? nullptr : OutputIccProfile::Refusal(mIccProfile, false);
    if (refusal) LOG_WARN("WebpOutput the ICC profile of %zu bytes is left out: %s", mIccProfile.size(), refusal);
    const bool icc = !mIccProfile.empty() && !refusal;
    // The encoder's output is already a whole WebP file, so without metadata no mux is needed.
    if (!icc && mExif.empty()) return WriteBytes(memory.mem, memory.size);

    // The chunks go into the container around the encoded picture.
    const WebPData image{memory.mem, memory.size};
    // The 0 means no copy: the mux points into the writer's memory, which is declared earlier and
    // so outlives it. The chunks below likewise borrow the member vectors until assembly.
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 0));
    if (!mux) return false;
    if (icc) {
        const WebPData chunk{mIccProfile.data(), mIccProfile.size()};
        if (WebPMuxSetChunk(mux.get(), "ICCP", &chunk, 0) != WEBP_MUX_OK) return false;
    }
    if (!mExif.empty()) {
        const WebPData chunk{mExif.data(), mExif.size()};
        if (WebPMuxSetChunk(mux.get(), "EXIF", &chunk, 0) != WEBP_MUX_OK) return false;
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        LOG_WARN("WebpOutput: the container could not be assembled");
        return false;
    }
    const bool written = WriteBytes(assembled.bytes, assembled.size);
    // The assembled buffer is a separate allocation, freed here whether or not the write
    // succeeded.
    WebPDataClear(&assembled);
    return written;
}
