#include "src/inference/imageai/TileSizeSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/tilesize_vram_map.h"
#include "src/inference/modelmanager/ModelInfo.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// The image is padded by this much on each axis before it is cut.
constexpr int32_t kPadding = 64;
constexpr int32_t kSmallestTile = 32;

CConfigurations* Settings() {
    CConfigurations* store = nullptr;
    if (QueryHost("GetConfiguration", &store) < 0) return nullptr;
    return store;
}

double MB(int64_t bytes) {
    return static_cast<double>(bytes) / 1024.0 / 1024.0;
}

int64_t WholeMB(int64_t bytes) {
    return static_cast<int64_t>(std::trunc(MB(bytes)));
}

int32_t AlignUp(int32_t value, int32_t alignment) {
    return static_cast<int32_t>((static_cast<int64_t>(value) + alignment - 1) / alignment * alignment);
}

// The first layout of a search; a grid of the given tile when the search found none.
TileLayout FirstOrUniform(const std::vector<TileLayout>& layouts, int32_t width, int32_t height,
                          int32_t tileWidth, int32_t tileHeight, int32_t overlap) {
    if (!layouts.empty()) return layouts.front();
    LOG_WARN("[ImageAI]CalculateTileSize no tile layout found for %dx%d, using a plain %dx%d grid", width,
             height, tileWidth, tileHeight);
    return TileLayoutSearch::UniformLayout(width, height, tileWidth, tileHeight, overlap);
}

// What one plan is asked for.
struct TileRequest {
    std::string style;
    int32_t scale = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    int32_t alignment = 0;
    const std::vector<std::pair<int32_t, int32_t>>& supportedSizes;
    int32_t platform = 0;
    int32_t device = 0;
    const DeviceMemoryInfo& memory;
    const std::string& modelFile;
    int32_t maxTextureSize = 0;
    // The listed input sizes as logged.
    std::string sizeLine;
};

void LogRequest(const TileRequest& request) {
    const DeviceMemoryInfo& memory = request.memory;
    auto mb = [](int64_t bytes) { return static_cast<long long>(static_cast<uint64_t>(bytes) >> 20); };
    LOG_INFO(
        "[ImageAI]CalculateTileSize HostMem(CPU): %lldMB/%lldMB, DeviceDedicatedMem(GPU): %lldMB/%lldMB, "
        "DeviceSharedMem(GPU): %lldMB/%lldMB.",
        mb(memory.hostUsed), mb(memory.hostTotal), mb(memory.dedicatedUsed), mb(memory.dedicatedTotal),
        mb(memory.sharedUsed), mb(memory.sharedTotal));
    LOG_INFO("%s", request.sizeLine.c_str());
    LOG_INFO("[ImageAI]CalculateTileSize Platform:%s, SrcSize:%dx%d, Device:%d, Style:%s, Scale:%d.",
             GetPlatformName(request.platform).c_str(), request.width, request.height, request.device,
             request.style.c_str(), request.scale);
}

// The user's fixed tile size, aligned for the scale: false when none is set or the model does not
// take it.
bool FixedTileSize(const TileRequest& request, int32_t& fixedWidth, int32_t& fixedHeight) {
    if (!ReadFixedTileSize(fixedWidth, fixedHeight, request.maxTextureSize)) return false;
    LOG_INFO("[ImageAI]User has set the custom Tile Size: %dx%d", fixedWidth, fixedHeight);
    const int32_t alignedWidth = AlignUp(fixedWidth, request.alignment);
    const int32_t alignedHeight = AlignUp(fixedHeight, request.alignment);
    if (alignedWidth != fixedWidth || alignedHeight != fixedHeight)
        LOG_INFO("[ImageAI]User custom tile size(%dx%d) Align to Tile Size(%dx%d)", fixedWidth, fixedHeight,
                 alignedWidth, alignedHeight);
    fixedWidth = alignedWidth;
    fixedHeight = alignedHeight;
    const auto& sizes = request.supportedSizes;
    const bool anySize = (request.platform == 0 || request.platform == 2) && sizes.empty();
    if (!anySize &&
        std::find(sizes.begin(), sizes.end(), std::make_pair(fixedWidth, fixedHeight)) == sizes.end()) {
        LOG_WARN(
            "[ImageAI]User custom aligned tile size(%dx%d) Could not found in exist model supported "
            "resolution list.",
            fixedWidth, fixedHeight);
        return false;
    }
    return true;
}

// The edge the tile-size table gives for `available` megabytes, logged with the table's name.
int32_t TableEdge(const TileRequest& request, int64_t available) {
    std::string tableName;
    const TileSizeTable table =
        tilesize_vram_map::ForModel(request.platform, request.style, request.modelFile,
                                    request.device == -1 ? "cpu" : "gpu", request.scale, &tableName);
    const int32_t edge = tilesize_vram_map::ReadEdge(table, available);
    LOG_INFO("[ImageAI]CalculateTileSize table %s (model file \"%s\"): edge %d for %lldMB.",
             tableName.c_str(), request.modelFile.c_str(), edge, static_cast<long long>(available));
    return edge;
}

// Windows of the picture for a model's measured reach (see CalculateTileSize): false, with nothing
// chosen, when no window within the bounds holds more than the reach.
bool WindowPlan(const TileRequest& request, int32_t reach, int32_t runsAtOnce, int32_t areaShare,
                TileLayout& chosen, int32_t& plannedRuns) {
    const int64_t imageBytes = static_cast<int64_t>(request.scale + 1) * request.width * request.height * 4;
    const int64_t available =
        TileSizeSelection::AvailableMemoryMB(request.platform, request.device, request.memory, imageBytes);
    int32_t edge = TableEdge(request, available);
    int32_t maximum = -1;
    ReadMaximumTileSize(maximum, request.maxTextureSize);
    if (maximum > 64 && maximum < edge) edge = maximum;
    edge = std::min(edge, request.maxTextureSize);
    // The table's edge stands for an area: a run's memory follows its pixel count, so a window may
    // take any shape of at most edge x edge pixels. Long windows cut the overlap where the
    // picture's own edges need none (a 1920-pixel row of windows has seams only between them).
    const int64_t maxArea = static_cast<int64_t>(edge) * edge;
    int32_t maxWidth = std::min(request.maxTextureSize, maximum > 64 ? maximum : request.maxTextureSize);
    int32_t maxHeight = maxWidth;
    // The size the model was keyed with (the window of the plan made then) bounds the windows too.
    if (!request.supportedSizes.empty()) {
        int32_t keyedWidth = 0;
        int32_t keyedHeight = 0;
        for (const auto& [w, h] : request.supportedSizes) {
            keyedWidth = std::max(keyedWidth, w);
            keyedHeight = std::max(keyedHeight, h);
        }
        maxWidth = std::min(maxWidth, keyedWidth);
        maxHeight = std::min(maxHeight, keyedHeight);
    }
    // Windows that run together share the area: their memory together stays that of one run.
    // The grid is chosen for the lanes too: with an odd count the last window runs alone, and a
    // run alone takes about as long as one of two at once, so the other lane's threads wait.
    const int32_t width = request.width;
    const int32_t height = request.height;
    plannedRuns = std::max(1, runsAtOnce);
    chosen = TileLayoutSearch::WindowLayoutWithin(width, height, reach, maxWidth, maxHeight,
                                                  maxArea / plannedRuns, plannedRuns);
    if (chosen.tiles.empty() && plannedRuns > 1) {
        LOG_INFO("[ImageAI]CalculateTileSize no window within a %d-th of %lld pixels; one run at a time",
                 plannedRuns, static_cast<long long>(maxArea));
        plannedRuns = 1;
        chosen = TileLayoutSearch::WindowLayoutWithin(width, height, reach, maxWidth, maxHeight, maxArea);
    }
    // Smaller windows for a preview, while they cost the model at most 15 % more pixels than the
    // plan made for throughput (a model of a long reach pays more for every seam).
    const auto modelPixels = [](const TileLayout& layout) {
        return static_cast<double>(layout.tiles.size()) * layout.tileWidth * layout.tileHeight;
    };
    for (int32_t share = std::max(1, areaShare); share > 1 && !chosen.tiles.empty(); share /= 2) {
        const TileLayout smaller = TileLayoutSearch::WindowLayoutWithin(
            width, height, reach, maxWidth, maxHeight, maxArea / plannedRuns / share, plannedRuns);
        if (smaller.tiles.empty() || modelPixels(smaller) > 1.15 * modelPixels(chosen)) continue;
        LOG_INFO("[ImageAI]CalculateTileSize a preview's windows of a %d-th of the area: %d instead of %d", share,
                 static_cast<int>(smaller.tiles.size()), static_cast<int>(chosen.tiles.size()));
        chosen = smaller;
        break;
    }
    if (chosen.tiles.empty()) {
        LOG_WARN(
            "[ImageAI]CalculateTileSize no window of at most %dx%d and %lld pixels holds more than the "
            "reach %d; tiles are framed and blended instead",
            maxWidth, maxHeight, static_cast<long long>(maxArea), reach);
        return false;
    }
    LOG_INFO(
        "[ImageAI]CalculateTileSize windows for the model's reach of %d pixels: %d x %d of %dx%d, "
        "%d at a time, model input %.3f of the picture.",
        reach, chosen.countX, chosen.countY, chosen.tileWidth, chosen.tileHeight, plannedRuns,
        static_cast<double>(chosen.tiles.size()) * chosen.tileWidth * chosen.tileHeight /
            (static_cast<double>(width) * height));
    return true;
}

// Framed tiles of the user's fixed size.
TileLayout FixedPlan(const TileRequest& request, int32_t fixedWidth, int32_t fixedHeight) {
    const int32_t overlap =
        std::max(8, static_cast<int32_t>(std::trunc(0.1 * std::min(fixedWidth, fixedHeight))));
    const auto layouts =
        TileLayoutSearch::SearchListedSizes(request.paddedWidth, request.paddedHeight, request.alignment,
                                            {{fixedWidth, fixedHeight}}, overlap - 5, overlap + 5);
    return FirstOrUniform(layouts, request.paddedWidth, request.paddedHeight, fixedWidth, fixedHeight,
                          overlap);
}

// Framed tiles of any size for a model that takes any: the padded picture whole when it fits the
// edge, else the first generated layout within it.
TileLayout AnySizePlan(const TileRequest& request, int32_t edge, int32_t maximum) {
    if (maximum > 64 && maximum < edge) edge = maximum;
    const int32_t alignment = request.alignment;
    const int32_t alignedWidth = AlignUp(request.paddedWidth, alignment);
    const int32_t alignedHeight = AlignUp(request.paddedHeight, alignment);
    if (alignedWidth <= edge && alignedHeight <= edge) {
        TileLayout whole;
        whole.tileWidth = alignedWidth;
        whole.tileHeight = alignedHeight;
        whole.tiles = {TileRect{0, 0, alignedWidth, alignedHeight}};
        return whole;
    }
    const int32_t overlap = std::max(8, static_cast<int32_t>(std::trunc(0.1 * edge)));
    const int32_t lower = overlap - 5;
    int32_t upper = overlap + 5;
    std::vector<TileLayout> layouts;
    // Past the edge every bound gives the same search, so the widening stops there.
    while (true) {
        layouts = TileLayoutSearch::SearchGeneratedSizes(request.paddedWidth, request.paddedHeight, alignment,
                                                         edge, lower, upper, false, true);
        if (!layouts.empty() || upper > edge) break;
        upper += alignment;
    }
    const int32_t fallbackEdge = std::max(kSmallestTile, edge / alignment * alignment);
    return FirstOrUniform(layouts, request.paddedWidth, request.paddedHeight, fallbackEdge, fallbackEdge,
                          overlap);
}

// Framed tiles of the sizes the model lists: one listed size covering the padded picture within
// the edge, else a layout of the largest listed sizes within it (the smallest when none is).
TileLayout ListedSizePlan(const TileRequest& request, int32_t edge, int32_t maximum) {
    const auto& supportedSizes = request.supportedSizes;
    std::vector<std::pair<int32_t, int32_t>> candidates = supportedSizes;
    auto exceeds = [](int32_t limit) {
        return [limit](const std::pair<int32_t, int32_t>& size) {
            return size.first > limit || size.second > limit;
        };
    };
    if (maximum > 64) std::erase_if(candidates, exceeds(maximum));
    std::erase_if(candidates, exceeds(edge));
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    if (candidates.empty()) {
        auto smallest = *std::min_element(supportedSizes.begin(), supportedSizes.end());
        candidates = {smallest};
        edge = std::max(smallest.first, smallest.second);
    }
    const std::pair<int32_t, int32_t>* cover = nullptr;
    for (const auto& size : candidates) {
        if (size.first > edge || size.second > edge || size.first < request.paddedWidth ||
            size.second < request.paddedHeight)
            break;
        cover = &size;
    }
    if (cover != nullptr) {
        TileLayout whole;
        whole.tileWidth = cover->first;
        whole.tileHeight = cover->second;
        whole.tiles = {TileRect{0, 0, cover->first, cover->second}};
        return whole;
    }
    const auto layouts = TileLayoutSearch::SearchListedSizes(request.paddedWidth, request.paddedHeight,
                                                             request.alignment, candidates, 65, 75);
    const auto& first = candidates.front();
    return FirstOrUniform(layouts, request.paddedWidth, request.paddedHeight, first.first, first.second,
                          std::min(first.first, first.second) / 10);
}

// Framed tiles from the tile-size table's edge for the free memory.
TileLayout TablePlan(const TileRequest& request) {
    const int64_t imageBytes =
        static_cast<int64_t>(request.scale + 1) * request.paddedWidth * request.paddedHeight * 4;
    const int64_t available =
        TileSizeSelection::AvailableMemoryMB(request.platform, request.device, request.memory, imageBytes);
    const int32_t platform = request.platform;
    if (platform == 0 || platform == 2 || platform == 3) {
        const char* kind = request.device == -1 ? "CPU" : (request.device == -2 ? "NPU" : "GPU");
        LOG_INFO("[ImageAI]Real %s %s available memory for inference: %lldMB",
                 GetPlatformName(platform).c_str(), kind, static_cast<long long>(available));
        if (platform == 0) LOG_INFO("%s", request.sizeLine.c_str());
    }
    const int32_t edge = TableEdge(request, available);
    int32_t maximum = -1;
    ReadMaximumTileSize(maximum, request.maxTextureSize);
    if (request.supportedSizes.empty()) return AnySizePlan(request, edge, maximum);
    return ListedSizePlan(request, edge, maximum);
}

}  // namespace

bool ReadFixedTileSize(int32_t& width, int32_t& height, int32_t maxTextureSize) {
    bool enabled = false;
    width = -1;
    height = -1;
    if (CConfigurations* store = Settings()) {
        enabled = store->GetBool("ENABLE_FIXED_TILE_SIZE", false);
        width = store->GetInt("FIXED_TILE_WIDTH", -1);
        height = store->GetInt("FIXED_TILE_HEIGHT", -1);
    }
    if (!enabled || width < kSmallestTile || height < kSmallestTile) return false;
    // A hand-edited size larger than any texture could never be run.
    width = std::min(width, std::max(maxTextureSize, kSmallestTile));
    height = std::min(height, std::max(maxTextureSize, kSmallestTile));
    return true;
}

bool ReadMaximumTileSize(int32_t& value, int32_t maxTextureSize) {
    value = -1;
    if (CConfigurations* store = Settings()) value = store->GetInt("MAXIMUM_TILE_SIZE", -1);
    if (value > maxTextureSize) value = maxTextureSize;
    return true;
}

std::string GetPlatformName(int32_t platform) {
    switch (platform) {
        case 0:
            return "ONNXRuntime";
        case 1:
            return "ONNXRuntime_CUDA";
        case 2:
            return "OpenVINO";
        case 3:
            return "TensorRT";
        case 4:
            return "CoreML";
        default:
            return "Unknown";
    }
}

int64_t TileSizeSelection::AvailableMemoryMB(int32_t platform, int32_t device, const DeviceMemoryInfo& memory,
                                             int64_t imageBytes) {
    const int64_t sharedCap = std::min(memory.hostTotal / 2, memory.sharedTotal);
    const int64_t hostFree = memory.hostTotal - imageBytes - memory.hostUsed;
    const int64_t dedicatedFree = memory.dedicatedTotal - memory.dedicatedUsed;
    auto trunc64 = [](double value) { return static_cast<int64_t>(std::trunc(value)); };
    switch (platform) {
        case 0:
            if (device == -1) return trunc64(WholeMB(hostFree - imageBytes) * 0.99);
            {
                const int64_t dedicated = WholeMB(dedicatedFree);
                int64_t chosen = dedicated;
                if (dedicated <= 2048 && MB(sharedCap - memory.sharedUsed) > 1024 && MB(hostFree) > 1024)
                    chosen = std::min(WholeMB(dedicatedFree + sharedCap - memory.sharedUsed),
                                      trunc64(MB(hostFree) * 0.5));
                return trunc64(chosen * 0.99);
            }
        case 2:
            if (device == -1) return trunc64(WholeMB(hostFree - imageBytes) * 0.9);
            return trunc64(std::min(WholeMB(dedicatedFree + sharedCap - memory.sharedUsed),
                                    trunc64(MB(hostFree) * 0.5)) *
                           0.9);
        case 3:
            return trunc64(std::max<int64_t>(4096, WholeMB(dedicatedFree)) * 0.9);
        default:
            return std::max<int64_t>(4096, WholeMB(dedicatedFree));
    }
}

bool TileSizeSelection::CalculateTileSize(const ModelParams& params, const PairF& sourceSize,
                                          const std::vector<std::pair<int32_t, int32_t>>& supportedSizes,
                                          int32_t platform, int32_t device, const DeviceMemoryInfo& memory,
                                          int32_t& tileWidth, int32_t& tileHeight,
                                          std::vector<TileRect>& tiles, TileInfo& grid, bool& warmUpFirstTile,
                                          const std::string& modelFile, int32_t maxTextureSize,
                                          int32_t runsAtOnce, int32_t knownReach, int32_t areaShare) {
    auto styleOption = params.options.find("style");
    if (styleOption == params.options.end()) return false;
    TileRequest request{styleOption->second,
                        params.GetScale(),
                        sourceSize.x.ToInt(),
                        sourceSize.y.ToInt(),
                        0,
                        0,
                        0,
                        supportedSizes,
                        platform,
                        device,
                        memory,
                        modelFile,
                        maxTextureSize,
                        {}};
    request.paddedWidth = request.width + kPadding;
    request.paddedHeight = request.height + kPadding;
    request.alignment = TileAlignmentOf(request.scale);
    std::string sizeText;
    for (const auto& [w, h] : supportedSizes) sizeText += FormatString("[%dx%d] ", w, h);
    request.sizeLine = FormatString("[ImageAI]CalculateTileSize input resolutionVec(%d) list: %s.",
                                    static_cast<int>(supportedSizes.size()), sizeText.c_str());
    LogRequest(request);

    warmUpFirstTile = device >= 0 && WholeMB(memory.dedicatedTotal) <= 2048;

    int32_t fixedWidth = 0;
    int32_t fixedHeight = 0;
    const bool fixed = FixedTileSize(request, fixedWidth, fixedHeight);
    // A model file whose reach was measured runs as windows of the picture that overlap by twice that
    // reach: each output byte comes from a window holding all it depends on, so the tiles neither
    // need a frame nor blend, and the model sees barely more pixels than the picture has. A fixed
    // tile size from the settings keeps the framed plan of that size.
    int32_t reach = fixed ? -1 : tilesize_vram_map::ModelReach(modelFile);
    if (!fixed && reach < 0) reach = knownReach;
    int32_t plannedRuns = 1;
    TileLayout chosen;
    if (reach >= 0 && !WindowPlan(request, reach, runsAtOnce, areaShare, chosen, plannedRuns)) reach = -1;
    if (reach < 0) chosen = fixed ? FixedPlan(request, fixedWidth, fixedHeight) : TablePlan(request);

    tileWidth = chosen.tileWidth;
    tileHeight = chosen.tileHeight;
    tiles = std::move(chosen.tiles);
    GetTilesInfo(tiles, grid);
    grid.reach = reach;
    grid.runsAtOnce = reach >= 0 ? plannedRuns : 1;
    return true;
}

std::string TileSizeSelection::ModelFileOf(ModelInfo* catalogue, const ModelParams& params,
                                           const std::string& keyName) {
    if (catalogue == nullptr) return std::string();
    if (!keyName.empty()) return catalogue->getModelFile(keyName);
    std::string key;
    for (const std::string& option : catalogue->getOptions()) {
        auto value = params.options.find(option);
        if (value == params.options.end()) continue;
        if (!key.empty()) key += "_";
        key += value->second;
    }
    return key.empty() ? std::string() : catalogue->getModelFile(key);
}

void TileSizeSelection::GetTilesInfo(const std::vector<TileRect>& tiles, TileInfo& grid) {
    if (tiles.empty()) {
        grid = TileInfo();
        LOG_WARN("[ImageAI]GetTilesInfo without tiles");
        return;
    }
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t overlapX = 0;
    int32_t overlapY = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;
    const int32_t width = tiles.front().width;
    const int32_t height = tiles.front().height;
    std::string text;
    for (const TileRect& tile : tiles) {
        if (tile.y == previousY) {
            if (tile.x != previousX) {
                ++columns;
                overlapX = std::abs(previousX + tile.width - tile.x);
            }
            text += FormatString("[%d,%d,%d,%d] ", tile.x, tile.y, tile.width, tile.height);
        } else {
            ++rows;
            columns = 1;
            overlapY = std::abs(previousY + tile.height - tile.y);
            text += FormatString("[%d,%d,%d,%d]\n", tile.x, tile.y, tile.width, tile.height);
        }
        previousX = tile.x;
        previousY = tile.y;
    }
    grid.count = PairF(columns, rows);
    grid.size = PairF(width, height);
    grid.overlap = PairF(overlapX, overlapY);
    LOG_INFO("[ImageAI]GetTilesInfo TileInfo Count:(%dx%d), Size:(%dx%d), Overlap:(%dx%d) list:\n%s.",
             columns, rows, width, height, overlapX, overlapY, text.c_str());
}
