/*
 * Plans how a picture is cut into tiles for a model. Free memory is turned into a budget in MB, a
 * table turns the budget into a tile edge, and a layout search turns the edge into tile positions,
 * which are finally summed up as a grid. A model with a known reach gets overlapping windows of
 * the bare picture; a fixed size from the settings, or a model without a known reach, gets framed
 * tiles of the padded picture. When one search finds nothing, a simpler plan takes over. Settings
 * are read from the host on every call, so no state is kept here.
 */
#include "common/ImageAI/TileSizeSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/ImageAI/TileLayoutSearch.h"
#include "common/ImageAI/tilesize_vram_map.h"
#include "modelmanager/ModelInfo.h"
#include "utils/Configurations.h"
#include "utils/HostServices.h"
#include "utils/Logging.h"
#include "utils/StringHelper.h"

namespace {

// The image is padded by this much on each axis before it is cut.
constexpr int32_t kPadding = 64;
// Lower limit for a fixed tile side, and the floor for the texture cap and for the fallback grid.
constexpr int32_t kSmallestTile = 32;

// Null when the host refuses the query; the readers below then keep their defaults.
CConfigurations* Settings() {
    CConfigurations* store = nullptr;
    if (QueryHost("GetConfiguration", &store) < 0) return nullptr;
    return store;
}

double MB(int64_t bytes) {
    return static_cast<double>(bytes) / 1024.0 / 1024.0;
}

// Cuts toward zero, so 1.9 MB counts as 1 and a deficit of -1.5 MB as -1.
int64_t WholeMB(int64_t bytes) {
    return static_cast<int64_t>(std::trunc(MB(bytes)));
}

// Rounds up to a multiple of alignment, which must be positive: 100 with 16 gives 115 / 16 * 16 =
// 112. The sum is done in 64 bits so that it cannot overflow before the division.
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

}  // namespace

// True only when the option is on and both sides reach kSmallestTile; 20x512 is refused. The
// outputs are written in either case, with -1 for a missing setting, so they mean something only
// when the result is true.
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
    // If maxTextureSize is below kSmallestTile, say 0, the cap is 32, so a side cannot fall under
    // the limit just checked.
    height = std::min(height, std::max(maxTextureSize, kSmallestTile));
    return true;
}

// Gives -1 when nothing is set, and the result is true in every case. The callers here apply the
// value only when it is above 64. A setting of 8192 with textures up to 4096 gives 4096.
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

// Memory budget in MB for one plan, reduced by a margin that depends on the platform. Device -1 is
// the CPU and counts host memory on platforms 0 and 2. The result can be negative there when more
// is used than the total, so the table lookup has to cope with that.
int64_t TileSizeSelection::AvailableMemoryMB(int32_t platform, int32_t device, const DeviceMemoryInfo& memory,
                                             int64_t imageBytes) {
    // Shared memory is host memory lent to the device, so at most half of the host's total counts:
    // 16 GB of host memory and 12 GB shared give 8 GB.
    const int64_t sharedCap = std::min(memory.hostTotal / 2, memory.sharedTotal);
    const int64_t hostFree = memory.hostTotal - imageBytes - memory.hostUsed;
    const int64_t dedicatedFree = memory.dedicatedTotal - memory.dedicatedUsed;
    auto trunc64 = [](double value) { return static_cast<int64_t>(std::trunc(value)); };
    switch (platform) {
        case 0:
            // On the CPU the picture's bytes come off twice, once in hostFree and once here. With
            // 16384 MB in total, 8192 used and a picture of 100, that leaves 7992, and 99 % of it
            // is 7912.
            if (device == -1) return trunc64(WholeMB(hostFree - imageBytes) * 0.99);
            {
                const int64_t dedicated = WholeMB(dedicatedFree);
                int64_t chosen = dedicated;
                // Shared memory is added only when little dedicated memory is free and both shared
                // and host memory have more than 1 GB left, and then at most half of the free host
                // memory. With 1500 MB dedicated, 6000 shared and 8000 host free, the choice is
                // min(7500, 4000) = 4000 and the result 3960; with 3000 dedicated it is simply
                // 2970.
                if (dedicated <= 2048 && MB(sharedCap - memory.sharedUsed) > 1024 && MB(hostFree) > 1024)
                    chosen = std::min(WholeMB(dedicatedFree + sharedCap - memory.sharedUsed),
                                      trunc64(MB(hostFree) * 0.5));
                return trunc64(chosen * 0.99);
            }
        case 2:
            if (device == -1) return trunc64(WholeMB(hostFree - imageBytes) * 0.9);
            // Here shared memory is added whatever the dedicated amount, with the same cap of half
            // the free host memory: 1500, 6000 and 8000 MB give 4000 * 0.9 = 3600.
            return trunc64(std::min(WholeMB(dedicatedFree + sharedCap - memory.sharedUsed),
                                    trunc64(MB(hostFree) * 0.5)) *
                           0.9);
        case 3:
            // At least 4096 MB are assumed before the margin, so the result is never below 3686.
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
                                          int32_t runsAtOnce, int32_t areaShare) {
    // A missing style is the one case that returns false, and the outputs are still untouched
    // then. Every later path ends in a plan.
    auto styleOption = params.options.find("style");
    if (styleOption == params.options.end()) return false;
    const std::string& style = styleOption->second;
    const int32_t scale = params.GetScale();
    const int32_t width = sourceSize.x.ToInt();
    const int32_t height = sourceSize.y.ToInt();
    // Only the framed plans use the padded size, for instance 1984x1144 for 1920x1080; the windows
    // are laid over the bare picture.
    const int32_t paddedWidth = width + kPadding;
    const int32_t paddedHeight = height + kPadding;
    const int32_t alignment = TileAlignmentOf(scale);

    auto mb = [](int64_t bytes) { return static_cast<long long>(static_cast<uint64_t>(bytes) >> 20); };
    LOG_INFO(
        "[ImageAI]CalculateTileSize HostMem(CPU): %lldMB/%lldMB, DeviceDedicatedMem(GPU): %lldMB/%lldMB, "
        "DeviceSharedMem(GPU): %lldMB/%lldMB.",
        mb(memory.hostUsed), mb(memory.hostTotal), mb(memory.dedicatedUsed), mb(memory.dedicatedTotal),
        mb(memory.sharedUsed), mb(memory.sharedTotal));
    std::string sizeText;
    for (const auto& [w, h] : supportedSizes) sizeText += FormatString("[%dx%d] ", w, h);
    const std::string sizeLine = FormatString("[ImageAI]CalculateTileSize input resolutionVec(%d) list: %s.",
                                              static_cast<int>(supportedSizes.size()), sizeText.c_str());
    LOG_INFO("%s", sizeLine.c_str());
    LOG_INFO("[ImageAI]CalculateTileSize Platform:%s, SrcSize:%dx%d, Device:%d, Style:%s, Scale:%d.",
             GetPlatformName(platform).c_str(), width, height, device, style.c_str(), scale);

    // Compares the device's total dedicated memory, not what is free, and is false for the CPU and
    // every other negative device number.
    warmUpFirstTile = device >= 0 && WholeMB(memory.dedicatedTotal) <= 2048;

    TileLayout chosen;
    int32_t fixedWidth = 0;
    int32_t fixedHeight = 0;
    bool fixed = ReadFixedTileSize(fixedWidth, fixedHeight, maxTextureSize);
    if (fixed) {
        LOG_INFO("[ImageAI]User has set the custom Tile Size: %dx%d", fixedWidth, fixedHeight);
        const int32_t alignedWidth = AlignUp(fixedWidth, alignment);
        const int32_t alignedHeight = AlignUp(fixedHeight, alignment);
        if (alignedWidth != fixedWidth || alignedHeight != fixedHeight)
            LOG_INFO("[ImageAI]User custom tile size(%dx%d) Align to Tile Size(%dx%d)", fixedWidth,
                     fixedHeight, alignedWidth, alignedHeight);
        fixedWidth = alignedWidth;
        fixedHeight = alignedHeight;
        // Platforms 0 and 2 accept any size when no list is given. In all other cases the aligned
        // size must be in the list, so on the remaining platforms an empty list refuses every
        // fixed size.
        const bool anySize = (platform == 0 || platform == 2) && supportedSizes.empty();
        if (!anySize && std::find(supportedSizes.begin(), supportedSizes.end(),
                                  std::make_pair(fixedWidth, fixedHeight)) == supportedSizes.end()) {
            LOG_WARN(
                "[ImageAI]User custom aligned tile size(%dx%d) Could not found in exist model supported "
                "resolution list.",
                fixedWidth, fixedHeight);
            // From here on the setting counts as absent, so the window plan and the plan by memory
            // are both open again.
            fixed = false;
        }
    }

    // A model file whose reach was measured runs as windows of the picture that overlap by twice that
    // reach: each output byte comes from a window holding all it depends on, so the tiles neither
    // need a frame nor blend, and the model sees barely more pixels than the picture has. A fixed
    // tile size from the settings keeps the framed plan of that size.
    int32_t reach = fixed ? -1 : tilesize_vram_map::ModelReach(modelFile);
    int32_t plannedRuns = 1;
    if (reach >= 0) {
        // Four bytes a pixel for the source plus scale times as much again: 1920x1080 at scale 2
        // gives 3 * 1920 * 1080 * 4 = 24883200 bytes. The cast comes first so that the whole
        // product is computed in 64 bits.
        const int64_t imageBytes = static_cast<int64_t>(scale + 1) * width * height * 4;
        const int64_t available = AvailableMemoryMB(platform, device, memory, imageBytes);
        std::string tableName;
        const TileSizeTable table = tilesize_vram_map::ForModel(
            platform, style, modelFile, device == -1 ? "cpu" : "gpu", scale, &tableName);
        int32_t edge = tilesize_vram_map::ReadEdge(table, available);
        LOG_INFO("[ImageAI]CalculateTileSize table %s (model file \"%s\"): edge %d for %lldMB.",
                 tableName.c_str(), modelFile.c_str(), edge, static_cast<long long>(available));
        int32_t maximum = -1;
        ReadMaximumTileSize(maximum, maxTextureSize);
        // A maximum of 64 or less, including the -1 for no setting, is ignored.
        if (maximum > 64 && maximum < edge) edge = maximum;
        edge = std::min(edge, maxTextureSize);
        // The table's edge stands for an area: a run's memory follows its pixel count, so a window may
        // take any shape of at most edge x edge pixels. Long windows cut the overlap where the
        // picture's own edges need none (a 1920-pixel row of windows has seams only between them).
        const int64_t maxArea = static_cast<int64_t>(edge) * edge;
        // One side may be longer than edge as long as the area holds: with an edge of 1000, a
        // 2000x500 window is allowed when textures and the setting permit 2000.
        int32_t maxWidth = std::min(maxTextureSize, maximum > 64 ? maximum : maxTextureSize);
        int32_t maxHeight = maxWidth;
        // The size the model was keyed with (the window of the plan made then) bounds the windows too.
        if (!supportedSizes.empty()) {
            int32_t keyedWidth = 0;
            int32_t keyedHeight = 0;
            for (const auto& [w, h] : supportedSizes) {
                // Width and height are taken separately over the list, so 512x1024 and 1024x512
                // together give bounds of 1024x1024; the area limit still applies on top.
                keyedWidth = std::max(keyedWidth, w);
                keyedHeight = std::max(keyedHeight, h);
            }
            maxWidth = std::min(maxWidth, keyedWidth);
            maxHeight = std::min(maxHeight, keyedHeight);
        }
        // Windows that run together share the area: their memory together stays that of one run.
        // The grid is chosen for the lanes too: with an odd count the last window runs alone, and a
        // run alone takes about as long as one of two at once, so the other lane's threads wait.
        plannedRuns = std::max(1, runsAtOnce);
        // With an edge of 1440 and two runs at once, each window may hold 2073600 / 2 = 1036800
        // pixels.
        chosen = TileLayoutSearch::WindowLayoutWithin(width, height, reach, maxWidth, maxHeight,
                                                      maxArea / plannedRuns, plannedRuns);
        if (chosen.tiles.empty() && plannedRuns > 1) {
            LOG_INFO("[ImageAI]CalculateTileSize no window within a %d-th of %lld pixels; one run at a time",
                     plannedRuns, static_cast<long long>(maxArea));
            // Has to be reset as well as the layout, because it divides the area for the preview
            // below and is reported in grid.runsAtOnce.
            plannedRuns = 1;
            chosen = TileLayoutSearch::WindowLayoutWithin(width, height, reach, maxWidth, maxHeight, maxArea);
        }
        // Smaller windows for a preview, while they cost the model at most 15 % more pixels than the
        // plan made for throughput (a model of a long reach pays more for every seam).
        const auto modelPixels = [](const TileLayout& layout) {
            return static_cast<double>(layout.tiles.size()) * layout.tileWidth * layout.tileHeight;
        };
        // Tries the smallest windows first and stops at the first share that is accepted: an
        // areaShare of 8 tries an eighth, a quarter and a half of the area. A value of 1 or less
        // skips the loop and keeps the throughput plan.
        for (int32_t share = std::max(1, areaShare); share > 1 && !chosen.tiles.empty(); share /= 2) {
            const TileLayout smaller = TileLayoutSearch::WindowLayoutWithin(
                width, height, reach, maxWidth, maxHeight, maxArea / plannedRuns / share, plannedRuns);
            // A rejected share moves on to the next larger windows. If the chosen plan costs 10
            // million model pixels, 22 windows of 500000 pixels (11 million) pass, while 24 (12
            // million) exceed the limit of 11.5 million.
            if (smaller.tiles.empty() || modelPixels(smaller) > 1.15 * modelPixels(chosen)) continue;
            LOG_INFO("[ImageAI]CalculateTileSize a preview's windows of a %d-th of the area: %d instead of %d",
                     share, static_cast<int>(smaller.tiles.size()), static_cast<int>(chosen.tiles.size()));
            chosen = smaller;
            break;
        }
        if (chosen.tiles.empty()) {
            LOG_WARN(
                "[ImageAI]CalculateTileSize no window of at most %dx%d and %lld pixels holds more than the "
                "reach %d; tiles are framed and blended instead",
                maxWidth, maxHeight, static_cast<long long>(maxArea), reach);
            // Sends the plan on to the framed branch below that goes by memory; fixed is false
            // here, since a fixed size would have kept reach at -1 from the start.
            reach = -1;
        } else {
            LOG_INFO(
                "[ImageAI]CalculateTileSize windows for the model's reach of %d pixels: %d x %d of %dx%d, "
                "%d at a time, model input %.3f of the picture.",
                reach, chosen.countX, chosen.countY, chosen.tileWidth, chosen.tileHeight, plannedRuns,
                static_cast<double>(chosen.tiles.size()) * chosen.tileWidth * chosen.tileHeight /
                    (static_cast<double>(width) * height));
        }
    }

    if (reach < 0 && fixed) {
        // A tenth of the shorter side, at least 8, and the search may deviate from it by 5 either
        // way: a 512x768 tile gives 51 and a range of 46 to 56.
        const int32_t overlap =
            std::max(8, static_cast<int32_t>(std::trunc(0.1 * std::min(fixedWidth, fixedHeight))));
        const auto layouts = TileLayoutSearch::SearchListedSizes(
            paddedWidth, paddedHeight, alignment, {{fixedWidth, fixedHeight}}, overlap - 5, overlap + 5);
        chosen = FirstOrUniform(layouts, paddedWidth, paddedHeight, fixedWidth, fixedHeight, overlap);
    } else if (reach < 0) {
        // Same estimate as for the windows, but over the padded size, since that is what the
        // framed tiles cover.
        const int64_t imageBytes = static_cast<int64_t>(scale + 1) * paddedWidth * paddedHeight * 4;
        const int64_t available = AvailableMemoryMB(platform, device, memory, imageBytes);
        if (platform == 0 || platform == 2 || platform == 3) {
            const char* kind = device == -1 ? "CPU" : (device == -2 ? "NPU" : "GPU");
            LOG_INFO("[ImageAI]Real %s %s available memory for inference: %lldMB",
                     GetPlatformName(platform).c_str(), kind, static_cast<long long>(available));
            if (platform == 0) LOG_INFO("%s", sizeLine.c_str());
        }
        std::string tableName;
        const TileSizeTable table = tilesize_vram_map::ForModel(platform, style, modelFile,
                                                                device == -1 ? "cpu" : "gpu", scale, &tableName);
        int32_t edge = tilesize_vram_map::ReadEdge(table, available);
        LOG_INFO("[ImageAI]CalculateTileSize table %s (model file \"%s\"): edge %d for %lldMB.", tableName.c_str(),
                 modelFile.c_str(), edge, static_cast<long long>(available));

        int32_t maximum = -1;
        ReadMaximumTileSize(maximum, maxTextureSize);
        if (supportedSizes.empty()) {
            if (maximum > 64 && maximum < edge) edge = maximum;
            const int32_t alignedWidth = AlignUp(paddedWidth, alignment);
            const int32_t alignedHeight = AlignUp(paddedHeight, alignment);
            // One tile is enough when the padded and aligned picture fits the edge on both sides:
            // 1920x1080 with alignment 8 becomes 1984x1144, which fits an edge of 2048 but not one
            // of 1440.
            if (alignedWidth <= edge && alignedHeight <= edge) {
                // countX and countY can stay unset here, because GetTilesInfo counts the grid from
                // the tile list.
                chosen.tileWidth = alignedWidth;
                chosen.tileHeight = alignedHeight;
                chosen.tiles = {TileRect{0, 0, alignedWidth, alignedHeight}};
            } else {
                const int32_t overlap = std::max(8, static_cast<int32_t>(std::trunc(0.1 * edge)));
                const int32_t lower = overlap - 5;
                int32_t upper = overlap + 5;
                std::vector<TileLayout> layouts;
                // Past the edge every bound gives the same search, so the widening stops there.
                while (true) {
                    // Only the upper bound grows, by one alignment step after each empty search.
                    // With an edge of 512 the range starts at 46 to 56, and with alignment 8 it
                    // goes on to 46 to 64. The step must be positive for the loop to end.
                    layouts = TileLayoutSearch::SearchGeneratedSizes(paddedWidth, paddedHeight, alignment,
                                                                     edge, lower, upper, false, true);
                    if (!layouts.empty() || upper > edge) break;
                    upper += alignment;
                }
                // The edge is rounded down so that the fallback tile stays aligned without
                // exceeding it: 1000 with alignment 16 gives 992. Below 32 the floor takes over.
                const int32_t fallbackEdge = std::max(kSmallestTile, edge / alignment * alignment);
                chosen =
                    FirstOrUniform(layouts, paddedWidth, paddedHeight, fallbackEdge, fallbackEdge, overlap);
            }
        } else {
            // A copy, since the filters below may remove every entry and the fallback then needs
            // the full list.
            std::vector<std::pair<int32_t, int32_t>> candidates = supportedSizes;
            auto exceeds = [](int32_t limit) {
                return [limit](const std::pair<int32_t, int32_t>& size) {
                    return size.first > limit || size.second > limit;
                };
            };
            if (maximum > 64) std::erase_if(candidates, exceeds(maximum));
            std::erase_if(candidates, exceeds(edge));
            // Largest width first, then largest height; the search for a covering size below
            // relies on this order.
            std::sort(candidates.begin(), candidates.end(), std::greater<>());
            // When every listed size is over a limit, the smallest one is used all the same. The
            // edge is raised to its longer side, otherwise the loop below would reject it.
            // supportedSizes is not empty in this branch, so min_element has a result.
            if (candidates.empty()) {
                auto smallest = *std::min_element(supportedSizes.begin(), supportedSizes.end());
                candidates = {smallest};
                edge = std::max(smallest.first, smallest.second);
            }
            // Walks from large to small and remembers the last size before the first one that
            // fails to cover the padded picture. For 900x600 and the sizes 2048x2048, 1024x1024
            // and 512x512 that is 1024x1024. The pointer refers into candidates, which must not
            // change until it has been used.
            const std::pair<int32_t, int32_t>* cover = nullptr;
            for (const auto& size : candidates) {
                if (size.first > edge || size.second > edge || size.first < paddedWidth ||
                    size.second < paddedHeight)
                    break;
                cover = &size;
            }
            if (cover != nullptr) {
                chosen.tileWidth = cover->first;
                chosen.tileHeight = cover->second;
                chosen.tiles = {TileRect{0, 0, cover->first, cover->second}};
            } else {
                // The overlap range is fixed at 65 to 75 here and does not follow the tile size;
                // only the fallback grid uses a tenth of the shorter side.
                const auto layouts = TileLayoutSearch::SearchListedSizes(paddedWidth, paddedHeight, alignment,
                                                                         candidates, 65, 75);
                const auto& first = candidates.front();
                chosen = FirstOrUniform(layouts, paddedWidth, paddedHeight, first.first, first.second,
                                        std::min(first.first, first.second) / 10);
            }
        }
    }
    tileWidth = chosen.tileWidth;
    tileHeight = chosen.tileHeight;
    // chosen.tiles is given away by this move, so the summary below has to read tiles.
    tiles = std::move(chosen.tiles);
    GetTilesInfo(tiles, grid);
    // These two fields are set after GetTilesInfo because it replaces the whole grid when the list
    // is empty. A reach of -1 marks a framed plan, which runs one tile at a time.
    grid.reach = reach;
    grid.runsAtOnce = reach >= 0 ? plannedRuns : 1;
    return true;
}

// A given keyName is looked up directly. Otherwise the key is joined from the option values in the
// catalogue's own order, not that of params: values "a" and "2" give "a_2". The result is empty
// without a catalogue or when no option matches.
std::string TileSizeSelection::ModelFileOf(ModelInfo* catalogue, const ModelParams& params,
                                          const std::string& keyName) {
    if (catalogue == nullptr) return std::string();
    if (!keyName.empty()) return catalogue->getModelFile(keyName);
    std::string key;
    for (const std::string& option : catalogue->getOptions()) {
        auto value = params.options.find(option);
        // An option the parameters do not have is left out of the key, with no placeholder in its
        // position.
        if (value == params.options.end()) continue;
        if (!key.empty()) key += "_";
        key += value->second;
    }
    return key.empty() ? std::string() : catalogue->getModelFile(key);
}

// Derives the grid from the positions alone, which requires tiles listed row by row from (0, 0)
// and all of one size. For 512x512 tiles at x 0 and 448 and y 0 and 448, the second tile gives an
// overlap of |0 + 512 - 448| = 64 across, the third starts row 2 with 64 down, and the count is
// 2x2.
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
    // Starting at (0, 0) makes the first tile equal to its predecessor, so it adds nothing to the
    // initial count of one column and one row.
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
            // The count starts again in each row, so the value left at the end is that of the last
            // row.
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
