/*
 * Recognises a picture format from leading bytes and maps formats to file extensions. File
 * sniffing reads a short head and passes it to the byte check, which tries fixed signatures in
 * turn and leaves the brand search in an "ftyp" box for last. No state is kept between calls, and
 * input that is too short or unrecognised ends as Unknown.
 */
#include "src/model/effectmodel/ImageContent.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

bool At(std::span<const uint8_t> bytes, size_t offset, const char* text, size_t length) {
    // The size test comes first, so short input gives false instead of a read past the end. The
    // explicit length lets signatures contain zero bytes.
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

// An ISO base media file's "ftyp" box: its major brand and compatible brands.
ImageContent::Format SniffHeif(std::span<const uint8_t> bytes) {
    if (!At(bytes, 4, "ftyp", 4) || bytes.size() < 12) return ImageContent::Unknown;
    const size_t boxSize =
        (size_t{bytes[0]} << 24) | (size_t{bytes[1]} << 16) | (size_t{bytes[2]} << 8) | bytes[3];
    // Brands are read only where both the box and the available bytes reach.
    const size_t end = std::min(bytes.size(), boxSize);
    // A HEIF brand is only remembered, because a later AVIF brand overrides it: major "mif1" with
    // compatible "avif" gives Avif.
    bool heif = false;
    // The major brand at 8, the minor version at 12, then compatible brands from 16.
    for (size_t offset = 8; offset + 4 <= end; offset += offset == 8 ? 8 : 4) {
        const std::span<const uint8_t> brand = bytes.subspan(offset, 4);
        if (At(brand, 0, "avif", 4) || At(brand, 0, "avis", 4)) return ImageContent::Avif;
        for (const char* name : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
            if (At(brand, 0, name, 4)) heif = true;
        }
    }
    return heif ? ImageContent::Heif : ImageContent::Unknown;
}

}  // namespace

ImageContent::Format ImageContent::Sniff(std::span<const uint8_t> bytes) {
    if (At(bytes, 0, "\xFF\xD8\xFF", 3)) return Jpeg;
    if (At(bytes, 0, "\x89PNG\r\n\x1A\n", 8)) return Png;
    if (At(bytes, 0, "II*\0", 4) || At(bytes, 0, "MM\0*", 4)) return Tiff;
    if (At(bytes, 0, "II+\0", 4) || At(bytes, 0, "MM\0+", 4)) return Tiff;
    if (At(bytes, 0, "BM", 2)) return Bmp;
    if (At(bytes, 0, "RIFF", 4) && At(bytes, 8, "WEBP", 4)) return Webp;
    if (At(bytes, 0, "\0\0\0\x0CjP  \r\n\x87\n", 12)) return Jpeg2000;
    if (At(bytes, 0, "\xFF\x4F\xFF\x51", 4)) return Jpeg2000;
    if (bytes.size() >= 2 && bytes[0] == 'P' &&
        ((bytes[1] >= '1' && bytes[1] <= '7') || bytes[1] == 'F' || bytes[1] == 'f')) {
        return Netpbm;
    }
    return SniffHeif(bytes);
}

ImageContent::Format ImageContent::SniffFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Unknown;
    std::vector<uint8_t> head(kSniffLength);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer is cut to the bytes really read, so the zero padding is never
    // sniffed.
    head.resize(static_cast<size_t>(file.gcount()));
    return Sniff(head);
}

std::string ImageContent::Extension(Format format) {
    switch (format) {
        case Jpeg:
            return "jpg";
        case Png:
            return "png";
        case Tiff:
            return "tif";
        case Bmp:
            return "bmp";
        case Webp:
            return "webp";
        case Jpeg2000:
            return "jp2";
        case Netpbm:
            return "pnm";
        case Heif:
            return "heic";
        case Avif:
            return "avif";
        default:
            return {};
    }
}
