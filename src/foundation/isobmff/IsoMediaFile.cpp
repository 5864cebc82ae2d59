/*
 * Reads the box structure of an ISO media file and builds, for one video track, a flat list of
 * samples with their place, size, times and sync flag. Open and OpenBuffer both lead to
 * OpenStream, which measures the stream and runs Parse. Parse steps over the top-level boxes on
 * the stream and loads only the movie box into memory, where the helpers decode it through Cursor.
 * Afterwards the time and sync lookups need just the sample list, while ReadSample also moves the
 * shared stream, so calls to it on one object must not overlap.
 */
#include "src/foundation/isobmff/IsoMediaFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Upper bound for the samples of one track (about 38 hours at 30 frames per second), so that a
// table claiming more is refused instead of allocated.
constexpr uint64_t kMaxSamples = 1u << 22;
// Upper bound for the movie box held in memory.
constexpr uint64_t kMaxMovieBox = 256ull << 20;

// Taking an array of five, four characters and the terminator, rejects literals of another length
// at compile time. The first character lands in the top byte, as a big-endian read gives it:
// "moov" is 0x6D6F6F76.
constexpr uint32_t FourCC(const char (&text)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// Big-endian reading inside one buffer; any read past its end clears `ok` and yields zeros.
struct Cursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Stays false once cleared, so a parser can read many fields in a row and check once at the
    // end.
    bool ok = true;

    size_t Left() const { return pos <= size ? size - pos : 0; }
    bool Need(size_t count) {
        // Compares with what is left instead of adding to pos, since a huge count could make that
        // sum wrap.
        if (!ok || count > Left()) {
            ok = false;
            return false;
        }
        return true;
    }
    // Takes at most 8 bytes, the width of the result. The bytes 01 02 give 0x0102, that is 258; a
    // failed read leaves pos where it was.
    uint64_t Read(int bytes) {
        if (!Need(static_cast<size_t>(bytes))) return 0;
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | data[pos++];
        return value;
    }
    uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
    uint32_t U24() { return static_cast<uint32_t>(Read(3)); }
    uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
    uint64_t U64() { return Read(8); }
    void Skip(size_t count) {
        if (Need(count)) pos += count;
    }
    std::vector<uint8_t> Bytes(size_t count) {
        if (!Need(count)) return {};
        std::vector<uint8_t> bytes(data + pos, data + pos + count);
        pos += count;
        return bytes;
    }
    // The child shares the parent's memory and the parent moves past the whole range at once. A
    // child that is read short or fails therefore does not shift what the parent reads next, nor
    // clear the parent's ok.
    Cursor Sub(size_t count) {
        Cursor sub;
        if (!Need(count)) {
            sub.ok = false;
            return sub;
        }
        sub.data = data + pos;
        sub.size = count;
        pos += count;
        return sub;
    }
};

// Calls `visit` (type, payload) for every box in the cursor's range; false on a malformed header.
bool ForEachBox(Cursor cursor, const std::function<bool(uint32_t, Cursor)>& visit) {
    // Fewer than 8 trailing bytes cannot hold a header and are ignored, not treated as an error.
    while (cursor.ok && cursor.Left() >= 8) {
        const size_t start = cursor.pos;
        uint64_t size = cursor.U32();
        const uint32_t type = cursor.U32();
        // A size of 1 announces a 64-bit size after the type, and 0 means the box runs to the end
        // of the range.
        if (size == 1) size = cursor.U64();
        else if (size == 0) size = cursor.size - start;
        const size_t header = cursor.pos - start;
        // The stored size includes the header, so 24 with an 8-byte header leaves a payload of 16.
        // Testing size against header first keeps the subtraction from wrapping.
        if (!cursor.ok || size < header || size - header > cursor.Left()) return false;
        // A visitor that stops early also makes the walk return false, so the result alone does
        // not tell a wanted stop from a malformed box.
        if (!visit(type, cursor.Sub(static_cast<size_t>(size - header)))) return false;
    }
    return cursor.ok;
}

// The payload of the first child box of `type`; an invalid cursor when there is none.
Cursor FindBox(const Cursor& parent, uint32_t type) {
    Cursor found;
    // Starts invalid, so a missing box and a walk cut short by a bad header look the same to the
    // caller. A match that comes before the bad header is still found.
    found.ok = false;
    ForEachBox(parent, [&](uint32_t boxType, Cursor payload) {
        if (boxType != type) return true;
        found = payload;
        return false;
    });
    return found;
}

// An MPEG-4 descriptor length: up to four bytes of seven bits each.
size_t DescriptorLength(Cursor& cursor) {
    size_t length = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t byte = cursor.U8();
        // The top bit says another byte follows. The bytes 81 00 give 1 * 128 + 0 = 128, and both
        // 22 and the padded 80 80 80 22 give 34.
        length = (length << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) break;
    }
    return length;
}

// Descends through nested descriptors, from tag 3 to tag 4 to tag 5, and copies the payload of the
// innermost one to info. False means that no such chain was found, and info is then untouched.
bool ParseEsds(Cursor cursor, std::vector<uint8_t>& info) {
    cursor.Skip(4);  // version and flags
    if (cursor.U8() != 3) return false;
    // The argument is evaluated before Sub runs, so the length bytes are already consumed when the
    // range is cut. The same holds for the nested calls below.
    Cursor es = cursor.Sub(DescriptorLength(cursor));
    es.Skip(2);
    const uint8_t flags = es.U8();
    // The three flag bits announce optional fields: a two-byte stream id, a URL behind its length
    // byte, and a two-byte clock reference. Missing one would put the descriptors that follow out
    // of step.
    if (flags & 0x80) es.Skip(2);
    if (flags & 0x40) es.Skip(es.U8());
    if (flags & 0x20) es.Skip(2);
    while (es.ok && es.Left() > 0) {
        const uint8_t tag = es.U8();
        Cursor descriptor = es.Sub(DescriptorLength(es));
        // Sub has already moved es past this descriptor, so other tags are passed over whole.
        if (tag != 4) continue;
        // Steps over the fixed fields: object type 1, stream type 1, buffer size 3 and two bit
        // rates of 4 bytes each.
        descriptor.Skip(13);
        while (descriptor.ok && descriptor.Left() > 0) {
            const uint8_t inner = descriptor.U8();
            Cursor payload = descriptor.Sub(DescriptorLength(descriptor));
            if (inner == 5 && payload.ok) {
                info = payload.Bytes(payload.size);
                return true;
            }
        }
    }
    return false;
}

// Fills config as it reads, so after a false return it may be partly set; the caller then leaves
// the codec kind alone. Bytes after the picture parameter sets are ignored.
bool ParseAvcC(Cursor cursor, IsoMediaFile::AvcConfig& config) {
    config.version = cursor.U8();
    config.profile = cursor.U8();
    config.compatibility = cursor.U8();
    config.level = cursor.U8();
    // The low two bits hold the length minus one, so 0xFF gives 4.
    config.lengthSize = static_cast<uint8_t>((cursor.U8() & 0x03) + 1);
    // Only the low five bits are the count: 0xE1 means one set. Each set follows behind its own
    // 16-bit length.
    const int sps = cursor.U8() & 0x1F;
    for (int i = 0; i < sps && cursor.ok; ++i) config.sequenceParameterSets.push_back(cursor.Bytes(cursor.U16()));
    const int pps = cursor.U8();
    for (int i = 0; i < pps && cursor.ok; ++i) config.pictureParameterSets.push_back(cursor.Bytes(cursor.U16()));
    return cursor.ok;
}

// Like ParseAvcC, this may leave config partly filled when the box ends early. The parameter sets
// come as arrays grouped by unit type, not as two fixed lists.
bool ParseHvcC(Cursor cursor, IsoMediaFile::HevcConfig& config) {
    config.version = cursor.U8();
    const uint8_t profileByte = cursor.U8();
    // One byte packs 2, 1 and 5 bits: 0x21 gives space 0, tier 1 and profile 1.
    config.profileSpace = profileByte >> 6;
    config.tierFlag = (profileByte >> 5) & 1;
    config.profile = profileByte & 0x1F;
    config.compatibilityFlags = cursor.U32();
    config.constraintFlags = cursor.Read(6);
    config.level = cursor.U8();
    config.minSpatialSegmentation = cursor.U16() & 0x0FFF;
    config.parallelismType = cursor.U8() & 0x03;
    config.chromaFormat = cursor.U8() & 0x03;
    // Depths are stored less 8, so low bits of 2 mean 10 bits per sample.
    config.lumaBitDepth = static_cast<uint8_t>((cursor.U8() & 0x07) + 8);
    config.chromaBitDepth = static_cast<uint8_t>((cursor.U8() & 0x07) + 8);
    config.averageFrameRate = cursor.U16();
    const uint8_t packed = cursor.U8();
    // The packed byte 0x0F reads as constant rate 0, one temporal layer, nested 1 and a length
    // size of 4.
    config.constantFrameRate = packed >> 6;
    config.temporalLayers = (packed >> 3) & 0x07;
    config.temporalIdNested = (packed >> 2) & 1;
    config.lengthSize = static_cast<uint8_t>((packed & 0x03) + 1);
    const int arrays = cursor.U8();
    for (int i = 0; i < arrays && cursor.ok; ++i) {
        IsoMediaFile::HevcConfig::Array array;
        const uint8_t head = cursor.U8();
        // The top bit is the completeness flag and the low six bits are the type: 0xA0 is a
        // complete array of type 32.
        array.completeness = head >> 7;
        array.nalUnitType = head & 0x3F;
        const int units = cursor.U16();
        // Testing ok in the condition ends the loop at the first truncated unit, however many the
        // header claims.
        for (int j = 0; j < units && cursor.ok; ++j) array.units.push_back(cursor.Bytes(cursor.U16()));
        config.arrays.push_back(std::move(array));
    }
    return cursor.ok;
}

// Sets the format name, picture size and codec configuration from the first sample entry. A format
// not handled here, or one whose configuration cannot be read, still returns true without setting
// kind, so the track keeps its sample list.
bool ParseSampleEntry(Cursor stsd, IsoMediaFile::VideoTrack& track) {
    stsd.Skip(4);
    if (stsd.U32() == 0 || !stsd.ok) return false;
    bool parsed = false;
    ForEachBox(stsd, [&](uint32_t type, Cursor entry) {
        char name[5] = {static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
                        static_cast<char>(type), 0};
        track.format = name;
        // The fixed part of a visual entry is 78 bytes: 24 before the size, 4 for width and
        // height, and 50 after. The child boxes start right behind it.
        entry.Skip(24);
        track.width = entry.U16();
        track.height = entry.U16();
        entry.Skip(50);
        if (!entry.ok) return false;
        Cursor children = entry.Sub(entry.Left());
        if (type == FourCC("avc1") || type == FourCC("avc3")) {
            Cursor config = FindBox(children, FourCC("avcC"));
            if (config.ok && ParseAvcC(config, track.avc)) track.kind = IsoMediaFile::CodecKind::Avc;
        } else if (type == FourCC("hvc1") || type == FourCC("hev1")) {
            Cursor config = FindBox(children, FourCC("hvcC"));
            if (config.ok && ParseHvcC(config, track.hevc)) track.kind = IsoMediaFile::CodecKind::Hevc;
        } else if (type == FourCC("mp4v")) {
            Cursor config = FindBox(children, FourCC("esds"));
            if (config.ok && ParseEsds(config, track.decoderSpecificInfo)) {
                track.kind = IsoMediaFile::CodecKind::Mpeg4Visual;
            }
        }
        parsed = true;
        return false;  // the first entry only
    });
    return parsed;
}

// Sample sizes from stsz (one size or a table) or stz2 (compact fields); false when neither box is
// present or a count does not fit the box or the file.
bool ReadSampleSizes(const Cursor& stbl, uint64_t fileSize, std::vector<uint32_t>& sizes) {
    // When stsz exists it decides alone; a bad one fails without a look at stz2.
    if (Cursor stsz = FindBox(stbl, FourCC("stsz")); stsz.ok) {
        stsz.Skip(4);
        const uint32_t constant = stsz.U32();
        const uint32_t count = stsz.U32();
        if (!stsz.ok || count > kMaxSamples) return false;
        if (constant == 0) {
            // Widening to 64 bits keeps the product from wrapping, and testing before the resize
            // means that memory is taken only for entries the box really holds.
            if (static_cast<uint64_t>(count) * 4 > stsz.Left()) return false;
            sizes.resize(count);
            for (auto& size : sizes) size = stsz.U32();
        } else {
            // No table backs a constant size, so the file bounds it instead: 1000 samples of 2000
            // bytes are refused in a file of one million bytes.
            if (static_cast<uint64_t>(count) * constant > fileSize) return false;
            sizes.assign(count, constant);
        }
        return true;
    }
    if (Cursor stz2 = FindBox(stbl, FourCC("stz2")); stz2.ok) {
        // Steps over version, flags and three reserved bytes to the field width.
        stz2.Skip(7);
        const uint8_t field = stz2.U8();
        const uint32_t count = stz2.U32();
        if (!stz2.ok || count > kMaxSamples || (field != 4 && field != 8 && field != 16)) return false;
        // Rounds up to whole bytes: five 4-bit fields are 20 bits and need 3 bytes.
        if ((static_cast<uint64_t>(count) * field + 7) / 8 > stz2.Left()) return false;
        sizes.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (field == 4) {
                // Two samples share a byte, high half first, so 0x3A gives 3 and then 10. The byte
                // is taken directly without moving pos, which is in range because of the length
                // test above.
                const uint8_t byte = stz2.data[stz2.pos + i / 2];
                sizes[i] = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
            } else {
                sizes[i] = static_cast<uint32_t>(field == 8 ? stz2.U8() : stz2.U16());
            }
        }
        return true;
    }
    return false;
}

// Chunk offsets from stco (32-bit) or co64 (64-bit); false when neither is present or the count
// overruns the box.
bool ReadChunkOffsets(const Cursor& stbl, std::vector<uint64_t>& chunks) {
    if (Cursor stco = FindBox(stbl, FourCC("stco")); stco.ok) {
        stco.Skip(4);
        const uint32_t n = stco.U32();
        // Each entry takes four bytes here and eight in co64, so the box length limits the
        // allocation.
        if (!stco.ok || static_cast<uint64_t>(n) * 4 > stco.Left()) return false;
        chunks.resize(n);
        for (auto& offset : chunks) offset = stco.U32();
        return true;
    }
    if (Cursor co64 = FindBox(stbl, FourCC("co64")); co64.ok) {
        co64.Skip(4);
        const uint32_t n = co64.U32();
        if (!co64.ok || static_cast<uint64_t>(n) * 8 > co64.Left()) return false;
        chunks.resize(n);
        for (auto& offset : chunks) offset = co64.U64();
        return true;
    }
    return false;
}

// Places every sample in the file: stsc says how many samples each run of chunks holds, and the
// samples of a chunk lie back to back from its offset. False when the runs contradict the chunk
// table, a sample leaves the file, or the runs hold fewer samples than the size table.
bool PlaceSamples(const Cursor& stbl, uint64_t fileSize, const std::vector<uint32_t>& sizes,
                  const std::vector<uint64_t>& chunks, std::vector<IsoMediaFile::Sample>& samples) {
    Cursor stsc = FindBox(stbl, FourCC("stsc"));
    if (!stsc.ok) return false;
    stsc.Skip(4);
    const uint32_t runs = stsc.U32();
    if (!stsc.ok || static_cast<uint64_t>(runs) * 12 > stsc.Left()) return false;
    struct Run {
        uint32_t firstChunk;
        uint32_t samplesPerChunk;
    };
    std::vector<Run> runList(runs);
    for (auto& run : runList) {
        run.firstChunk = stsc.U32();
        run.samplesPerChunk = stsc.U32();
        // Passes over the third field, the sample description index; ParseSampleEntry reads only
        // the first entry.
        stsc.Skip(4);
    }

    const size_t count = sizes.size();
    size_t sample = 0;
    for (size_t r = 0; r < runList.size() && sample < count; ++r) {
        const uint32_t first = runList[r].firstChunk;
        // Chunks count from 1 and a run lasts until the next run's first chunk, the last one
        // through the end of the chunk table. With 10 chunks and runs starting at 1 and 4, the
        // first covers 1 to 3 and the second 4 to 10, so its exclusive end is 11.
        const uint64_t last = r + 1 < runList.size() ? runList[r + 1].firstChunk : chunks.size() + 1;
        // A first chunk of 0 would index before the table and an end past size() + 1 would index
        // behind it. Runs that go backwards are refused as well.
        if (first == 0 || last < first || last > chunks.size() + 1) return false;
        for (uint64_t chunk = first; chunk < last && sample < count; ++chunk) {
            uint64_t offset = chunks[chunk - 1];
            for (uint32_t i = 0; i < runList[r].samplesPerChunk && sample < count; ++i, ++sample) {
                // Subtracting from fileSize, after offset is known not to exceed it, avoids a sum
                // that could wrap with a large 64-bit offset.
                if (offset > fileSize || sizes[sample] > fileSize - offset) return false;
                samples[sample].offset = offset;
                samples[sample].size = sizes[sample];
                offset += sizes[sample];
            }
        }
    }
    // Room left over in the runs is accepted; only samples without a place are an error.
    return sample == count;
}

// Decode times and durations from stts; samples past the table keep the last time.
bool ReadDecodeTimes(const Cursor& stbl, std::vector<IsoMediaFile::Sample>& samples) {
    Cursor stts = FindBox(stbl, FourCC("stts"));
    if (!stts.ok) return false;
    stts.Skip(4);
    const uint32_t timeRuns = stts.U32();
    if (!stts.ok || static_cast<uint64_t>(timeRuns) * 8 > stts.Left()) return false;
    const size_t count = samples.size();
    size_t sample = 0;
    int64_t time = 0;
    for (uint32_t r = 0; r < timeRuns && sample < count; ++r) {
        const uint32_t n = stts.U32();
        const uint32_t delta = stts.U32();
        for (uint32_t i = 0; i < n && sample < count; ++i, ++sample) {
            // Time carries on from run to run: (3 samples, 1000) then (1 sample, 500) gives times
            // 0, 1000, 2000, 3000 and a last duration of 500. The deltas are unsigned, so times
            // never decrease, which the binary search in SampleAtTime relies on. At most 2^22
            // samples with 32-bit deltas stay below 2^54.
            samples[sample].decodeTime = time;
            samples[sample].duration = delta;
            time += delta;
        }
    }
    for (; sample < count; ++sample) samples[sample].decodeTime = time;
    return true;
}

// Composition offsets from ctts when present; an absent table leaves every offset at zero.
bool ReadCompositionOffsets(const Cursor& stbl, std::vector<IsoMediaFile::Sample>& samples) {
    Cursor ctts = FindBox(stbl, FourCC("ctts"));
    if (!ctts.ok) return true;
    ctts.Skip(4);
    const uint32_t n = ctts.U32();
    if (!ctts.ok || static_cast<uint64_t>(n) * 8 > ctts.Left()) return false;
    const size_t count = samples.size();
    size_t sample = 0;
    for (uint32_t r = 0; r < n && sample < count; ++r) {
        const uint32_t runLength = ctts.U32();
        // Read as signed whatever the box version says, so 0xFFFFFC00 becomes -1024.
        const int32_t offset = static_cast<int32_t>(ctts.U32());
        for (uint32_t i = 0; i < runLength && sample < count; ++i, ++sample)
            samples[sample].compositionOffset = offset;
    }
    return true;
}

// Sync samples from stss: every sample when the table is absent.
bool ReadSyncSamples(const Cursor& stbl, std::vector<IsoMediaFile::Sample>& samples) {
    Cursor stss = FindBox(stbl, FourCC("stss"));
    if (!stss.ok) {
        for (auto& s : samples) s.sync = true;
        return true;
    }
    stss.Skip(4);
    const uint32_t n = stss.U32();
    if (!stss.ok || static_cast<uint64_t>(n) * 4 > stss.Left()) return false;
    const size_t count = samples.size();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t number = stss.U32();
        // Sample numbers count from 1; a number outside the track is passed over without failing
        // the table.
        if (number >= 1 && number <= count) samples[number - 1].sync = true;
    }
    return true;
}

// Builds the per-sample records from the sample table; false when a table is missing or contradicts
// the file.
bool ParseSampleTable(Cursor stbl, uint64_t fileSize, IsoMediaFile::VideoTrack& track) {
    // The sizes come first among the tables because their count fixes the length of the sample
    // list that the later steps fill in place.
    Cursor stsd = FindBox(stbl, FourCC("stsd"));
    if (!stsd.ok || !ParseSampleEntry(stsd, track)) return false;

    std::vector<uint32_t> sizes;
    if (!ReadSampleSizes(stbl, fileSize, sizes)) return false;
    std::vector<uint64_t> chunks;
    if (!ReadChunkOffsets(stbl, chunks)) return false;

    std::vector<IsoMediaFile::Sample> samples(sizes.size());
    if (!PlaceSamples(stbl, fileSize, sizes, chunks, samples)) return false;
    if (!ReadDecodeTimes(stbl, samples)) return false;
    if (!ReadCompositionOffsets(stbl, samples)) return false;
    if (!ReadSyncSamples(stbl, samples)) return false;
    // Moved in only after every table has passed, so a failure leaves no half-built list in the
    // track.
    track.samples = std::move(samples);
    return true;
}

// Gives 0 when the box is missing or too short, which matches no handler code. The 8 skipped bytes
// are version, flags and a predefined field.
uint32_t HandlerType(const Cursor& mdia) {
    Cursor hdlr = FindBox(mdia, FourCC("hdlr"));
    if (!hdlr.ok) return 0;
    hdlr.Skip(8);
    return hdlr.U32();
}

}  // namespace

std::unique_ptr<IsoMediaFile> IsoMediaFile::Open(const std::string& path, int trackPosition) {
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) return nullptr;
    return OpenStream(std::move(file), trackPosition);
}

std::unique_ptr<IsoMediaFile> IsoMediaFile::OpenBuffer(const std::string& bytes, int trackPosition) {
    // The string stream keeps its own copy, so the caller's bytes need not outlive this call.
    return OpenStream(std::make_unique<std::istringstream>(bytes, std::ios::binary), trackPosition);
}

std::unique_ptr<IsoMediaFile> IsoMediaFile::OpenStream(std::unique_ptr<std::istream> input,
                                                       int trackPosition) {
    std::unique_ptr<IsoMediaFile> media(new IsoMediaFile());
    media->stream = std::move(input);
    std::istream& file = *media->stream;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    // Covers an empty stream and also a failed seek, for which tellg answers -1.
    if (end <= 0) return nullptr;
    media->fileSize = static_cast<uint64_t>(end);
    if (!media->Parse(trackPosition)) return nullptr;
    return media;
}

// Returns true once a movie box has been read, even if it gave no usable video track; hasVideo
// records that difference. False means a broken top-level box, a movie box that is too large or
// cannot be read, or none at all.
bool IsoMediaFile::Parse(int trackPosition) {
    std::istream& file = *stream;
    uint64_t position = 0;
    while (position + 8 <= fileSize) {
        uint8_t header[16];
        file.clear();
        file.seekg(static_cast<std::streamoff>(position));
        if (!file.read(reinterpret_cast<char*>(header), 8)) return false;
        Cursor cursor{header, 8};
        uint64_t size = cursor.U32();
        const uint32_t type = cursor.U32();
        uint64_t headerSize = 8;
        if (size == 1) {
            if (position + 16 > fileSize || !file.read(reinterpret_cast<char*>(header + 8), 8)) return false;
            Cursor large{header + 8, 8};
            size = large.U64();
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - position;
        }
        // A size of at least the header guarantees that position moves forward, so the loop ends.
        // The upper bound keeps position from passing fileSize.
        if (size < headerSize || size > fileSize - position) return false;
        if (type == FourCC("moov")) {
            const uint64_t payloadSize = size - headerSize;
            if (payloadSize > kMaxMovieBox) return false;
            std::vector<uint8_t> movie(static_cast<size_t>(payloadSize));
            file.seekg(static_cast<std::streamoff>(position + headerSize));
            if (!file.read(reinterpret_cast<char*>(movie.data()), static_cast<std::streamsize>(movie.size()))) {
                return false;
            }
            // Cursors point into this buffer, which ends with the block, so whatever the track
            // keeps must be copied out of it.
            Cursor moov{movie.data(), movie.size()};
            int trakIndex = -1;
            ForEachBox(moov, [&](uint32_t childType, Cursor trak) {
                if (childType != FourCC("trak")) return true;
                // Counts tracks of every kind, so trackPosition is a place among all of them. In a
                // file with sound first and video second, position 0 stops at the sound track
                // without a result, while kFirstVideoTrack goes on to the second.
                ++trakIndex;
                const bool chosen = trackPosition == trakIndex;
                if (trackPosition != kFirstVideoTrack && !chosen) return true;
                Cursor mdia = FindBox(trak, FourCC("mdia"));
                // The chosen track decides even when it is no video track.
                if (!mdia.ok || HandlerType(mdia) != FourCC("vide")) return !chosen;
                VideoTrack track;
                if (Cursor tkhd = FindBox(trak, FourCC("tkhd")); tkhd.ok) {
                    const uint8_t version = tkhd.U8();
                    // Version 1 stores the creation and modification times in 64 bits, 16 bytes
                    // together, where version 0 uses 8. The 3 are the flag bytes; mdhd below
                    // begins the same way.
                    tkhd.Skip(3 + (version == 1 ? 16 : 8));
                    track.trackId = tkhd.U32();
                }
                if (Cursor mdhd = FindBox(mdia, FourCC("mdhd")); mdhd.ok) {
                    const uint8_t version = mdhd.U8();
                    mdhd.Skip(3 + (version == 1 ? 16 : 8));
                    track.timescale = mdhd.U32();
                }
                Cursor minf = FindBox(mdia, FourCC("minf"));
                // An invalid minf is handed on as it is, so the test of stbl.ok covers both boxes.
                Cursor stbl = minf.ok ? FindBox(minf, FourCC("stbl")) : minf;
                if (stbl.ok && track.timescale != 0 && ParseSampleTable(stbl, fileSize, track)) {
                    video = std::move(track);
                    hasVideo = true;
                }
                return false;  // the chosen (or first) video track decides
            });
            return true;
        }
        // Stepping over by size means a movie box placed behind the media data is found without
        // reading that data.
        position += size;  // mdat and every other top-level box are skipped
    }
    return false;
}

bool IsoMediaFile::ReadSample(size_t index, std::vector<uint8_t>& bytes) {
    if (!hasVideo || index >= video.samples.size()) return false;
    const Sample& sample = video.samples[index];
    if (sample.offset > fileSize || sample.size > fileSize - sample.offset) return false;
    // Done before the read, so bytes has lost its earlier contents and size even when the read
    // then fails.
    bytes.resize(sample.size);
    std::istream& file = *stream;
    // A read that ran short leaves the stream's fail state set, and seekg would then fail too;
    // clearing it keeps one bad read from blocking later ones.
    file.clear();
    file.seekg(static_cast<std::streamoff>(sample.offset));
    // An empty sample succeeds without touching the stream's data.
    return sample.size == 0 || static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), sample.size));
}

int64_t IsoMediaFile::SampleAtTime(int64_t time) const {
    if (!hasVideo || video.samples.empty()) return -1;
    // Finds the first sample that starts after time, and the one before it is the answer. With
    // starts 0, 1000 and 2000, time 1500 finds index 2 and returns 1. A time before the first
    // start gives -1, one past the end gives the last sample, and among equal starts the last
    // wins. The comparison uses decode times, without the composition offsets.
    const auto it = std::upper_bound(video.samples.begin(), video.samples.end(), time,
                                     [](int64_t t, const Sample& s) { return t < s.decodeTime; });
    return static_cast<int64_t>(it - video.samples.begin()) - 1;
}

int64_t IsoMediaFile::SyncSampleAtOrBefore(size_t index) const {
    if (!hasVideo || video.samples.empty()) return -1;
    // An index past the end is clamped to the last sample. The counter is signed so that the loop
    // can step below 0 and end. With sync samples 0 and 30, index 45 gives 30 and index 29 gives
    // 0.
    int64_t i = static_cast<int64_t>(std::min(index, video.samples.size() - 1));
    for (; i >= 0; --i) {
        if (video.samples[static_cast<size_t>(i)].sync) return i;
    }
    return -1;
}
