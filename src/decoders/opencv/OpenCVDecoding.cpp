#include "src/decoders/opencv/OpenCVDecoding.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/ImageContent.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/opencv/JpegDecoding.h"
#include "src/decoders/opencv/PngDecoding.h"
#include "src/decoders/opencv/TiffDecoding.h"
#include "src/decoders/opencv/WebpDecoding.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/OpenCVCodecs.h"

namespace {

uint32_t Little32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Little16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool BmpSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    if (bytes.size() < 26) return false;
    if (Little32(bytes.data() + 14) == 12) {  // the old OS/2 header: 16-bit sides
        width = Little16(bytes.data() + 18);
        height = Little16(bytes.data() + 20);
        return true;
    }
    width = static_cast<int32_t>(Little32(bytes.data() + 18));
    // A negative height marks rows stored top down.
    height = static_cast<int32_t>(Little32(bytes.data() + 22));
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    return true;
}

bool Jpeg2000Size(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    if (bytes.size() >= 24 && bytes[0] == 0xFF && bytes[1] == 0x4F) {
        // A bare codestream: the SIZ segment follows the start marker; sides less their offsets.
        width = int64_t{Big32(bytes.data() + 8)} - Big32(bytes.data() + 16);
        height = int64_t{Big32(bytes.data() + 12)} - Big32(bytes.data() + 20);
        return true;
    }
    // The file format's image header box: height, then width.
    const size_t limit = std::min<size_t>(bytes.size(), 4096);
    for (size_t i = 0; i + 12 <= limit; ++i) {
        if (std::memcmp(bytes.data() + i, "ihdr", 4) == 0) {
            height = Big32(bytes.data() + i + 4);
            width = Big32(bytes.data() + i + 8);
            return true;
        }
    }
    return false;
}

// Netpbm headers are text: "P6 <width> <height> ...", comments from "#" to the line's end; PAM
// (P7) names its fields.
bool NetpbmSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    const size_t limit = std::min<size_t>(bytes.size(), 4096);
    std::string header(reinterpret_cast<const char*>(bytes.data()), limit);
    if (header.size() > 1 && header[1] == '7') {
        const size_t w = header.find("WIDTH");
        const size_t h = header.find("HEIGHT");
        if (w == std::string::npos || h == std::string::npos) return false;
        width = std::strtoll(header.c_str() + w + 5, nullptr, 10);
        height = std::strtoll(header.c_str() + h + 6, nullptr, 10);
        return true;
    }
    int64_t values[2] = {0, 0};
    size_t found = 0;
    size_t i = 2;
    while (i < header.size() && found < 2) {
        const unsigned char c = static_cast<unsigned char>(header[i]);
        if (c == '#') {
            while (i < header.size() && header[i] != '\n') ++i;
        } else if (std::isdigit(c) != 0) {
            int64_t value = 0;
            while (i < header.size() && std::isdigit(static_cast<unsigned char>(header[i])) != 0 &&
                   value < INT64_MAX / 10) {
                value = value * 10 + (header[i] - '0');
                ++i;
            }
            values[found++] = value;
        } else {
            ++i;
        }
    }
    if (found < 2) return false;
    width = values[0];
    height = values[1];
    return true;
}

// The size the file's header states, for the formats OpenCV decodes here; false when unknown.
bool StatedSize(ImageContent::Format format, std::span<const uint8_t> bytes, int64_t& width,
                int64_t& height) {
    switch (format) {
        case ImageContent::Bmp:
            return BmpSize(bytes, width, height);
        case ImageContent::Jpeg2000:
            return Jpeg2000Size(bytes, width, height);
        case ImageContent::Netpbm:
            return NetpbmSize(bytes, width, height);
        default:
            return false;
    }
}

// Why OpenCV gave no picture of a BMP, JPEG 2000 or Netpbm file, as far as the header tells: a
// BMP's header states the file's length.
std::string OpenCVFailure(ImageContent::Format format, std::span<const uint8_t> bytes) {
    if (format == ImageContent::Bmp && bytes.size() >= 6 && Little32(bytes.data() + 2) > bytes.size()) {
        return "file ends before its pixel data (" + std::to_string(bytes.size()) + " of " +
               std::to_string(Little32(bytes.data() + 2)) + " bytes)";
    }
    return "OpenCV cannot decode its data";
}

// R and B exchanged in every pixel, in place (OpenCV delivers B, G, R).
void SwapRedBlue(cv::Mat& picture) {
    const int channels = picture.channels();
    for (int y = 0; y < picture.rows; ++y) {
        uint8_t* p = picture.ptr<uint8_t>(y);
        uint8_t* end = p + static_cast<size_t>(picture.cols) * static_cast<size_t>(channels);
        for (; p < end; p += channels) std::swap(p[0], p[2]);
    }
}

// Grey with alpha as R, G, B, A: the grey value in all three colour channels, the alpha kept.
void GreyAlphaToRgba(cv::Mat& picture) {
    cv::Mat rgba(picture.rows, picture.cols, CV_MAKETYPE(picture.depth(), 4));
    const int fromTo[] = {0, 0, 0, 1, 0, 2, 1, 3};
    cv::mixChannels(&picture, 1, &rgba, 1, fromTo, 4);
    picture = rgba;
}

// OpenCV's decode with the channel and depth normalisation.
std::shared_ptr<cv::Mat> DecodeThroughOpenCV(std::span<const uint8_t> buffer, const std::string& path) {
    auto picture = std::make_shared<cv::Mat>();
    try {
        // OpenCV refuses an empty buffer with an exception; that is simply no picture.
        if (!buffer.empty() && buffer.size() <= static_cast<size_t>(INT_MAX)) {
            const cv::Mat bytes(1, static_cast<int>(buffer.size()), CV_8UC1,
                                const_cast<uint8_t*>(buffer.data()));
            *picture = OpenCVCodecs::Decode(bytes, cv::IMREAD_UNCHANGED);
        }
    } catch (const cv::Exception& e) {
        LOG_WARN("OpenCV Decode exception: %s", e.what());
        picture->release();
    }
    if (picture->empty()) return {};
    try {
        // Samples wider than 8 bits are brought down first: the channel conversions below do not
        // take every depth.
        if (picture->depth() != CV_8U) {
            LOG_WARN("Decode Image(%s) Not Support Depth: %d", path.c_str(), picture->depth());
            picture = OpenCVTo8Bit(picture);
        }
        switch (picture->channels()) {
            case 1:
                cv::cvtColor(*picture, *picture, cv::COLOR_GRAY2RGB);
                break;
            case 2:
                GreyAlphaToRgba(*picture);
                break;
            case 3:
            case 4:
                SwapRedBlue(*picture);
                break;
            default:
                LOG_ERROR("OpenCV Decode failed, %s: %d channels", path.c_str(), picture->channels());
                return {};
        }
    } catch (const cv::Exception& e) {
        LOG_ERROR("OpenCV Decode failed, %s: %s", path.c_str(), e.what());
        return {};
    }
    return picture;
}

// The reduction (1, 2, 4 or 8) whose result still covers the preview fitted into the bound.
int PreviewReduction(int width, int height, int boundWidth, int boundHeight) {
    if (width <= 0 || height <= 0 || boundWidth <= 0 || boundHeight <= 0) return 1;
    const double scale =
        std::min(static_cast<double>(boundWidth) / width, static_cast<double>(boundHeight) / height);
    int reduction = 1;
    for (int candidate : {2, 4, 8}) {
        if (candidate * scale <= 1.0) reduction = candidate;
    }
    return reduction;
}

std::shared_ptr<cv::Mat> Decode(std::span<const uint8_t> buffer, const std::string& path, int reduction) {
    const ImageContent::Format format = ImageContent::Sniff(buffer);
    std::shared_ptr<cv::Mat> picture;
    int storedDepth = CV_8U;
    switch (format) {
        case ImageContent::Jpeg:
            picture = DecodeJpeg(buffer, path, reduction);
            break;
        case ImageContent::Png:
            picture = DecodePng(buffer, path, &storedDepth);
            break;
        case ImageContent::Tiff:
            picture = DecodeTiff(buffer, path, &storedDepth);
            break;
        case ImageContent::Webp:
            picture = DecodeWebp(buffer, path);
            break;
        case ImageContent::Bmp:
        case ImageContent::Jpeg2000:
        case ImageContent::Netpbm: {
            int64_t width = 0;
            int64_t height = 0;
            if (!StatedSize(format, buffer, width, height)) {
                throw PictureRefusal::Damage(path, "file ends before its header");
            }
            PixelBudget::Check(width, height, path);
            // OpenCV says nothing of why it gives no picture: what is known of the cause is named.
            picture = DecodeThroughOpenCV(buffer, path);
            if (picture) return picture;
            throw PictureRefusal::Damage(path, OpenCVFailure(format, buffer));
        }
        default:
            // OpenCV would hand any other content it recognises (OpenEXR, Radiance HDR, ...) to a
            // decoder that first copies the bytes into a temporary file; such files are not
            // pictures of this decoder whatever their name says.
            return {};
    }
    if (picture && storedDepth != CV_8U) {
        LOG_WARN("Decode Image(%s) Not Support Depth: %d", path.c_str(), storedDepth);
    }
    // Not handed on to OpenCV: its TIFF reader turns some pictures by their orientation.
    if (picture || format == ImageContent::Tiff) return picture;
    // Layouts the format's own reader leaves (CMYK JPEG, ...) and the formats read by OpenCV
    // alone; their size was checked above or by the reader.
    return DecodeThroughOpenCV(buffer, path);
}

// The preview's size as the stream fits it (ScaleToFit, then a side cut to whole pixels unless within
// 1e-9 of the next): the whole picture fitted into the bound, at least one pixel a side. Plain
// arithmetic, so the memory decoders need nothing of the geometry library.
void FittedSize(int width, int height, int boundWidth, int boundHeight, int& fittedWidth, int& fittedHeight) {
    const auto whole = [](double side) {
        const double cut = std::trunc(side);
        return static_cast<int>(std::fabs(side - (cut + 1.0)) < 1e-9 ? cut + 1.0 : cut);
    };
    const double shape = static_cast<double>(width) / height;
    if (shape > static_cast<double>(boundWidth) / boundHeight) {
        fittedWidth = boundWidth;
        fittedHeight = whole(boundWidth / shape);
    } else {
        fittedHeight = boundHeight;
        fittedWidth = whole(boundHeight * shape);
    }
    fittedWidth = std::max(1, fittedWidth);
    fittedHeight = std::max(1, fittedHeight);
}

// A PNG, TIFF or WebP preview read reduced straight to its fitted size (see the format's preview
// reader), with `info` filled; empty when the format has no reduced read for this file or the
// picture is not larger than the fitted size (the whole decode then serves).
std::shared_ptr<cv::Mat> ReducedPreview(ImageContent::Format format, std::span<const uint8_t> buffer,
                                        const std::string& path, int boundWidth, int boundHeight,
                                        StillPictureInfo& info) {
    int64_t width = 0;
    int64_t height = 0;
    const bool known = (format == ImageContent::Png && ReadPngSize(buffer, width, height)) ||
                       (format == ImageContent::Tiff && ReadTiffSize(buffer, width, height)) ||
                       (format == ImageContent::Webp && ReadWebpSize(buffer, width, height));
    if (!known || width <= 0 || height <= 0 || boundWidth <= 0 || boundHeight <= 0) return {};
    // Each reader checks the pixel budget before it allocates; a size beyond int is refused there.
    if (width > INT_MAX || height > INT_MAX) PixelBudget::Check(width, height, path);
    int fittedWidth = 0;
    int fittedHeight = 0;
    FittedSize(static_cast<int>(width), static_cast<int>(height), boundWidth, boundHeight, fittedWidth,
               fittedHeight);
    if (fittedWidth >= width || fittedHeight >= height) return {};
    std::shared_ptr<cv::Mat> picture;
    if (format == ImageContent::Png) picture = DecodePngPreview(buffer, path, fittedWidth, fittedHeight);
    if (format == ImageContent::Tiff) picture = DecodeTiffPreview(buffer, path, fittedWidth, fittedHeight);
    if (format == ImageContent::Webp) picture = DecodeWebpPreview(buffer, path, fittedWidth, fittedHeight);
    if (!picture || picture->empty()) return {};
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.channels = picture->channels();
    return picture;
}

std::shared_ptr<cv::Mat> Finish(std::shared_ptr<cv::Mat> picture, const std::string& path) {
    if (picture && !picture->empty()) return picture;
    if (FileOperations::Exists(path)) {
        LOG_ERROR("OpenCV Decode failed, %s", path.c_str());
    } else {
        LOG_ERROR("OpenCV Decode Failed: Found None File, %s", path.c_str());
    }
    return {};
}

}  // namespace

std::shared_ptr<cv::Mat> OpenCVDecodeWithPath(const std::string& path) {
    if (path.empty()) {
        LOG_ERROR("OpenCV Decode Failed: None filepath.");
        return {};
    }
    const StillImageFile file(path);
    return OpenCVDecodeBuffer(file.Bytes(), path);
}

std::shared_ptr<cv::Mat> OpenCVDecodeBuffer(std::span<const uint8_t> buffer, const std::string& path) {
    return Finish(Decode(buffer, path, 1), path);
}

std::shared_ptr<cv::Mat> OpenCVDecodeWideBuffer(std::span<const uint8_t> buffer, const std::string& path) {
    switch (ImageContent::Sniff(buffer)) {
        case ImageContent::Png:
            return DecodePngWide(buffer, path);
        case ImageContent::Tiff:
            return DecodeTiffWide(buffer, path);
        default:
            return {};
    }
}

std::shared_ptr<cv::Mat> OpenCVDecodePreviewBuffer(std::span<const uint8_t> buffer, const std::string& path,
                                                   int boundWidth, int boundHeight, StillPictureInfo& info) {
    const ImageContent::Format format = ImageContent::Sniff(buffer);
    if (std::shared_ptr<cv::Mat> reduced =
            ReducedPreview(format, buffer, path, boundWidth, boundHeight, info)) {
        return reduced;
    }
    JpegHeader header;
    if (format == ImageContent::Jpeg && ReadJpegHeader(buffer, header)) {
        const int reduction = PreviewReduction(header.width, header.height, boundWidth, boundHeight);
        std::shared_ptr<cv::Mat> picture = Finish(Decode(buffer, path, reduction), path);
        if (!picture) return {};
        // A reduced picture is smaller than the file's; the CMYK fallback decodes it whole.
        info.width = header.width;
        info.height = header.height;
        info.channels = picture->channels();
        return picture;
    }
    std::shared_ptr<cv::Mat> picture = Finish(Decode(buffer, path, 1), path);
    if (!picture) return {};
    info.width = picture->cols;
    info.height = picture->rows;
    info.channels = picture->channels();
    info.firstFrameOnly = ImageContent::Sniff(buffer) == ImageContent::Webp && IsAnimatedWebp(buffer);
    return picture;
}

std::shared_ptr<cv::Mat> OpenCVTo8Bit(std::shared_ptr<cv::Mat> picture) {
    if (!picture || picture->empty()) return picture;
    double scale = 1.0;
    switch (picture->depth()) {
        case CV_8U:
            return picture;
        case CV_8S:
            break;
        case CV_16U:
        case CV_16S:
            scale = 255.0 / 65535.0;
            break;
        case CV_32S:
            scale = 255.0 / 2147483648.0;
            break;
        case CV_16F: {
            // Half floats cannot be scaled directly; as single floats they can.
            cv::Mat single;
            picture->convertTo(single, CV_32F);
            *picture = single;
            scale = 255.0;
            break;
        }
        default:  // 32- and 64-bit float, taken as 0 to 1
            scale = 255.0;
            break;
    }
    cv::Mat converted;
    picture->convertTo(converted, CV_8U, scale, 0.0);
    *picture = converted;
    return picture;
}
