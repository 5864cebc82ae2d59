#pragma once
// A model's last rearrangement of depth into space (ONNX DepthToSpace), with the clamp that may
// follow it, split off the model's bytes so that the host can do it in its own pass over the output.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

class DepthToSpaceTail {
public:
    int block = 1;                // DepthToSpace blocksize (>= 2 when a tail was found)
    bool columnRowDepth = false;  // mode "CRD" when true, "DCR" (the ONNX default) when false
    float low = -std::numeric_limits<float>::infinity();  // Clip bounds; +-infinity without Clip
    float high = std::numeric_limits<float>::infinity();
    std::string model;  // serialized model without the tail (its one output is the packed tensor)

    // The tail of the ONNX model in `data`, when the graph's one output is DepthToSpace(X) or
    // Clip(DepthToSpace(X), min, max) with constant float bounds, and X and the DepthToSpace result
    // are used by nothing else; nothing for every other model and for bytes that do not parse.
    static std::optional<DepthToSpaceTail> Split(const void* data, size_t size);

    // Channel of the packed tensor that holds output channel `channel` at row offset dy, column
    // offset dx inside a block, for `channels` output channels.
    int PackedChannel(int channel, int dy, int dx, int channels) const;
    // The clamp as the runtime's Clip computes it: min(max(v, low), high) (NaN stays NaN).
    float Clamp(float value) const;
    // {1, channels*b*b, height, width} packed planes -> {1, channels, height*b, width*b} planes,
    // clamped: what the removed nodes would have written. Rows in parallel.
    void Unpack(const float* packed, int channels, int width, int height, float* output) const;
};
