#pragma once
// Finds grids of overlapping tiles that cover an image: per axis and candidate tile extent the
// ways to cover it, paired into layouts, ranked (fewest tiles, least covered area, overlap
// nearest a tenth of the tile, then a fixed tie-break) with repeated tile lists dropped. Results
// never depend on thread timing. Stateless; any thread may call it.

#include <cstdint>
#include <utility>
#include <vector>

#include "src/inference/imageai/TileLayout.h"

class TileLayoutSearch {
public:
    // Tile sizes from a list (the sizes a model accepts). `alignment` is not used.
    static std::vector<TileLayout> SearchListedSizes(int32_t width, int32_t height, int32_t alignment,
                                                     const std::vector<std::pair<int32_t, int32_t>>& sizes,
                                                     int32_t lowerOverlap, int32_t upperOverlap);
    // Square tile edges generated downwards from `maxEdge` in steps of `alignment`. With
    // `squareOnly` only square tiles; with `bestOnly` at most the best layout.
    static std::vector<TileLayout> SearchGeneratedSizes(int32_t width, int32_t height, int32_t alignment,
                                                        int32_t maxEdge, int32_t lowerOverlap,
                                                        int32_t upperOverlap, bool squareOnly, bool bestOnly);
    // True when `a` ranks before `b`; a strict total order on distinct grids.
    static bool CompareLayouts(const TileLayout& a, const TileLayout& b);

    // The tiles of a grid; a further row or column only while it starts inside the image.
    static std::vector<TileRect> MakeTiles(int32_t width, int32_t height, int32_t tileWidth,
                                           int32_t tileHeight, int32_t countX, int32_t countY,
                                           int32_t overlapX, int32_t overlapY);
    // Windows for a model whose output at a pixel depends only on input pixels at most `reach` away:
    // the fewest equal windows of at most maxWidth x maxHeight that lie inside the picture, start at
    // its corner, end at its far edges and overlap their neighbours by at least 2 * reach, spread
    // evenly. An axis no longer than the largest window is one window of its whole extent. No tiles
    // when a window cannot be wider or taller than 2 * reach.
    static TileLayout WindowLayout(int32_t width, int32_t height, int32_t reach, int32_t maxWidth,
                                   int32_t maxHeight);
    // The same kind of windows, each at most maxWidth x maxHeight and holding at most `maxArea`
    // pixels (what memory allows a model run), in the grid that gives the model the fewest pixels in
    // all; of grids that give it as many, the one with the fewest windows, then the widest windows.
    // Wide windows are allowed where they cut the overlap: a full-width strip has seams only above
    // and below. No tiles when no grid fits. With `lanes` windows running at once (each lane taking
    // the next window when its last one is done), the pass lasts as long as its busiest lane: the
    // grid that gives that lane's windows (count / lanes, rounded up) the fewest pixels wins, then
    // the fewest pixels in all; one lane is the rule above.
    static TileLayout WindowLayoutWithin(int32_t width, int32_t height, int32_t reach, int32_t maxWidth,
                                         int32_t maxHeight, int64_t maxArea, int32_t lanes = 1);
    // A plain grid of `tileWidth` x `tileHeight` tiles with the given overlap (reduced when the tile
    // is too small for it) that covers the image; the last resort when no search finds a grid.
    static TileLayout UniformLayout(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight,
                                    int32_t overlap);
};
