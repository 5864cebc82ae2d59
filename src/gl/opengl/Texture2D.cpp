#include "src/gl/opengl/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "src/model/effectmodel/ColorParameter.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/InputColorTransform.h"
#include "src/gl/opengl/TexturePool.h"
#include "src/foundation/utils/Logging.h"

namespace {

bool IsChromaKind(ImagePixelFormat format) {
    const int id = static_cast<int>(format);
    return id >= 7 && id <= 27 && format != ImagePixelFormat::RECT;
}

bool HasAlphaPlane(ImagePixelFormat format) {
    return format == ImagePixelFormat::YUVA444P || format == ImagePixelFormat::YUVA444P10 ||
           format == ImagePixelFormat::YUVA444P12 || format == ImagePixelFormat::YUVA444P16;
}

// Samples that libswscale turns into RGB through a YUV matrix and range: YUV and grey, not RGB,
// palette, Bayer or XYZ.
bool IsYuvOrGrey(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor) return false;
    if (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BAYER)) return false;
    return format != AV_PIX_FMT_XYZ12LE && format != AV_PIX_FMT_XYZ12BE;
}

// Limited-range grey stretched to full range (ITU: 16..235 to 0..255) in the RGB channels of an RGBA
// picture, for the grey formats libswscale reads as full range whatever range it is told.
void ExpandLimitedGrey(AVFrame* rgba) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const long expanded = std::lround((v - 16) * 255.0 / 219.0);
        table[v] = static_cast<uint8_t>(std::clamp(expanded, 0L, 255L));
    }
    for (int y = 0; y < rgba->height; ++y) {
        uint8_t* row = rgba->data[0] + static_cast<ptrdiff_t>(y) * rgba->linesize[0];
        for (int x = 0; x < rgba->width; ++x) {
            for (int c = 0; c < 3; ++c) row[x * 4 + c] = table[row[x * 4 + c]];
        }
    }
}

// Whether libswscale leaves limited-range grey of `format` as it is when told the range: it expands
// the deeper grey formats (gray9..gray16) and grey with alpha (ya8, ya16) itself, and ignores the
// range only for 8-bit grey (libswscale 6 of FFmpeg 5.1), which is then stretched here.
bool SwscaleIgnoresGreyRange(AVPixelFormat format) {
    return format == AV_PIX_FMT_GRAY8;
}

// libswscale's coefficient table for a shader matrix code.
const int* SwsCoefficients(int matrixCode) {
    switch (matrixCode) {
        case InputColorTransform::kMatrixBt601:
            return sws_getCoefficients(SWS_CS_ITU601);
        case InputColorTransform::kMatrixBt2020:
            return sws_getCoefficients(SWS_CS_BT2020);
        default:
            return sws_getCoefficients(SWS_CS_ITU709);
    }
}

// libswscale's position of a frame's first chroma sample, in 1/256 of a luma sample from the first
// luma sample, for a subsampling of 2^log2 in one direction; undeclared siting is centred.
int SwscaleChromaPosition(AVChromaLocation location, int log2, bool vertical) {
    const int span = 256 * ((1 << log2) - 1);
    bool first = false, last = false;
    switch (location) {
        case AVCHROMA_LOC_LEFT:
            first = !vertical;
            break;
        case AVCHROMA_LOC_TOPLEFT:
            first = true;
            break;
        case AVCHROMA_LOC_TOP:
            first = vertical;
            break;
        case AVCHROMA_LOC_BOTTOMLEFT:
            first = !vertical;
            last = vertical;
            break;
        case AVCHROMA_LOC_BOTTOM:
            last = vertical;
            break;
        default:
            break;
    }
    if (first) return 0;
    return last ? span : span / 2;
}

// The frame with its chroma interpolated (bilinear, at the frame's siting) to full size in 16-bit
// 4:4:4 of the same range, for the subsampled formats converted here: libswscale's direct
// conversion to RGB repeats the chroma of a 2x2 block. Null on failure.
AVFrame* UpsampleChroma(const AVFrame* frame, int fullRange) {
    const auto source = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    const bool alpha = descriptor->flags & AV_PIX_FMT_FLAG_ALPHA;
    AVFrame* full = av_frame_alloc();
    if (!full) return nullptr;
    full->format = alpha ? AV_PIX_FMT_YUVA444P16 : AV_PIX_FMT_YUV444P16;
    full->width = frame->width;
    full->height = frame->height;
    SwsContext* context = sws_alloc_context();
    bool ok = context && av_frame_get_buffer(full, 0) == 0 && av_frame_copy_props(full, frame) == 0;
    if (ok) {
        const auto location = static_cast<AVChromaLocation>(frame->chroma_location);
        av_opt_set_int(context, "srcw", frame->width, 0);
        av_opt_set_int(context, "srch", frame->height, 0);
        av_opt_set_int(context, "dstw", frame->width, 0);
        av_opt_set_int(context, "dsth", frame->height, 0);
        av_opt_set_int(context, "src_format", source, 0);
        av_opt_set_int(context, "dst_format", full->format, 0);
        av_opt_set_int(context, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND, 0);
        av_opt_set_int(context, "src_h_chr_pos",
                       SwscaleChromaPosition(location, descriptor->log2_chroma_w, false), 0);
        av_opt_set_int(context, "src_v_chr_pos",
                       SwscaleChromaPosition(location, descriptor->log2_chroma_h, true), 0);
        av_opt_set_int(context, "dst_h_chr_pos", 0, 0);
        av_opt_set_int(context, "dst_v_chr_pos", 0, 0);
        ok = sws_init_context(context, nullptr, nullptr) >= 0;
    }
    if (ok) {
        // The same range on both sides: only the chroma is resampled here.
        const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(context, table, fullRange, table, fullRange, 0, 1 << 16, 1 << 16);
        ok = sws_scale(context, frame->data, frame->linesize, 0, frame->height, full->data, full->linesize) ==
             frame->height;
    }
    sws_freeContext(context);
    if (!ok) av_frame_free(&full);
    return full;
}

bool IsSubsampledYuv(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor && IsYuvOrGrey(format) && descriptor->nb_components >= 3 &&
           (descriptor->log2_chroma_w > 0 || descriptor->log2_chroma_h > 0);
}

// A frame of FFmpeg's RGBA made from a frame whose format has no id of its own; null on failure. YUV
// (and grey) samples are read with the matrix and range the input transform would take for the
// formats it converts itself: those of `colour` (the stream's description) when given, else the
// frame's own tags, since the RGBA result carries neither. An untagged matrix is BT.709, as there.
AVFrame* ConvertToRgba(const AVFrame* frame, const ColorParameter* colour) {
    const auto source = static_cast<AVPixelFormat>(frame->format);
    if (!av_pix_fmt_desc_get(source) || !sws_isSupportedInput(source)) {
        LOG_ERROR("Texture upload: pixel format %d cannot be converted; the frame is not uploaded",
                  frame->format);
        return nullptr;
    }
    AVFrame* converted = av_frame_alloc();
    if (!converted) return nullptr;
    converted->format = AV_PIX_FMT_RGBA;
    converted->width = frame->width;
    converted->height = frame->height;
    SwsContext* context = nullptr;
    AVFrame* upsampled = nullptr;
    bool ok = av_frame_get_buffer(converted, 0) == 0 && av_frame_copy_props(converted, frame) == 0;
    if (ok) {
        context =
            sws_getContext(frame->width, frame->height, source, frame->width, frame->height, AV_PIX_FMT_RGBA,
                           SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        int fullRange = 1;
        const int* coefficients = nullptr;
        if (context && IsYuvOrGrey(source)) {
            // An untagged range keeps libswscale's choice for the format: limited for YUV, as the shader
            // reads it, and full for grey and the "J" formats.
            int* defaultTable = nullptr;
            int* defaultOutputTable = nullptr;
            int outputRange = 0, brightness = 0, contrast = 0, saturation = 0;
            sws_getColorspaceDetails(context, &defaultTable, &fullRange, &defaultOutputTable, &outputRange,
                                     &brightness, &contrast, &saturation);
            int range = frame->color_range;
            if (colour && colour->colorRange != AVCOL_RANGE_UNSPECIFIED) range = colour->colorRange;
            if (range != AVCOL_RANGE_UNSPECIFIED) fullRange = range == AVCOL_RANGE_JPEG;
            coefficients = SwsCoefficients(
                InputColorTransform::MatrixCode(colour ? colour->colorSpace : frame->colorspace));
        }
        const AVFrame* input = frame;
        if (context && IsSubsampledYuv(source)) {
            upsampled = UpsampleChroma(frame, fullRange);
            sws_freeContext(context);
            context = nullptr;
            if (upsampled) {
                input = upsampled;
                context = sws_getContext(frame->width, frame->height,
                                         static_cast<AVPixelFormat>(upsampled->format), frame->width,
                                         frame->height, AV_PIX_FMT_RGBA,
                                         SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                         nullptr);
            }
        }
        if (context && coefficients) {
            // Brightness 0, contrast and saturation 1.0 in 16.16 fixed point: no change of their own.
            sws_setColorspaceDetails(context, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
        ok = context && sws_scale(context, input->data, input->linesize, 0, frame->height, converted->data,
                                  converted->linesize) == frame->height;
        if (ok && !fullRange && SwscaleIgnoresGreyRange(source)) ExpandLimitedGrey(converted);
    }
    sws_freeContext(context);
    av_frame_free(&upsampled);
    if (!ok) {
        LOG_ERROR("Texture upload: converting pixel format %s to RGBA failed; the frame is not uploaded",
                  av_get_pix_fmt_name(source));
        converted->opaque = nullptr;  // the block still belongs to the caller's frame
        av_frame_free(&converted);
        return nullptr;
    }
    LOG_INFO("Texture upload: pixel format %s converted to RGBA with libswscale",
             av_get_pix_fmt_name(source));
    return converted;
}

}  // namespace

Texture2D::Texture2D(TexturePool* pool) {
    glGenTextures(4, mState.names);
    mState.pool = pool;
}

Texture2D::~Texture2D() = default;

void Texture2D::Destroy(Texture2D* texture, bool deleteGLObjects) {
    if (!texture) return;
    texture->DropFrame();
    if (deleteGLObjects) {
        glDeleteTextures(4, texture->mState.names);
        if (texture->mState.multisampleName) glDeleteTextures(1, &texture->mState.multisampleName);
        texture->DeleteRetiredFences();
        if (texture->mState.fence) glDeleteSync(texture->mState.fence);
    }
    delete texture;
}

void Texture2D::PlaneSizeOf(ImagePixelFormat format, int width, int height, int plane, int& planeWidth,
                            int& planeHeight) {
    planeWidth = width;
    planeHeight = height;
    if (plane != 0 && IsChromaKind(format) && !TextureFormatIs444(format)) {
        planeWidth = (width + 1) / 2;
        if (!TextureFormatIs422(format)) planeHeight = (height + 1) / 2;
    }
}

void Texture2D::SetFormatAndSize(int width, int height, ImagePixelFormat format) {
    mState.width = width;
    mState.height = height;
    mState.format = format;
    mState.chromaWidth = width;
    mState.chromaHeight = height;
    mState.chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
    if (IsChromaKind(format) && !TextureFormatIs444(format)) {
        mState.chromaWidth = (width + 1) / 2;
        if (!TextureFormatIs422(format)) mState.chromaHeight = (height + 1) / 2;
    }
}

void Texture2D::SizeGuard(int width, int height) {
    const int64_t area = static_cast<int64_t>(width) * height;
    if (area <= kLargeTextureArea || GetCapacityArea() >= kLargeTextureArea) return;
    if (!mState.pool || !mState.pool->GetDevice()) return;
    Texture2D* other = mState.pool->GetDevice()->AcquireTexture(PairF(ValueKey(width), ValueKey(height)), "");
    if (other == this) return;
    if (other->GetCapacityArea() > GetCapacityArea()) std::swap(mState, other->mState);
    other->Release();
}

void Texture2D::SpecifyPlane(int plane, const void* data) {
    const PixelFormatLayout& layout = GetPixelFormatLayout(mState.format);
    int w = 0, h = 0;
    GetPlaneSize(plane, w, h);
    glBindTexture(GL_TEXTURE_2D, mState.names[plane]);
    // Subsampled chroma is interpolated between its samples (as libjpeg's and libswscale's
    // upsampling do); full-size planes are read at their texel centres either way.
    const bool subsampled = (plane == 1 || plane == 2) && (mState.chromaWidth != mState.width ||
                                                           mState.chromaHeight != mState.height);
    const GLint filter = subsampled ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    const bool first = plane == 0;
    glTexImage2D(GL_TEXTURE_2D, 0,
                 static_cast<GLint>(first ? layout.internalFormat0 : layout.internalFormat1), w, h, 0,
                 first ? layout.format0 : layout.format1, layout.type, data);
}

void Texture2D::RecordAllocation() {
    glBindTexture(GL_TEXTURE_2D, 0);
    mState.allocatedWidth = mState.width;
    mState.allocatedHeight = mState.height;
    mState.allocatedFormat = mState.format;
    if (mState.width > mState.capacityWidth) mState.capacityWidth = mState.width;
    if (mState.height > mState.capacityHeight) mState.capacityHeight = mState.height;
    InsertFence();
}

void Texture2D::Resize(int width, int height, ImagePixelFormat format) {
    SizeGuard(width, height);
    SetFormatAndSize(width, height, format);
    mState.alignment = 1;
    mState.rowLength[0] = width;
    mState.rowLength[1] = mState.rowLength[2] = mState.rowLength[3] = 0;
    if (IsChromaKind(format)) {
        mState.rowLength[1] = mState.chromaWidth;
        if (!TextureFormatIsSemiPlanar(format)) mState.rowLength[2] = mState.chromaWidth;
        if (HasAlphaPlane(format)) mState.rowLength[3] = mState.chromaWidth;
    }
    if (mState.contentValid && mState.allocatedWidth == width && mState.allocatedHeight == height &&
        mState.allocatedFormat == format) {
        return;
    }
    for (int plane = 0; plane < 4; ++plane) {
        if (mState.rowLength[plane] != 0) SpecifyPlane(plane, nullptr);
    }
    if (width == 0 || height == 0) return;
    RecordAllocation();
}

void Texture2D::ResizeMultisample(int width, int height, int samples) {
    Resize(width, height, DefaultTextureFormat());
    if (samples <= 0 || width <= 0 || height <= 0) return;
    // The multisample store is a texture object of its own beside the plane names.
    if (!mState.multisampleName) glGenTextures(1, &mState.multisampleName);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, mState.multisampleName);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples,
                            DefaultTextureIsHalfFloat() ? GL_RGBA16F : GL_RGBA, width, height, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

void Texture2D::Create(const void* data, int width, int height, int alignment, ImagePixelFormat format) {
    SizeGuard(width, height);
    CHECK_FATAL(alignment == 1 || alignment == 4 || alignment == 8, "Create: Align Error");
    SetFormatAndSize(width, height, format);
    mState.alignment = alignment;
    // Row padding is expressed through GL_UNPACK_ALIGNMENT alone: a row length rounded up in pixels
    // would read past the padding of every row.
    mState.rowLength[0] = width;
    mState.rowLength[1] = mState.rowLength[2] = mState.rowLength[3] = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    SpecifyPlane(0, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    mState.contentValid = true;
    RecordAllocation();
}

bool Texture2D::PreparePlanes(const AVFrame* frame, ImagePixelFormat format, PlaneSource planes[4]) {
    const PixelFormatLayout& layout = GetPixelFormatLayout(format);
    for (int p = 0; p < layout.planes; ++p) {
        int w = 0, h = 0;
        PlaneSizeOf(format, frame->width, frame->height, p, w, h);
        const int bpp = p == 0 ? layout.bytesPerPixel0 : layout.bytesPerPixel1;
        const int lineSize = frame->linesize[p];
        const int rowBytes = w * bpp;
        if (!frame->data[p] || (lineSize >= 0 ? lineSize : -lineSize) < rowBytes) {
            LOG_ERROR(
                "Texture upload: plane %d of the frame is missing or narrower than %d bytes; not uploaded", p,
                rowBytes);
            return false;
        }
        if (lineSize > 0 && lineSize % bpp == 0) {
            planes[p].data = frame->data[p];
            planes[p].rowLength = lineSize / bpp;
        } else {
            // A line size that is not a whole number of texels (or rows stored bottom-up): repack the
            // rows so that GL reads exactly the plane's bytes.
            planes[p].packed.resize(static_cast<size_t>(rowBytes) * h);
            for (int y = 0; y < h; ++y) {
                std::memcpy(planes[p].packed.data() + static_cast<size_t>(y) * rowBytes,
                            frame->data[p] + static_cast<ptrdiff_t>(y) * lineSize, rowBytes);
            }
            planes[p].data = planes[p].packed.data();
            planes[p].rowLength = w;
        }
    }
    return true;
}

void Texture2D::UploadPlanes(const PlaneSource planes[4]) {
    const PixelFormatLayout& layout = GetPixelFormatLayout(mState.format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, mState.alignment);
    for (int p = 0; p < layout.planes; ++p) {
        mState.rowLength[p] = planes[p].rowLength;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, planes[p].rowLength);
        SpecifyPlane(p, planes[p].data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (p == 0) mState.contentValid = true;
    }
}

void Texture2D::GetChromaSampling(float scale[2], float shift[2]) const {
    scale[0] = scale[1] = 1.0f;
    shift[0] = shift[1] = 0.0f;
    const bool horizontal = mState.chromaWidth > 0 && mState.chromaWidth != mState.width;
    const bool vertical = mState.chromaHeight > 0 && mState.chromaHeight != mState.height;
    // A chroma sample centred between two luma samples lies at half the luma position; one sited on
    // the first (left or top) luma sample a quarter of a chroma sample further, on the second a
    // quarter back. Undeclared siting is read as centred, as libjpeg and libswscale read it. An odd
    // size's last chroma sample covers one luma sample only, hence the scale below 1.
    float siteX = 0.0f, siteY = 0.0f;
    switch (mState.chromaLocation) {
        case AVCHROMA_LOC_LEFT:
            siteX = 0.25f;
            break;
        case AVCHROMA_LOC_TOPLEFT:
            siteX = siteY = 0.25f;
            break;
        case AVCHROMA_LOC_TOP:
            siteY = 0.25f;
            break;
        case AVCHROMA_LOC_BOTTOMLEFT:
            siteX = 0.25f;
            siteY = -0.25f;
            break;
        case AVCHROMA_LOC_BOTTOM:
            siteY = -0.25f;
            break;
        default:
            break;
    }
    if (horizontal) {
        scale[0] = static_cast<float>(mState.width) / static_cast<float>(2 * mState.chromaWidth);
        shift[0] = siteX / static_cast<float>(mState.chromaWidth);
    }
    if (vertical) {
        scale[1] = static_cast<float>(mState.height) / static_cast<float>(2 * mState.chromaHeight);
        shift[1] = siteY / static_cast<float>(mState.chromaHeight);
    }
}

void Texture2D::UploadAVFrame(const AVFrame* frame, const ColorParameter* colour) {
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        LOG_ERROR("Texture upload: no frame, or a frame without size; not uploaded");
        return;
    }
    ImagePixelFormat format = ImagePixelFormat::RGBA;
    const auto source = static_cast<AVPixelFormat>(frame->format);
    AVFrame* held = nullptr;
    if (TryTextureFormatFromPixelFormat(source, format)) {
        held = av_frame_alloc();
        if (!held || av_frame_ref(held, frame) != 0) {
            av_frame_free(&held);
            LOG_ERROR("Texture upload: the frame could not be referenced; not uploaded");
            return;
        }
    } else {
        format = TextureFormatFromPixelFormat(source);  // logs the unmapped format
        held = ConvertToRgba(frame, colour);
        if (!held) return;
    }
    const bool wrongFormat = format == ImagePixelFormat::RGBA16F || format == ImagePixelFormat::RECT;
    if (wrongFormat) FreeHeldFrame(held);
    CHECK_FATAL(!wrongFormat, "Wrong AVFrame for Texture2D");
    // The planes are checked before anything of the texture changes: a refused frame leaves the
    // texture's size, format and pixels as they were.
    PlaneSource planes[4];
    if (!PreparePlanes(held, format, planes)) {
        FreeHeldFrame(held);
        return;
    }
    SizeGuard(held->width, held->height);
    DropFrame();
    mState.frame = held;
    SetFormatAndSize(held->width, held->height, format);
    mState.chromaLocation = held->chroma_location;
    mState.alignment = 1;
    mState.rowLength[0] = mState.rowLength[1] = mState.rowLength[2] = mState.rowLength[3] = 0;
    UploadPlanes(planes);
    glBindTexture(GL_TEXTURE_2D, 0);
    DropFrame();
    RecordAllocation();
}

void Texture2D::Export(void* data, int plane, int alignment) {
    CHECK_FATAL(alignment == 1 || alignment == 4 || alignment == 8, "Export: Align Error");
    if (!data) return;
    CHECK_FATAL(plane >= 0 && plane <= 3, "exportToHost error: error idtype.");
    const PixelFormatLayout& layout = GetPixelFormatLayout(mState.format);
    GLenum readFormat = GL_RGBA;
    int w = mState.width, h = mState.height;
    if (IsRgb()) {
        readFormat = (IsHalfFloat() || HasAlpha()) ? GL_RGBA : GL_RGB;
    } else if (IsPacked()) {
        readFormat = GL_RGBA;
    } else if (plane == 0) {
        readFormat = layout.format0;
    } else {
        readFormat = layout.format1;
        GetPlaneSize(plane, w, h);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, h);
    glReadPixels(0, 0, w, h, readFormat, layout.type, data);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
}

void Texture2D::DeleteRetiredFences() {
    for (GLsync fence : mState.retiredFences) glDeleteSync(fence);
    mState.retiredFences.clear();
}

void Texture2D::InsertFence() {
    DeleteRetiredFences();
    if (mState.fence) mState.retiredFences.push_back(mState.fence);
    mState.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Flushed so that the fence reaches the GPU and other contexts of the share group can wait on it.
    glFlush();
}

void Texture2D::WaitFence() {
    DeleteRetiredFences();
    if (!mState.fence) return;
    const GLenum result = glClientWaitSync(mState.fence, 0, kFenceTimeoutNs);
    if (result == GL_TIMEOUT_EXPIRED) LOG_WARN("GL_TIMEOUT_EXPIRED");
    if (result == GL_WAIT_FAILED) LOG_WARN("GL_WAIT_FAILED");
    if (result == GL_INVALID_VALUE) LOG_WARN("GL_INVALID_VALUE");
    glDeleteSync(mState.fence);
    mState.fence = nullptr;
}

unsigned Texture2D::GetTextureId(int selector) const {
    switch (selector) {
        case 1:
        case 2:
        case 3:
            return mState.names[selector];
        case 4:
            return mState.contentValid ? mState.names[0] : 0;
        case 5:
            return 0;
        default:
            return mState.names[0];
    }
}

void Texture2D::BindPlane(int selector, unsigned target) {
    glBindTexture(target, GetTextureId(selector));
    const GLfloat transparent[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent);
}

unsigned Texture2D::GetTarget() const {
    return GL_TEXTURE_2D;
}

void Texture2D::GetPlaneSize(int plane, int& width, int& height) const {
    if (plane != 0 && IsChromaKind(mState.format)) {
        width = mState.chromaWidth;
        height = mState.chromaHeight;
    } else {
        width = mState.width;
        height = mState.height;
    }
}

void Texture2D::GetSize(int& width, int& height) const {
    width = mState.width;
    height = mState.height;
}

PairF Texture2D::GetSizePair() const {
    return PairF(ValueKey(mState.width), ValueKey(mState.height));
}

void Texture2D::Release() {
    mState.format = ImagePixelFormat::RGBA;
    DropFrame();
    mState.width = mState.height = mState.allocatedWidth = mState.allocatedHeight = 0;
    mState.rowLength[0] = mState.rowLength[1] = mState.rowLength[2] = mState.rowLength[3] = 0;
    if (mState.fence) {
        mState.retiredFences.push_back(mState.fence);
        mState.fence = nullptr;
    }
    mState.contentValid = false;
    mState.name = "";
    if (TexturePool* pool = mState.pool) {
        bool toLargeStore = false;
        if (GetCapacityArea() > kLargeTextureArea) {
            GLDevice* device = pool->GetDevice();
            GlobalOpenGL* global = device ? device->GetGlobalOpenGL() : nullptr;
            if (global) {
                global->ReleaseLargeTexture(this);
                toLargeStore = true;
            }
        }
        pool->TextureReleased(this, !toLargeStore);
    }
}

void Texture2D::ReleaseHeld(Texture2D*& holder) {
    if (!holder) return;
    holder->Release();
    holder = nullptr;
}

void Texture2D::Discard(Texture2D*& holder) {
    if (!holder) return;
    if (TexturePool* pool = holder->mState.pool) {
        pool->TextureDiscarded(holder);
    } else {
        Destroy(holder, true);
    }
    holder = nullptr;
}

void Texture2D::DropFrame() {
    FreeHeldFrame(mState.frame);
}

void Texture2D::FreeHeldFrame(AVFrame*& frame) {
    if (!frame) return;
    // A block in `opaque` travels with the frame from the decoder and belongs to the texture now.
    void* block = frame->opaque;
    frame->opaque = nullptr;
    av_frame_free(&frame);
    std::free(block);
}
