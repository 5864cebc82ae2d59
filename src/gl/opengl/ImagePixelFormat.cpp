/*
 * Maps the numbered pixel formats to the GL formats and texel sizes of their planes, and FFmpeg's
 * formats to those numbers. One table indexed by format id holds the layouts; GetPixelFormatLayout
 * is the way into it, and TextureFormatBitsMinus8 reads through it. The yes-or-no queries test the
 * id itself instead, so a new format has to be entered in the table and also in the queries it
 * belongs to. The only changeable state is the process's default texture format, reached through
 * its own getter and setter.
 */
#include "src/gl/opengl/ImagePixelFormat.h"

#include <atomic>

#include "src/platform/egl/GLApi.h"
#include "src/foundation/utils/Logging.h"

namespace {

// A single plane holds all the channels, so the fields for planes 1-3 are 0 and mean nothing for
// such a format.
constexpr PixelFormatLayout Packed(unsigned internal, unsigned format, unsigned type, int bpp, int bits) {
    return {1, internal, format, type, 0, 0, bpp, 0, bits};
}
// The layout does not tell the subsampling: 4:2:0, 4:2:2 and 4:4:4 share one row content, so plane
// sizes have to come from the format id.
constexpr PixelFormatLayout Planar8(int planes) {
    return {planes, GL_RED, GL_RED, GL_UNSIGNED_BYTE, GL_RED, GL_RED, 1, 1, 0};
}
// Samples of 10, 12 and 16 bits all take two bytes in a GL_R16 texture, which GL normalises by
// 65535. A 10-bit 1023 held in the low bits thus samples as about 0.0156, and bitsMinus8 tells how
// far to scale it back.
constexpr PixelFormatLayout Planar16(int planes, int bits) {
    return {planes, GL_R16, GL_RED, GL_UNSIGNED_SHORT, GL_R16, GL_RED, 2, 2, bits};
}
// Plane 1 holds Cb and Cr side by side as two 16-bit samples, hence 4 bytes a texel against 2 for
// luma.
constexpr PixelFormatLayout Semi16() {
    return {2, GL_R16, GL_RED, GL_UNSIGNED_SHORT, GL_RG16, GL_RG, 2, 4, 2};
}

// The position is the format id, so the rows must follow the enum's order: YUV420P10, id 13, is
// the first Planar16 row. ARGB, BGRA and ABGR have the same row as RGBA, so the channel order has
// to be settled from the id, not from the layout.
const PixelFormatLayout kLayouts[] = {
    Packed(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, 0),                // RGB24
    Packed(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, 0),                // BGR24
    Packed(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0),              // RGBA
    Packed(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0),              // ARGB
    Packed(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0),              // BGRA
    Packed(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0),              // ABGR
    Packed(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, 2),              // RGBA16F
    {2, GL_RED, GL_RED, GL_UNSIGNED_BYTE, GL_RG, GL_RG, 1, 2, 0},  // NV12
    Semi16(),                                                      // P010
    Planar8(3),
    Planar8(3),
    Planar8(3),
    Planar8(4),  // YUV420P .. YUVA444P
    Planar16(3, 2),
    Planar16(3, 2),
    Planar16(3, 2),
    Planar16(4, 2),
    Planar16(3, 4),
    Planar16(3, 4),
    Planar16(3, 4),
    Planar16(4, 4),
    Planar16(3, 8),
    Planar16(3, 8),
    Planar16(3, 8),
    Planar16(4, 8),
    Packed(GL_RED, GL_RED, GL_UNSIGNED_BYTE, 1, 0),       // RECT
    Semi16(),                                             // P210
    Semi16(),                                             // P410
    Packed(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, 8),  // AYUV64
};
// Catches a missing or extra row, but not two rows swapped.
static_assert(sizeof(kLayouts) / sizeof(kLayouts[0]) == 29);

int Id(ImagePixelFormat format) {
    return static_cast<int>(format);
}

}  // namespace

// An id outside 0..28, such as -1 cast to the enum, gets the RGBA row instead of a read past the
// table. The reference points into static storage, so callers may keep it.
const PixelFormatLayout& GetPixelFormatLayout(ImagePixelFormat format) {
    const int id = Id(format);
    return kLayouts[(id >= 0 && id <= 28) ? id : Id(ImagePixelFormat::RGBA)];
}

// On false, out is left as it was, so a default the caller put there survives.
bool TryTextureFormatFromPixelFormat(AVPixelFormat format, ImagePixelFormat& out) {
    switch (format) {
        case AV_PIX_FMT_RGB24:
            out = ImagePixelFormat::RGB24;
            return true;
        case AV_PIX_FMT_BGR24:
            out = ImagePixelFormat::BGR24;
            return true;
        case AV_PIX_FMT_RGBA:
            out = ImagePixelFormat::RGBA;
            return true;
        case AV_PIX_FMT_ARGB:
            out = ImagePixelFormat::ARGB;
            return true;
        case AV_PIX_FMT_BGRA:
            out = ImagePixelFormat::BGRA;
            return true;
        case AV_PIX_FMT_ABGR:
            out = ImagePixelFormat::ABGR;
            return true;
        case AV_PIX_FMT_NV12:
            out = ImagePixelFormat::NV12;
            return true;
        case AV_PIX_FMT_P010LE:
            out = ImagePixelFormat::P010;
            return true;
        case AV_PIX_FMT_YUV420P:
        // The J formats are the full-range twins of the plain ones. That difference is dropped
        // here, so the range has to come from the frame's colour data.
        case AV_PIX_FMT_YUVJ420P:
            out = ImagePixelFormat::YUV420P;
            return true;
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUVJ422P:
            out = ImagePixelFormat::YUV422P;
            return true;
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUVJ444P:
            out = ImagePixelFormat::YUV444P;
            return true;
        // Only the little-endian variants of the deep formats are matched; the big-endian ones end
        // in the default case.
        case AV_PIX_FMT_YUV420P10LE:
            out = ImagePixelFormat::YUV420P10;
            return true;
        case AV_PIX_FMT_YUV422P10LE:
            out = ImagePixelFormat::YUV422P10;
            return true;
        case AV_PIX_FMT_YUV444P10LE:
            out = ImagePixelFormat::YUV444P10;
            return true;
        case AV_PIX_FMT_YUVA444P10LE:
            out = ImagePixelFormat::YUVA444P10;
            return true;
        case AV_PIX_FMT_YUV420P12LE:
            out = ImagePixelFormat::YUV420P12;
            return true;
        case AV_PIX_FMT_YUV422P12LE:
            out = ImagePixelFormat::YUV422P12;
            return true;
        case AV_PIX_FMT_YUV444P12LE:
            out = ImagePixelFormat::YUV444P12;
            return true;
        case AV_PIX_FMT_YUVA444P12LE:
            out = ImagePixelFormat::YUVA444P12;
            return true;
        case AV_PIX_FMT_YUV420P16LE:
            out = ImagePixelFormat::YUV420P16;
            return true;
        case AV_PIX_FMT_YUV422P16LE:
            out = ImagePixelFormat::YUV422P16;
            return true;
        case AV_PIX_FMT_YUV444P16LE:
            out = ImagePixelFormat::YUV444P16;
            return true;
        case AV_PIX_FMT_YUVA444P16LE:
            out = ImagePixelFormat::YUVA444P16;
            return true;
        case AV_PIX_FMT_P210LE:
            out = ImagePixelFormat::P210;
            return true;
        case AV_PIX_FMT_P410LE:
            out = ImagePixelFormat::P410;
            return true;
        case AV_PIX_FMT_AYUV64LE:
            out = ImagePixelFormat::AYUV64;
            return true;
        default:
            return false;
    }
}

// The result alone cannot tell a real RGBA frame from the fallback; a caller that must know uses
// TryTextureFormatFromPixelFormat.
ImagePixelFormat TextureFormatFromPixelFormat(AVPixelFormat format) {
    ImagePixelFormat result = ImagePixelFormat::RGBA;
    if (!TryTextureFormatFromPixelFormat(format, result)) {
        LOG_WARN("Wrong AVFrame format for ImagePixelFormat.");
        result = ImagePixelFormat::RGBA;
    }
    return result;
}

// Relies on the enum's grouping: ids 0 to 6 are RGB, and those from NV12 on count as YUV, RECT
// (25) included. A YUV format added past 28 needs this bound raised, as well as the one in
// GetPixelFormatLayout.
bool TextureFormatIsYuv(ImagePixelFormat format) {
    return Id(format) >= 7 && Id(format) <= 28;
}

// False covers 4:2:0 and RGB alike, here and in TextureFormatIs444, so 4:2:0 is recognised only
// together with TextureFormatIsYuv.
bool TextureFormatIs422(ImagePixelFormat format) {
    switch (format) {
        case ImagePixelFormat::YUV422P:
        case ImagePixelFormat::YUV422P10:
        case ImagePixelFormat::YUV422P12:
        case ImagePixelFormat::YUV422P16:
        case ImagePixelFormat::P210:
            return true;
        default:
            return false;
    }
}

bool TextureFormatIs444(ImagePixelFormat format) {
    switch (format) {
        case ImagePixelFormat::YUV444P:
        case ImagePixelFormat::YUVA444P:
        case ImagePixelFormat::YUV444P10:
        case ImagePixelFormat::YUVA444P10:
        case ImagePixelFormat::YUV444P12:
        case ImagePixelFormat::YUVA444P12:
        case ImagePixelFormat::YUV444P16:
        case ImagePixelFormat::YUVA444P16:
        case ImagePixelFormat::P410:
        case ImagePixelFormat::AYUV64:
            return true;
        default:
            return false;
    }
}

// A 10-bit format gives 2 and a 16-bit one 8; an id outside the table gives 0 through the RGBA
// fallback.
int TextureFormatBitsMinus8(ImagePixelFormat format) {
    return GetPixelFormatLayout(format).bitsMinus8;
}

bool TextureFormatHasAlpha(ImagePixelFormat format) {
    switch (format) {
        case ImagePixelFormat::RGBA:
        case ImagePixelFormat::ARGB:
        case ImagePixelFormat::BGRA:
        case ImagePixelFormat::ABGR:
        case ImagePixelFormat::RGBA16F:
        case ImagePixelFormat::YUVA444P:
        case ImagePixelFormat::YUVA444P10:
        case ImagePixelFormat::YUVA444P12:
        case ImagePixelFormat::YUVA444P16:
        case ImagePixelFormat::AYUV64:
            return true;
        default:
            return false;
    }
}

// Has to agree with the table rows whose plane count is 2.
bool TextureFormatIsSemiPlanar(ImagePixelFormat format) {
    return format == ImagePixelFormat::NV12 || format == ImagePixelFormat::P010 ||
           format == ImagePixelFormat::P210 || format == ImagePixelFormat::P410;
}

namespace {

// Atomic, so one thread may switch the format while others read it. Two reads can straddle a
// switch, so work that must stay consistent should read it once.
std::atomic<ImagePixelFormat> gDefaultTextureFormat{ImagePixelFormat::RGBA};

}  // namespace

ImagePixelFormat DefaultTextureFormat() {
    return gDefaultTextureFormat.load();
}

bool SetDefaultTextureFormat(ImagePixelFormat format) {
    if (format != ImagePixelFormat::RGBA && format != ImagePixelFormat::RGBA16F) return false;
    gDefaultTextureFormat.store(format);
    return true;
}

bool DefaultTextureIsHalfFloat() {
    return DefaultTextureFormat() == ImagePixelFormat::RGBA16F;
}

// Needs a current GL context and the texture already bound to the target.
void SetTextureSamplerParams(unsigned target) {
    // GL's initial minifying filter expects mipmaps; without this line a texture with only its
    // base level would be incomplete and sample as black.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Coordinates past an edge fold back into the picture: 1.25 reads the same texel as 0.75.
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    // Has to come last, as the calls above act on whatever texture is bound.
    glBindTexture(target, 0);
}
