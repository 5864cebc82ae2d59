#pragma once
// What kind of picture a file's first bytes announce, whatever the file is called. The still-image
// decoders check content before they decode, and the loader asks for a decoder by content when
// every decoder of a file's extension refused it (a HEIC photo named ".jpg").

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class ImageContent {
public:
    enum Format {
        Unknown,
        Jpeg,
        Png,
        Tiff,  // also BigTIFF
        Bmp,
        Webp,
        Jpeg2000,  // the JP2 file format or a bare codestream
        Netpbm,
        Heif,  // HEIC and the other HEIF brands
        Avif,
    };

    // How many leading bytes Sniff looks at.
    static constexpr size_t kSniffLength = 64;

    static Format Sniff(std::span<const uint8_t> bytes);
    // The first kSniffLength bytes of the file; Unknown when it cannot be read.
    static Format SniffFile(const std::string& path);
    // The extension (without the dot) decoders list for the format; empty for Unknown.
    static std::string Extension(Format format);
};
