/*
 * Reads the pixel density from a JPEG's JFIF marker through libjpeg, stopping after the header so
 * no image data is decoded. open hands the file to ReadJfif and stores the three values only when
 * a marker was found, so a failure leaves the earlier ones in place. A fatal libjpeg error jumps
 * back into ReadJfif, which reports it as -1, and open then closes the file as on the other
 * outcomes.
 */
#include "src/base/imageoutput/JfifDpiInfo.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "src/foundation/utils/Logging.h"

namespace {

// pub must stay the first member: libjpeg holds only a pointer to it, and ReaderErrorExit casts
// that pointer back to reach jump.
struct ReaderError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ReaderErrorExit(j_common_ptr cinfo) {
    // libjpeg's own message goes to the log instead of the console.
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, message);
    LOG_WARN("JfifDpiInfo libjpeg: %s", message);
    // libjpeg does not expect error_exit to return, and its default handler ends the process.
    std::longjmp(reinterpret_cast<ReaderError*>(cinfo->err)->jump, 1);
}

void ReaderOutputMessage(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, message);
    LOG_DEBUG("JfifDpiInfo libjpeg: %s", message);
}

// 1: JFIF marker read, 0: no JFIF marker, -1: not a readable JPEG. No C++ objects in this frame,
// so the error longjmp skips no destructor.
int ReadJfif(FILE* file, int& x, int& y, int& unit) {
    jpeg_decompress_struct cinfo;
    ReaderError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = &ReaderErrorExit;
    error.pub.output_message = &ReaderOutputMessage;
    // Armed before jpeg_create_decompress, because that call can already raise an error.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    int result = 0;
    if (cinfo.saw_JFIF_marker) {
        x = cinfo.X_density;
        y = cinfo.Y_density;
        unit = cinfo.density_unit;
        result = 1;
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

}  // namespace

bool JfifDpiInfo::open(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        LOG_WARN("fifDpiInfo::open can't open %s.", path.c_str());
        return false;
    }
    int x = 0, y = 0, unit = 0;
    const int result = ReadJfif(file, x, y, unit);
    std::fclose(file);
    if (result < 0) return false;
    if (result == 0) {
        LOG_WARN("JfifDpiInfo::open() No JFIF marker found in %s.", path.c_str());
        return false;
    }
    xDensity = x;
    yDensity = y;
    densityUnit = unit;
    return true;
}
