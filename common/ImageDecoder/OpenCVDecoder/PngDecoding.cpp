/*
 * Decodes PNG bytes held in memory to 8-bit R, G, B (A) with libpng. DecodePng checks the
 * signature and stated size first, then runs three steps in fixed order on one Reader: read the
 * header, set the transforms, read the rows. Each step returns false when libpng fails, with the
 * text left in the Reader. Content that is not PNG gives an empty result, while damage found in
 * the header or pixel data throws PictureRefusal.
 */
#include "common/ImageDecoder/OpenCVDecoder/PngDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>
#include <opencv2/core.hpp>

#include "Decoder/PictureRefusal.h"
#include "Decoder/PixelBudget.h"
#include "utils/Logging.h"

namespace {

constexpr size_t kSignatureLength = 8;

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// libpng reports errors through this record: the message is kept and the step that called libpng
// is jumped back to. The steps hold no C++ objects, so nothing is skipped by the jump.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const uint8_t> bytes;
    size_t position = 0;
    char message[256] = {};

    // Runs on each return and throw of DecodePng, so no exit there has to free libpng's
    // structures. info is still null if creating it failed.
    ~Reader() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// libpng requires that an error handler never returns, hence the jump. Text beyond 255 characters
// is cut.
[[noreturn]] void OnError(png_structp png, png_const_charp text) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof(reader->message), "%s", text != nullptr ? text : "");
    png_longjmp(png, 1);
}

void OnWarning(png_structp /*png*/, png_const_charp /*text*/) {}

void OnRead(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // position advances only after this check, so it never passes the end and the subtraction
    // cannot wrap.
    if (reader->bytes.size() - reader->position < length) png_error(png, "file ends before its data");
    std::memcpy(out, reader->bytes.data() + reader->position, length);
    reader->position += length;
}

bool StepReadInfo(Reader& reader) {
    // Each step sets its own jump target, because one set in a function that has already returned
    // must not be jumped to.
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    png_set_read_fn(reader.png, &reader, OnRead);
    png_read_info(reader.png, reader.info);
    return true;
}

// Asks libpng for 8-bit R, G, B (A) whatever the file holds; the row length it then gives.
bool StepTransforms(Reader& reader, int& channels) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    png_structp png = reader.png;
    png_infop info = reader.info;
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // The file's own colour type and depth choose the transforms: a 1-bit grey picture is widened
    // to 8 bits and then to three channels, and a palette with transparency ends as four.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Applies the requests above; the channels and depth read afterwards describe the output rows,
    // no longer the file.
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    return png_get_bit_depth(png, info) == 8;
}

bool StepReadImage(Reader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    png_read_image(reader.png, rows);
    return true;
}

}  // namespace

// Needs 24 bytes: 8 of signature, then 4 each for chunk length, type, width and height. The 64-bit
// results keep even a stated 4294967295 positive.
bool ReadPngSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    // Signature, then the first chunk's length and type, which must be the header.
    if (bytes.size() < kSignatureLength + 16 || png_sig_cmp(bytes.data(), 0, kSignatureLength) != 0)
        return false;
    if (std::memcmp(bytes.data() + kSignatureLength + 4, "IHDR", 4) != 0) return false;
    width = BigEndian32(bytes.data() + kSignatureLength + 8);
    height = BigEndian32(bytes.data() + kSignatureLength + 12);
    return true;
}

std::shared_ptr<cv::Mat> DecodePng(std::span<const uint8_t> bytes, const std::string& path,
                                   int* storedDepth) {
    int64_t statedWidth = 0;
    int64_t statedHeight = 0;
    if (bytes.size() < kSignatureLength || png_sig_cmp(bytes.data(), 0, kSignatureLength) != 0) return {};
    if (!ReadPngSize(bytes, statedWidth, statedHeight)) {
        throw PictureRefusal::Damage(path, bytes.size() < kSignatureLength + 16
                                               ? "file ends before its header"
                                               : "first chunk is not its header");
    }
    // Checked before the pixel matrix is allocated, since a tiny file can state a huge size.
    PixelBudget::Check(statedWidth, statedHeight, path);

    Reader reader;
    reader.bytes = bytes;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    if (reader.png == nullptr) return {};
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return {};
    if (!StepReadInfo(reader)) throw PictureRefusal::Damage(path, reader.message);
    // Must be read before StepTransforms, after which a 16-bit file would report 8.
    if (storedDepth != nullptr) {
        *storedDepth = png_get_bit_depth(reader.png, reader.info) == 16 ? CV_16U : CV_8U;
    }
    int channels = 0;
    if (!StepTransforms(reader, channels) || (channels != 3 && channels != 4)) {
        LOG_WARN("PNG decode failed, %s: %s", path.c_str(), reader.message);
        return {};
    }
    const int width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    const int height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    auto picture = std::make_shared<cv::Mat>(height, width, CV_8UC(channels));
    // libpng writes whole rows through bare pointers, so its row length must match the matrix: 100
    // pixels of R, G, B take 300 bytes.
    if (png_get_rowbytes(reader.png, reader.info) != picture->step[0]) {
        LOG_WARN("PNG decode failed, %s: unexpected row length", path.c_str());
        return {};
    }
    // Kept here rather than in the step, so that a jump out of libpng does not skip its
    // destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = picture->ptr(y);
    if (!StepReadImage(reader, rows.data())) throw PictureRefusal::Damage(path, reader.message);
    // What follows the pixels (text, time) is not needed.
    return picture;
}
