#pragma once
// Decides how large one model input may be and how an image is cut into tiles for a
// super-resolution pass: from the model's style and scale, the image size, the sizes the model
// accepts, the engine platform and device, the machine's free memory, the tile-size tables and
// the user's tile settings (read through the host's "GetConfiguration" service).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/inference/imageai/ModelParams.h"
#include "src/inference/imageai/TileLayout.h"
#include "src/foundation/utils/PairF.h"

// The maximum texture size when none is configured; tile settings are clamped to it.
constexpr int32_t kDefaultMaxTextureSize = 8192;

// "ENABLE_FIXED_TILE_SIZE", "FIXED_TILE_WIDTH", "FIXED_TILE_HEIGHT": true when enabled and both
// sides are at least 32; the sides are then at most `maxTextureSize`. Without a settings store the
// defaults apply (off, -1, -1).
bool ReadFixedTileSize(int32_t& width, int32_t& height, int32_t maxTextureSize = kDefaultMaxTextureSize);
// "MAXIMUM_TILE_SIZE" (64 or less: no bound), at most `maxTextureSize`; -1 without a store.
bool ReadMaximumTileSize(int32_t& value, int32_t maxTextureSize = kDefaultMaxTextureSize);
// 0 "ONNXRuntime", 1 "ONNXRuntime_CUDA", 2 "OpenVINO", 3 "TensorRT", 4 "CoreML", else "Unknown".
std::string GetPlatformName(int32_t platform);

class ModelInfo;

class TileSizeSelection {
public:
    // The tile size, tiles and grid for one image. Returns false, touching nothing, when the
    // options have no "style". `warmUpFirstTile` is set for a GPU with at most 2 GB of memory.
    // `modelFile` names the model's file in its catalogue: a tile-size table measured for that
    // file is read instead of the style's (see tilesize_vram_map::ForModel); empty for the style's.
    // `runsAtOnce` above 1: windows laid for the model's reach will run that many at a time, so each
    // gets that share of the table's area (the runs together stay within the memory of one run of
    // the table's size); grid.runsAtOnce says what was planned (1 for framed tiles).
    // `knownReach` >= 0 is the reach of a model file the reach table does not list (a user's model,
    // measured when it was added). `areaShare` above 1 (a preview's, whose windows show one by one)
    // divides the windows' area by it, or by its halves, the first whose plan gives the model at most
    // 15 % more pixels than the plan for throughput; else that plan stays.
    static bool CalculateTileSize(const ModelParams& params, const PairF& sourceSize,
                                  const std::vector<std::pair<int32_t, int32_t>>& supportedSizes,
                                  int32_t platform, int32_t device, const DeviceMemoryInfo& memory,
                                  int32_t& tileWidth, int32_t& tileHeight, std::vector<TileRect>& tiles,
                                  TileInfo& grid, bool& warmUpFirstTile,
                                  const std::string& modelFile = std::string(),
                                  int32_t maxTextureSize = kDefaultMaxTextureSize, int32_t runsAtOnce = 1,
                                  int32_t knownReach = -1, int32_t areaShare = 1);

    // The model file a catalogue lists for a model: for the key `keyName` when given, otherwise for
    // the key made of the option values in the catalogue's option order (options the values lack,
    // such as an input size, left out). Empty without a catalogue or such a key.
    static std::string ModelFileOf(ModelInfo* catalogue, const ModelParams& params,
                                   const std::string& keyName = std::string());

    // Megabytes of memory free for inference on a platform and device, as logged.
    static int64_t AvailableMemoryMB(int32_t platform, int32_t device, const DeviceMemoryInfo& memory,
                                     int64_t imageBytes);

    // Counts, size and overlaps of a tile list (zeros for an empty one), logged with the tiles.
    static void GetTilesInfo(const std::vector<TileRect>& tiles, TileInfo& grid);
};
