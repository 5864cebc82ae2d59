// Fuzz entry of the model-tail split: any bytes either give nothing or a tail of a sane block size
// whose model is no larger than the input allows, whose packed channels stay inside the packed
// tensor and whose unpacking writes exactly the clamped packed values; never a crash, a hang or a
// read past the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "src/inference/imageai/DepthToSpaceTail.h"

namespace {

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "fuzz_model_tail: broken promise: %s\n", promise);
    std::abort();
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<DepthToSpaceTail> tail = DepthToSpaceTail::Split(data, size);
    if (!tail) return 0;
    if (tail->block < 2 || tail->block > 16) Broken("a block size outside 2..16");
    // The split model is the input with fields left out, plus one output naming a value of the input.
    if (tail->model.empty() || tail->model.size() > 2 * size + 64) Broken("a split model of an odd size");

    constexpr int kChannels = 2, kWidth = 3, kHeight = 2;
    const int b = tail->block;
    const int packedChannels = kChannels * b * b;
    for (int c = 0; c < kChannels; ++c)
        for (int dy = 0; dy < b; ++dy)
            for (int dx = 0; dx < b; ++dx) {
                const int channel = tail->PackedChannel(c, dy, dx, kChannels);
                if (channel < 0 || channel >= packedChannels) Broken("a packed channel outside the tensor");
            }

    const float specials[] = {0.0f,
                              -0.0f,
                              0.5f,
                              -2.0f,
                              3.0f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    const size_t plane = static_cast<size_t>(kWidth) * kHeight;
    std::vector<float> packed(static_cast<size_t>(packedChannels) * plane);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = specials[i % (sizeof specials / sizeof specials[0])];
    std::vector<float> output(packed.size(), 123.0f);
    tail->Unpack(packed.data(), kChannels, kWidth, kHeight, output.data());
    const size_t outWidth = static_cast<size_t>(kWidth) * b;
    for (int c = 0; c < kChannels; ++c)
        for (int y = 0; y < kHeight * b; ++y)
            for (size_t x = 0; x < outWidth; ++x) {
                const int channel = tail->PackedChannel(c, y % b, static_cast<int>(x % b), kChannels);
                const float in = packed[channel * plane + static_cast<size_t>(y / b) * kWidth + x / b];
                const float out = output[(static_cast<size_t>(c) * kHeight * b + y) * outWidth + x];
                if (!SameBits(out, tail->Clamp(in)))
                    Broken("an unpacked value that is not the clamped packed one");
                if (std::isnan(in) != std::isnan(out)) Broken("a clamp that made or lost a NaN");
            }
    return 0;
}
