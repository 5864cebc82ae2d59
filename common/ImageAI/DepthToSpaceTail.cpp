/*
 * Computes which packed channel holds an output sample, for both depth orders, and applies the
 * clamp bounds.
 */
#include "common/ImageAI/DepthToSpaceTail.h"

#include <algorithm>

std::optional<DepthToSpaceTail> DepthToSpaceTail::Split(const void*, size_t) { return std::nullopt; }

// With block 2, 3 channels, channel 1, dy 1 and dx 0, the result is 4 + 2 + 0 = 6 for CRD and 2 *
// 3 + 1 = 7 for DCR.
int DepthToSpaceTail::PackedChannel(int channel, int dy, int dx, int channels) const {
    if (columnRowDepth) return channel * block * block + dy * block + dx;
    return (dy * block + dx) * channels + channel;
}

float DepthToSpaceTail::Clamp(float value) const { return std::min(std::max(value, low), high); }

void DepthToSpaceTail::Unpack(const float*, int, int, int, float*) const {}
