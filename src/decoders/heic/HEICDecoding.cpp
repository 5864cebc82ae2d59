/*
 * Turns HEIF bytes into an OpenCV matrix through libheif. The two path functions read the file and
 * pass its bytes to the buffer functions, which build a context, take the primary image, decode it
 * to interleaved RGB or RGBA and copy the rows into a matrix of their own. A libheif error travels
 * as HEICException up to the buffer function, which logs it and returns an empty picture, or
 * throws PictureRefusal when the bytes count as damaged. The context must outlive neither the
 * bytes nor the call, so the libheif objects are held in local smart pointers.
 */
#include "src/decoders/heic/HEICDecoding.h"

#include <algorithm>
#include <cstring>

#include <libheif/heif.h>
#include <opencv2/core.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/heic/HEICException.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/foundation/utils/Logging.h"
#include "src/platform/heif/HeifLibrary.h"

namespace {

// unique_ptr calls its deleter for non-null pointers only, so these four deleters need no null
// test.
struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;
using Options = std::unique_ptr<heif_decoding_options, OptionsDeleter>;

// Turns libheif's returned error into an exception. The message is copied into the exception's own
// string, so it stays readable after unwinding has freed the libheif objects.
void Check(const heif_error& error) {
    if (error.code != heif_error_Ok) {
        throw HEICException(error.code, error.subcode, error.message != nullptr ? error.message : "");
    }
}

// A context over the caller's bytes, which outlive it.
Context ReadContext(std::span<const uint8_t> bytes) {
    // libheif is loaded with the first HEIF file; without it the file is not decoded and the log says why.
    if (!HeifLibrary::Load()) throw HEICException(heif_error_Unsupported_feature, 0, HeifLibrary::Error());
    Context context(heif_context_alloc());
    if (!context) throw HEICException(heif_error_Memory_allocation_error, 0, "cannot allocate a context");
    // Later decode calls go on reading these bytes. In the path functions the local StillImageFile
    // holds them until the buffer function has returned.
    Check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr));
    return context;
}

// The primary image, refused before any decoding when it is above the pixel budget.
Handle PrimaryHandle(heif_context* context, const std::string& path) {
    heif_image_handle* handle = nullptr;
    Check(heif_context_get_primary_image_handle(context, &handle));
    // Owned before the budget check, so a refusal thrown there still releases the handle.
    Handle primary(handle);
    PixelBudget::Check(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle), path);
    return primary;
}

// The requested chroma fixes the bytes per pixel, 4 with alpha and 3 without, so CopyToMat must
// get the alpha flag of the same handle. Null options mean libheif's defaults.
Image Decode(const heif_image_handle* handle, const heif_decoding_options* options) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image* image = nullptr;
    Check(heif_decode_image(handle, &image, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options));
    return Image(image);
}

// The decoded interleaved plane as an 8-bit matrix. A plane that is missing, not 8 bits a sample
// or shorter than its rows is refused rather than read past its end.
std::shared_ptr<cv::Mat> CopyToMat(const heif_image* image, bool alpha) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    const int channels = alpha ? 4 : 3;
    if (plane == nullptr || width <= 0 || height <= 0) {
        throw HEICException(heif_error_Decoder_plugin_error, 0, "no interleaved plane");
    }
    // The matrix below has one byte per sample, so wider samples would not fit its layout.
    if (heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) != 8) {
        throw HEICException(heif_error_Unsupported_feature, 0, "decoded samples are not 8 bits");
    }
    // With 1001 RGB pixels a row holds 3003 bytes: a stride of 3008 is accepted and copied row by
    // row, one of 3003 is copied in one piece, and one of 3000 is refused.
    const size_t rowLength = static_cast<size_t>(width) * channels;
    if (stride < 0 || static_cast<size_t>(stride) < rowLength) {
        throw HEICException(heif_error_Decoder_plugin_error, 0, "plane rows shorter than the picture");
    }
    auto picture = std::make_shared<cv::Mat>(height, width, CV_8UC(channels));
    // A newly allocated matrix has no gaps between its rows, so a plane without padding can be
    // copied whole.
    if (static_cast<size_t>(stride) == rowLength) {
        std::memcpy(picture->data, plane, rowLength * static_cast<size_t>(height));
    } else {
        for (int y = 0; y < height; ++y) {
            // The offset is computed in size_t because row times stride can exceed the int range
            // in a large picture.
            std::memcpy(picture->ptr(y), plane + static_cast<size_t>(y) * static_cast<size_t>(stride),
                        rowLength);
        }
    }
    return picture;
}

// A HEIF file (by its file type box) whose data libheif finds invalid, or its codec cannot decode,
// is damaged: cut short or corrupt. Other failures (a feature or codec libheif lacks) leave the
// file to the next decoder.
void RefuseDamage(std::span<const uint8_t> bytes, const HEICException& error, const std::string& path) {
    // CopyToMat raises the decoder plug-in code too, so a missing or short plane counts as damage.
    // A library that failed to load or an allocation failure has another code and returns here.
    if (error.Code() != heif_error_Invalid_input && error.Code() != heif_error_Decoder_plugin_error) return;
    // Clamped before the cast, so a very large file cannot overflow the int that libheif expects.
    // The major brand sits in bytes 8 to 11, so fewer than 12 bytes cannot settle the type; an
    // answer of "maybe" does not count either.
    const int checked = static_cast<int>(std::min<size_t>(bytes.size(), 64));
    if (checked < 12 || heif_check_filetype(bytes.data(), checked) != heif_filetype_yes_supported) return;
    throw PictureRefusal::Damage(path, error.what());
}

// The matrix holds its own copy of the pixels, so the libheif image can be released on return.
std::shared_ptr<cv::Mat> DecodeHandle(const heif_image_handle* handle, const heif_decoding_options* options) {
    Image image = Decode(handle, options);
    return CopyToMat(image.get(), heif_image_handle_has_alpha_channel(handle) != 0);
}

}  // namespace

std::shared_ptr<cv::Mat> HEICDecodeWithPath(const std::string& path) {
    // Read outside the try block of HEICDecodeBuffer, so a FileException reaches the caller
    // instead of ending as an empty picture.
    const StillImageFile file(path);
    return HEICDecodeBuffer(file.Bytes(), path);
}

std::shared_ptr<cv::Mat> HEICDecodeBuffer(std::span<const uint8_t> bytes, const std::string& path) {
    try {
        Context context = ReadContext(bytes);
        Handle primary = PrimaryHandle(context.get(), path);
        Options options(heif_decoding_options_alloc());
        if (!options) throw HEICException(heif_error_Memory_allocation_error, 0, "cannot allocate options");
        // libheif honours option fields up to the version stated here, and convert_hdr_to_8bit
        // belongs to version 2. It brings deeper images down to the 8 bits that CopyToMat accepts.
        options->version = 2;
        options->convert_hdr_to_8bit = 1;
        return DecodeHandle(primary.get(), options.get());
    } catch (const PictureRefusal&) {
        // The budget refusal must pass through; without this handler, a later one would turn it
        // into an empty picture.
        throw;
    } catch (const HEICException& e) {
        LOG_WARN("[HEICDecodeWithPath]Decode HEIC Image failed. ErrCode: %d, ErrMsg: %s", e.Code(), e.what());
        // An exception thrown inside a handler is not caught by the handler beside it, so the
        // refusal leaves the function. When RefuseDamage returns instead, the result is empty.
        RefuseDamage(bytes, e, path);
    } catch (...) {
        LOG_WARN("[HEICDecodeWithPath]Decode HEIC Image failed.");
    }
    return {};
}

std::shared_ptr<cv::Mat> HEICThumb(const std::string& path, int32_t* width, int32_t* height,
                                   int32_t* channels) {
    const StillImageFile file(path);
    return HEICThumbBuffer(file.Bytes(), width, height, channels, path);
}

std::shared_ptr<cv::Mat> HEICThumbBuffer(std::span<const uint8_t> bytes, int32_t* width, int32_t* height,
                                         int32_t* channels, const std::string& path) {
    try {
        Context context = ReadContext(bytes);
        Handle primary = PrimaryHandle(context.get(), path);
        // Stays null when the file lists no thumbnail, which selects the primary image below.
        Handle thumbnail;
        const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
        if (count > 0) {
            std::vector<heif_item_id> ids(static_cast<size_t>(count));
            if (heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count) > 0) {
                heif_image_handle* handle = nullptr;
                // The list was sized for every thumbnail, but just the first is used.
                Check(heif_image_handle_get_thumbnail(primary.get(), ids[0], &handle));
                thumbnail.reset(handle);
            }
        }
        std::shared_ptr<cv::Mat> picture = DecodeHandle(thumbnail ? thumbnail.get() : primary.get(), nullptr);

        // The outputs describe the primary image as decoded (rotation applied).
        const int32_t primaryChannels = heif_image_handle_has_alpha_channel(primary.get()) != 0 ? 4 : 3;
        int32_t primaryWidth = picture->cols;
        int32_t primaryHeight = picture->rows;
        if (thumbnail) {
            // The picture has the thumbnail's size in this case, so the primary image is decoded
            // as well to learn its own dimensions.
            Image image = Decode(primary.get(), nullptr);
            primaryWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
            primaryHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
        }
        // Written after the last step that can fail, so a failed call leaves the caller's values
        // as they were.
        if (width != nullptr && primaryWidth != 0) *width = primaryWidth;
        if (height != nullptr && primaryHeight != 0) *height = primaryHeight;
        if (channels != nullptr) *channels = primaryChannels;
        return picture;
    } catch (const PictureRefusal&) {
        throw;
    } catch (const HEICException& e) {
        LOG_WARN("[HEICThumb]Decode HEIC Image failed. ErrCode: %d, ErrMsg: %s", e.Code(), e.what());
        RefuseDamage(bytes, e, path);
    } catch (...) {
        LOG_WARN("[HEICThumb]Decode HEIC Image failed.");
    }
    return {};
}
