#include "src/decoders/opencv/TiffDecoding.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tiffio.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/opencv/PreviewReducer.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The bytes libtiff reads through the client procedures below; the last error it reported.
struct Source {
    std::span<const uint8_t> bytes;
    toff_t position = 0;
    std::string error;
};

tmsize_t OnRead(thandle_t handle, void* out, tmsize_t count) {
    auto* source = static_cast<Source*>(handle);
    const toff_t size = source->bytes.size();
    if (count <= 0 || source->position >= size) return 0;
    const tmsize_t available =
        static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(count), size - source->position));
    std::memcpy(out, source->bytes.data() + source->position, static_cast<size_t>(available));
    source->position += static_cast<toff_t>(available);
    return available;
}

tmsize_t OnWrite(thandle_t /*handle*/, void* /*data*/, tmsize_t /*count*/) {
    return 0;
}

toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<Source*>(handle);
    const toff_t size = source->bytes.size();
    toff_t target = offset;
    if (whence == SEEK_CUR) target = source->position + offset;
    if (whence == SEEK_END) target = size + offset;
    source->position = std::min(target, size);
    return source->position;
}

int OnClose(thandle_t /*handle*/) {
    return 0;
}

toff_t OnSize(thandle_t handle) {
    return static_cast<Source*>(handle)->bytes.size();
}

// Uncompressed strips are then copied straight from the caller's bytes.
int OnMap(thandle_t handle, void** base, toff_t* size) {
    auto* source = static_cast<Source*>(handle);
    *base = const_cast<uint8_t*>(source->bytes.data());
    *size = source->bytes.size();
    return 1;
}

void OnUnmap(thandle_t /*handle*/, void* /*base*/, toff_t /*size*/) {}

int OnError(TIFF* /*tiff*/, void* user, const char* module, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    auto* source = static_cast<Source*>(user);
    source->error = module != nullptr ? std::string(module) + ": " + text : std::string(text);
    return 1;  // handled: nothing reaches libtiff's process-wide handler
}

int OnWarning(TIFF* /*tiff*/, void* /*user*/, const char* /*module*/, const char* /*format*/,
              va_list /*arguments*/) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle Open(Source& source) {
    if (source.bytes.size() < 8) return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &source);
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &source, OnRead, OnWrite, OnSeek, OnClose, OnSize, OnMap,
                                   OnUnmap, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(tiff);
}

// What the first page holds and how it is laid out.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    // Colour samples (1 grey or palette, 3 RGB, 4 CMYK); the first sample after them is alpha
    // when `alpha` is set.
    int colours = 1;
    bool alpha = false;
    bool premultiplied = false;
    bool tiled = false;
};

int ColoursOf(uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_PALETTE:
            return 1;
        case PHOTOMETRIC_RGB:
            return 3;
        case PHOTOMETRIC_SEPARATED:
            return 4;
        default:
            return 0;
    }
}

// Reads the tags; false for a layout the direct reader does not take (the RGBA reader may).
bool ReadLayout(TIFF* tiff, Layout& layout) {
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    layout.tiled = TIFFIsTiled(tiff) != 0;
    uint16_t extraCount = 0;
    uint16_t* extras = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
    // An extra sample of unspecified meaning is not alpha (PIL reads such files as R, G, B, X).
    if (extraCount > 0 && extras != nullptr &&
        (extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA)) {
        layout.alpha = true;
        layout.premultiplied = extras[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric) == 0) return false;

    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (layout.photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
        // The JPEG codec converts to R, G, B itself.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        layout.photometric = PHOTOMETRIC_RGB;
    }
    if (layout.photometric == PHOTOMETRIC_SEPARATED) {
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK) return false;
    }
    layout.colours = ColoursOf(layout.photometric);
    if (layout.colours == 0 || layout.samples < layout.colours) return false;
    if (layout.samples == layout.colours) layout.alpha = false;

    const uint16_t bits = layout.bits;
    switch (layout.format) {
        case SAMPLEFORMAT_UINT:
        case SAMPLEFORMAT_INT:
            if (layout.photometric == PHOTOMETRIC_PALETTE) {
                return bits == 8 || ((bits == 1 || bits == 2 || bits == 4) && layout.samples == 1);
            }
            if (bits < 8) return (bits == 1 || bits == 2 || bits == 4) && layout.samples == 1;
            return bits == 8 || bits == 16 || bits == 32;
        case SAMPLEFORMAT_IEEEFP:
            return (bits == 32 || bits == 64) && layout.photometric != PHOTOMETRIC_PALETTE;
        default:
            return false;
    }
}

// OpenCV's element depth of one stored sample (bits below 8 are unpacked into bytes first).
int DepthOf(const Layout& layout) {
    const bool isSigned = layout.format == SAMPLEFORMAT_INT;
    if (layout.format == SAMPLEFORMAT_IEEEFP) return layout.bits == 32 ? CV_32F : CV_64F;
    if (layout.bits <= 8) return isSigned ? CV_8S : CV_8U;
    if (layout.bits == 16) return isSigned ? CV_16S : CV_16U;
    // Unsigned 32-bit samples have no OpenCV depth; they are brought down by hand.
    return CV_32S;
}

// Unpacks a row of 1, 2 or 4-bit samples into bytes (values kept, not scaled).
void UnpackRow(const uint8_t* in, uint8_t* out, size_t count, int bits) {
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (size_t i = 0; i < count; ++i) {
        const int shift = 8 - bits * (static_cast<int>(i % static_cast<size_t>(perByte)) + 1);
        out[i] = static_cast<uint8_t>((in[i / static_cast<size_t>(perByte)] >> shift) & mask);
    }
}

// Converts one block of stored samples (rows x columns x all samples) into its place in the
// 8-bit R, G, B (A) picture.
class BlockConverter {
public:
    BlockConverter(TIFF* tiff, const Layout& layout) : layout(layout) {
        if (layout.photometric != PHOTOMETRIC_PALETTE) return;
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 0) return;
        const size_t entries = size_t{1} << layout.bits;
        // Old writers stored 8-bit values in the 16-bit map; libtiff reads those as they are.
        bool eightBit = true;
        for (size_t i = 0; i < entries && eightBit; ++i)
            eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
        palette.resize(entries * 3);
        for (size_t i = 0; i < entries; ++i) {
            const int shift = eightBit ? 0 : 8;
            palette[i * 3] = static_cast<uint8_t>(red[i] >> shift);
            palette[i * 3 + 1] = static_cast<uint8_t>(green[i] >> shift);
            palette[i * 3 + 2] = static_cast<uint8_t>(blue[i] >> shift);
        }
    }

    bool Ready() const { return layout.photometric != PHOTOMETRIC_PALETTE || !palette.empty(); }

    // A 16-bit `out` takes 16-bit unsigned grey or R, G, B samples as they are (see WideLayout).
    void Convert(cv::Mat& stored, cv::Mat out) const {
        if (out.depth() == CV_16U) {
            ConvertWide(stored, out);
            return;
        }
        cv::Mat eight = ToEightBit(stored);
        const int inChannels = eight.channels();
        const int outChannels = out.channels();
        // The common layouts by whole rows.
        if (layout.photometric == PHOTOMETRIC_RGB && inChannels == outChannels && !layout.premultiplied) {
            eight.copyTo(out);
            return;
        }
        if (layout.photometric == PHOTOMETRIC_MINISBLACK && inChannels == 1 && outChannels == 3) {
            cv::cvtColor(eight, out, cv::COLOR_GRAY2RGB);
            return;
        }
        for (int y = 0; y < out.rows; ++y) {
            const uint8_t* in = eight.ptr<uint8_t>(y);
            uint8_t* o = out.ptr<uint8_t>(y);
            for (int x = 0; x < out.cols; ++x, in += inChannels, o += outChannels) {
                Pixel(in, o);
            }
        }
    }

private:
    void ConvertWide(const cv::Mat& stored, cv::Mat& out) const {
        const int inChannels = stored.channels();
        const int outChannels = out.channels();
        for (int y = 0; y < out.rows; ++y) {
            const uint16_t* in = stored.ptr<uint16_t>(y);
            uint16_t* o = out.ptr<uint16_t>(y);
            for (int x = 0; x < out.cols; ++x, in += inChannels, o += outChannels) {
                if (layout.photometric == PHOTOMETRIC_RGB) {
                    o[0] = in[0];
                    o[1] = in[1];
                    o[2] = in[2];
                } else {
                    const uint16_t level = layout.photometric == PHOTOMETRIC_MINISWHITE
                                               ? static_cast<uint16_t>(65535 - in[0])
                                               : in[0];
                    o[0] = o[1] = o[2] = level;
                }
                if (!layout.alpha) continue;
                const uint32_t alphaValue = in[layout.colours];
                o[3] = static_cast<uint16_t>(alphaValue);
                if (layout.premultiplied && alphaValue != 0 && alphaValue != 65535) {
                    for (int c = 0; c < 3; ++c)
                        o[c] = static_cast<uint16_t>(std::min<uint32_t>(65535, o[c] * 65535u / alphaValue));
                }
            }
        }
    }

    cv::Mat ToEightBit(cv::Mat& stored) const {
        if (layout.photometric == PHOTOMETRIC_PALETTE) return stored;  // indices, not levels
        if (layout.bits < 8) {
            // 1, 2 or 4-bit levels spread over 0 to 255.
            const int top = (1 << layout.bits) - 1;
            cv::Mat scaled;
            stored.convertTo(scaled, CV_8U, 255.0 / top);
            return scaled;
        }
        if (layout.bits == 32 && layout.format == SAMPLEFORMAT_UINT) {
            cv::Mat scaled(stored.rows, stored.cols, CV_8UC(stored.channels()));
            const size_t count = stored.total() * static_cast<size_t>(stored.channels());
            const auto* in = reinterpret_cast<const uint32_t*>(stored.data);
            for (size_t i = 0; i < count; ++i) {
                scaled.data[i] = cv::saturate_cast<uint8_t>(in[i] * (255.0 / 4294967295.0));
            }
            return scaled;
        }
        return *OpenCVTo8Bit(std::make_shared<cv::Mat>(stored));
    }

    void Pixel(const uint8_t* in, uint8_t* out) const {
        uint8_t alphaValue = 255;
        if (layout.alpha) alphaValue = in[layout.colours];
        switch (layout.photometric) {
            case PHOTOMETRIC_MINISBLACK:
                out[0] = out[1] = out[2] = in[0];
                break;
            case PHOTOMETRIC_MINISWHITE:
                out[0] = out[1] = out[2] = static_cast<uint8_t>(255 - in[0]);
                break;
            case PHOTOMETRIC_PALETTE: {
                const uint8_t* entry = &palette[static_cast<size_t>(in[0]) * 3];
                out[0] = entry[0];
                out[1] = entry[1];
                out[2] = entry[2];
                break;
            }
            case PHOTOMETRIC_SEPARATED: {
                // As PIL converts CMYK: (255 - C) x (255 - K) / 255, rounded.
                const int notBlack = 255 - in[3];
                for (int c = 0; c < 3; ++c) {
                    const int product = in[c] * notBlack + 128;
                    out[c] = static_cast<uint8_t>(notBlack - (((product >> 8) + product) >> 8));
                }
                break;
            }
            default:
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                break;
        }
        if (!layout.alpha) return;
        out[3] = alphaValue;
        if (layout.premultiplied && alphaValue != 0 && alphaValue != 255) {
            // Straight alpha from premultiplied, as PIL gives it.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::min(255, out[c] * 255 / alphaValue));
        }
    }

    const Layout& layout;
    std::vector<uint8_t> palette;
};

// Whether the 16-bit decode takes the page: unsigned 16-bit grey or R, G, B samples (with or
// without alpha), read by the strip and tile reader.
bool WideLayout(const Layout& layout) {
    return layout.bits == 16 && layout.format == SAMPLEFORMAT_UINT &&
           (layout.photometric == PHOTOMETRIC_RGB || layout.photometric == PHOTOMETRIC_MINISBLACK ||
            layout.photometric == PHOTOMETRIC_MINISWHITE);
}

// A strip larger than this is read row by row for a preview rather than held whole.
constexpr tmsize_t kLargestPreviewStrip = tmsize_t{1} << 20;

// How the page's blocks (strips or tiles) are laid out and sized, as the block reader needs it.
struct BlockGeometry {
    bool planar = false;
    int samples = 0;
    int planes = 1;
    int perPlane = 0;
    int depth = 0;
    size_t sampleBytes = 0;
    uint32_t blockWidth = 0;
    uint32_t blockHeight = 0;
    tmsize_t blockBytes = 0;
    tmsize_t rowBytes = 0;
};

// The block geometry of the page; false when libtiff gives a block no extent or no bytes.
bool MeasureBlocks(TIFF* tiff, const Layout& layout, BlockGeometry& geometry) {
    geometry.planar = layout.planar == PLANARCONFIG_SEPARATE && layout.samples > 1;
    geometry.samples = layout.samples;
    geometry.planes = geometry.planar ? geometry.samples : 1;
    geometry.perPlane = geometry.planar ? 1 : geometry.samples;
    geometry.depth = DepthOf(layout);
    geometry.sampleBytes = layout.bits < 8 ? 1 : layout.bits / 8;

    geometry.blockWidth = layout.width;
    geometry.blockHeight = 0;
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &geometry.blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &geometry.blockHeight);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &geometry.blockHeight);
        geometry.blockHeight = std::min(geometry.blockHeight, layout.height);
    }
    if (geometry.blockWidth == 0 || geometry.blockHeight == 0) return false;
    geometry.blockBytes = layout.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    geometry.rowBytes = layout.tiled ? TIFFTileRowSize(tiff) : TIFFScanlineSize(tiff);
    return geometry.blockBytes > 0 && geometry.rowBytes > 0;
}

// Whether the strips hold 8-bit R, G, B (A) rows exactly as the picture does, so they can be read
// straight into its rows.
bool StripsFitPicture(const Layout& layout, const BlockGeometry& geometry, const cv::Mat& picture) {
    return !layout.tiled && !geometry.planar && layout.bits == 8 && layout.format == SAMPLEFORMAT_UINT &&
           layout.photometric == PHOTOMETRIC_RGB && !layout.premultiplied &&
           geometry.samples == picture.channels() &&
           static_cast<size_t>(geometry.rowBytes) == picture.step[0];
}

// Decodes each strip straight into the picture's rows.
bool ReadStripsIntoPicture(TIFF* tiff, const Layout& layout, const BlockGeometry& geometry,
                           cv::Mat& picture) {
    for (uint32_t y0 = 0; y0 < layout.height; y0 += geometry.blockHeight) {
        const uint32_t rows = std::min(geometry.blockHeight, layout.height - y0);
        const tmsize_t wanted = static_cast<tmsize_t>(rows) * geometry.rowBytes;
        if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, 0), picture.ptr(static_cast<int>(y0)),
                                 wanted) != wanted) {
            return false;
        }
    }
    return true;
}

// A large compressed strip (some writers put the whole page in one; libtiff cuts only uncompressed
// ones into small strips) is not held whole for a preview: its rows are decoded one at a time, in
// order (most codecs cannot skip), and the sampled ones kept.
bool ReduceStripsByRow(TIFF* tiff, const Layout& layout, const BlockGeometry& geometry,
                       const BlockConverter& converter, PreviewReducer& reducer) {
    std::vector<uint8_t> line(static_cast<size_t>(geometry.rowBytes));
    cv::Mat storedRow(1, static_cast<int>(layout.width), CV_MAKETYPE(geometry.depth, geometry.samples));
    cv::Mat convertedRow(1, static_cast<int>(layout.width), CV_8UC(layout.alpha ? 4 : 3));
    for (uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) return false;
        if (!reducer.WantsRow(static_cast<int>(y))) continue;
        if (layout.bits < 8) {
            UnpackRow(line.data(), storedRow.ptr(0), static_cast<size_t>(layout.width) * geometry.samples,
                      layout.bits);
        } else {
            std::memcpy(storedRow.ptr(0), line.data(),
                        static_cast<size_t>(layout.width) * static_cast<size_t>(geometry.samples) *
                            geometry.sampleBytes);
        }
        converter.Convert(storedRow, convertedRow);
        reducer.AddRow(static_cast<int>(y), 0, static_cast<int>(layout.width), convertedRow.ptr<uint8_t>(0));
    }
    return true;
}

// Copies one stored row of a block (or of one plane of it) into the interleaved block rows.
void StoreBlockRow(const Layout& layout, const BlockGeometry& geometry, const uint8_t* in, uint8_t* out,
                   int columns, int plane) {
    const size_t sampleBytes = geometry.sampleBytes;
    if (layout.bits < 8) {
        UnpackRow(in, out, static_cast<size_t>(columns) * static_cast<size_t>(geometry.perPlane),
                  layout.bits);
    } else if (!geometry.planar) {
        std::memcpy(out, in,
                    static_cast<size_t>(columns) * static_cast<size_t>(geometry.samples) * sampleBytes);
    } else {
        for (int x = 0; x < columns; ++x) {
            std::memcpy(out + (static_cast<size_t>(x) * static_cast<size_t>(geometry.samples) +
                               static_cast<size_t>(plane)) *
                                  sampleBytes,
                        in + static_cast<size_t>(x) * sampleBytes, sampleBytes);
        }
    }
}

// Reads every plane of the block at (x0, y0) into stored, interleaving the samples; false when
// libtiff cannot read a plane or reads less than the rows need.
bool ReadBlock(TIFF* tiff, const Layout& layout, const BlockGeometry& geometry, uint32_t x0, uint32_t y0,
               int rows, int columns, std::vector<uint8_t>& raw, cv::Mat& stored) {
    for (int plane = 0; plane < geometry.planes; ++plane) {
        const auto p = static_cast<uint16_t>(plane);
        const tmsize_t got = layout.tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, p),
                                                                raw.data(), geometry.blockBytes)
                                          : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, p),
                                                                 raw.data(), geometry.blockBytes);
        if (got < 0) return false;
        // Rows of the block as stored (a tile is whole; the last strip may be shorter).
        for (int y = 0; y < rows; ++y) {
            const uint8_t* in = raw.data() + static_cast<size_t>(y) * static_cast<size_t>(geometry.rowBytes);
            if (static_cast<tmsize_t>(y + 1) * geometry.rowBytes > got) {
                // A short strip or tile: libtiff read less than the rows need.
                return false;
            }
            StoreBlockRow(layout, geometry, in, stored.ptr(y), columns, plane);
        }
    }
    return true;
}

// Reads the blocks (strips or tiles) of the page and converts each into the picture, or, given a
// reducer, hands it the rows it samples (blocks without any are not read). False with the source's
// error when libtiff cannot read one.
bool ReadBlocks(TIFF* tiff, const Layout& layout, const BlockConverter& converter, cv::Mat& picture,
                PreviewReducer* reducer = nullptr) {
    BlockGeometry geometry;
    if (!MeasureBlocks(tiff, layout, geometry)) return false;
    if (reducer == nullptr && StripsFitPicture(layout, geometry, picture)) {
        return ReadStripsIntoPicture(tiff, layout, geometry, picture);
    }
    if (reducer != nullptr && !layout.tiled && !geometry.planar &&
        geometry.blockBytes > kLargestPreviewStrip) {
        return ReduceStripsByRow(tiff, layout, geometry, converter, *reducer);
    }
    const uint32_t blockWidth = geometry.blockWidth;
    const uint32_t blockHeight = geometry.blockHeight;
    std::vector<uint8_t> raw(static_cast<size_t>(geometry.blockBytes));
    cv::Mat stored(static_cast<int>(blockHeight), static_cast<int>(blockWidth),
                   CV_MAKETYPE(geometry.depth, geometry.samples));
    cv::Mat converted;
    if (reducer != nullptr) {
        converted.create(static_cast<int>(blockHeight), static_cast<int>(blockWidth),
                         CV_8UC(layout.alpha ? 4 : 3));
    }

    for (uint32_t y0 = 0; y0 < layout.height; y0 += blockHeight) {
        const int rows = static_cast<int>(std::min(blockHeight, layout.height - y0));
        if (reducer != nullptr && !reducer->WantsRows(static_cast<int>(y0), rows)) continue;
        for (uint32_t x0 = 0; x0 < layout.width; x0 += blockWidth) {
            const int columns = static_cast<int>(std::min(blockWidth, layout.width - x0));
            if (!ReadBlock(tiff, layout, geometry, x0, y0, rows, columns, raw, stored)) return false;
            cv::Mat block = stored(cv::Rect(0, 0, columns, rows));
            if (reducer == nullptr) {
                converter.Convert(
                    block, picture(cv::Rect(static_cast<int>(x0), static_cast<int>(y0), columns, rows)));
                continue;
            }
            cv::Mat out = converted(cv::Rect(0, 0, columns, rows));
            converter.Convert(block, out);
            for (int y = 0; y < rows; ++y) {
                reducer->AddRow(static_cast<int>(y0) + y, static_cast<int>(x0), columns, out.ptr<uint8_t>(y));
            }
        }
    }
    return true;
}

// The bytes start as a TIFF: one whose first directory cannot be read is damaged (cut short
// before it, or corrupt).
TiffHandle OpenChecked(Source& source, const std::string& path) {
    TiffHandle tiff = Open(source);
    if (!tiff) {
        throw PictureRefusal::Damage(
            path, source.error.empty() ? "libtiff cannot read its first directory" : source.error);
    }
    return tiff;
}

// libtiff's own R, G, B, A reader for the layouts above (YCbCr without JPEG, CIE Lab, ...), in
// stored order: asked for the page's own orientation, it turns nothing.
std::shared_ptr<cv::Mat> ReadThroughRgba(TIFF* tiff, const Layout& layout, Source& source,
                                         const std::string& path) {
    char message[1024] = {};
    if (TIFFRGBAImageOK(tiff, message) == 0) {
        LOG_WARN("TIFF decode failed, %s: %s", path.c_str(), message);
        return {};
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    cv::Mat rgba(static_cast<int>(layout.height), static_cast<int>(layout.width), CV_8UC4);
    if (TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, reinterpret_cast<uint32_t*>(rgba.data),
                                  orientation, 0) == 0) {
        throw PictureRefusal::Damage(path, source.error);
    }
    // libtiff packs each pixel as R, G, B, A from the lowest byte up, alpha premultiplied.
    auto picture = std::make_shared<cv::Mat>();
    if (!layout.alpha) {
        cv::cvtColor(rgba, *picture, cv::COLOR_RGBA2RGB);
        return picture;
    }
    for (int y = 0; y < rgba.rows; ++y) {
        uint8_t* p = rgba.ptr<uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, p += 4) {
            if (p[3] == 0 || p[3] == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255, p[c] * 255 / p[3]));
        }
    }
    *picture = rgba;
    return picture;
}

// Whether every strip or tile of the current page lies within the file. A reduced read skips
// blocks, so a file cut short is found here rather than by a block it would not read.
bool BlocksWhole(TIFF* tiff, const Source& source) {
    const uint32_t blocks = TIFFIsTiled(tiff) != 0 ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const uint64_t size = source.bytes.size();
    for (uint32_t i = 0; i < blocks; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
        const uint64_t length = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
        if (failed != 0 || offset > size || length > size - offset) return false;
    }
    return true;
}

// The reduced pages (FILETYPE_REDUCEDIMAGE) among the first page's sub-pages and the pages after
// it, by directory offset, as far as libtiff can read their directories.
std::vector<toff_t> ReducedPages(TIFF* tiff) {
    constexpr int kMostPages = 64;
    std::vector<toff_t> offsets;
    uint16_t subCount = 0;
    toff_t* subOffsets = nullptr;
    // The sub-page list belongs to the directory read: copied before another is.
    if (TIFFGetField(tiff, TIFFTAG_SUBIFD, &subCount, &subOffsets) != 0 && subOffsets != nullptr) {
        offsets.assign(subOffsets, subOffsets + std::min<int>(subCount, kMostPages));
    }
    for (int page = 1; page < kMostPages && TIFFReadDirectory(tiff) != 0; ++page) {
        offsets.push_back(TIFFCurrentDirOffset(tiff));
    }
    std::vector<toff_t> reduced;
    for (const toff_t offset : offsets) {
        uint32_t kind = 0;
        if (TIFFSetSubDirectory(tiff, offset) != 0 && TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &kind) != 0 &&
            (kind & FILETYPE_REDUCEDIMAGE) != 0) {
            reduced.push_back(offset);
        }
    }
    return reduced;
}

// The smallest reduced page of the first page's shape (within a pixel of its scale) that still
// holds the target size, decoded with the first page's channels and brought to the target by area;
// empty when there is none or it cannot be read (the first page is then reduced instead).
std::shared_ptr<cv::Mat> ReadReducedPage(TIFF* tiff, Source& source, const Layout& first, int targetWidth,
                                         int targetHeight, const std::string& path) {
    toff_t best = 0;
    uint64_t bestPixels = 0;
    for (const toff_t offset : ReducedPages(tiff)) {
        uint32_t width = 0;
        uint32_t height = 0;
        if (TIFFSetSubDirectory(tiff, offset) == 0 || TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 0 ||
            TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 0) {
            continue;
        }
        const int64_t skew =
            static_cast<int64_t>(width) * first.height - static_cast<int64_t>(height) * first.width;
        const bool sameShape = std::abs(skew) <= static_cast<int64_t>(first.width) + first.height;
        const uint64_t pixels = uint64_t{width} * height;
        if (sameShape && width < first.width && width >= static_cast<uint32_t>(targetWidth) &&
            height >= static_cast<uint32_t>(targetHeight) && (best == 0 || pixels < bestPixels)) {
            best = offset;
            bestPixels = pixels;
        }
    }
    if (best == 0 || TIFFSetSubDirectory(tiff, best) == 0) return {};
    Layout layout;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!ReadLayout(tiff, layout) || layout.alpha != first.alpha || TIFFIsCODECConfigured(compression) == 0 ||
        !BlocksWhole(tiff, source)) {
        return {};
    }
    BlockConverter converter(tiff, layout);
    if (!converter.Ready()) return {};
    cv::Mat picture(static_cast<int>(layout.height), static_cast<int>(layout.width),
                    CV_8UC(layout.alpha ? 4 : 3));
    if (!ReadBlocks(tiff, layout, converter, picture)) {
        LOG_WARN("TIFF preview, %s: its reduced page cannot be read (%s)", path.c_str(),
                 source.error.c_str());
        return {};
    }
    auto preview = std::make_shared<cv::Mat>();
    cv::resize(picture, *preview, cv::Size(targetWidth, targetHeight), 0.0, 0.0, cv::INTER_AREA);
    return preview;
}

}  // namespace

bool ReadTiffSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    Source source;
    source.bytes = bytes;
    TiffHandle tiff = Open(source);
    if (!tiff) return false;
    uint32_t w = 0;
    uint32_t h = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w) == 0 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h) == 0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

namespace {

// The first page opened with its layout read, checked against the pixel budget and the codecs
// libtiff has; no handle when the page has no size or its codec is missing.
TiffHandle OpenFirstPage(Source& source, const std::string& path, Layout& layout, bool& direct) {
    TiffHandle tiff = OpenChecked(source, path);
    direct = ReadLayout(tiff.get(), layout);
    if (layout.width == 0 || layout.height == 0) return nullptr;
    PixelBudget::Check(layout.width, layout.height, path);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsCODECConfigured(compression) == 0) {
        LOG_WARN("TIFF decode failed, %s: compression %d is not available", path.c_str(), compression);
        return nullptr;
    }
    return tiff;
}

}  // namespace

std::shared_ptr<cv::Mat> DecodeTiff(std::span<const uint8_t> bytes, const std::string& path,
                                    int* storedDepth) {
    Source source;
    source.bytes = bytes;
    Layout layout;
    bool direct = false;
    TiffHandle tiff = OpenFirstPage(source, path, layout, direct);
    if (!tiff) return {};
    if (!direct) {
        if (storedDepth != nullptr) *storedDepth = CV_8U;
        return ReadThroughRgba(tiff.get(), layout, source, path);
    }
    if (storedDepth != nullptr) *storedDepth = layout.bits < 8 ? CV_8U : DepthOf(layout);

    BlockConverter converter(tiff.get(), layout);
    if (!converter.Ready()) return {};
    auto picture = std::make_shared<cv::Mat>(static_cast<int>(layout.height), static_cast<int>(layout.width),
                                             CV_8UC(layout.alpha ? 4 : 3));
    if (!ReadBlocks(tiff.get(), layout, converter, *picture)) {
        throw PictureRefusal::Damage(path, source.error);
    }
    return picture;
}

std::shared_ptr<cv::Mat> DecodeTiffWide(std::span<const uint8_t> bytes, const std::string& path) {
    Source source;
    source.bytes = bytes;
    Layout layout;
    bool direct = false;
    TiffHandle tiff = OpenFirstPage(source, path, layout, direct);
    if (!tiff || !direct || !WideLayout(layout)) return {};
    BlockConverter converter(tiff.get(), layout);
    auto picture = std::make_shared<cv::Mat>(static_cast<int>(layout.height), static_cast<int>(layout.width),
                                             CV_16UC(layout.alpha ? 4 : 3));
    if (!ReadBlocks(tiff.get(), layout, converter, *picture)) {
        throw PictureRefusal::Damage(path, source.error);
    }
    return picture;
}

std::shared_ptr<cv::Mat> DecodeTiffPreview(std::span<const uint8_t> bytes, const std::string& path,
                                           int targetWidth, int targetHeight) {
    Source source;
    source.bytes = bytes;
    TiffHandle tiff = OpenChecked(source, path);
    Layout layout;
    const bool direct = ReadLayout(tiff.get(), layout);
    if (layout.width == 0 || layout.height == 0) return {};
    PixelBudget::Check(layout.width, layout.height, path);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    // Layouts only libtiff's RGBA reader takes, and unknown codecs, go the whole decode's way.
    if (!direct || TIFFIsCODECConfigured(compression) == 0) return {};
    if (!BlocksWhole(tiff.get(), source)) throw PictureRefusal::Damage(path, "file ends before its data");
    if (std::shared_ptr<cv::Mat> reduced =
            ReadReducedPage(tiff.get(), source, layout, targetWidth, targetHeight, path)) {
        return reduced;
    }
    // Back to the first page, whose pseudo-tags (the JPEG colour mode) are set again.
    if (TIFFSetDirectory(tiff.get(), 0) == 0 || !ReadLayout(tiff.get(), layout)) {
        throw PictureRefusal::Damage(path, source.error);
    }
    BlockConverter converter(tiff.get(), layout);
    if (!converter.Ready()) return {};
    PreviewReducer reducer(static_cast<int>(layout.width), static_cast<int>(layout.height),
                           layout.alpha ? 4 : 3, targetWidth, targetHeight);
    cv::Mat unused;
    if (!ReadBlocks(tiff.get(), layout, converter, unused, &reducer)) {
        throw PictureRefusal::Damage(path, source.error);
    }
    return reducer.Finish();
}
