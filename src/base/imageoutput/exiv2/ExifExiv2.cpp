// The EXIF work of ExifMetaData done with Exiv2, in a module of its own that the picture code loads
// with the first EXIF block or ICC profile it reads or writes (ExifModule), so that Exiv2 never loads
// with the program. A C interface over an opaque block (Exiv2's entry list and the byte order of the
// source's block): no Exiv2 type or exception crosses it; a failure comes back as 0 (or null) with
// Exiv2's text in the caller's buffer. A null block reads as an empty one. Byte orders are 0 (none),
// 1 (little-endian) and 2 (big-endian).
#include <exiv2/exiv2.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "src/foundation/module/ModuleBoundary.h"

// The Exiv2 differences between 0.27 (Debian) and 0.28 stay in this file.
#if EXIV2_TEST_VERSION(0, 28, 0)
#define PM_EXIV_TO_INT(datum, n) static_cast<int64_t>((datum).toInt64(n))
#else
#define PM_EXIV_TO_INT(datum, n) static_cast<int64_t>((datum).toLong(n))
#endif

namespace {

using moduleboundary::Guarded;

struct Block {
    Exiv2::ExifData data;
    Exiv2::ByteOrder byteOrder = Exiv2::invalidByteOrder;
};

using Log = void (*)(int error, const char* text);

// Where Exiv2's own messages go: the caller's log (`error` non-zero for Exiv2's errors), set once by
// PmExifStart, as Exiv2's own handler is one for the process.
Log& LogTarget() {
    static Log log = nullptr;
    return log;
}

void ExivLog(int level, const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (LogTarget() != nullptr) LogTarget()(level >= Exiv2::LogMsg::error ? 1 : 0, text.c_str());
}

const Block& Read(const void* block) {
    static const Block kEmpty;
    return block != nullptr ? *static_cast<const Block*>(block) : kEmpty;
}

Block& Edit(void* block) {
    return *static_cast<Block*>(block);
}

Exiv2::ExifData::const_iterator Find(const Exiv2::ExifData& data, const char* key) {
    return data.findKey(Exiv2::ExifKey(key));
}

Exiv2::ByteOrder OrderOrLittle(const Block& block) {
    return block.byteOrder != Exiv2::invalidByteOrder ? block.byteOrder : Exiv2::littleEndian;
}

int OrderCode(Exiv2::ByteOrder order) {
    return order == Exiv2::littleEndian ? 1 : order == Exiv2::bigEndian ? 2 : 0;
}

std::unique_ptr<Exiv2::Image> Open(const char* path) {
    std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(path).release());
    if (!image) throw std::runtime_error("no image");
    return image;
}

// The profile readMetadata found, handed to `put`; not called when there is none.
void PutIccProfile(Exiv2::Image& image, void (*put)(void* sink, const unsigned char* bytes, size_t n),
                   void* sink) {
#if EXIV2_TEST_VERSION(0, 28, 0)
    const Exiv2::DataBuf& icc = image.iccProfile();
    if (icc.size() > 0) put(sink, icc.c_data(), icc.size());
#else
    const Exiv2::DataBuf* icc = image.iccProfile();
    if (icc != nullptr && icc->pData_ != nullptr && icc->size_ > 0)
        put(sink, icc->pData_, static_cast<size_t>(icc->size_));
#endif
}

}  // namespace

// Process-wide Exiv2 set-up, once: its messages go to `log`, XMP is initialised for use from several
// threads, and ISO base media files (HEIF family) are read.
PM_MODULE_EXPORT int PmExifStart(void (*log)(int error, const char* text), char* error, size_t size) {
    static std::once_flag once;
    return Guarded(
        [&] {
            std::call_once(once, [log] {
                LogTarget() = log;
                Exiv2::LogMsg::setHandler(&ExivLog);
                Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
                Exiv2::enableBMFF(true);
#endif
            });
        },
        error, size);
}

// A block without entries or byte order; null on failure. Freed with PmExifFree.
PM_MODULE_EXPORT void* PmExifNew(char* error, size_t size) {
    Block* made = nullptr;
    Guarded([&] { made = new Block; }, error, size);
    return made;
}

PM_MODULE_EXPORT void* PmExifCopy(const void* block, char* error, size_t size) {
    Block* made = nullptr;
    Guarded([&] { made = new Block(Read(block)); }, error, size);
    return made;
}

PM_MODULE_EXPORT void PmExifFree(void* block) {
    delete static_cast<Block*>(block);
}

// The EXIF block of the file at `path` into `*block` (freed with PmExifFree) and the file's ICC
// profile, handed to `put` (not called when there is none), from one read of the file: an export
// needs both, and a second read of every source costs a batch on a network share dearly. `*opened`
// tells a file Exiv2 could not open (0) from one whose metadata it could not read (1).
PM_MODULE_EXPORT int PmExifReadWithIcc(const char* path, void** block,
                                       void (*put)(void* sink, const unsigned char* bytes, size_t n),
                                       void* sink, int* opened, char* error, size_t size) {
    *block = nullptr;
    *opened = 0;
    return Guarded(
        [&] {
            std::unique_ptr<Exiv2::Image> image = Open(path);
            *opened = 1;
            image->readMetadata();
            auto made = std::make_unique<Block>();
            made->data = image->exifData();
            made->byteOrder = image->byteOrder();
            PutIccProfile(*image, put, sink);
            *block = made.release();
        },
        error, size);
}

// Replaces the EXIF block of the image file at `path` by `block`'s entries, in the block's byte order
// (little-endian when it has none). `*opened` as for PmExifReadWithIcc.
PM_MODULE_EXPORT int PmExifWrite(const char* path, const void* block, int* opened, char* error, size_t size) {
    *opened = 0;
    return Guarded(
        [&] {
            std::unique_ptr<Exiv2::Image> image = Open(path);
            *opened = 1;
            const Block& source = Read(block);
            image->readMetadata();
            image->setExifData(source.data);
            // Keep the source block's byte order, so its values (a Unicode comment among them) are
            // stored as they came.
            image->setByteOrder(OrderOrLittle(source));
            image->writeMetadata();
        },
        error, size);
}

// The image file in memory with the block as its EXIF data, handed to `put` whole: for a format
// that keeps its EXIF in directories of its own (TIFF), before the file reaches the disk.
PM_MODULE_EXPORT int PmExifWriteMemory(const unsigned char* data, size_t length, const void* block,
                                       void (*put)(void* sink, const unsigned char* bytes, size_t n),
                                       void* sink, char* error, size_t size) {
    return Guarded(
        [&] {
            std::unique_ptr<Exiv2::Image> image;
#if EXIV2_TEST_VERSION(0, 28, 0)
            image.reset(Exiv2::ImageFactory::open(data, length).release());
#else
            if (length > static_cast<size_t>(LONG_MAX)) throw std::runtime_error("file too large");
            image.reset(Exiv2::ImageFactory::open(data, static_cast<long>(length)).release());
#endif
            if (!image) throw std::runtime_error("no image");
            const Block& source = Read(block);
            image->readMetadata();
            image->setExifData(source.data);
            image->setByteOrder(OrderOrLittle(source));
            image->writeMetadata();
            Exiv2::BasicIo& io = image->io();
            io.seek(0, Exiv2::BasicIo::beg);
            const size_t total = static_cast<size_t>(io.size());
            const Exiv2::DataBuf bytes = io.read(static_cast<decltype(io.size())>(total));
#if EXIV2_TEST_VERSION(0, 28, 0)
            if (bytes.size() != total) throw std::runtime_error("the written file could not be read back");
            put(sink, bytes.c_data(), bytes.size());
#else
            if (static_cast<size_t>(bytes.size_) != total) throw std::runtime_error("the written file could not be read back");
            put(sink, bytes.pData_, static_cast<size_t>(bytes.size_));
#endif
        },
        error, size);
}

// The entries as one TIFF-structured EXIF block, handed to `put` whole.
PM_MODULE_EXPORT int PmExifEncode(const void* block,
                                  void (*put)(void* sink, const unsigned char* bytes, size_t n), void* sink,
                                  char* error, size_t size) {
    return Guarded(
        [&] {
            const Block& source = Read(block);
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, OrderOrLittle(source), source.data);
            put(sink, blob.data(), blob.size());
        },
        error, size);
}

// The ICC profile of the image file held in `data`, handed to `put` (not called when there is none).
// `*opened` as for PmExifReadWithIcc.
PM_MODULE_EXPORT int PmExifIccProfile(const unsigned char* data, size_t length,
                                      void (*put)(void* sink, const unsigned char* bytes, size_t n),
                                      void* sink, int* opened, char* error, size_t size) {
    *opened = 0;
    return Guarded(
        [&] {
            std::unique_ptr<Exiv2::Image> image;
#if EXIV2_TEST_VERSION(0, 28, 0)
            image.reset(Exiv2::ImageFactory::open(data, length).release());
#else
            // Exiv2 0.27 takes the size as a long; larger buffers are not images it could read.
            if (length > static_cast<size_t>(LONG_MAX)) throw std::runtime_error("file too large");
            image.reset(Exiv2::ImageFactory::open(data, static_cast<long>(length)).release());
#endif
            if (!image) throw std::runtime_error("no image");
            *opened = 1;
            image->readMetadata();
            PutIccProfile(*image, put, sink);
        },
        error, size);
}

PM_MODULE_EXPORT size_t PmExifCount(const void* block) {
    return static_cast<size_t>(Read(block).data.count());
}

PM_MODULE_EXPORT int PmExifByteOrder(const void* block) {
    return OrderCode(Read(block).byteOrder);
}

// Each entry as text (key, type name, Exiv2's text form of the value), in the block's order.
PM_MODULE_EXPORT int PmExifEntries(const void* block,
                                   void (*take)(void* sink, const char* key, const char* type,
                                                const char* value),
                                   void* sink, char* error, size_t size) {
    return Guarded(
        [&] {
            for (const auto& datum : Read(block).data) {
                const char* typeName = datum.typeName();
                take(sink, datum.key().c_str(), typeName ? typeName : "", datum.toString().c_str());
            }
        },
        error, size);
}

// The first value of the entry `key` as an integer; 0 when it is missing or has no value.
PM_MODULE_EXPORT int PmExifInt(const void* block, const char* key, int64_t* value) {
    int found = 0;
    Guarded(
        [&] {
            const Exiv2::ExifData& data = Read(block).data;
            auto it = Find(data, key);
            if (it == data.end() || it->count() < 1) return;
            *value = PM_EXIV_TO_INT(*it, 0);
            found = 1;
        },
        nullptr, 0);
    return found;
}

// The first value of the entry `key` as a fraction; 0 when it is missing or has no value.
PM_MODULE_EXPORT int PmExifRational(const void* block, const char* key, int64_t* numerator,
                                    int64_t* denominator) {
    int found = 0;
    Guarded(
        [&] {
            const Exiv2::ExifData& data = Read(block).data;
            auto it = Find(data, key);
            if (it == data.end() || it->count() < 1) return;
            const Exiv2::Rational r = it->toRational(0);
            *numerator = r.first;
            *denominator = r.second;
            found = 1;
        },
        nullptr, 0);
    return found;
}

// The comment entry `key` as stored (its 8-byte character code and the text), handed to `put`, with
// the code (1 ASCII, 2 JIS, 3 Unicode, 0 undefined) and the byte order its text is in: the value's
// own, else the block's. 0 when there is no such entry or it is no comment.
PM_MODULE_EXPORT int PmExifComment(const void* block, const char* key, int* charset, int* order,
                                   void (*put)(void* sink, const unsigned char* bytes, size_t n),
                                   void* sink) {
    int found = 0;
    Guarded(
        [&] {
            const Block& source = Read(block);
            auto it = Find(source.data, key);
            if (it == source.data.end()) return;
            const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&it->value());
            if (!comment) return;
            const Exiv2::ByteOrder byteOrder =
                comment->byteOrder_ != Exiv2::invalidByteOrder ? comment->byteOrder_ : source.byteOrder;
            const long length = comment->size();
            std::string raw(static_cast<size_t>(length > 0 ? length : 0), '\0');
            if (length > 0) comment->copy(reinterpret_cast<Exiv2::byte*>(raw.data()), byteOrder);
            switch (comment->charsetId()) {
                case Exiv2::CommentValue::ascii:
                    *charset = 1;
                    break;
                case Exiv2::CommentValue::jis:
                    *charset = 2;
                    break;
                case Exiv2::CommentValue::unicode:
                    *charset = 3;
                    break;
                default:
                    *charset = 0;
            }
            *order = OrderCode(byteOrder);
            put(sink, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
            found = 1;
        },
        nullptr, 0);
    return found;
}

// Setters of the entry `key`, made when missing, in the type each value has in Exiv2.
PM_MODULE_EXPORT int PmExifSetShort(void* block, const char* key, uint16_t value, char* error, size_t size) {
    return Guarded([&] { Edit(block).data[key] = value; }, error, size);
}

PM_MODULE_EXPORT int PmExifSetLong(void* block, const char* key, uint32_t value, char* error, size_t size) {
    return Guarded([&] { Edit(block).data[key] = value; }, error, size);
}

PM_MODULE_EXPORT int PmExifSetRational(void* block, const char* key, uint32_t numerator, uint32_t denominator,
                                       char* error, size_t size) {
    return Guarded([&] { Edit(block).data[key] = Exiv2::URational(numerator, denominator); }, error, size);
}

// The value read from its text form, in the key's own type.
PM_MODULE_EXPORT int PmExifSetText(void* block, const char* key, const char* text, char* error, size_t size) {
    return Guarded([&] { Edit(block).data[key] = std::string(text); }, error, size);
}

// A comment value from its stored bytes (8-byte character code, then the text in `order`).
PM_MODULE_EXPORT int PmExifSetComment(void* block, const char* key, const unsigned char* raw, size_t length,
                                      int order, char* error, size_t size) {
    return Guarded(
        [&] {
            Exiv2::CommentValue value;
            value.read(raw, static_cast<long>(length), order == 2 ? Exiv2::bigEndian : Exiv2::littleEndian);
            Edit(block).data[key] = value;
        },
        error, size);
}

// Removes every entry of the key.
PM_MODULE_EXPORT int PmExifEraseKey(void* block, const char* key, char* error, size_t size) {
    return Guarded(
        [&] {
            auto& data = Edit(block).data;
            const Exiv2::ExifKey exifKey(key);
            for (auto it = data.begin(); it != data.end();) {
                if (it->key() == exifKey.key()) {
                    it = data.erase(it);
                } else {
                    ++it;
                }
            }
        },
        error, size);
}

// Removes every entry of the group (Exiv2's "Thumbnail" is IFD1, with the embedded image).
PM_MODULE_EXPORT int PmExifEraseGroup(void* block, const char* group, char* error, size_t size) {
    return Guarded(
        [&] {
            auto& data = Edit(block).data;
            for (auto it = data.begin(); it != data.end();) {
                if (it->groupName() == group) {
                    it = data.erase(it);
                } else {
                    ++it;
                }
            }
        },
        error, size);
}
