/*
 * Reads, edits and writes the EXIF block of an image through a module loaded at run time, reached
 * by opaque handles and C-style callbacks. Each object owns one Block, whose handle stays null
 * until a read or the first edit by way of editable(); readers treat null as "no entries". The ICC
 * profile is kept beside the block as plain bytes. Module errors are logged and turned into an
 * empty or false result, never thrown from here. For an export, prepareForExport adjusts the block
 * before it is written or encoded.
 */
#include "src/base/imageoutput/ExifMetaData.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "src/base/imageoutput/ExifModule.h"
#include "src/base/imageoutput/PngColourChunks.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

// The block lives in the EXIF module (src/base/imageoutput/exiv2, with Exiv2), made there on the first edit
// or read: a null handle is a block without entries or byte order, which needs no module.
struct ExifMetaData::Block {
    // Owned by exactly one Block and released in its destructor.
    void* handle = nullptr;

    Block() = default;
    // Makes a copy of its own through the module, so editing one object does not change the other.
    // If the copy fails, the handle stays null and the new block is simply empty.
    Block(const Block& other) {
        if (other.handle == nullptr) return;
        char error[ExifModule::kErrorSize];
        // A handle comes only from a loaded module.
        handle = ExifModule::Get()->copy(other.handle, error, sizeof error);
        if (handle == nullptr) LOG_WARN("ExifMetaData copy error:%s", error);
    }
    // A member-wise assignment would leave two blocks with one handle and free it twice;
    // ExifMetaData replaces the whole Block instead.
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (handle != nullptr) ExifModule::Get()->free(handle);
    }
};

namespace {

const char* const kOrientation = "Exif.Image.Orientation";
const char* const kXResolution = "Exif.Image.XResolution";
const char* const kYResolution = "Exif.Image.YResolution";
const char* const kResolutionUnit = "Exif.Image.ResolutionUnit";
const char* const kUserComment = "Exif.Photo.UserComment";
const char* const kIccProfile = "Exif.Image.InterColorProfile";
constexpr int kBigEndian = 2;  // the module's byte order codes
constexpr int kLittleEndian = 1;

// Callback through which the module hands over bytes: they are copied into the caller's vector, so
// the module keeps its own memory. The sink must be a std::vector<uint8_t>, and assign replaces
// what it held.
void PutBytes(void* sink, const unsigned char* bytes, size_t n) {
    static_cast<std::vector<uint8_t>*>(sink)->assign(bytes, bytes + n);
}

// A null handle gives false here, so callers can pass the block's handle without testing it first.
bool ReadInt(const void* handle, const char* key, int64_t& value) {
    return handle != nullptr && ExifModule::Get()->intValue(handle, key, &value) != 0;
}

// Integer value of a rational tag (numerator / denominator); false when missing or undefined.
bool ReadRationalInt(const void* handle, const char* key, int64_t& value) {
    int64_t numerator = 0, denominator = 0;
    if (handle == nullptr || !ExifModule::Get()->rational(handle, key, &numerator, &denominator))
        return false;
    if (denominator == 0) return false;
    // The fraction is cut, not rounded: 300/1 gives 300, 7199/100 gives 71 and 1/2 gives 0.
    value = numerator / denominator;
    return true;
}

// Logs an edit the module refused.
void Check(int done, const char* what, const char* error) {
    // The text behind the pointer is read only now, after the module call in the first argument
    // has filled it.
    if (!done) LOG_WARN("ExifMetaData::%s error:%s", what, error);
}

// UTF-16 code units to UTF-8; false for a lone surrogate.
bool Utf16ToUtf8(const std::u16string& units, std::string& out) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a low one right after it: D83D DE00 passes as a pair, D83D at
            // the end or before a letter fails. The output is left untouched on failure.
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            // Steps over the low half, which would otherwise be taken for a lone surrogate in the
            // next round.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    out = WideToUtf8(units);
    return true;
}

}  // namespace

ExifMetaData::ExifMetaData() : mBlock(std::make_unique<Block>()) {}

ExifMetaData::ExifMetaData(const std::string& path) : mBlock(std::make_unique<Block>()) {
    readExifMetaData(path);
}

// The block is copied entry by entry through the module, while a failed copy is only logged: the
// new object can then hold the profile but no entries.
ExifMetaData::ExifMetaData(const ExifMetaData& other)
    : mBlock(std::make_unique<Block>(*other.mBlock)), mIccProfile(other.mIccProfile) {}

ExifMetaData& ExifMetaData::operator=(const ExifMetaData& other) {
    if (this != &other) {
        mBlock = std::make_unique<Block>(*other.mBlock);
        mIccProfile = other.mIccProfile;
    }
    return *this;
}

// Defaulted here, where Block is a complete type, as the unique_ptr needs it. Moving leaves the
// source without any Block, and most methods dereference mBlock unchecked, so a moved-from object
// may only be assigned to, read into or destroyed.
ExifMetaData::ExifMetaData(ExifMetaData&&) noexcept = default;
ExifMetaData& ExifMetaData::operator=(ExifMetaData&&) noexcept = default;
ExifMetaData::~ExifMetaData() = default;

void ExifMetaData::readExifMetaData(const std::string& path) {
    // Old entries and profile are dropped first, so a read that fails leaves an empty object and
    // never the data of the previous file.
    mBlock = std::make_unique<Block>();
    mIccProfile.clear();
    const ExifModule* module = ExifModule::Get();
    if (module == nullptr) {
        LOG_WARN("ExifMetaData::readExifMetaData no EXIF read (%s),file:%s", ExifModule::Failure().c_str(),
                 path.c_str());
        return;
    }
    char error[ExifModule::kErrorSize];
    int opened = 0;
    void* handle = nullptr;
    // One call delivers both parts: the block as a new handle and the profile through PutBytes.
    // The opened flag tells a file that could not be opened from one whose metadata could not be
    // read.
    if (!module->readWithIcc(path.c_str(), &handle, &PutBytes, &mIccProfile, &opened, error, sizeof error)) {
        if (opened) {
            LOG_WARN("ExifMetaData::readExifMetaData readMetadata error:%s,file:%s", error, path.c_str());
        } else {
            LOG_WARN("ExifMetaData::readExifMetaData open fail:%s,file:%s", error, path.c_str());
        }
        // Drops whatever the call delivered before it failed, so that no profile remains without
        // its block.
        mIccProfile.clear();
        return;
    }
    // From here the Block owns the handle and frees it.
    mBlock->handle = handle;
    // A PNG may state its colour space with gAMA and cHRM alone, which no output format carries:
    // the profile made of them describes the same samples. Only a source without a profile pays
    // this second, short read.
    if (mIccProfile.empty()) mIccProfile = PngColourChunks::ProfileOfFile(path);
}

// Takes the profile from an image already in memory; the path serves only the log messages. Every
// failure gives an empty vector, the same as an image without a profile, and there is no fallback
// to the PNG colour chunks as in readExifMetaData.
std::vector<uint8_t> ExifMetaData::readIccProfile(const uint8_t* data, size_t size, const std::string& path) {
    std::vector<uint8_t> profile;
    if (data == nullptr || size == 0) return profile;
    const ExifModule* module = ExifModule::Get();
    if (module == nullptr) {
        LOG_WARN("ExifMetaData::readIccProfile no profile read (%s),file:%s", ExifModule::Failure().c_str(),
                 path.c_str());
        return profile;
    }
    char error[ExifModule::kErrorSize];
    int opened = 0;
    if (!module->iccProfile(data, size, &PutBytes, &profile, &opened, error, sizeof error)) {
        if (opened) {
            LOG_WARN("ExifMetaData::readIccProfile readMetadata error:%s,file:%s", error, path.c_str());
        } else {
            LOG_WARN("ExifMetaData::readIccProfile open failed:%s,file:%s", error, path.c_str());
        }
        profile.clear();
    }
    return profile;
}

bool ExifMetaData::writeExifMetaData(const std::string& path, const ExifMetaData& exif) {
    const ExifModule* module = ExifModule::Get();
    // The module's failure is logged once, where it was loaded.
    if (module == nullptr) return false;
    char error[ExifModule::kErrorSize];
    int opened = 0;
    // The handle is passed on even when it is null, unlike in writeInto, which returns early for
    // an empty block.
    if (!module->write(path.c_str(), exif.mBlock->handle, &opened, error, sizeof error)) {
        if (opened) {
            LOG_WARN("ExifMetaData::writeExifMetaData writeMetadata error:%s,file:%s", error, path.c_str());
        } else {
            LOG_WARN("ExifMetaData::writeExifMetaData open error:%s,file:%s", error, path.c_str());
        }
        return false;
    }
    return true;
}

bool ExifMetaData::writeInto(std::vector<uint8_t>& file) const {
    // Nothing to write counts as success, and the file's bytes stay as they are.
    if (empty()) return true;
    const ExifModule* module = ExifModule::Get();
    // The function pointer is tested on its own, since a loaded module may come without this
    // entry.
    if (module == nullptr || !module->writeMemory) return false;
    char error[ExifModule::kErrorSize];
    // The module writes into a second buffer that is swapped in only on success, so a failure
    // leaves the caller's file unchanged.
    std::vector<uint8_t> written;
    const auto put = [](void* sink, const unsigned char* bytes, size_t n) {
        static_cast<std::vector<uint8_t>*>(sink)->assign(bytes, bytes + n);
    };
    if (!module->writeMemory(file.data(), file.size(), mBlock->handle, put, &written, error, sizeof error)) {
        LOG_WARN("ExifMetaData::writeInto the EXIF block could not be written: %s", error);
        return false;
    }
    file.swap(written);
    return true;
}

std::vector<uint8_t> ExifMetaData::encodeBlock() const {
    // Entries come only from a loaded module: without one the block is empty.
    if (empty()) return {};
    std::vector<uint8_t> blob;
    char error[ExifModule::kErrorSize];
    // The module is used without a test: a block with entries has a handle, and a handle comes
    // only from a loaded module.
    if (!ExifModule::Get()->encode(mBlock->handle, &PutBytes, &blob, error, sizeof error)) {
        LOG_WARN("ExifMetaData::encodeBlock error:%s", error);
        return {};
    }
    return blob;
}

std::string ExifMetaData::getExifUserCommentString() const {
    if (mBlock->handle == nullptr) return {};
    int charset = 0;
    int order = 0;
    std::vector<uint8_t> stored;
    if (!ExifModule::Get()->comment(mBlock->handle, kUserComment, &charset, &order, &PutBytes, &stored))
        return {};
    // The first 8 bytes name the character code and the text follows; a shorter value has no text,
    // and stepping 8 bytes into it would run past its end.
    if (stored.size() < 8) return {};
    const std::string body(stored.begin() + 8, stored.end());

    switch (charset) {
        case 1: {  // ASCII
            // The text ends at the first NUL, which drops any padding; without one, find returns
            // npos and substr takes the whole body.
            return AnsiToUtf8(body.substr(0, body.find('\0')));
        }
        case 3: {  // Unicode
            const bool bigEndian = order == kBigEndian;
            std::u16string units;
            // Two bytes make one unit; an odd byte at the end is ignored.
            for (size_t i = 0; i + 1 < body.size(); i += 2) {
                const auto b0 = static_cast<unsigned char>(body[i]);
                const auto b1 = static_cast<unsigned char>(body[i + 1]);
                // The bytes 00 41 are 0x0041, the letter A, in big-endian order, but 0x4100 in
                // little-endian order.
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
                // A mark that reads as FFFE shows that the units were built in the wrong order, so
                // each one is swapped: 0x4100 becomes 0x0041.
                for (auto& u : units) u = static_cast<char16_t>((u >> 8) | (u << 8));
            }
            std::string text;
            // Broken surrogates make the whole comment empty, so no half-decoded text is returned.
            if (!Utf16ToUtf8(units, text)) {
                LOG_WARN("ExifMetaData::getExifUserCommentString() invalid UTF-16 text.");
                return {};
            }
            return text;
        }
        case 2:  // JIS
            LOG_WARN("ExifMetaData::getExifUserCommentString() JIS text not supported.");
            return {};
        default:
            LOG_WARN("ExifMetaData::getExifUserCommentString()  charset undefined.");
            return {};
    }
}

// Gives the rotation in degrees that the tag stands for. The mirrored values 2, 4, 5 and 7 return
// 0 just like 1 or a missing tag; a caller that must tell them apart needs getOrientationTag.
int ExifMetaData::getOrientation() const {
    int64_t value = 0;
    if (!ReadInt(mBlock->handle, kOrientation, value)) return 0;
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
    // EXIF defines only 1 to 8, so 0 is free to mean a missing or invalid tag.
    if (!ReadInt(mBlock->handle, kOrientation, value) || value < 1 || value > 8) return 0;
    return static_cast<int>(value);
}

std::vector<ExifEntry> ExifMetaData::getExifData() const {
    std::vector<ExifEntry> entries;
    if (mBlock->handle == nullptr) return entries;
    char error[ExifModule::kErrorSize];
    // A lambda without captures converts to the plain function pointer the module takes, so the
    // vector has to travel through the sink argument.
    const auto take = [](void* sink, const char* key, const char* type, const char* value) {
        static_cast<std::vector<ExifEntry>*>(sink)->push_back(ExifEntry{key, type, value});
    };
    if (!ExifModule::Get()->entries(mBlock->handle, take, &entries, error, sizeof error))
        LOG_WARN("ExifMetaData::getExifData error:%s", error);
    // After an error this still returns the entries collected up to then.
    return entries;
}

bool ExifMetaData::empty() const {
    // A block can be empty in two ways: never created, or created and left without entries.
    return mBlock->handle == nullptr || ExifModule::Get()->count(mBlock->handle) == 0;
}

// Gives the handle for an edit and creates the block on first use. Null means that no edit is
// possible, and the setters then return without a change.
void* ExifMetaData::editable() {
    if (mBlock->handle != nullptr) return mBlock->handle;
    const ExifModule* module = ExifModule::Get();
    // Without the module there is nothing to edit: the block stays empty, the failure is logged once.
    if (module == nullptr) return nullptr;
    char error[ExifModule::kErrorSize];
    mBlock->handle = module->newBlock(error, sizeof error);
    if (mBlock->handle == nullptr) LOG_WARN("ExifMetaData::editable error:%s", error);
    return mBlock->handle;
}

void ExifMetaData::resetOrientation() {
    void* handle = editable();
    if (handle == nullptr) return;
    char error[ExifModule::kErrorSize];
    // Writes 1, the upright orientation, instead of removing the tag. As editable() creates a
    // missing block, an image that had no EXIF data gets this one entry.
    Check(ExifModule::Get()->setShort(handle, kOrientation, 1, error, sizeof error), "resetOrientation",
          error);
}

void ExifMetaData::eraseThumbnail() {
    // Erasing uses the handle directly and not editable(): a block that does not exist has nothing
    // to erase and should not be created for it.
    if (mBlock->handle == nullptr) return;
    char error[ExifModule::kErrorSize];
    // Every entry of IFD1 (Exiv2's "Thumbnail" group), which takes the embedded image with it.
    Check(ExifModule::Get()->eraseGroup(mBlock->handle, "Thumbnail", error, sizeof error), "eraseThumbnail",
          error);
}

void ExifMetaData::eraseIccProfile() {
    // Only the tag inside the EXIF block goes; the profile bytes in mIccProfile stay.
    if (mBlock->handle == nullptr) return;
    char error[ExifModule::kErrorSize];
    Check(ExifModule::Get()->eraseKey(mBlock->handle, kIccProfile, error, sizeof error), "eraseIccProfile",
          error);
}

bool ExifMetaData::hasResolution() const {
    int64_t x = 0, y = 0, unit = 0;
    if (!ReadRationalInt(mBlock->handle, kXResolution, x) ||
        !ReadRationalInt(mBlock->handle, kYResolution, y) ||
        !ReadInt(mBlock->handle, kResolutionUnit, unit)) {
        return false;
    }
    // The values are already cut to whole numbers, so a density below 1 counts as missing. Units 1
    // to 3 are the ones EXIF defines: none, inch and centimetre.
    return x > 0 && y > 0 && unit >= 1 && unit <= 3;
}

// Each output is written only if its tag can be read, so callers must set defaults beforehand. The
// horizontal density stands for both directions.
void ExifMetaData::getResolution(int& value, int& unit) const {
    int64_t x = 0, u = 0;
    if (ReadRationalInt(mBlock->handle, kXResolution, x)) value = static_cast<int>(x);
    if (ReadInt(mBlock->handle, kResolutionUnit, u)) unit = static_cast<int>(u);
}

// Takes units 2 (per inch), 3 (per centimetre) and 4 (per metre) and ignores others. EXIF has no
// unit for metres, so 4 is converted to one of the first two.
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
            // Converts there and back to see whether the value came from whole dots per inch. 3780
            // gives 96.012, so 96, and back 3779.5, so 3780: stored as 96 per inch. 3700 gives 94,
            // but 94 leads back to 3701, so it goes to the centimetre branch as 3700/100.
            if (perInch > 0 && std::llround(static_cast<double>(perInch) / 0.0254) == value) {
                numerator = perInch;
                exifUnit = 2;
            } else if (value >= 100) {
                // The limit of 100 keeps the density at 1 per centimetre or more, as hasResolution
                // reads anything less as 0. A value of 50 fits neither branch, leaves the
                // numerator at 0 and stores nothing.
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
    // Requested only after the values have passed, so a refused density does not create an empty
    // block.
    void* handle = editable();
    if (handle == nullptr) return;
    const ExifModule* module = ExifModule::Get();
    char error[ExifModule::kErrorSize];
    const auto n = static_cast<uint32_t>(numerator);
    const auto d = static_cast<uint32_t>(denominator);
    // The chain stops at the first failure, so the logged text belongs to that call; tags set
    // before it remain. Both directions get the same density.
    Check(module->setRational(handle, kXResolution, n, d, error, sizeof error) &&
              module->setRational(handle, kYResolution, n, d, error, sizeof error) &&
              module->setShort(handle, kResolutionUnit, exifUnit, error, sizeof error),
          "setResolution", error);
}

void ExifMetaData::setUserComment(const std::string& text) {
    void* handle = editable();
    if (handle == nullptr) return;
    const ExifModule* module = ExifModule::Get();
    char error[ExifModule::kErrorSize];
    if (text.empty()) {
        Check(module->setText(handle, kUserComment, "", error, sizeof error), "setUserComment", error);
        return;
    }
    // Encoded here as UTF-16 in the block's byte order rather than from the text form
    // "charset=Unicode " + text:
    // Exiv2 0.27 converts through UCS-2 and would keep the UTF-8 bytes of any text outside the
    // basic plane (an emoji in a prompt) under the Unicode code, which no reader decodes.
    const int order = module->byteOrder(handle) == kBigEndian ? kBigEndian : kLittleEndian;
    // A block that reports no big-endian order is treated as little-endian, and the same order is
    // handed to setComment below so that the bytes and their label agree.
    const std::u16string units = Utf8ToWide(text);
    // The length is given because a string built from the literal alone would stop at the NUL
    // after 7 letters; the code takes 8 bytes, the number getExifUserCommentString skips.
    std::string raw("UNICODE\0", 8);
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // The letter A, 0x0041, becomes 00 41 in a big-endian block and 41 00 in a little-endian
        // one.
        raw.push_back(order == kBigEndian ? high : low);
        raw.push_back(order == kBigEndian ? low : high);
    }
    Check(module->setComment(handle, kUserComment, reinterpret_cast<const unsigned char*>(raw.data()),
                             raw.size(), order, error, sizeof error),
          "setUserComment", error);
}

void ExifMetaData::setPixelDimensions(int width, int height) {
    // Besides being meaningless, a negative size would turn huge in the unsigned cast: -1 would be
    // stored as 4294967295.
    if (width <= 0 || height <= 0) return;
    void* handle = editable();
    if (handle == nullptr) return;
    const ExifModule* module = ExifModule::Get();
    char error[ExifModule::kErrorSize];
    Check(module->setLong(handle, "Exif.Photo.PixelXDimension", static_cast<uint32_t>(width), error,
                          sizeof error) &&
              module->setLong(handle, "Exif.Photo.PixelYDimension", static_cast<uint32_t>(height), error,
                              sizeof error),
          "setPixelDimensions", error);
}

// Brings the block in line with the exported image. The steps work on whatever the source carried,
// so they have to come after the read and before writing or encoding. The ICC profile in
// mIccProfile is not touched in any mode.
void ExifMetaData::prepareForExport(bool keepPrompt, int width, int height, Carried carried) {
    if (carried == Carried::None) {
        // A fresh block has no handle, so empty() is true; returning here keeps the setters below
        // from creating entries again.
        mBlock = std::make_unique<Block>();
        return;
    }
    if (carried == Carried::WithoutGps && mBlock->handle != nullptr) {
        char error[ExifModule::kErrorSize];
        Check(ExifModule::Get()->eraseGroup(mBlock->handle, "GPSInfo", error, sizeof error), "eraseGps",
              error);
        // The GPS entries live in a directory of their own, and this tag in the main one points to
        // it; both go, so that no pointer to a removed directory remains.
        Check(ExifModule::Get()->eraseKey(mBlock->handle, "Exif.Image.GPSTag", error, sizeof error),
              "eraseGps", error);
    }
    // The prompt is held in the user comment, which is overwritten with empty text and not erased.
    if (!keepPrompt) setUserComment(std::string());
    // Pixel size and orientation must describe the new image: a tag left at 6 would make viewers
    // turn it by 90 degrees, and an old thumbnail would still show the source.
    resetOrientation();
    eraseThumbnail();
    eraseIccProfile();
    setPixelDimensions(width, height);
}
