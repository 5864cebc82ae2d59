#include "src/inference/imageai/TileLayoutSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <execution>
#include <numeric>
#include <optional>
#include <set>

namespace {

constexpr double kTolerance = 1e-5;
constexpr int32_t kSmallestSide = 32;

enum class Axis { Horizontal, Vertical };
enum class Counting { Listed, Generated };

// One way to cover an image extent `s` with tiles of extent `e` overlapping by `o`, if any.
std::optional<AxisOption> MakeOption(int32_t s, int32_t e, int32_t o, Axis axis, Counting counting) {
    if (e == o) {
        if (s < o && e > s) return AxisOption{o, 1, e - s};
        return std::nullopt;
    }
    const double n = static_cast<double>(s - o) / static_cast<double>(e - o);
    if (std::abs(n - 1.0) < kTolerance) return AxisOption{0, 1, 0};
    if (n >= kTolerance) {
        const double counted = counting == Counting::Listed ? std::trunc(n + 1.0) : std::round(n);
        const int32_t c = static_cast<int32_t>(counted);
        const int64_t excess = static_cast<int64_t>(e - o) * c + o - s;
        if (std::abs(n - counted) < kTolerance || excess > 0)
            return AxisOption{o, c, static_cast<int32_t>(excess)};
        return std::nullopt;
    }
    // The image is narrower than the overlap: one tile, when it is larger than the image.
    const bool below = axis == Axis::Horizontal ? n < -kTolerance : n < kTolerance;
    if (below && e > s) return AxisOption{o, 1, e - s};
    return std::nullopt;
}

// The option nearest the preferred overlap: the first (from the upper bound down) that fits the
// image exactly or overlaps by a tenth of the extent; else the first.
AxisOption ChooseOption(const std::vector<AxisOption>& options, int32_t extent) {
    const int32_t tenth = static_cast<int32_t>(std::trunc(0.1 * extent));
    for (const AxisOption& option : options) {
        if (option.excess == 0 || option.overlap == tenth) return option;
    }
    return options.front();
}

TileLayout MakeLayout(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight,
                      const AxisOption& h, const AxisOption& v) {
    TileLayout layout;
    layout.tileWidth = tileWidth;
    layout.tileHeight = tileHeight;
    layout.countX = h.count;
    layout.countY = v.count;
    layout.overlapX = h.overlap;
    layout.overlapY = v.overlap;
    layout.tiles = TileLayoutSearch::MakeTiles(width, height, tileWidth, tileHeight, h.count, v.count,
                                               h.overlap, v.overlap);
    return layout;
}

int64_t CoveredArea(const TileLayout& layout) {
    int64_t right = 0;
    int64_t bottom = 0;
    for (const TileRect& tile : layout.tiles) {
        right = std::max<int64_t>(right, static_cast<int64_t>(tile.x) + tile.width);
        bottom = std::max<int64_t>(bottom, static_cast<int64_t>(tile.y) + tile.height);
    }
    return right * bottom;
}

int64_t OverlapDistance(const TileLayout& layout) {
    return std::llabs(layout.overlapY - static_cast<int64_t>(std::trunc(0.1 * layout.tileHeight))) +
           std::llabs(layout.overlapX - static_cast<int64_t>(std::trunc(0.1 * layout.tileWidth)));
}

// Pairs every horizontal group with the vertical groups `pairs` accepts. Each horizontal group
// fills its own list on the parallel loop; the lists are joined in group order.
template <typename Accept>
std::vector<TileLayout> PairGroups(int32_t width, int32_t height,
                                   const std::vector<AxisOptionGroup>& horizontal,
                                   const std::vector<AxisOptionGroup>& vertical, Accept pairs) {
    std::vector<std::vector<TileLayout>> perGroup(horizontal.size());
    std::vector<size_t> indices(horizontal.size());
    std::iota(indices.begin(), indices.end(), 0);
    std::for_each(std::execution::par, indices.begin(), indices.end(), [&](size_t i) {
        const AxisOptionGroup& h = horizontal[i];
        for (const AxisOptionGroup& v : vertical) {
            if (!pairs(h.extent, v.extent)) continue;
            for (const AxisOption& ho : h.options) {
                for (const AxisOption& vo : v.options)
                    perGroup[i].push_back(MakeLayout(width, height, h.extent, v.extent, ho, vo));
            }
        }
    });
    std::vector<TileLayout> layouts;
    for (auto& group : perGroup) std::move(group.begin(), group.end(), std::back_inserter(layouts));
    return layouts;
}

// Ranks the layouts and drops those whose tiles repeat a better one.
std::vector<TileLayout> RankAndDedupe(std::vector<TileLayout> layouts, bool bestOnly) {
    std::sort(std::execution::par, layouts.begin(), layouts.end(), TileLayoutSearch::CompareLayouts);
    std::vector<TileLayout> kept;
    std::set<std::vector<TileRect>> seen;
    for (TileLayout& layout : layouts) {
        if (!seen.insert(layout.tiles).second) continue;
        kept.push_back(std::move(layout));
        if (bestOnly) break;
    }
    return kept;
}

// The single tile of an image smaller than the smallest side both ways.
std::vector<TileLayout> SmallestLayout() {
    TileLayout layout;
    layout.tileWidth = kSmallestSide;
    layout.tileHeight = kSmallestSide;
    layout.countX = 1;
    layout.countY = 1;
    layout.tiles = {TileRect{0, 0, kSmallestSide, kSmallestSide}};
    return {layout};
}

// An image with one side below the smallest side: that side is searched as the smallest side,
// with overlaps from 0 to its real extent. False when both sides are below it.
bool AdjustSmallSide(int32_t& width, int32_t& height, int32_t& lower, int32_t& upper) {
    if (width < kSmallestSide && height < kSmallestSide) return false;
    for (int32_t* side : {&width, &height}) {
        if (*side < kSmallestSide) {
            lower = 0;
            upper = *side;
            *side = kSmallestSide;
        }
    }
    return true;
}

// The fewest windows of at most `maxWindow` that cover an axis for `reach`: each window adds what
// lies at least `reach` inside it, the outer two also their edge strips. 0 when none does.
int64_t AxisCount(int32_t extent, int32_t reach, int64_t maxWindow) {
    if (extent < 1 || reach < 0) return 0;
    if (extent <= maxWindow) return 1;
    const int64_t useful = maxWindow - 2 * static_cast<int64_t>(reach);
    if (useful < 1) return 0;
    const int64_t inner = static_cast<int64_t>(extent) - 2 * static_cast<int64_t>(reach);
    return (inner + useful - 1) / useful;  // at least 2, since extent > maxWindow
}

// The window of `count` windows along an axis: the whole extent for one, else the least that gives
// each window its share of the inner extent plus the reach on both sides.
int32_t AxisWindow(int32_t extent, int32_t reach, int64_t count) {
    if (count <= 1) return extent;
    const int64_t inner = static_cast<int64_t>(extent) - 2 * static_cast<int64_t>(reach);
    return static_cast<int32_t>((inner + count - 1) / count + 2 * static_cast<int64_t>(reach));
}

// Evenly spread starts: neighbours then overlap by at least 2 * reach (window - 2 * reach >= inner / count).
std::vector<int32_t> AxisStarts(int32_t extent, int32_t window, int64_t count) {
    std::vector<int32_t> starts;
    if (count <= 1) return {0};
    const int64_t span = static_cast<int64_t>(extent) - window;
    for (int64_t i = 0; i < count; ++i)
        starts.push_back(static_cast<int32_t>((2 * i * span + (count - 1)) / (2 * (count - 1))));
    return starts;
}

TileLayout LayoutOf(int32_t width, int32_t height, int64_t countX, int64_t countY, int32_t reach) {
    TileLayout layout;
    layout.tileWidth = AxisWindow(width, reach, countX);
    layout.tileHeight = AxisWindow(height, reach, countY);
    const std::vector<int32_t> xs = AxisStarts(width, layout.tileWidth, countX);
    const std::vector<int32_t> ys = AxisStarts(height, layout.tileHeight, countY);
    layout.countX = static_cast<int32_t>(xs.size());
    layout.countY = static_cast<int32_t>(ys.size());
    layout.overlapX = xs.size() > 1 ? xs[0] + layout.tileWidth - xs[1] : 0;
    layout.overlapY = ys.size() > 1 ? ys[0] + layout.tileHeight - ys[1] : 0;
    for (int32_t y : ys) {
        for (int32_t x : xs) layout.tiles.push_back(TileRect{x, y, layout.tileWidth, layout.tileHeight});
    }
    return layout;
}

}  // namespace

TileLayout TileLayoutSearch::WindowLayout(int32_t width, int32_t height, int32_t reach, int32_t maxWidth,
                                          int32_t maxHeight) {
    const int64_t countX = AxisCount(width, reach, maxWidth);
    const int64_t countY = AxisCount(height, reach, maxHeight);
    if (countX < 1 || countY < 1) return TileLayout();
    return LayoutOf(width, height, countX, countY, reach);
}

TileLayout TileLayoutSearch::WindowLayoutWithin(int32_t width, int32_t height, int32_t reach,
                                                int32_t maxWidth, int32_t maxHeight, int64_t maxArea,
                                                int32_t lanes) {
    if (width < 1 || height < 1 || reach < 0 || maxWidth < 1 || maxHeight < 1 || maxArea < 1 || lanes < 1)
        return TileLayout();
    const int64_t twoReach = 2 * static_cast<int64_t>(reach);
    const int64_t innerWidth = static_cast<int64_t>(width) - twoReach;
    const int64_t innerHeight = static_cast<int64_t>(height) - twoReach;
    // Every grid from the fewest columns and, per column count, the fewest rows whose windows fit
    // the height and the area left; more rows than that only while they could still give the model
    // fewer pixels (rounding a row's share up can cost more than another row's overlap). The busiest
    // lane's input (its windows times their area) decides, then the model input (windows times their
    // area), then fewer windows, then wider ones. With one lane the first two are the same.
    const int64_t firstX = AxisCount(width, reach, maxWidth);
    if (firstX < 1) return TileLayout();
    const int64_t lastX = std::max<int64_t>(firstX, innerWidth);
    int64_t bestX = 0;
    int64_t bestY = 0;
    int64_t bestLane = 0;
    int64_t bestInput = 0;
    // No grid of `columns` x `rows` windows gives the model fewer pixels than this, and no lane of
    // it fewer than this over the lanes: a lane's share, rounded up, is at least the mean.
    auto leastInput = [&](int64_t columns, int64_t rows) {
        return std::max<int64_t>(width, innerWidth + twoReach * columns) *
               std::max<int64_t>(height, innerHeight + twoReach * rows);
    };
    // With one lane its share is the model input itself, so `lanes * bestLane` is that input then.
    auto beyondBest = [&](int64_t columns, int64_t rows) {
        const int64_t least = leastInput(columns, rows);
        return lanes == 1 ? least >= bestLane : least > lanes * bestLane;
    };
    for (int64_t countX = firstX; countX <= lastX; ++countX) {
        if (bestX != 0 && leastInput(countX, 1) > lanes * bestLane) break;
        const int64_t window = AxisWindow(width, reach, countX);
        if (window <= twoReach && countX > 1) break;
        const int64_t tallest = std::min<int64_t>(maxHeight, maxArea / window);
        const int64_t firstY = AxisCount(height, reach, tallest);
        if (firstY < 1) continue;
        const int64_t lastY = std::max<int64_t>(firstY, innerHeight);
        for (int64_t countY = firstY; countY <= lastY; ++countY) {
            if (bestX != 0 && beyondBest(countX, countY)) break;
            const int64_t rowHeight = AxisWindow(height, reach, countY);
            if (rowHeight <= twoReach && countY > 1) break;
            const int64_t count = countX * countY;
            const int64_t input = count * window * rowHeight;
            const int64_t lane = (count + lanes - 1) / lanes * window * rowHeight;
            const bool better = bestX == 0 || lane < bestLane || (lane == bestLane && input < bestInput) ||
                                (lane == bestLane && input == bestInput && count < bestX * bestY);
            if (better) {
                bestX = countX;
                bestY = countY;
                bestLane = lane;
                bestInput = input;
            }
        }
    }
    if (bestX == 0) return TileLayout();
    return LayoutOf(width, height, bestX, bestY, reach);
}

std::vector<TileRect> TileLayoutSearch::MakeTiles(int32_t width, int32_t height, int32_t tileWidth,
                                                  int32_t tileHeight, int32_t countX, int32_t countY,
                                                  int32_t overlapX, int32_t overlapY) {
    std::vector<TileRect> tiles;
    if (width <= 0 || height <= 0) return tiles;
    const int64_t strideX = static_cast<int64_t>(tileWidth) - overlapX;
    const int64_t strideY = static_cast<int64_t>(tileHeight) - overlapY;
    for (int32_t row = 0; row < countY; ++row) {
        const int64_t y = row * strideY;
        if (y >= height || (row > 0 && strideY <= 0)) break;
        for (int32_t column = 0; column < countX; ++column) {
            const int64_t x = column * strideX;
            if (x >= width || (column > 0 && strideX <= 0)) break;
            tiles.push_back(
                TileRect{static_cast<int32_t>(x), static_cast<int32_t>(y), tileWidth, tileHeight});
        }
    }
    return tiles;
}

bool TileLayoutSearch::CompareLayouts(const TileLayout& a, const TileLayout& b) {
    const int64_t tilesA = static_cast<int64_t>(a.countX) * a.countY;
    const int64_t tilesB = static_cast<int64_t>(b.countX) * b.countY;
    if (tilesA != tilesB) return tilesA < tilesB;
    const int64_t areaA = CoveredArea(a);
    const int64_t areaB = CoveredArea(b);
    if (areaA != areaB) return areaA < areaB;
    const int64_t distanceA = OverlapDistance(a);
    const int64_t distanceB = OverlapDistance(b);
    if (distanceA != distanceB) return distanceA < distanceB;
    // Fixed tie-break, so the ranking never depends on the order the layouts were made in:
    // wider tiles first, then taller, then the smaller overlaps.
    if (a.tileWidth != b.tileWidth) return a.tileWidth > b.tileWidth;
    if (a.tileHeight != b.tileHeight) return a.tileHeight > b.tileHeight;
    if (a.overlapX != b.overlapX) return a.overlapX < b.overlapX;
    if (a.overlapY != b.overlapY) return a.overlapY < b.overlapY;
    if (a.countX != b.countX) return a.countX < b.countX;
    return a.countY < b.countY;
}

std::vector<TileLayout> TileLayoutSearch::SearchListedSizes(
    int32_t width, int32_t height, int32_t, const std::vector<std::pair<int32_t, int32_t>>& sizes,
    int32_t lowerOverlap, int32_t upperOverlap) {
    if (!AdjustSmallSide(width, height, lowerOverlap, upperOverlap)) return SmallestLayout();

    std::vector<AxisOptionGroup> horizontal;
    std::vector<AxisOptionGroup> vertical;
    for (const auto& [w, h] : sizes) {
        std::vector<AxisOption> hOptions;
        std::vector<AxisOption> vOptions;
        for (int32_t o = upperOverlap; o >= lowerOverlap; --o) {
            if (w < o || h < o) continue;
            if (auto option = MakeOption(width, w, o, Axis::Horizontal, Counting::Listed))
                hOptions.push_back(*option);
            if (auto option = MakeOption(height, h, o, Axis::Vertical, Counting::Listed))
                vOptions.push_back(*option);
        }
        if (!hOptions.empty()) horizontal.push_back({w, {ChooseOption(hOptions, w)}});
        if (!vOptions.empty()) vertical.push_back({h, {ChooseOption(vOptions, h)}});
    }
    const std::set<std::pair<int32_t, int32_t>> listed(sizes.begin(), sizes.end());
    auto layouts = PairGroups(width, height, horizontal, vertical, [&listed](int32_t w, int32_t h) {
        return listed.count({w, h}) > 0;
    });
    return RankAndDedupe(std::move(layouts), false);
}

std::vector<TileLayout> TileLayoutSearch::SearchGeneratedSizes(int32_t width, int32_t height,
                                                               int32_t alignment, int32_t maxEdge,
                                                               int32_t lowerOverlap, int32_t upperOverlap,
                                                               bool squareOnly, bool bestOnly) {
    if (!AdjustSmallSide(width, height, lowerOverlap, upperOverlap)) return SmallestLayout();
    if (upperOverlap > maxEdge)
        upperOverlap = std::min(upperOverlap, static_cast<int32_t>(std::trunc(0.1 * maxEdge)));

    // A step below 1 would never end the edge walk.
    const int32_t step = std::max(alignment, 1);
    const int32_t round = (alignment == 16 || alignment == 8) ? alignment : 32;
    auto alignUp = [round](int64_t x) { return static_cast<int32_t>((x + round - 1) / round * round); };
    const int32_t top = std::min(maxEdge, alignUp(std::max(width, height)));
    const int32_t bottom =
        std::min(alignUp(std::llabs(static_cast<int64_t>(std::min(width, height)) - alignment)),
                 alignUp(top - static_cast<int32_t>(std::trunc(0.6 * top))));

    std::vector<AxisOptionGroup> horizontal;
    std::vector<AxisOptionGroup> vertical;
    for (int32_t edge = top; edge >= bottom && edge > 0; edge -= step) {
        std::vector<AxisOption> hOptions;
        std::vector<AxisOption> vOptions;
        for (int32_t o = upperOverlap; o >= lowerOverlap; --o) {
            if (edge < o) continue;
            if (auto option = MakeOption(width, edge, o, Axis::Horizontal, Counting::Generated))
                hOptions.push_back(*option);
            if (auto option = MakeOption(height, edge, o, Axis::Vertical, Counting::Generated))
                vOptions.push_back(*option);
        }
        if (!hOptions.empty())
            horizontal.push_back(
                {edge, squareOnly ? hOptions : std::vector<AxisOption>{ChooseOption(hOptions, edge)}});
        if (!vOptions.empty())
            vertical.push_back(
                {edge, squareOnly ? vOptions : std::vector<AxisOption>{ChooseOption(vOptions, edge)}});
    }
    auto layouts = PairGroups(width, height, horizontal, vertical,
                              [squareOnly](int32_t w, int32_t h) { return !squareOnly || w == h; });
    return RankAndDedupe(std::move(layouts), bestOnly);
}

TileLayout TileLayoutSearch::UniformLayout(int32_t width, int32_t height, int32_t tileWidth,
                                           int32_t tileHeight, int32_t overlap) {
    TileLayout layout;
    layout.tileWidth = std::max(tileWidth, 1);
    layout.tileHeight = std::max(tileHeight, 1);
    // The stride must stay positive, or the grid would never advance.
    layout.overlapX = std::clamp(overlap, 0, layout.tileWidth - 1);
    layout.overlapY = std::clamp(overlap, 0, layout.tileHeight - 1);
    auto count = [](int32_t extent, int32_t tile, int32_t o) {
        if (extent <= tile) return 1;
        return static_cast<int32_t>((static_cast<int64_t>(extent) - o + (tile - o) - 1) / (tile - o));
    };
    layout.countX = count(width, layout.tileWidth, layout.overlapX);
    layout.countY = count(height, layout.tileHeight, layout.overlapY);
    layout.tiles = MakeTiles(width, height, layout.tileWidth, layout.tileHeight, layout.countX, layout.countY,
                             layout.overlapX, layout.overlapY);
    return layout;
}
