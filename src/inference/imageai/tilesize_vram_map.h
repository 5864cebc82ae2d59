#pragma once
// Constant tables giving, per engine platform, model style and version, device kind and scale,
// the largest tile edge that fits a given amount of free memory. Built once on first use and
// only read afterwards; lookups hand out copies and may run on any thread.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

// Memory in megabytes -> tile edge in input pixels, ascending by memory.
using TileSizeTable = std::map<int64_t, int32_t>;

class tilesize_vram_map {
public:
    // Platform id -> the prefix of its table names ("onnx", "openvino", "trt", "coreml"; none for 1).
    static const std::map<int32_t, std::string>& platform_prefix();
    // Every table by name ("onnx_smooth_v2_gpu_x2_map", ...).
    static const std::unordered_map<std::string, TileSizeTable>& vram_maps();

    // The table for a platform, style ("smooth", "moreDetail", "photo" or with a version such as
    // "smooth-v3"), device ("cpu" or "gpu") and scale. A name without a table is logged at WARN
    // and gives the table "onnx_smooth_v2_cpu_x4_map".
    static TileSizeTable VRAM(int32_t platform, const std::string& style, const std::string& device,
                              int32_t scale);

    // The tile edge for `memoryMB`: the edge of the last row whose key is below it; the first
    // row's when none is; 0 for an empty table.
    static int32_t ReadEdge(const TileSizeTable& table, int64_t memoryMB);

    // The name VRAM looks up.
    static std::string TableName(int32_t platform, const std::string& style, const std::string& device,
                                 int32_t scale);

    // Tables of single model files, measured for those files (the shipped models), kept apart
    // from the style tables above. Named prefix, "_", model file, "_", device, "_map":
    // "onnx_sr_x4_cpu_map".
    static const std::unordered_map<std::string, TileSizeTable>& model_maps();
    static std::string ModelTableName(int32_t platform, const std::string& modelFile, const std::string& device);

    // How far, in input pixels, a change of the input changes the 8-bit output of a model file's
    // network (its reach, measured by `model_reach`), for the files measured; -1 for any other file and
    // for a network that looks at its whole input. The tile planner lays windows for a known reach.
    static int32_t ModelReach(const std::string& modelFile);

    // The model file's table when there is one; otherwise VRAM's table for the style. `used`, when
    // given, receives the name of the table returned (the fallback's name when VRAM fell back).
    static TileSizeTable ForModel(int32_t platform, const std::string& style, const std::string& modelFile,
                                  const std::string& device, int32_t scale, std::string* used = nullptr);
};
