#include "src/decoders/raw/RawDecoding.h"

#include <cstring>
#include <mutex>

#include <libraw/libraw.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/raw/RawThumbnailList.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// A processed image of LibRaw's, released with LibRaw's own function.
struct ProcessedDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using Processed = std::unique_ptr<libraw_processed_image_t, ProcessedDeleter>;

// A LibRaw object (large: kept off the stack) that recycles its buffers when it goes.
struct RawDeleter {
    void operator()(LibRaw* raw) const {
        raw->recycle();
        delete raw;
    }
};
using Raw = std::unique_ptr<LibRaw, RawDeleter>;

// Opens the bytes; logs and gives null when LibRaw refuses them. The bytes must outlive the object.
Raw OpenRaw(std::span<const uint8_t> bytes, const std::string& path) {
    Raw raw(new LibRaw(0));
    // LibRaw reads the buffer only; its interface just does not say so.
    const int result = raw->open_buffer(const_cast<uint8_t*>(bytes.data()), bytes.size());
    if (result != LIBRAW_SUCCESS) {
        LOG_WARN("Cannot open %s : %s", path.c_str(), libraw_strerror(result));
        return nullptr;
    }
    return raw;
}

// The sensor and the developed picture against the pixel budget, from what open_buffer read.
void CheckBudget(const LibRaw& raw, const std::string& path) {
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    PixelBudget::Check(sizes.raw_width, sizes.raw_height, path);
    PixelBudget::Check(sizes.width, sizes.height, path);
}

// An 8-bit bitmap thumbnail (one or three colours) as R, G, B; empty for any other layout or when
// LibRaw's buffer is shorter than the size it states.
std::shared_ptr<cv::Mat> BitmapThumbnail(const libraw_processed_image_t& thumbnail) {
    const int colors = thumbnail.colors;
    if (thumbnail.bits != 8 || (colors != 1 && colors != 3) ||
        !PixelBudget::Fits(thumbnail.width, thumbnail.height)) {
        return {};
    }
    const size_t bytes =
        static_cast<size_t>(thumbnail.width) * thumbnail.height * static_cast<size_t>(colors);
    if (thumbnail.data_size < bytes) return {};
    auto picture = std::make_shared<cv::Mat>(thumbnail.height, thumbnail.width, CV_8UC(colors));
    std::memcpy(picture->data, thumbnail.data, bytes);
    if (colors == 1) cv::cvtColor(*picture, *picture, cv::COLOR_GRAY2BGR);
    return picture;
}

}  // namespace

int RawOrientation(int flip) {
    switch (flip) {
        case 3:
            return 180;
        case 5:
            return 270;
        case 6:
            return 90;
        default:
            return 0;
    }
}

std::shared_ptr<cv::Mat> RawThumb(const std::string& path, bool widestFirst, int32_t* width, int32_t* height,
                                  int32_t* channels, std::string* undevelopable) {
    const StillImageFile file(path);
    return RawThumbBuffer(file.Bytes(), path, widestFirst, width, height, channels, undevelopable);
}

std::string RawDevelopProblem(LibRaw& raw, size_t fileSize) {
    const auto& unpacker = raw.get_internal_data_pointer()->unpacker_data;
    const auto end = static_cast<uint64_t>(unpacker.data_offset) + unpacker.data_size;
    if (unpacker.data_offset < 0 || end <= fileSize) return std::string();
    const int result = raw.unpack();
    if (result == LIBRAW_SUCCESS) return std::string();
    return std::string("cannot unpack: ") + libraw_strerror(result);
}

std::shared_ptr<cv::Mat> RawThumbBuffer(std::span<const uint8_t> bytes, const std::string& path,
                                        bool widestFirst, int32_t* width, int32_t* height, int32_t* channels,
                                        std::string* undevelopable) {
    if (undevelopable != nullptr) undevelopable->clear();
    Raw raw = OpenRaw(bytes, path);
    if (!raw) return {};
    // The picture a thumbnail stands for must be one that can be developed.
    CheckBudget(*raw, path);
    const int orientation = RawOrientation(raw->imgdata.sizes.flip);
    const std::vector<RawThumbnailInfo> thumbnails = ListRawThumbnails(*raw);
    if (thumbnails.empty()) return {};

    std::shared_ptr<cv::Mat> picture;
    for (int index : RawThumbnailOrder(thumbnails, widestFirst)) {
        picture = RawUnpackThumb(*raw, index, path, orientation);
        if (picture) break;
    }

    int32_t outWidth = raw->imgdata.sizes.width;
    int32_t outHeight = raw->imgdata.sizes.height;
    if (width != nullptr && height != nullptr && (orientation == 90 || orientation == 270)) {
        std::swap(outWidth, outHeight);
    }
    if (width != nullptr) *width = outWidth;
    if (height != nullptr) *height = outHeight;
    if (channels != nullptr) {
        const int colors = raw->imgdata.idata.colors;
        *channels = colors < 4 ? 3 : colors;
    }
    // Last: unpacking resets what open_buffer read.
    if (picture && undevelopable != nullptr) {
        *undevelopable = RawDevelopProblem(*raw, bytes.size());
        if (!undevelopable->empty())
            LOG_WARN("LibRaw cannot develop %s (%s); only its thumbnail can be shown", path.c_str(),
                     undevelopable->c_str());
    }
    return picture;
}

std::shared_ptr<cv::Mat> RawUnpackThumb(LibRaw& raw, int index, const std::string& path, int orientation) {
    const int result = UnpackRawThumbnail(raw, index);
    if (result != LIBRAW_SUCCESS) {
        LOG_WARN("Cannot unpack %s: %s", path.c_str(), libraw_strerror(result));
        return {};
    }
    int error = 0;
    Processed thumbnail(raw.dcraw_make_mem_thumb(&error));
    if (!thumbnail) return {};
    std::shared_ptr<cv::Mat> picture;
    if (thumbnail->type == LIBRAW_IMAGE_BITMAP) {
        // Uncompressed previews (DNG converters write one into the first IFD) are R, G, B rows.
        picture = BitmapThumbnail(*thumbnail);
    } else {
        // A JPEG thumbnail becomes 8-bit R, G, B; one that is refused (damaged, larger than the
        // budget) is no thumbnail.
        try {
            picture = OpenCVDecodeBuffer(std::span<const uint8_t>(thumbnail->data, thumbnail->data_size),
                                         std::string());
        } catch (const PictureRefusal& e) {
            LOG_WARN("Cannot decode the thumbnail of %s: %s", path.c_str(), e.what());
        }
        thumbnail.reset();
    }
    if (!picture) return {};
    if (!picture->isContinuous()) {
        LOG_INFO("Decode Image, Found it is not continuous, %s", path.c_str());
        picture = std::make_shared<cv::Mat>(picture->clone());
    }
    RotatePicture(*picture, orientation);
    return picture;
}

std::shared_ptr<cv::Mat> RawDecodeWithPath(const std::string& path, std::string* why) {
    if (std::shared_ptr<cv::Mat> picture = DNGDecodeWithPath(path)) return picture;
    const StillImageFile file(path);
    return RawDecodeBuffer(file.Bytes(), path, why);
}

std::shared_ptr<cv::Mat> RawDecodeBuffer(std::span<const uint8_t> bytes, const std::string& path,
                                         std::string* why) {
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    reason.clear();
    // LibRaw's words for a step that failed, logged (as the log has always said it) and kept.
    auto failed = [&](const char* logged, const char* separator, const char* step, int code) {
        reason = std::string(step) + ": " + libraw_strerror(code);
        LOG_WARN("%s %s%s %s", logged, path.c_str(), separator, libraw_strerror(code));
        return std::shared_ptr<cv::Mat>();
    };
    Raw raw(new LibRaw(0));
    // As OpenRaw, keeping LibRaw's code for the reason.
    int result = raw->open_buffer(const_cast<uint8_t*>(bytes.data()), bytes.size());
    if (result != LIBRAW_SUCCESS) return failed("Cannot open", " :", "cannot open", result);
    CheckBudget(*raw, path);
    result = raw->unpack();
    if (result != LIBRAW_SUCCESS) return failed("Cannot unpack", ":", "cannot unpack", result);
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.use_camera_matrix = 1;
    result = raw->dcraw_process();
    if (result != LIBRAW_SUCCESS) return failed("Cannot process", ":", "cannot process", result);
    int error = 0;
    Processed image(raw->dcraw_make_mem_image(&error));
    if (!image) return failed("Cannot make mem image", ":", "cannot make the picture", error);
    const int colors = image->colors;
    const size_t bytesNeeded =
        static_cast<size_t>(image->width) * image->height * static_cast<size_t>(colors);
    // Never read past what LibRaw made.
    if (image->bits != 8 || (colors != 1 && colors != 3 && colors != 4) || image->width == 0 ||
        image->height == 0 || image->data_size < bytesNeeded) {
        reason = "LibRaw gave a picture of a layout not used (" + std::to_string(image->bits) + " bits, " +
                 std::to_string(colors) + " colours, " + std::to_string(image->width) + "x" +
                 std::to_string(image->height) + ")";
        return {};
    }
    auto picture = std::make_shared<cv::Mat>(image->height, image->width, CV_8UC(colors));
    std::memcpy(picture->data, image->data, bytesNeeded);
    if (colors == 1) cv::cvtColor(*picture, *picture, cv::COLOR_GRAY2BGR);
    return picture;
}

std::shared_ptr<cv::Mat> DNGDecodeWithPath(const std::string& path) {
    if (ToLower(FileOperations::GetExtension(path)) != "dng") return {};
    static std::once_flag once;
    std::call_once(once, [] {
        LOG_INFO(
            "The DNG SDK is not available on this platform: LibRaw develops DNG files instead "
            "(sRGB, 8 bits a channel, interleaved, upright).");
    });
    return {};
}
