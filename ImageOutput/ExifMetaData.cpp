/*
 * Loads a picture's Exif tags through Exiv2, answers questions about them, edits them and stores
 * them again. Each object owns one Block, which the getters search and the setters change in
 * memory only. An export reads the source, calls prepareForExport, adjusts the resolution, and
 * then either has writeExifMetaData put the block into a finished file or takes it as bytes from
 * encodeBlock. Failures to open, read or write an image are logged and show up as an empty block,
 * an empty vector or false.
 */
#include "ImageOutput/ExifMetaData.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include <exiv2/exiv2.hpp>

#include "utils/Logging.h"
#include "utils/StringHelper.h"

// The Exiv2 differences between 0.27 (Debian) and 0.28 stay in this file.
#if EXIV2_TEST_VERSION(0, 28, 0)
using ExivError = Exiv2::Error;
#define PM_EXIV_TO_INT(datum, n) static_cast<int64_t>((datum).toInt64(n))
#else
using ExivError = Exiv2::AnyError;
#define PM_EXIV_TO_INT(datum, n) static_cast<int64_t>((datum).toLong(n))
#endif

// The decoded tags and the byte order they were stored in. invalidByteOrder means no order is
// known, as for a fresh object; whatever writes values then takes little-endian.
struct ExifMetaData::Block {
    Exiv2::ExifData data;
    Exiv2::ByteOrder byteOrder = Exiv2::invalidByteOrder;
};

namespace {

const char* const kOrientation = "Exif.Image.Orientation";
const char* const kXResolution = "Exif.Image.XResolution";
const char* const kYResolution = "Exif.Image.YResolution";
const char* const kResolutionUnit = "Exif.Image.ResolutionUnit";
const char* const kUserComment = "Exif.Photo.UserComment";

void ExivLog(int level, const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Only errors and above become warnings in our log; Exiv2's own warnings go to debug.
    if (level >= Exiv2::LogMsg::error) {
        LOG_WARN("Exiv2: %s", text.c_str());
    } else {
        LOG_DEBUG("Exiv2: %s", text.c_str());
    }
}

// Process-wide Exiv2 set-up, once: its messages go to our log, XMP is initialised for use from
// several threads, and ISO base media files (HEIF family) are read.
void InitExiv2() {
    static std::once_flag once;
    // Threads arriving together wait here until the set-up is complete; later calls fall straight
    // through.
    std::call_once(once, [] {
        Exiv2::LogMsg::setHandler(&ExivLog);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

Exiv2::ExifData::const_iterator Find(const Exiv2::ExifData& data, const char* key) {
    return data.findKey(Exiv2::ExifKey(key));
}

// Takes the first component only. On false, value keeps what the caller put there; a tag present
// with no components counts as missing, since there is no component 0 to convert.
bool ReadInt(const Exiv2::ExifData& data, const char* key, int64_t& value) {
    auto it = Find(data, key);
    if (it == data.end() || it->count() < 1) return false;
    value = PM_EXIV_TO_INT(*it, 0);
    return true;
}

// Integer value of a rational tag (numerator / denominator); false when missing or undefined.
bool ReadRationalInt(const Exiv2::ExifData& data, const char* key, int64_t& value) {
    auto it = Find(data, key);
    if (it == data.end() || it->count() < 1) return false;
    const Exiv2::Rational r = it->toRational(0);
    if (r.second == 0) return false;
    // Truncates toward zero: 72009/1000 gives 72 and 1/2 gives 0. Widening first keeps the
    // division in 64 bits, where the smallest 32-bit value divided by -1 still fits.
    value = static_cast<int64_t>(r.first) / r.second;
    return true;
}

// UTF-16 code units to UTF-8; false for a lone surrogate.
bool Utf16ToUtf8(const std::u16string& units, std::string& out) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    out = WideToUtf8(units);
    return true;
}

}  // namespace

// The block exists from construction on, which is why the methods dereference mBlock without a
// check.
ExifMetaData::ExifMetaData() : mBlock(std::make_unique<Block>()) {}

ExifMetaData::ExifMetaData(const std::string& path) : mBlock(std::make_unique<Block>()) {
    readExifMetaData(path);
}

ExifMetaData::ExifMetaData(const ExifMetaData& other) : mBlock(std::make_unique<Block>(*other.mBlock)) {}

ExifMetaData& ExifMetaData::operator=(const ExifMetaData& other) {
    if (this != &other) mBlock = std::make_unique<Block>(*other.mBlock);
    return *this;
}

// Defined here because unique_ptr needs the full Block type to delete it. A moved-from object
// holds no block: assign to it, read a file into it or destroy it, nothing else.
ExifMetaData::ExifMetaData(ExifMetaData&&) noexcept = default;
ExifMetaData& ExifMetaData::operator=(ExifMetaData&&) noexcept = default;
ExifMetaData::~ExifMetaData() = default;

// A file that cannot be opened or read leaves an empty block, which callers cannot tell from a
// picture without Exif.
void ExifMetaData::readExifMetaData(const std::string& path) {
    InitExiv2();
    // Starts afresh first, so a failed open cannot leave the tags of an earlier picture.
    mBlock = std::make_unique<Block>();
    std::unique_ptr<Exiv2::Image> image;
    try {
        image.reset(Exiv2::ImageFactory::open(path).release());
    } catch (const std::exception& e) {
        LOG_WARN("ExifMetaData::readExifMetaData open fail:%s,file:%s", e.what(), path.c_str());
        return;
    }
    if (!image) {
        LOG_WARN("ExifMetaData::readExifMetaData open fail:%s,file:%s", "no image", path.c_str());
        return;
    }
    try {
        image->readMetadata();
        mBlock->data = image->exifData();
        mBlock->byteOrder = image->byteOrder();
    } catch (const std::exception& e) {
        LOG_WARN("ExifMetaData::readExifMetaData readMetadata error:%s,file:%s", e.what(), path.c_str());
        mBlock = std::make_unique<Block>();
    }
}

// Works on the file's bytes in memory; path serves only the log lines. The buffer must stay valid
// for the whole call. No input, no profile and a failed read all give an empty vector.
std::vector<uint8_t> ExifMetaData::readIccProfile(const uint8_t* data, size_t size, const std::string& path) {
    InitExiv2();
    std::vector<uint8_t> profile;
    if (data == nullptr || size == 0) return profile;
    std::unique_ptr<Exiv2::Image> image;
    try {
#if EXIV2_TEST_VERSION(0, 28, 0)
        image.reset(Exiv2::ImageFactory::open(data, size).release());
#else
        // Exiv2 0.27 takes the size as a long; larger buffers are not images it could read.
        if (size > static_cast<size_t>(LONG_MAX)) throw std::runtime_error("file too large");
        image.reset(Exiv2::ImageFactory::open(data, static_cast<long>(size)).release());
#endif
        if (!image) throw std::runtime_error("no image");
    } catch (const std::exception& e) {
        LOG_WARN("Exiv2::ImageFactory::open open failed:%s,file:%s", e.what(), path.c_str());
        return profile;
    }
    try {
        image->readMetadata();
#if EXIV2_TEST_VERSION(0, 28, 0)
        const Exiv2::DataBuf& icc = image->iccProfile();
        profile.assign(icc.c_data(), icc.c_data() + icc.size());
#else
        const Exiv2::DataBuf* icc = image->iccProfile();
        if (icc != nullptr && icc->pData_ != nullptr && icc->size_ > 0) {
            profile.assign(icc->pData_, icc->pData_ + icc->size_);
        }
#endif
    } catch (const std::exception& e) {
        LOG_WARN("ExifMetaData::readExifMetaData readMetadata error:%s,file:%s", e.what(), path.c_str());
        profile.clear();
    }
    return profile;
}

bool ExifMetaData::writeExifMetaData(const std::string& path, const ExifMetaData& exif) {
    InitExiv2();
    std::unique_ptr<Exiv2::Image> image;
    try {
        image.reset(Exiv2::ImageFactory::open(path).release());
        if (!image) throw std::runtime_error("no image");
    } catch (const std::exception& e) {
        LOG_WARN("ExifMetaData::writeExifMetaData open error:%s,file:%s", e.what(), path.c_str());
        return false;
    }
    try {
        // Loads the file's other metadata first: writeMetadata writes back what the image object
        // holds, so XMP, IPTC or a comment not read here would be lost.
        image->readMetadata();
        image->setExifData(exif.mBlock->data);
        // Keep the source block's byte order, so its values (a Unicode comment among them) are
        // stored as they came.
        image->setByteOrder(exif.mBlock->byteOrder != Exiv2::invalidByteOrder ? exif.mBlock->byteOrder
                                                                              : Exiv2::littleEndian);
        image->writeMetadata();
    } catch (const std::exception& e) {
        LOG_WARN("ExifMetaData::writeExifMetaData writeMetadata error:%s,file:%s", e.what(), path.c_str());
        return false;
    }
    return true;
}

// Gives the tags as bytes for a writer that embeds them itself. Empty means either no tags or a
// failed encoding.
std::vector<uint8_t> ExifMetaData::encodeBlock() const {
    InitExiv2();
    if (mBlock->data.empty()) return {};
    try {
        Exiv2::Blob blob;
        const Exiv2::ByteOrder order =
            mBlock->byteOrder != Exiv2::invalidByteOrder ? mBlock->byteOrder : Exiv2::littleEndian;
        Exiv2::ExifParser::encode(blob, order, mBlock->data);
        return std::vector<uint8_t>(blob.begin(), blob.end());
    } catch (const std::exception& e) {
        LOG_WARN("ExifMetaData::encodeBlock error:%s", e.what());
        return {};
    }
}

std::string ExifMetaData::getExifUserCommentString() const {
    auto it = Find(mBlock->data, kUserComment);
    if (it == mBlock->data.end()) return {};
    const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&it->value());
    if (!comment) return {};
    // The value's own byte order is the one of the block it was read from.
    const Exiv2::ByteOrder order =
        comment->byteOrder_ != Exiv2::invalidByteOrder ? comment->byteOrder_ : mBlock->byteOrder;
    const long size = comment->size();
    // The value opens with an 8-byte charset code; the text starts after it.
    if (size < 8) return {};
    std::string raw(static_cast<size_t>(size), '\0');
    comment->copy(reinterpret_cast<Exiv2::byte*>(raw.data()), order);
    const std::string body = raw.substr(8);

    switch (comment->charsetId()) {
        case Exiv2::CommentValue::ascii: {
            return AnsiToUtf8(body.substr(0, body.find('\0')));
        }
        case Exiv2::CommentValue::unicode: {
            const bool bigEndian = order == Exiv2::bigEndian;
            std::u16string units;
            // Joins two bytes per unit and ignores an odd last byte. Big-endian 00 41 and
            // little-endian 41 00 both give 0041, the letter A; a zero unit ends the text.
            for (size_t i = 0; i + 1 < body.size(); i += 2) {
                const auto b0 = static_cast<unsigned char>(body[i]);
                const auto b1 = static_cast<unsigned char>(body[i + 1]);
                const char16_t unit =
                    bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
                if (unit == 0) break;
                units.push_back(unit);
            }
            // A byte-order mark, where a writer put one, overrides the block's order.
            if (!units.empty() && units.front() == 0xFEFF) {
                units.erase(0, 1);
            } else if (!units.empty() && units.front() == 0xFFFE) {
                units.erase(0, 1);
                // FFFE is the mark read the wrong way round, so the remaining units are swapped
                // too: 4100 becomes 0041.
                for (auto& u : units) u = static_cast<char16_t>((u >> 8) | (u << 8));
            }
            std::string text;
            if (!Utf16ToUtf8(units, text)) {
                LOG_WARN("ExifMetaData::getExifUserCommentString() invalid UTF-16 text.");
                return {};
            }
            return text;
        }
        case Exiv2::CommentValue::jis:
            LOG_WARN("ExifMetaData::getExifUserCommentString() JIS text not supported.");
            return {};
        default:
            LOG_WARN("ExifMetaData::getExifUserCommentString()  charset undefined.");
            return {};
    }
}

// Clockwise degrees to turn the stored picture for viewing. Mirrored orientations also give 0: for
// tag 5 this returns 0 while getOrientationTag returns 5.
int ExifMetaData::getOrientation() const {
    int64_t value = 0;
    if (!ReadInt(mBlock->data, kOrientation, value)) return 0;
    switch (value) {
        case 6:
            return 90;
        case 3:
            return 180;
        case 8:
            return 270;
        default:
            return 0;
    }
}

int ExifMetaData::getOrientationTag() const {
    int64_t value = 0;
    if (!ReadInt(mBlock->data, kOrientation, value) || value < 1 || value > 8) return 0;
    return static_cast<int>(value);
}

std::vector<ExifEntry> ExifMetaData::getExifData() const {
    std::vector<ExifEntry> entries;
    for (const auto& datum : mBlock->data) {
        const char* typeName = datum.typeName();
        entries.push_back(ExifEntry{datum.key(), typeName ? typeName : "", datum.toString()});
    }
    return entries;
}

bool ExifMetaData::empty() const {
    return mBlock->data.empty();
}

void ExifMetaData::resetOrientation() {
    // 1 means show the rows as stored; a 6 kept from the source would make viewers turn the export
    // by 90 degrees.
    mBlock->data[kOrientation] = static_cast<uint16_t>(1);
}

void ExifMetaData::eraseThumbnail() {
    // Every entry of IFD1 (Exiv2's "Thumbnail" group), which takes the embedded image with it.
    auto& data = mBlock->data;
    for (auto it = data.begin(); it != data.end();) {
        if (it->groupName() == "Thumbnail") {
            // erase returns the entry after the removed one, so only the other branch advances.
            it = data.erase(it);
        } else {
            ++it;
        }
    }
}

// Both axes must be at least 1 after truncation, with unit 1 (none), 2 (inch) or 3 (centimetre). A
// density of 1/2 truncates to 0 and fails.
bool ExifMetaData::hasResolution() const {
    int64_t x = 0, y = 0, unit = 0;
    if (!ReadRationalInt(mBlock->data, kXResolution, x) || !ReadRationalInt(mBlock->data, kYResolution, y) ||
        !ReadInt(mBlock->data, kResolutionUnit, unit)) {
        return false;
    }
    return x > 0 && y > 0 && unit >= 1 && unit <= 3;
}

// Reads the X axis only. An output whose tag is missing keeps the caller's value, so set defaults
// or ask hasResolution first.
void ExifMetaData::getResolution(int& value, int& unit) const {
    int64_t x = 0, u = 0;
    if (ReadRationalInt(mBlock->data, kXResolution, x)) value = static_cast<int>(x);
    if (ReadInt(mBlock->data, kResolutionUnit, u)) unit = static_cast<int>(u);
}

// Stores the same density on both axes. unit is 2 for inches, 3 for centimetres or 4 for metres;
// any other leaves the tags alone.
void ExifMetaData::setResolution(const int& value, const int& unit) {
    int64_t numerator = 0;
    int64_t denominator = 1;
    uint16_t exifUnit = 0;
    switch (unit) {
        case 2:
            numerator = value;
            exifUnit = 2;
            break;
        case 3:
            numerator = value;
            exifUnit = 3;
            break;
        case 4: {
            // Pixels per metre (PNG) mostly come from a density set in dots per inch (96 dpi is
            // 3780): one that a whole number of dots per inch gives back is stored as that; any
            // other as the exact fraction per centimetre, never cut to whole centimetres (37/cm is
            // 93.98 dpi).
            const long long perInch = std::llround(static_cast<double>(value) * 0.0254);
            // Accepts the inch value only if it rounds back: 3780 gives 96, and 96 / 0.0254 rounds
            // to 3780, so 96 per inch is stored. 3700 gives 94, which returns 3701, so it becomes
            // 3700/100 per centimetre.
            if (perInch > 0 && std::llround(static_cast<double>(perInch) / 0.0254) == value) {
                numerator = perInch;
                exifUnit = 2;
            } else if (value >= 100) {
                // Below 100 per metre the fraction would be under 1 and ReadRationalInt would
                // report 0, so numerator stays 0 there and nothing is stored.
                numerator = value;
                denominator = 100;
                exifUnit = 3;
            }
            break;
        }
        default:
            return;
    }
    // No density is better than a zero one: readers divide by it.
    if (numerator <= 0 || numerator > UINT32_MAX) return;
    const Exiv2::URational resolution(static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator));
    mBlock->data[kXResolution] = resolution;
    mBlock->data[kYResolution] = resolution;
    mBlock->data[kResolutionUnit] = exifUnit;
}

void ExifMetaData::setUserComment(const std::string& text) {
    if (text.empty()) {
        mBlock->data[kUserComment] = std::string();
        return;
    }
    // Encoded here as UTF-16 in the block's byte order rather than from the text form
    // "charset=Unicode " + text:
    // Exiv2 0.27 converts through UCS-2 and would keep the UTF-8 bytes of any text outside the
    // basic plane (an emoji in a prompt) under the Unicode code, which no reader decodes.
    const Exiv2::ByteOrder order =
        mBlock->byteOrder != Exiv2::invalidByteOrder ? mBlock->byteOrder : Exiv2::littleEndian;
    const std::u16string units = Utf8ToWide(text);
    // The length is given because the code's eighth byte is a NUL, which a conversion from the
    // plain literal would drop.
    std::string raw("UNICODE\0", 8);
    for (const char16_t unit : units) {
        // For U+1F600 the units are D83D DE00: little-endian order stores 3D D8 00 DE, big-endian
        // D8 3D DE 00.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        raw.push_back(order == Exiv2::bigEndian ? high : low);
        raw.push_back(order == Exiv2::bigEndian ? low : high);
    }
    Exiv2::CommentValue value;
    // The order is recorded in the value, and getExifUserCommentString later decodes with it; the
    // two must agree or each unit comes out swapped.
    value.read(reinterpret_cast<const Exiv2::byte*>(raw.data()), static_cast<long>(raw.size()), order);
    mBlock->data[kUserComment] = value;
}

void ExifMetaData::setPixelDimensions(int width, int height) {
    if (width <= 0 || height <= 0) return;
    mBlock->data["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
    mBlock->data["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
}

// Call it before writeExifMetaData or encodeBlock. keepPrompt decides only about the user comment;
// tags not touched here, such as the resolution, travel on unchanged.
void ExifMetaData::prepareForExport(bool keepPrompt, int width, int height) {
    if (!keepPrompt) setUserComment(std::string());
    resetOrientation();
    eraseThumbnail();
    setPixelDimensions(width, height);
}
