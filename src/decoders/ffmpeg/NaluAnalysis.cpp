#include "src/decoders/ffmpeg/NaluAnalysis.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"

namespace {

// Bit reader over [data, end): reads past the end give no bits and fail.
class BitReader {
public:
    BitReader(const uint8_t* data, const uint8_t* end) : data(data), end(end) {}
    bool ReadBit(uint32_t& bit) {
        // Bits come from the high end of a byte first: position 10 reads byte 1 with a shift of 5.
        if (data + (position >> 3) >= end) return false;
        bit = (data[position >> 3] >> (7 - (position & 7))) & 1u;
        ++position;
        return true;
    }
    // H.264 ue(v); false when the bits run out or more than 32 leading zeros are met.
    bool ReadUe(uint64_t& value) {
        int zeros = 0;
        uint32_t bit = 0;
        while (true) {
            if (!ReadBit(bit)) return false;
            if (bit) break;
            if (++zeros > 32) return false;
        }
        uint64_t bits = 0;
        for (int i = 0; i < zeros; ++i) {
            if (!ReadBit(bit)) return false;
            bits = (bits << 1) | bit;
        }
        // The bits 00101 are two zeros, the marker 1 and the rest 01, so the value is (4 - 1) + 1
        // = 4. The limit of 32 zeros keeps this shift within 64 bits.
        value = ((uint64_t{1} << zeros) - 1) + bits;
        return true;
    }

private:
    const uint8_t* data;
    const uint8_t* end;
    size_t position = 0;
};

// Types 5 to 9 repeat 0 to 4 with the added promise that the whole picture uses that type, so both
// forms map to one kind.
int32_t SliceKind(uint64_t sliceType) {
    switch (sliceType) {
    case 0: case 5: return 14;
    case 1: case 6: return 15;
    case 2: case 7: return 13;
    case 3: case 8: return 17;
    case 4: case 9: return 16;
    default: return 0;
    }
}

void ParseUnit(NALU& unit) {
    const uint8_t* header = unit.data + unit.startCodeLength;
    const uint8_t* end = unit.data + unit.size;
    if (header >= end) return;
    unit.type = header[0] & 0x1F;
    if (unit.type > 12) {
        unit.type = 0;
        return;
    }
    if (unit.type != 1 && unit.type != 5) return;
    // A slice header opens with its first macroblock number, read here to reach the slice type
    // behind it. If the bits run out, the kind stays 0.
    BitReader reader(header + 1, end);
    uint64_t firstMb = 0;
    uint64_t sliceType = 0;
    if (reader.ReadUe(firstMb) && reader.ReadUe(sliceType)) unit.sliceKind = SliceKind(sliceType);
}

}  // namespace

NaluSummary AnalyzeNalus(const uint8_t* data, int32_t size) {
    NaluSummary summary;
    if (!data || size <= 0) return summary;
    std::shared_ptr<NALU> previous;
    for (int32_t offset = 0; offset < size - 3; ++offset) {
        int32_t codeLength = 0;
        if (data[offset] == 0 && data[offset + 1] == 0 && data[offset + 2] == 1) {
            codeLength = 3;
        } else if (offset < size - 4 && data[offset] == 0 && data[offset + 1] == 0 && data[offset + 2] == 0 &&
                   data[offset + 3] == 1) {
            codeLength = 4;
        }
        if (codeLength == 0) continue;
        auto unit = std::make_shared<NALU>();
        unit->data = data + offset;
        unit->startCodeLength = codeLength;
        if (previous) {
            previous->size = static_cast<int32_t>(unit->data - previous->data);
            ParseUnit(*previous);
        }
        summary.units.push_back(unit);
        previous = unit;
        // Together with the loop's increment this steps past the start code; otherwise 00 00 00 01
        // would match again as a three-byte code one byte later.
        offset += codeLength - 1;
    }
    // The last unit has no following start code to close it, so the buffer's end does.
    if (previous && previous->size == 0) {
        previous->size = static_cast<int32_t>(data + size - previous->data);
        ParseUnit(*previous);
    }
    for (const auto& unit : summary.units) {
        switch (unit->type) {
        case 7: ++summary.spsCount; break;
        case 8: ++summary.ppsCount; break;
        case 5: ++summary.idrCount; ++summary.sliceCount; break;
        case 1: ++summary.sliceCount; break;
        case 2: case 3: case 4: ++summary.partitionCount; break;
        case 9:
            if (summary.iSliceCount == 0) summary.keyStart = unit->data;
            break;
        default: break;
        }
        if (unit->sliceKind == 13) ++summary.iSliceCount;
    }
    if (summary.iSliceCount == 0) summary.keyStart = nullptr;
    return summary;
}

NaluSummary AnalyzeNalus(const AVPacket* packet) {
    if (!packet) return {};
    return AnalyzeNalus(packet->data, packet->size);
}

void TrimToKeyAccessUnit(const NaluSummary& summary, AVPacket* packet) {
    if (!packet || !summary.keyStart || summary.keyStart == packet->data) return;
    if (summary.keyStart < packet->data || summary.keyStart >= packet->data + packet->size) return;
    const int size = static_cast<int>(packet->data + packet->size - summary.keyStart);
    AVPacket* ref = AllocPacket("ref");
    if (!ref) return;
    ref->pts = packet->pts;
    ref->dts = packet->dts;
    ref->duration = packet->duration;
    ref->pos = packet->pos;
    ref->stream_index = packet->stream_index;
    ref->time_base = packet->time_base;
    ref->flags = packet->flags & AV_PKT_FLAG_KEY;
    // libavcodec may read past the payload's end, hence the zeroed padding, which is not counted
    // in the size.
    auto* buffer = static_cast<uint8_t*>(av_malloc(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (buffer) {
        std::memcpy(buffer, summary.keyStart, size);
        std::memset(buffer + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        // On success `ref` owns the buffer; on failure it still belongs to this function and is
        // freed below.
        if (av_packet_from_data(ref, buffer, size) == 0) {
            av_packet_unref(packet);
            av_packet_ref(packet, ref);
        } else {
            av_free(buffer);
        }
    }
    FreePacket(&ref);
}
