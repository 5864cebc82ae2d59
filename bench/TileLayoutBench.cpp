// Times the generated tile layout search on a large image at the finest alignment, the case
// with the most candidate edges, and prints the figures.

#include <chrono>
#include <cstdio>

#include "src/inference/imageai/TileLayoutSearch.h"

int main() {
    // The 64 extra pixels match the padding CalculateTileSize adds before it searches.
    const int width = 8000 + 64;
    const int height = 6000 + 64;
    const int edge = 1440;
    // An edge of 1440 gives an overlap of 144 and a search range of 139 to 149, the same tenth of
    // the edge, plus and minus 5, that CalculateTileSize starts from.
    const int overlap = edge / 10;
    for (bool bestOnly : {true, false}) {
        const int runs = 5;
        double best = 1e9;
        size_t layouts = 0;
        // Keeps its default values when no run finds a layout; the count of 0 printed beside it
        // tells the two apart.
        TileLayout first;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const auto result = TileLayoutSearch::SearchGeneratedSizes(width, height, 8, edge, overlap - 5,
                                                                       overlap + 5, false, bestOnly);
            // The time is taken before the result is examined, so copying the first layout is not
            // measured.
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms < best) best = ms;
            layouts = result.size();
            if (!result.empty()) first = result.front();
        }
        std::printf(
            "generated search %dx%d, alignment 8, edge %d, best only %s: %.2f ms (best of %d), %zu layouts, "
            "first %dx%d in %dx%d\n",
            width, height, edge, bestOnly ? "yes" : "no", best, runs, layouts, first.tileWidth,
            first.tileHeight, first.countX, first.countY);
    }
    return 0;
}
