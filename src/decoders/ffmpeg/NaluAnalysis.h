#pragma once
// Access-unit analysis of H.264 Annex B packets: where each NAL unit starts, its type and, for
// slices, the slice kind. Used to start decoding on an I slice in byte-addressed transport streams.

#include <cstdint>
#include <memory>
#include <vector>

struct AVPacket;

struct NALU {
    const uint8_t* data = nullptr;  // first byte of the start code, inside the packet
    int32_t size = 0;               // up to the next start code, or to the packet's end
    int32_t startCodeLength = 0;    // 3 or 4
    int32_t type = 0;               // NAL unit type; 0 when above 12
    int32_t sliceKind = 0;          // types 1 and 5: 13 I, 14 P, 15 B, 16 SI, 17 SP; else 0
};

struct NaluSummary {
    int32_t spsCount = 0;
    int32_t ppsCount = 0;
    int32_t idrCount = 0;
    int32_t sliceCount = 0;
    int32_t partitionCount = 0;
    int32_t iSliceCount = 0;
    std::vector<std::shared_ptr<NALU>> units;
    // The access-unit delimiter seen last before the first I slice; null without an I slice.
    const uint8_t* keyStart = nullptr;
};

// The same over plain bytes (no packet needed).
NaluSummary AnalyzeNalus(const uint8_t* data, int32_t size);
NaluSummary AnalyzeNalus(const AVPacket* packet);
// Cuts the packet's payload to start at the summary's key delimiter; nothing when that is unset
// or already the payload's first byte.
void TrimToKeyAccessUnit(const NaluSummary& summary, AVPacket* packet);
