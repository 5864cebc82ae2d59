#include "common/ImageAI/DepthToSpaceTail.h"

#include <algorithm>

std::optional<DepthToSpaceTail> DepthToSpaceTail::Split(const void*, size_t) {
    return std::nullopt;
}

int DepthToSpaceTail::PackedChannel(int channel, int dy, int dx, int channels) const {
    return columnRowDepth ? (channel * block + dy) * block + dx : (dy * block + dx) * channels + channel;
}

float DepthToSpaceTail::Clamp(float value) const {
    return std::min(std::max(value, low), high);
}

void DepthToSpaceTail::Unpack(const float* packed, int channels, int width, int height, float* output) const {
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int outWidth = width * block;
    const int rows = channels * height * block;
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row) {
        const int channel = row / (height * block);
        const int outY = row % (height * block);
        const int y = outY / block;
        const int dy = outY % block;
        float* line = output + static_cast<size_t>(row) * static_cast<size_t>(outWidth);
        for (int dx = 0; dx < block; ++dx) {
            const float* source = packed + static_cast<size_t>(PackedChannel(channel, dy, dx, channels)) * plane +
                                  static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = 0; x < width; ++x) line[x * block + dx] = Clamp(source[x]);
        }
    }
}
