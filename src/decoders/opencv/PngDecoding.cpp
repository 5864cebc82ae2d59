#include "src/decoders/opencv/PngDecoding.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <png.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/opencv/PreviewReducer.h"
#include "src/foundation/utils/Logging.h"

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

    ~Reader() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

[[noreturn]] void OnError(png_structp png, png_const_charp text) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof(reader->message), "%s", text != nullptr ? text : "");
    png_longjmp(png, 1);
}

void OnWarning(png_structp /*png*/, png_const_charp /*text*/) {}

void OnRead(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->bytes.size() - reader->position < length) png_error(png, "file ends before its data");
    std::memcpy(out, reader->bytes.data() + reader->position, length);
    reader->position += length;
}

// libpng's read and info structures over the bytes; false when libpng cannot make them.
bool Begin(Reader& reader, std::span<const uint8_t> bytes) {
    reader.bytes = bytes;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    return reader.info != nullptr;
}

bool StepReadInfo(Reader& reader) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    png_set_read_fn(reader.png, &reader, OnRead);
    png_read_info(reader.png, reader.info);
    return true;
}

// Asks libpng for 8-bit R, G, B (A) whatever the file holds; the row length it then gives. Without
// `interlaceHandling` an interlaced file's rows come pass by pass, each of its pass's width. With
// `sixteen` a file of 16-bit samples gives them as they are (in the host's byte order) instead; false
// when the samples do not come out at the depth asked for.
bool StepTransforms(Reader& reader, int& channels, bool interlaceHandling = true, bool sixteen = false) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    png_structp png = reader.png;
    png_infop info = reader.info;
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (depth == 16 && !sixteen) png_set_scale_16(png);
    if (depth == 16 && sixteen && std::endian::native == std::endian::little) png_set_swap(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (interlaceHandling) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    return png_get_bit_depth(png, info) == (sixteen ? 16 : 8);
}

bool StepReadImage(Reader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    png_read_image(reader.png, rows);
    return true;
}

// Adam7's passes in libpng's numbering: where each starts and how far apart its pixels lie.
constexpr int kPassStartX[] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassStartY[] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kPassStepX[] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassStepY[] = {8, 8, 8, 4, 4, 2, 2};

// The first `passes` passes of an interlaced file into `grid`, the picture sampled every `spacing`
// pixels (8 after one pass, 4 after three, 2 after five). The later passes are never inflated.
bool StepReadPasses(Reader& reader, int passes, int spacing, png_bytep row, cv::Mat& grid) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    const auto width = png_get_image_width(reader.png, reader.info);
    const auto height = png_get_image_height(reader.png, reader.info);
    const int channels = grid.channels();
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        // libpng passes over a pass without pixels (a picture narrower or lower than its start).
        if (columns == 0 || rows == 0) continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(reader.png, row, nullptr);
            uint8_t* out =
                grid.ptr<uint8_t>(static_cast<int>((kPassStartY[pass] + r * kPassStepY[pass]) / spacing));
            for (png_uint_32 c = 0; c < columns; ++c) {
                const size_t x = (kPassStartX[pass] + c * kPassStepX[pass]) / spacing;
                std::memcpy(out + x * channels, row + c * channels, static_cast<size_t>(channels));
            }
        }
    }
    return true;
}

// Every row of a file that is not interlaced, one buffer reused; the sampled rows go to the reducer.
bool StepReduceRows(Reader& reader, png_bytep row, PreviewReducer& reducer) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) return false;
    const auto width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    const auto height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    for (int y = 0; y < height; ++y) {
        png_read_row(reader.png, row, nullptr);
        reducer.AddRow(y, 0, width, row);
    }
    return true;
}

// Whether the chunks run whole to the end chunk or to the file's end. A reduced read stops inflating
// early, so a file cut short is found here rather than by the data that would be missing.
bool ChunksWhole(std::span<const uint8_t> bytes) {
    size_t position = kSignatureLength;
    while (position + 8 <= bytes.size()) {
        const size_t length = BigEndian32(bytes.data() + position);
        if (length > bytes.size() - position - 8 || bytes.size() - position - 8 - length < 4) return false;
        if (std::memcmp(bytes.data() + position + 4, "IEND", 4) == 0) return true;
        position += length + 12;
    }
    return position == bytes.size();
}

// The header checked as DecodePng checks it, the budget included; false when not a PNG.
bool CheckHeader(std::span<const uint8_t> bytes, const std::string& path) {
    int64_t statedWidth = 0;
    int64_t statedHeight = 0;
    if (bytes.size() < kSignatureLength || png_sig_cmp(bytes.data(), 0, kSignatureLength) != 0) return false;
    if (!ReadPngSize(bytes, statedWidth, statedHeight)) {
        throw PictureRefusal::Damage(path, bytes.size() < kSignatureLength + 16
                                               ? "file ends before its header"
                                               : "first chunk is not its header");
    }
    PixelBudget::Check(statedWidth, statedHeight, path);
    return true;
}

}  // namespace

bool ReadPngSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    // Signature, then the first chunk's length and type, which must be the header.
    if (bytes.size() < kSignatureLength + 16 || png_sig_cmp(bytes.data(), 0, kSignatureLength) != 0)
        return false;
    if (std::memcmp(bytes.data() + kSignatureLength + 4, "IHDR", 4) != 0) return false;
    width = BigEndian32(bytes.data() + kSignatureLength + 8);
    height = BigEndian32(bytes.data() + kSignatureLength + 12);
    return true;
}

namespace {

// The whole picture at 8 bits, or with `sixteen` at 16 (empty when the file's samples are not 16-bit).
std::shared_ptr<cv::Mat> DecodePngAt(std::span<const uint8_t> bytes, const std::string& path,
                                     int* storedDepth, bool sixteen) {
    if (!CheckHeader(bytes, path)) return {};

    Reader reader;
    if (!Begin(reader, bytes)) return {};
    if (!StepReadInfo(reader)) throw PictureRefusal::Damage(path, reader.message);
    const bool stored16 = png_get_bit_depth(reader.png, reader.info) == 16;
    if (storedDepth != nullptr) *storedDepth = stored16 ? CV_16U : CV_8U;
    if (sixteen && !stored16) return {};
    int channels = 0;
    if (!StepTransforms(reader, channels, true, sixteen) || (channels != 3 && channels != 4)) {
        LOG_WARN("PNG decode failed, %s: %s", path.c_str(), reader.message);
        return {};
    }
    const int width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    const int height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    auto picture = std::make_shared<cv::Mat>(height, width, sixteen ? CV_16UC(channels) : CV_8UC(channels));
    if (png_get_rowbytes(reader.png, reader.info) != picture->step[0]) {
        LOG_WARN("PNG decode failed, %s: unexpected row length", path.c_str());
        return {};
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = picture->ptr(y);
    if (!StepReadImage(reader, rows.data())) throw PictureRefusal::Damage(path, reader.message);
    // What follows the pixels (text, time) is not needed.
    return picture;
}

}  // namespace

std::shared_ptr<cv::Mat> DecodePng(std::span<const uint8_t> bytes, const std::string& path,
                                   int* storedDepth) {
    return DecodePngAt(bytes, path, storedDepth, false);
}

std::shared_ptr<cv::Mat> DecodePngWide(std::span<const uint8_t> bytes, const std::string& path) {
    return DecodePngAt(bytes, path, nullptr, true);
}

std::shared_ptr<cv::Mat> DecodePngPreview(std::span<const uint8_t> bytes, const std::string& path,
                                          int targetWidth, int targetHeight) {
    if (!CheckHeader(bytes, path)) return {};
    if (!ChunksWhole(bytes)) throw PictureRefusal::Damage(path, "file ends before its data");

    Reader reader;
    if (!Begin(reader, bytes)) return {};
    if (!StepReadInfo(reader)) throw PictureRefusal::Damage(path, reader.message);
    const bool interlaced = png_get_interlace_type(reader.png, reader.info) == PNG_INTERLACE_ADAM7;
    int channels = 0;
    if (!StepTransforms(reader, channels, false) || (channels != 3 && channels != 4)) {
        LOG_WARN("PNG decode failed, %s: %s", path.c_str(), reader.message);
        return {};
    }
    const int width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    const int height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    const size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    if (rowBytes != static_cast<size_t>(width) * static_cast<size_t>(channels)) {
        LOG_WARN("PNG decode failed, %s: unexpected row length", path.c_str());
        return {};
    }
    std::vector<png_byte> row(rowBytes);
    auto preview = std::make_shared<cv::Mat>();
    if (interlaced) {
        // The widest spacing whose samples still hold the preview's size; the whole file when none.
        int passes = 0;
        int spacing = 1;
        for (const auto& [count, apart] : {std::pair{1, 8}, std::pair{3, 4}, std::pair{5, 2}}) {
            if ((width + apart - 1) / apart >= targetWidth && (height + apart - 1) / apart >= targetHeight) {
                passes = count;
                spacing = apart;
                break;
            }
        }
        if (passes == 0) return {};
        cv::Mat grid((height + spacing - 1) / spacing, (width + spacing - 1) / spacing, CV_8UC(channels));
        if (!StepReadPasses(reader, passes, spacing, row.data(), grid)) {
            throw PictureRefusal::Damage(path, reader.message);
        }
        cv::resize(grid, *preview, cv::Size(targetWidth, targetHeight), 0.0, 0.0, cv::INTER_AREA);
        return preview;
    }
    PreviewReducer reducer(width, height, channels, targetWidth, targetHeight);
    if (!StepReduceRows(reader, row.data(), reducer)) throw PictureRefusal::Damage(path, reader.message);
    return reducer.Finish();
}
