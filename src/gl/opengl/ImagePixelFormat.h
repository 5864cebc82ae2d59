#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

// The pixel format of a texture. Ids are stable (0..28): shaders and decoders pass them around.
enum class ImagePixelFormat : int32_t {
    RGB24 = 0,
    BGR24 = 1,
    RGBA = 2,
    ARGB = 3,
    BGRA = 4,
    ABGR = 5,
    RGBA16F = 6,
    NV12 = 7,
    P010 = 8,
    YUV420P = 9,
    YUV422P = 10,
    YUV444P = 11,
    YUVA444P = 12,
    YUV420P10 = 13,
    YUV422P10 = 14,
    YUV444P10 = 15,
    YUVA444P10 = 16,
    YUV420P12 = 17,
    YUV422P12 = 18,
    YUV444P12 = 19,
    YUVA444P12 = 20,
    YUV420P16 = 21,
    YUV422P16 = 22,
    YUV444P16 = 23,
    YUVA444P16 = 24,
    RECT = 25,
    P210 = 26,
    P410 = 27,
    AYUV64 = 28,
};

// How a format lays out its planes in GL: formats of plane 0 and of planes 1-3, the sample type, and
// the bytes one texel of each plane takes in memory.
struct PixelFormatLayout {
    int planes;
    unsigned internalFormat0, format0, type;
    unsigned internalFormat1, format1;
    int bytesPerPixel0, bytesPerPixel1;
    int bitsMinus8;
};

const PixelFormatLayout& GetPixelFormatLayout(ImagePixelFormat format);

// The FFmpeg mapping; any other FFmpeg format logs a warning and gives RGBA.
ImagePixelFormat TextureFormatFromPixelFormat(AVPixelFormat format);
// The same mapping without the warning: false when FFmpeg's format has no id of its own.
bool TryTextureFormatFromPixelFormat(AVPixelFormat format, ImagePixelFormat& out);

bool TextureFormatIsYuv(ImagePixelFormat format);
bool TextureFormatIs422(ImagePixelFormat format);
bool TextureFormatIs444(ImagePixelFormat format);
int TextureFormatBitsMinus8(ImagePixelFormat format);
bool TextureFormatHasAlpha(ImagePixelFormat format);
bool TextureFormatIsSemiPlanar(ImagePixelFormat format);
// The process's default texture format: RGBA (8 bits a channel) unless HDR output was chosen, when
// it is RGBA16F (linear scRGB). Effects that draw their own output choose their HDR path by it.
ImagePixelFormat DefaultTextureFormat();
// Only RGBA and RGBA16F are taken (true); anything else leaves the default as it was (false). The
// program keeps RGBA; the HDR paths are run by setting RGBA16F.
bool SetDefaultTextureFormat(ImagePixelFormat format);
bool DefaultTextureIsHalfFloat();
// Nearest filtering and mirrored-repeat wrapping on the texture bound to the target, then unbinds it.
void SetTextureSamplerParams(unsigned target);
