#pragma once
// The records of a tile grid: a tile, one way to cover one axis, the candidate ways for one tile
// extent, a ranked grid with its tiles, and the summary of a tile list.

#include <cstdint>
#include <vector>

#include "src/foundation/utils/PairF.h"

// A tile's top-left corner and size in pixels of the padded image.
struct TileRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    auto operator<=>(const TileRect&) const = default;
};

// Covering one axis with tiles of one extent: overlap between neighbours, number of tiles, and
// how far the last tile reaches beyond the image.
struct AxisOption {
    int32_t overlap = 0;
    int32_t count = 0;
    int32_t excess = 0;
};

struct AxisOptionGroup {
    int32_t extent = 0;
    std::vector<AxisOption> options;
};

// A grid of equal tiles, row by row from the top, each row from the left.
struct TileLayout {
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t countX = 0;
    int32_t countY = 0;
    int32_t overlapX = 0;
    int32_t overlapY = 0;
    std::vector<TileRect> tiles;
};

// Columns and rows, tile width and height, horizontal and vertical overlap of a tile list, and the
// model reach the tiles were laid for as windows (TileLayoutSearch::WindowLayout); -1 for tiles laid
// over the padded picture, which the tiled pass frames and blends. `runsAtOnce` windows were planned
// to run together, each within that share of the memory the table gives one run.
struct TileInfo {
    PairF count;
    PairF size;
    PairF overlap;
    int32_t reach = -1;
    int32_t runsAtOnce = 1;
};

// Tiles are aligned to 16 pixels for 2x models, 8 for 4x and 32 otherwise, so the model's output
// tiles stay aligned too.
inline int32_t TileAlignmentOf(int32_t scale) {
    switch (scale) {
        case 2:
            return 16;
        case 4:
            return 8;
        default:
            return 32;
    }
}
