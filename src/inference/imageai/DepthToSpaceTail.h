#pragma once
// The trailing DepthToSpace (and Clip) of a super-resolution model, split off its ONNX bytes: the
// host runs the rest of the model, which writes the packed {1, C*b*b, H, W} tensor, and rearranges
// and clamps it itself. The model bytes are read as hostile: anything this reader does not fully
// understand gives no split, never a crash.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

class DepthToSpaceTail {
public:
    int block = 1;                // DepthToSpace blocksize (>= 2 when a tail was found)
    bool columnRowDepth = false;  // mode "CRD" when true, "DCR" (the ONNX default) when false
    float low = -std::numeric_limits<float>::infinity();  // Clip bounds; +-infinity without Clip
    float high = std::numeric_limits<float>::infinity();  //   (the float range for a Clip without that bound)
    std::string model;  // serialized ModelProto without the tail (its one output is X)

    // The tail of the ONNX model in `data`, when the graph's one output is DepthToSpace(X) or
    // Clip(DepthToSpace(X), min, max) with constant float bounds, and X and the DepthToSpace result
    // are used by nothing else; nothing for every other model and for bytes that do not parse.
    static std::optional<DepthToSpaceTail> Split(const void* data, size_t size);

    // Channel of the packed tensor that holds output channel `channel` at row offset dy, column
    // offset dx inside a block, for `channels` output channels (CRD: c*b*b + dy*b + dx;
    // DCR: (dy*b + dx)*channels + c).
    int PackedChannel(int channel, int dy, int dx, int channels) const;
    // The clamp as the runtime's Clip computes it: min(max(v, low), high) (NaN stays NaN).
    float Clamp(float value) const;
    // {1, channels*b*b, height, width} packed planes -> {1, channels, height*b, width*b} planes,
    // clamped: exactly what the removed nodes would have written. Rows in parallel (OpenMP).
    // A packed tensor whose channel count is not a multiple of b*b is the caller's error to report:
    // the removed DepthToSpace would have failed on it.
    void Unpack(const float* packed, int channels, int width, int height, float* output) const;
};
