/*
 * Reads the pixel density from a PNG's pHYs chunk through libpng. readDpi checks the signature
 * with isValidPng, opens the file again from its start and lets ReadPhys do the parsing, whose
 * code it turns into the result. True means that the header could be read, not that a density was
 * found: x and y are written only for a usable per-metre value, so the caller must set them
 * beforehand.
 */
#include "src/base/imageoutput/PngDpiInfo.h"

#include <cstdio>
#include <cstring>

#include <png.h>

#include "src/foundation/utils/Logging.h"

namespace {

// libpng requires that its error handler not return; the jump lands at the setjmp in ReadPhys.
void ReaderError(png_structp png, png_const_charp message) {
    LOG_DEBUG("PngDpiInfo libpng: %s", message ? message : "");
    png_longjmp(png, 1);
}

void ReaderWarning(png_structp, png_const_charp message) {
    LOG_DEBUG("PngDpiInfo libpng: %s", message ? message : "");
}

// 1: read (pHYs per metre in x, y), 0: read without usable pHYs, 2: other unit, -1: libpng error.
int ReadPhys(png_structp png, png_infop info, FILE* file, png_uint_32& x, png_uint_32& y) {
    // The structs and the file belong to readDpi, which releases them after this return too.
    if (setjmp(png_jmpbuf(png))) return -1;
    png_init_io(png, file);
    png_read_info(png, info);
    int unit = 0;
    if (!png_get_pHYs(png, info, &x, &y, &unit)) return 0;
    return unit == PNG_RESOLUTION_METER ? 1 : 2;
}

}  // namespace

bool PngDpiInfo::isValidPng(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        LOG_WARN("PngDpiInfo::isValidPng open fail:%s.", path.c_str());
        return false;
    }
    unsigned char signature[8] = {};
    const size_t read = std::fread(signature, 1, sizeof(signature), file);
    std::fclose(file);
    static const unsigned char kPng[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // A file shorter than eight bytes fails on the count alone.
    return read == sizeof(signature) && std::memcmp(signature, kPng, sizeof(kPng)) == 0;
}

bool PngDpiInfo::readDpi(const std::string& path, int& x, int& y) {
    if (!isValidPng(path)) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        LOG_WARN("PngDpiInfo::readDpi open fail %s.", path.c_str());
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &ReaderError, &ReaderWarning);
    if (!png) {
        LOG_WARN("PngDpiInfo::readDpi png_create_read_struct fail.");
        std::fclose(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        LOG_WARN("PngDpiInfo::readDpi png_create_info_struct faile.");
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    png_uint_32 px = 0, py = 0;
    const int result = ReadPhys(png, info, file, px, py);
    // Released before the result is examined, so each case below can simply return.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    switch (result) {
        case -1:
            LOG_WARN("PngDpiInfo::readDpi png read fail.");
            return false;
        case 0:
            LOG_WARN("PngDpiInfo::readDpiPNG no dpi.");
            return true;
        case 2:
            LOG_WARN("PngDpiInfo::readDpi 分辨率单位不是每米，无法转换为 DPI.");
            return true;
        default:
            // pHYs holds 31-bit values; anything larger is not a density we can express.
            if (px > 0x7fffffffu || py > 0x7fffffffu) return true;
            // Per metre as stored, without conversion: 11811 stands for about 300 DPI.
            x = static_cast<int>(px);
            y = static_cast<int>(py);
            return true;
    }
}
