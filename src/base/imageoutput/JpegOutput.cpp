#include "src/base/imageoutput/JpegOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "src/base/imageoutput/OutputIccProfile.h"
#include "src/foundation/utils/Logging.h"

namespace {

// libjpeg's error manager extended by the return point of the write in progress.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// JPEG has no transparency: a pixel is laid over white by its coverage, as an editor flattens a
// transparent picture, so that the colours stored under transparent areas (often black, or left
// over from the enlargement) never show. Returns false, copying nothing, for a row with no
// transparency, which libjpeg then reads where it is.
bool FlattenOverWhite(const uint8_t* rgba, uint8_t* flat, int width) {
    int x = 0;
    while (x < width && rgba[4 * x + 3] == 255) ++x;
    if (x == width) return false;
    for (x = 0; x < width; ++x, rgba += 4, flat += 4) {
        const unsigned alpha = rgba[3];
        for (int c = 0; c < 3; ++c)
            flat[c] = static_cast<uint8_t>((rgba[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
        flat[3] = 255;
    }
    return true;
}

// Runs the whole libjpeg compression in a frame without C++ objects, so that the error exit's
// longjmp skips no destructor. `flatRow` holds one row of the pixels when they have alpha.
bool Compress(FILE* file, const uint8_t* pixels, int width, int height, bool hasAlpha, uint8_t* flatRow,
              J_COLOR_SPACE colorSpace, int quality, const uint8_t* exif, unsigned exifSize,
              const uint8_t* icc, unsigned iccSize) {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = &JpegOutput::jpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = hasAlpha ? 4 : 3;
    cinfo.in_color_space = hasAlpha ? JCS_EXT_RGBA : JCS_EXT_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, colorSpace);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // After the JFIF segment, as JFIF wants its APP0 first.
    if (exif && exifSize > 0) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, exifSize);
    // Split by libjpeg into numbered APP2 segments, as viewers join them.
    if (icc && iccSize > 0) jpeg_write_icc_profile(&cinfo, icc, iccSize);
    const size_t stride = static_cast<size_t>(cinfo.input_components) * static_cast<size_t>(width);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* source = pixels + static_cast<size_t>(cinfo.next_scanline) * stride;
        JSAMPROW row = const_cast<JSAMPROW>(source);
        if (hasAlpha && FlattenOverWhite(source, flatRow, width)) row = flatRow;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

JpegOutput::~JpegOutput() {
    close();
}

bool JpegOutput::open(const std::string& path) {
    return openWith(path, O_TRUNC, nullptr);
}

bool JpegOutput::openNew(const std::string& path, bool* taken) {
    // O_EXCL, so an export never replaces a file that appeared after its name was chosen.
    return openWith(path, O_EXCL, taken);
}

bool JpegOutput::openDescriptor(int fd) {
    close();
    if (fd < 0) return false;
    // An export's temporary file, flushed to the disk once complete: its blocks go to the disk as
    // they are written, so that flush has little left to wait for.
    if (!mStream.Open(fd, true)) {
        LOG_WARN("JpegOutput::open can't open descriptor %d: %s", fd, std::strerror(errno));
        return false;
    }
    return true;
}

void JpegOutput::setExif(std::vector<uint8_t> block) {
    mExifSegment.clear();
    if (block.empty()) return;
    if (block.size() > kMaxExifBlock) {
        LOG_WARN(
            "JpegOutput::setExif the EXIF block of %zu bytes does not fit a JPEG segment; written without it",
            block.size());
        return;
    }
    static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    mExifSegment.assign(kHeader, kHeader + sizeof kHeader);
    mExifSegment.insert(mExifSegment.end(), block.begin(), block.end());
}

bool JpegOutput::openWith(const std::string& path, int flags, bool* taken) {
    close();
    if (taken) *taken = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0 || !mStream.Open(fd, false)) {
        if (taken) *taken = errno == EEXIST;
        LOG_WARN("JpegOutput::open can't open %s\n", path.c_str());
        return false;
    }
    return true;
}

bool JpegOutput::close() {
    if (!mStream.IsOpen()) return false;
    const int result = mStream.Close();
    if (result != 0) {
        LOG_WARN("JpegOutput::close() fail error %d", result);
        return false;
    }
    return true;
}

void JpegOutput::AVPixelFormatToJpegPixelFormat(const int& avPixelFormat) {
    switch (avPixelFormat) {
        case 0:
            mColorSpace = JCS_YCbCr;
            break;
        case 8:
            mColorSpace = JCS_GRAYSCALE;
            break;
        default:
            LOG_WARN("JpegOutput::AVPixelFormatToJpegPixelFormat avpixelFormat%d not support,use JCS_YCbCr",
                     avPixelFormat);
            mColorSpace = JCS_YCbCr;
            break;
    }
}

bool JpegOutput::cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                            const bool& hasAlpha) {
    if (!mStream.IsOpen() || !pixels || width <= 0 || height <= 0) {
        LOG_WARN("JpegOutput::cvColorCon invalid picture %dx%d or no open file", width, height);
        return false;
    }
    std::vector<uint8_t> flatRow(hasAlpha ? static_cast<size_t>(width) * 4 : 0);
    const bool icc = !mIccProfile.empty() && IccProfileFits();
    if (!Compress(mStream.File(), pixels, width, height, hasAlpha, flatRow.data(), mColorSpace, mQuality,
                  mExifSegment.empty() ? nullptr : mExifSegment.data(),
                  static_cast<unsigned>(mExifSegment.size()), icc ? mIccProfile.data() : nullptr,
                  icc ? static_cast<unsigned>(mIccProfile.size()) : 0))
        return false;
    LOG_DEBUG("JpegOutput success.\n");
    return true;
}

bool JpegOutput::IccProfileFits() const {
    const char* refusal = OutputIccProfile::Refusal(mIccProfile, mColorSpace == JCS_GRAYSCALE);
    if (!refusal && mIccProfile.size() > kMaxIccProfile) refusal = "larger than 255 JPEG segments hold";
    if (refusal)
        LOG_WARN("JpegOutput the ICC profile of %zu bytes is left out: %s", mIccProfile.size(), refusal);
    return refusal == nullptr;
}

void JpegOutput::jpegError(j_common_ptr cinfo) {
    LOG_WARN("JpegOutput::jpegError  %d\n", cinfo->global_state);
    auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(error->jump, 1);
}
