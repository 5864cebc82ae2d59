#include "src/decoders/opencv/JpegDecoding.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <opencv2/core.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/foundation/utils/Logging.h"

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back to the
// step that called libjpeg. The steps below hold no C++ objects, so nothing is skipped by the jump.
struct ErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    // libjpeg ran out of data before the last row: it warns, inserts an end marker and fills the
    // rest of the picture grey.
    bool cutShort = false;
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    // The end of the data, when reached first, is the cause of what follows and is kept as the reason.
    if (!errors->cutShort) (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    ++info->err->num_warnings;
    if (info->err->msg_code != JWRN_JPEG_EOF || info->is_decompressor == 0) return;
    // Past the last row only the end marker was missing: the picture is whole.
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->output_scanline < decompress->output_height || decompress->output_height == 0) {
        errors->cutShort = true;
        (*info->err->format_message)(info, errors->message);
    }
}

// A decompressor over the caller's bytes, destroyed with its owner.
struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager errors;
    bool created = false;

    Decompressor() {
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = OnError;
        errors.pub.emit_message = OnMessage;
    }
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Each step sets the jump target before it calls libjpeg and returns false after an error.
bool StepReadHeader(Decompressor& jpeg, std::span<const uint8_t> bytes) {
    if (setjmp(jpeg.errors.jump) != 0) return false;
    jpeg_create_decompress(&jpeg.info);
    jpeg.created = true;
    jpeg_mem_src(&jpeg.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&jpeg.info, TRUE) == JPEG_HEADER_OK;
}

bool StepStart(Decompressor& jpeg, int reduction) {
    if (setjmp(jpeg.errors.jump) != 0) return false;
    jpeg.info.out_color_space = JCS_EXT_RGB;
    jpeg.info.scale_num = 1;
    jpeg.info.scale_denom = static_cast<unsigned int>(reduction);
    return jpeg_start_decompress(&jpeg.info) == TRUE;
}

bool StepReadRows(Decompressor& jpeg, uint8_t* first, size_t stride) {
    if (setjmp(jpeg.errors.jump) != 0) return false;
    while (jpeg.info.output_scanline < jpeg.info.output_height) {
        JSAMPROW row = first + stride * jpeg.info.output_scanline;
        if (jpeg_read_scanlines(&jpeg.info, &row, 1) != 1) return false;
        // The rest would only be filled grey: a large file cut short is refused at once.
        if (jpeg.errors.cutShort) return false;
    }
    return true;
}

bool StepFinish(Decompressor& jpeg) {
    if (setjmp(jpeg.errors.jump) != 0) return false;
    jpeg_finish_decompress(&jpeg.info);
    return true;
}

bool HeaderInto(Decompressor& jpeg, std::span<const uint8_t> bytes, JpegHeader& header) {
    // libjpeg takes the length as unsigned long: larger inputs are not JPEGs we read.
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return false;
    if (!StepReadHeader(jpeg, bytes)) return false;
    header.width = static_cast<int>(jpeg.info.image_width);
    header.height = static_cast<int>(jpeg.info.image_height);
    header.components = jpeg.info.num_components;
    return true;
}

}  // namespace

bool ReadJpegHeader(std::span<const uint8_t> bytes, JpegHeader& header) {
    Decompressor jpeg;
    return HeaderInto(jpeg, bytes, header);
}

std::shared_ptr<cv::Mat> DecodeJpeg(std::span<const uint8_t> bytes, const std::string& path, int reduction) {
    Decompressor jpeg;
    JpegHeader header;
    if (!HeaderInto(jpeg, bytes, header)) {
        // The bytes start as a JPEG: one whose frame header cannot be read is damaged (cut short
        // before it, or corrupt).
        throw PictureRefusal::Damage(path, jpeg.errors.message);
    }
    PixelBudget::Check(header.width, header.height, path);
    const J_COLOR_SPACE space = jpeg.info.jpeg_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) return {};
    if (reduction != 2 && reduction != 4 && reduction != 8) reduction = 1;

    if (!StepStart(jpeg, reduction)) {
        if (jpeg.errors.cutShort) throw PictureRefusal::Damage(path, jpeg.errors.message);
        // A header libjpeg accepts but cannot decode from (an unsupported process): not ours.
        LOG_WARN("JPEG decode failed, %s: %s", path.c_str(), jpeg.errors.message);
        return {};
    }
    auto picture = std::make_shared<cv::Mat>(static_cast<int>(jpeg.info.output_height),
                                             static_cast<int>(jpeg.info.output_width), CV_8UC3);
    const bool rows = StepReadRows(jpeg, picture->data, picture->step[0]);
    if (!rows || jpeg.errors.cutShort) throw PictureRefusal::Damage(path, jpeg.errors.message);
    // Only the end marker can be missing here; what it would have ended is all read.
    StepFinish(jpeg);
    return picture;
}
