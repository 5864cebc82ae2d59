#include "src/base/imageoutput/PngOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/base/imageoutput/OutputIccProfile.h"
#include "src/foundation/utils/Logging.h"

namespace {

void PngError(png_structp png, png_const_charp message) {
    LOG_DEBUG("PngOutput::pngError:%s", message ? message : "");
    png_longjmp(png, 1);
}

void PngProfileRefused(png_structp png, png_const_charp message) {
    LOG_WARN("PngOutput libpng refuses the ICC profile (%s); its chunk is written as it is",
             message ? message : "");
    png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

// libpng refuses some profiles that viewers read well (a connection-space illuminant other than
// D50, as Display P3 profiles made by some tools have, a rendering intent out of range) with an
// error, which would end the whole write, or drops them with a warning; so it is asked first on a
// write of its own that writes nothing, and a profile it refuses goes in as a chunk of our own.
// The profile's structure was checked before (OutputIccProfile::Refusal), as for every writer.
bool LibpngTakesProfile(int colorType, int bitDepth, png_const_bytep profile, png_uint_32 size) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngProfileRefused, &PngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    volatile bool taken = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_set_IHDR(png, info, 1, 1, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, profile, size);
        taken = png_get_valid(png, info, PNG_INFO_iCCP) != 0;
    }
    png_destroy_write_struct(&png, &info);
    return taken;
}

// Into our log rather than onto stderr.
void PngWarning(png_structp, png_const_charp message) {
    LOG_WARN("PngOutput libpng: %s", message ? message : "");
}

struct PngWriteJob {
    FILE* file;
    const uint8_t* rows;
    int width;
    int height;
    int inputChannels;  // bytes a pixel in `rows`
    bool stripFiller;   // RGBA rows into an RGB file
    int colorType;
    int bitDepth;
    int compressLevel;
    int pixelsPerMeter;
    const std::function<void(double)>* progress;
    const std::function<bool()>* isStop;
    const uint16_t* wideRows;  // 16-bit samples to write as they are (at 16 bits), or null
    png_bytep wideRow;         // one row of 16-bit samples, or null at 8 bits
    png_bytep exif;            // the eXIf chunk's content, or null
    png_uint_32 exifSize;
    png_const_bytep icc;  // the iCCP chunk's profile, or null
    png_uint_32 iccSize;
    bool iccByHand;       // libpng refuses the profile: the chunk is written as raw bytes
};

// The iCCP chunk of `profile` as PNG stores it: a name, its end, compression method 0 and the
// profile deflated. Empty when zlib fails.
std::vector<png_byte> IccChunk(png_const_bytep profile, png_uint_32 size) {
    static const char kName[] = "ICC profile";
    uLongf packedSize = compressBound(size);
    std::vector<png_byte> chunk(sizeof kName + 1 + packedSize);
    std::memcpy(chunk.data(), kName, sizeof kName);  // with its terminating zero
    chunk[sizeof kName] = 0;
    if (compress2(chunk.data() + sizeof kName + 1, &packedSize, profile, size, Z_BEST_COMPRESSION) != Z_OK)
        return {};
    chunk.resize(sizeof kName + 1 + packedSize);
    return chunk;
}

enum class PngWriteResult { Ok, Stopped, Failed };

// The libpng part of a write, in a frame without C++ objects of its own, so the error longjmp
// skips no destructor. The callbacks run between rows; an exception from one is not expected
// (they are the writer thread's own lambdas).
PngWriteResult WriteRows(png_structp png, png_infop info, const PngWriteJob& job) {
    if (setjmp(png_jmpbuf(png))) return PngWriteResult::Failed;
    png_init_io(png, job.file);
    png_set_compression_level(png, job.compressLevel);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_compression_buffer_size(png, 8192);
    if (job.pixelsPerMeter > 0) {
        png_set_pHYs(png, info, static_cast<png_uint_32>(job.pixelsPerMeter),
                     static_cast<png_uint_32>(job.pixelsPerMeter), PNG_RESOLUTION_METER);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height),
                 job.bitDepth, job.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The standard chunk that viewers read (not a text chunk): written by png_write_info, ahead of
    // the image data.
    if (job.exif && job.exifSize > 0) png_set_eXIf_1(png, info, job.exifSize, job.exif);
    // After the header, whose colour type libpng checks the profile against (LibpngTakesProfile did).
    if (job.icc && job.iccSize > 0 && !job.iccByHand)
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, job.icc, job.iccSize);
    if (job.icc && job.iccSize > 0 && job.iccByHand) {
        // iCCP goes before PLTE and the image data: between the chunks libpng writes first and the rest.
        png_write_info_before_PLTE(png, info);
        const std::vector<png_byte> chunk = IccChunk(job.icc, job.iccSize);
        if (!chunk.empty()) png_write_chunk(png, reinterpret_cast<png_const_bytep>("iCCP"), chunk.data(), chunk.size());
    }
    png_write_info(png, info);
    // libpng copies every row into a buffer of its own anyway; dropping the fourth sample of each
    // pixel there gives the file that converted rows give, without a converted copy of the picture.
    if (job.stripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
    const size_t samples = static_cast<size_t>(job.inputChannels) * static_cast<size_t>(job.width);
    for (int i = 0; i < job.height; ++i) {
        const uint8_t* row = job.rows ? job.rows + static_cast<size_t>(i) * samples : nullptr;
        if (job.wideRows) {
            // Big-endian, as PNG stores its samples.
            const uint16_t* wide = job.wideRows + static_cast<size_t>(i) * samples;
            for (size_t s = 0; s < samples; ++s) {
                job.wideRow[2 * s] = static_cast<png_byte>(wide[s] >> 8);
                job.wideRow[2 * s + 1] = static_cast<png_byte>(wide[s] & 0xff);
            }
            png_write_row(png, job.wideRow);
        } else if (job.wideRow) {
            // v * 257: both bytes of the 16-bit sample equal v, whatever the byte order.
            for (size_t s = 0; s < samples; ++s) {
                job.wideRow[2 * s] = row[s];
                job.wideRow[2 * s + 1] = row[s];
            }
            png_write_row(png, job.wideRow);
        } else {
            png_write_row(png, const_cast<png_bytep>(row));
        }
        if (i % 10 == 0) (*job.progress)(static_cast<double>(i) / job.height);
        if ((*job.isStop)()) return PngWriteResult::Stopped;
    }
    // No info here: everything was written ahead of the pixels, and libpng would write the eXIf
    // chunk a second time after them.
    png_write_end(png, nullptr);
    return PngWriteResult::Ok;
}

}  // namespace

PngOutput::PngOutput() : mProcessCallback([](double) {}), mIsStopCallback([] { return false; }) {}

PngOutput::~PngOutput() {
    close();
}

bool PngOutput::open(const std::string& path) {
    return openWith(path, O_TRUNC, nullptr);
}

bool PngOutput::openNew(const std::string& path, bool* taken) {
    // O_EXCL, so an export never replaces a file that appeared after its name was chosen.
    return openWith(path, O_EXCL, taken);
}

bool PngOutput::openDescriptor(int fd) {
    close();
    if (fd < 0) return false;
    // An export's temporary file, flushed to the disk once complete: its blocks go to the disk as
    // they are written, so that flush has little left to wait for.
    if (!mStream.Open(fd, true)) {
        LOG_WARN("PngOutput::open can't open descriptor %d: %s", fd, std::strerror(errno));
        return false;
    }
    return true;
}

bool PngOutput::openWith(const std::string& path, int flags, bool* taken) {
    close();
    if (taken) *taken = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0 || !mStream.Open(fd, false)) {
        if (taken) *taken = errno == EEXIST;
        LOG_WARN("PngOutput::open can't open %s\n", path.c_str());
        return false;
    }
    return true;
}

bool PngOutput::close() {
    if (!mStream.IsOpen()) return false;
    const int result = mStream.Close();
    if (result != 0) {
        LOG_WARN("PngOutput::close() fail error %d", result);
        return false;
    }
    return true;
}

void PngOutput::setResolution(int value, int unit) {
    if (value <= 0) return;
    // PNG's four-byte numbers stop at 2^31 - 1; a density beyond that (only a damaged source has
    // one) is dropped rather than wrapped or overflowed.
    constexpr int64_t kLargest = 2147483647;
    switch (unit) {
        case 2: {
            // Single precision, truncated: 300 dpi gives 11811.
            const float perMetre = static_cast<float>(value) * 39.37008f;
            if (perMetre >= static_cast<float>(kLargest)) {
                LOG_WARN("PngOutput::setResolution %d dpi is beyond the PNG limit", value);
                return;
            }
            mPixelsPerMeter = static_cast<int>(perMetre);
            break;
        }
        case 3:
            if (static_cast<int64_t>(value) * 100 > kLargest) {
                LOG_WARN("PngOutput::setResolution %d per cm is beyond the PNG limit", value);
                return;
            }
            mPixelsPerMeter = value * 100;
            break;
        case 4:
            mPixelsPerMeter = value;
            break;
        default:
            LOG_WARN("PngOutput::setResolution uint:%d", unit);
            break;
    }
}

void PngOutput::setProcessCallback(const std::function<void(double)>& callback) {
    if (!callback) {
        LOG_WARN("PngOutput::setProcessCallback null");
        return;
    }
    mProcessCallback = callback;
}

void PngOutput::setIsStopCallback(const std::function<bool()>& callback) {
    if (!callback) {
        LOG_WARN("PngOutput::setIsStopCallback null");
        return;
    }
    mIsStopCallback = callback;
}

void PngOutput::AVPixelFormatToPngPixelFormat(const int& avPixelFormat) {
    switch (avPixelFormat) {
        case 2:
            mColorType = PNG_COLOR_TYPE_RGB;
            mChannels = 3;
            break;
        case 8:
            mColorType = PNG_COLOR_TYPE_GRAY;
            mChannels = 1;
            break;
        case 26:
            mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
            mChannels = 4;
            break;
        case 56:
            mColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
            mChannels = 2;
            break;
        default:
            LOG_WARN("PngOutput::AVPixelFormatToPngPixelFormat %d not support,use PNG_COLOR_TYPE_RGB",
                     avPixelFormat);
            mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
            mChannels = 4;
            break;
    }
}

bool PngOutput::cvColorCon(const uint8_t* pixels, const int& width, const int& height, const bool& hasAlpha) {
    if (!pixels || width <= 0 || height <= 0) {
        LOG_WARN("PngOutput::cvColorCon invalid picture %dx%d", width, height);
        return false;
    }
    if ((hasAlpha && mColorType == PNG_COLOR_TYPE_RGB_ALPHA) ||
        (!hasAlpha && mColorType == PNG_COLOR_TYPE_RGB)) {
        return write(pixels, width, height);
    }
    // Alpha dropped by libpng itself, row by row, rather than by a converted copy of the picture.
    if (hasAlpha && mColorType == PNG_COLOR_TYPE_RGB) return encode(pixels, width, height, 4);
    const cv::Mat input(height, width, hasAlpha ? CV_8UC4 : CV_8UC3, const_cast<uint8_t*>(pixels));
    cv::Mat converted;
    if (hasAlpha) {
        switch (mColorType) {
            case PNG_COLOR_TYPE_GRAY:
                cv::cvtColor(input, converted, cv::COLOR_RGBA2GRAY);
                break;
            case PNG_COLOR_TYPE_RGB:
                cv::cvtColor(input, converted, cv::COLOR_RGBA2RGB);
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                cv::Mat gray;
                cv::cvtColor(input, gray, cv::COLOR_RGBA2GRAY);
                cv::Mat alpha;
                cv::extractChannel(input, alpha, 3);
                cv::merge(std::vector<cv::Mat>{gray, alpha}, converted);
                break;
            }
            default:
                LOG_ERROR("PngOutput::cvColorCon %d=", mColorType);
                return false;
        }
    } else {
        switch (mColorType) {
            case PNG_COLOR_TYPE_GRAY:
                cv::cvtColor(input, converted, cv::COLOR_RGB2GRAY);
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                cv::cvtColor(input, converted, cv::COLOR_RGB2RGBA);
                break;
            default:
                LOG_ERROR("PngOutput::cvColorCon out=%d ,alpha=%d", mColorType, 0);
                return false;
        }
    }
    return write(converted.data, width, height);
}

bool PngOutput::write(const uint8_t* rows, const int& width, const int& height) {
    return encode(rows, width, height, mChannels);
}

bool PngOutput::cvColorConWide(const uint16_t* pixels, int width, int height, bool hasAlpha) {
    if (!pixels || width <= 0 || height <= 0) {
        LOG_WARN("PngOutput::cvColorConWide invalid picture %dx%d", width, height);
        return false;
    }
    if (mBitDepth != 16) {
        LOG_WARN("PngOutput::cvColorConWide needs a 16-bit file, not %d bits", mBitDepth);
        return false;
    }
    if ((hasAlpha && mColorType == PNG_COLOR_TYPE_RGB_ALPHA) || (!hasAlpha && mColorType == PNG_COLOR_TYPE_RGB))
        return encodeWide(pixels, width, height, mChannels);
    // The other layouts are converted as the byte rows are, at 16 bits.
    const cv::Mat input(height, width, hasAlpha ? CV_16UC4 : CV_16UC3, const_cast<uint16_t*>(pixels));
    cv::Mat converted;
    switch (mColorType) {
        case PNG_COLOR_TYPE_GRAY:
            cv::cvtColor(input, converted, hasAlpha ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
            break;
        case PNG_COLOR_TYPE_RGB:
            cv::cvtColor(input, converted, cv::COLOR_RGBA2RGB);
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            cv::cvtColor(input, converted, cv::COLOR_RGB2RGBA);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            cv::Mat gray;
            cv::cvtColor(input, gray, hasAlpha ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
            cv::Mat alpha;
            if (hasAlpha) {
                cv::extractChannel(input, alpha, 3);
            } else {
                alpha = cv::Mat(height, width, CV_16UC1, cv::Scalar(65535));
            }
            cv::merge(std::vector<cv::Mat>{gray, alpha}, converted);
            break;
        }
        default:
            LOG_ERROR("PngOutput::cvColorConWide %d=", mColorType);
            return false;
    }
    return encodeWide(converted.ptr<uint16_t>(), width, height, mChannels);
}

bool PngOutput::encode(const uint8_t* rows, int width, int height, int inputChannels) {
    return encodeAny(rows, nullptr, width, height, inputChannels);
}

bool PngOutput::encodeWide(const uint16_t* rows, int width, int height, int inputChannels) {
    return encodeAny(nullptr, rows, width, height, inputChannels);
}

bool PngOutput::encodeAny(const uint8_t* rows, const uint16_t* wideRows, int width, int height,
                          int inputChannels) {
    if (!mStream.IsOpen() || (!rows && !wideRows) || width <= 0 || height <= 0) {
        LOG_WARN("PngOutput::write invalid picture %dx%d or no open file", width, height);
        return false;
    }
    // Checked before anything reaches the file, so a refused depth leaves no half-written header.
    if (mBitDepth != 8 && mBitDepth != 16) {
        LOG_WARN("PngOutput::write:bpp=%d not support", mBitDepth);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        LOG_WARN("PngOutput::write Error png_ptr null");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        LOG_WARN("PngOutput::write Error info_ptr null");
        return false;
    }
    png_set_error_fn(png, nullptr, &PngError, &PngWarning);

    std::vector<png_byte> wideRow;
    if (mBitDepth == 16) wideRow.resize(static_cast<size_t>(inputChannels) * static_cast<size_t>(width) * 2);
    if (wideRows && mBitDepth != 16) {
        LOG_WARN("PngOutput::write 16-bit samples into a file of %d bits", mBitDepth);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    bool icc = false;
    bool iccByHand = false;
    if (!mIccProfile.empty()) {
        const char* refusal =
            OutputIccProfile::Refusal(mIccProfile, (mColorType & PNG_COLOR_MASK_COLOR) == 0);
        if (refusal)
            LOG_WARN("PngOutput the ICC profile of %zu bytes is left out: %s", mIccProfile.size(), refusal);
        icc = refusal == nullptr;
        iccByHand = icc && !LibpngTakesProfile(mColorType, mBitDepth, mIccProfile.data(),
                                               static_cast<png_uint_32>(mIccProfile.size()));
    }
    const PngWriteJob job{mStream.File(),
                          rows,
                          width,
                          height,
                          inputChannels,
                          inputChannels == 4 && mChannels == 3,
                          mColorType,
                          mBitDepth,
                          mCompressLevel,
                          mPixelsPerMeter,
                          &mProcessCallback,
                          &mIsStopCallback,
                          wideRows,
                          wideRow.empty() ? nullptr : wideRow.data(),
                          mExif.empty() ? nullptr : mExif.data(),
                          static_cast<png_uint_32>(mExif.size()),
                          icc ? mIccProfile.data() : nullptr,
                          icc ? static_cast<png_uint_32>(mIccProfile.size()) : 0,
                          iccByHand};
    const PngWriteResult result = WriteRows(png, info, job);
    png_destroy_write_struct(&png, &info);
    switch (result) {
        case PngWriteResult::Ok:
            LOG_DEBUG("PngImageout success.\n");
            return true;
        case PngWriteResult::Stopped:
            LOG_INFO("PngOutput::write stopped");
            return false;
        case PngWriteResult::Failed:
        default:
            LOG_WARN("PngOutput::write Error png_jmpbuf");
            return false;
    }
}
