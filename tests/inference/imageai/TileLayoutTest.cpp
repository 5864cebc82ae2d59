#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/TileSizeSelection.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

using imageaitest::LogCapture;
using Sizes = std::vector<std::pair<int32_t, int32_t>>;
using Ints = std::vector<int32_t>;

Ints Columns(const TileLayout& layout) {
    Ints xs;
    for (const TileRect& tile : layout.tiles) {
        if (tile.y == 0) xs.push_back(tile.x);
    }
    return xs;
}

Ints Rows(const TileLayout& layout) {
    Ints ys;
    for (const TileRect& tile : layout.tiles) {
        if (tile.x == 0) ys.push_back(tile.y);
    }
    return ys;
}

struct Expected {
    int tileWidth, tileHeight, countX, countY, overlapX, overlapY;
    Ints xs, ys;
};

void ExpectLayout(const TileLayout& layout, const Expected& e, const std::string& what) {
    EXPECT_EQ(layout.tileWidth, e.tileWidth) << what;
    EXPECT_EQ(layout.tileHeight, e.tileHeight) << what;
    EXPECT_EQ(layout.countX, e.countX) << what;
    EXPECT_EQ(layout.countY, e.countY) << what;
    EXPECT_EQ(layout.overlapX, e.overlapX) << what;
    EXPECT_EQ(layout.overlapY, e.overlapY) << what;
    if (!e.xs.empty()) {
        EXPECT_EQ(Columns(layout), e.xs) << what;
    }
    if (!e.ys.empty()) {
        EXPECT_EQ(Rows(layout), e.ys) << what;
    }
    EXPECT_EQ(layout.tiles.size(), Columns(layout).size() * Rows(layout).size()) << what;
}

TEST(TileLayoutSearch, WorkedExamples) {
    struct Case {
        std::string what;
        std::vector<TileLayout> result;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"generated 1984x1144",
         TileLayoutSearch::SearchGeneratedSizes(1984, 1144, 32, 512, 46, 56, false, true),
         {{448, 416, 5, 3, 56, 52, {0, 392, 784, 1176, 1568}, {0, 364, 728}}}},
        {"generated 20x20",
         TileLayoutSearch::SearchGeneratedSizes(20, 20, 32, 512, 46, 56, false, true),
         {{32, 32, 1, 1, 0, 0, {0}, {0}}}},
        {"listed 20x20",
         TileLayoutSearch::SearchListedSizes(20, 20, 32, {{512, 512}}, 65, 75),
         {{32, 32, 1, 1, 0, 0, {0}, {0}}}},
        {"listed 512",
         TileLayoutSearch::SearchListedSizes(1984, 1144, 32, {{512, 512}}, 65, 75),
         {{512, 512, 5, 3, 75, 75, {0, 437, 874, 1311, 1748}, {0, 437, 874}}}},
        {"listed three sizes",
         TileLayoutSearch::SearchListedSizes(1984, 1144, 32, {{512, 512}, {768, 768}, {1024, 1024}}, 65, 75),
         {{768, 768, 3, 2, 75, 75, {}, {}},
          {1024, 1024, 3, 2, 75, 75, {}, {}},
          {512, 512, 5, 3, 75, 75, {}, {}}}},
        {"listed tenth",
         TileLayoutSearch::SearchListedSizes(1984, 1144, 32, {{512, 512}}, 46, 56),
         {{512, 512, 5, 3, 51, 51, {}, {}}}},
        {"listed exact fit",
         TileLayoutSearch::SearchListedSizes(1973, 500, 32, {{1024, 1024}}, 75, 75),
         {{1024, 1024, 3, 1, 75, 75, {0, 949, 1898}, {0}}}},
        {"listed too small",
         TileLayoutSearch::SearchListedSizes(1000, 1000, 32, {{60, 512}, {512, 64}}, 65, 75),
         {}},
        {"listed repeats",
         TileLayoutSearch::SearchListedSizes(1984, 300, 32, {{512, 768}, {512, 1024}}, 65, 75),
         {{512, 768, 5, 1, 75, 75, {}, {0}}, {512, 1024, 5, 1, 75, 75, {}, {0}}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.result.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.result.size(); ++i) ExpectLayout(c.result[i], c.expected[i], c.what);
    }
    // The 768 layout covers 2154 x 1461, the 1024 one 2922 x 1973.
    const auto three =
        TileLayoutSearch::SearchListedSizes(1984, 1144, 32, {{512, 512}, {768, 768}, {1024, 1024}}, 65, 75);
    EXPECT_EQ(three[0].tiles.back().x + 768, 2154);
    EXPECT_EQ(three[0].tiles.back().y + 768, 1461);
    EXPECT_EQ(three[1].tiles.back().x + 1024, 2922);
}

TEST(TileLayoutSearch, ThinImagesAndFullSearches) {
    // One side below 32 is searched as 32 with overlaps 0 to its extent.
    const auto thin = TileLayoutSearch::SearchGeneratedSizes(1984, 20, 32, 512, 46, 56, false, true);
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].countY, 1);
    EXPECT_GE(thin[0].tileHeight, 32);
    EXPECT_GE(thin[0].tiles.back().x + thin[0].tileWidth, 1984);

    // Without best-only every distinct grid comes back, ranked and without repeated tile lists.
    for (bool square : {false, true}) {
        const auto all = TileLayoutSearch::SearchGeneratedSizes(1984, 1144, 32, 512, 46, 56, square, false);
        ASSERT_GT(all.size(), 1u);
        for (size_t i = 1; i < all.size(); ++i) {
            EXPECT_FALSE(TileLayoutSearch::CompareLayouts(all[i], all[i - 1]));
            EXPECT_NE(all[i].tiles, all[i - 1].tiles);
            if (square) {
                EXPECT_EQ(all[i].tileWidth, all[i].tileHeight);
            }
        }
    }
    // A square image: a layout and its transposed twin rank by the fixed tie-break, whatever the order.
    TileLayout wide = TileLayoutSearch::UniformLayout(1000, 1000, 600, 500, 50);
    TileLayout tall = TileLayoutSearch::UniformLayout(1000, 1000, 500, 600, 50);
    EXPECT_NE(TileLayoutSearch::CompareLayouts(wide, tall), TileLayoutSearch::CompareLayouts(tall, wide));
}

// Windows for a model's reach: the fewest equal windows within the largest size, inside the picture,
// from its corner to its far edges, every neighbour overlapping by at least twice the reach (so every
// pixel lies at least `reach` inside a window or at the picture's edge), spread evenly.
TEST(TileLayoutSearch, WindowsForAReach) {
    struct Case {
        int32_t width, height, reach, maxWidth, maxHeight;
        int32_t windowWidth, windowHeight;
        Ints xs, ys;
    };
    const Case cases[] = {
        // 1920x1080 within 576: 4 x 2 windows, overlapping by 8 + the rounding.
        {1920, 1080, 4, 576, 576, 486, 544, {0, 478, 956, 1434}, {0, 536}},
        // A picture within the largest window is one window of its own size.
        {500, 375, 4, 576, 576, 500, 375, {0}, {0}},
        {576, 100, 4, 576, 576, 576, 100, {0}, {0}},
        // One pixel over: two windows.
        {577, 100, 4, 576, 576, 293, 100, {0, 284}, {0}},
        // Reach 0: windows abut.
        {100, 30, 0, 40, 40, 34, 30, {0, 33, 66}, {0}},
        // Uneven spreading.
        {101, 50, 2, 30, 50, 29, 50, {0, 24, 48, 72}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " reach " << c.reach);
        const TileLayout layout =
            TileLayoutSearch::WindowLayout(c.width, c.height, c.reach, c.maxWidth, c.maxHeight);
        EXPECT_EQ(layout.tileWidth, c.windowWidth);
        EXPECT_EQ(layout.tileHeight, c.windowHeight);
        ASSERT_EQ(layout.countX, static_cast<int32_t>(c.xs.size()));
        ASSERT_EQ(layout.countY, static_cast<int32_t>(c.ys.size()));
        ASSERT_EQ(layout.tiles.size(), c.xs.size() * c.ys.size());
        for (size_t i = 0; i < layout.tiles.size(); ++i) {
            const TileRect& tile = layout.tiles[i];
            EXPECT_EQ(tile.x, c.xs[i % c.xs.size()]) << i;
            EXPECT_EQ(tile.y, c.ys[i / c.xs.size()]) << i;
        }
    }
    // Every size and reach: the rules hold, and no fewer windows would do.
    for (int32_t extent = 1; extent <= 700; extent += 7) {
        for (int32_t reach : {0, 1, 4, 9}) {
            for (int32_t maxWindow : {24, 64, 200}) {
                const TileLayout layout = TileLayoutSearch::WindowLayout(extent, 10, reach, maxWindow, 64);
                if (extent > maxWindow && maxWindow <= 2 * reach) {
                    EXPECT_TRUE(layout.tiles.empty());
                    continue;
                }
                ASSERT_FALSE(layout.tiles.empty()) << extent << " " << reach << " " << maxWindow;
                EXPECT_LE(layout.tileWidth, std::max(maxWindow, 0));
                EXPECT_EQ(layout.tiles.front().x, 0);
                EXPECT_EQ(layout.tiles.back().x + layout.tileWidth, extent);
                for (size_t i = 1; i < layout.tiles.size(); ++i) {
                    const int32_t stride = layout.tiles[i].x - layout.tiles[i - 1].x;
                    EXPECT_GT(stride, 0);
                    EXPECT_LE(stride, layout.tileWidth - 2 * reach)
                        << extent << " " << reach << " " << maxWindow;
                }
                const int64_t fewer = static_cast<int64_t>(layout.countX) - 1;
                if (fewer >= 1) {
                    EXPECT_LT(fewer * (maxWindow - 2 * reach) + 2 * reach, extent);
                }
            }
        }
    }
}

// Windows bounded by their pixel count rather than a square edge: any shape within the area and the
// sides, in the grid that gives the model the fewest pixels. Where the square cap cuts 1920x1080 into
// 4 x 3 windows for reach 11, three columns of wider windows give the model fewer pixels; a picture
// as wide as the largest window runs as full-width strips.
TEST(TileLayoutSearch, WindowsWithinAnAreaTakeTheGridWithTheLeastInput) {
    struct Case {
        int32_t width, height, reach, maxWidth, maxHeight;
        int64_t maxArea;
        int32_t windowWidth, windowHeight, countX, countY;
    };
    const Case cases[] = {
        {1920, 1080, 11, 8192, 8192, 512 * 512, 655, 375, 3, 3},
        // The deeper x4 network's reach: the same grid, each window 38 pixels wider and taller.
        {1920, 1080, 19, 8192, 8192, 512 * 512, 666, 386, 3, 3},
        {1920, 1080, 15, 8192, 8192, 576 * 576, 503, 555, 4, 2},
        // Within the area: one window of the whole picture.
        {500, 375, 11, 8192, 8192, 512 * 512, 500, 375, 1, 1},
        // A tall picture narrower than the area allows: full-width strips, seams only between rows.
        {1000, 4000, 4, 8192, 8192, 1000 * 600, 1000, 579, 1, 7},
        // Sides bound the shape: the same picture with windows at most 400 wide.
        {1000, 4000, 4, 400, 8192, 1000 * 600, 339, 1339, 3, 3},
        // No window holds more than twice the reach.
        {1920, 1080, 15, 30, 8192, 512 * 512, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " reach " << c.reach << " area "
                                        << c.maxArea);
        const TileLayout layout = TileLayoutSearch::WindowLayoutWithin(c.width, c.height, c.reach, c.maxWidth,
                                                                       c.maxHeight, c.maxArea);
        EXPECT_EQ(layout.tileWidth, c.windowWidth);
        EXPECT_EQ(layout.tileHeight, c.windowHeight);
        EXPECT_EQ(layout.countX, c.countX);
        EXPECT_EQ(layout.countY, c.countY);
        EXPECT_EQ(layout.tiles.size(), static_cast<size_t>(c.countX) * c.countY);
    }
    // Every size, reach and area: the windows keep the rules (inside the picture, from corner to far
    // edges, neighbours overlapping by twice the reach, within the sides and the area), and no grid
    // the square-capped planner finds for any shape within the area gives the model fewer pixels.
    auto input = [](const TileLayout& layout) {
        return static_cast<int64_t>(layout.tiles.size()) * layout.tileWidth * layout.tileHeight;
    };
    for (int32_t width : {40, 97, 300, 641}) {
        for (int32_t height : {33, 120, 377}) {
            for (int32_t reach : {0, 3, 11, 19}) {
                for (int64_t maxArea : {900LL, 5000LL, 40000LL}) {
                    const int32_t maxSide = 260;
                    SCOPED_TRACE(testing::Message()
                                 << width << "x" << height << " reach " << reach << " area " << maxArea);
                    const TileLayout layout =
                        TileLayoutSearch::WindowLayoutWithin(width, height, reach, maxSide, maxSide, maxArea);
                    int64_t bestSquare = -1;
                    for (int32_t w = 1; w <= maxSide; ++w) {
                        const int32_t h = static_cast<int32_t>(std::min<int64_t>(maxSide, maxArea / w));
                        if (h < 1) continue;
                        const TileLayout capped = TileLayoutSearch::WindowLayout(width, height, reach, w, h);
                        if (capped.tiles.empty()) continue;
                        if (bestSquare < 0 || input(capped) < bestSquare) bestSquare = input(capped);
                    }
                    if (bestSquare < 0) {
                        EXPECT_TRUE(layout.tiles.empty());
                        continue;
                    }
                    ASSERT_FALSE(layout.tiles.empty());
                    EXPECT_LE(input(layout), bestSquare);
                    EXPECT_LE(static_cast<int64_t>(layout.tileWidth) * layout.tileHeight, maxArea);
                    EXPECT_LE(layout.tileWidth, maxSide);
                    EXPECT_LE(layout.tileHeight, maxSide);
                    const TileRect& last = layout.tiles.back();
                    EXPECT_EQ(layout.tiles.front().x, 0);
                    EXPECT_EQ(layout.tiles.front().y, 0);
                    EXPECT_EQ(last.x + last.width, width);
                    EXPECT_EQ(last.y + last.height, height);
                    for (size_t i = 1; i < layout.tiles.size(); ++i) {
                        const TileRect& a = layout.tiles[i - 1];
                        const TileRect& b = layout.tiles[i];
                        if (a.y == b.y) EXPECT_LE(b.x - a.x, layout.tileWidth - 2 * reach);
                        else EXPECT_LE(b.y - a.y, layout.tileHeight - 2 * reach);
                    }
                }
            }
        }
    }
}

// Windows that run two at a time: the pass lasts as long as its busier lane, so an odd count leaves
// the last window running alone. At 1080p with a reach of 15 (the 6-block x2 networks'), 5 x 3
// windows of 408x380 give the model the fewest pixels (1.122 of the picture), but one lane runs 8 of
// them; 7 x 2 of 300x555 (1.124) give each lane 7. Against every grid of any capped shape within the
// area: no busier lane of fewer pixels, and one lane keeps the grid of the fewest pixels in all.
TEST(TileLayoutSearch, WindowsForTwoLanesTakeTheGridWithTheLeastLaneInput) {
    auto input = [](const TileLayout& layout) {
        return static_cast<int64_t>(layout.tiles.size()) * layout.tileWidth * layout.tileHeight;
    };
    auto laneInput = [](const TileLayout& layout, int64_t lanes) {
        return (static_cast<int64_t>(layout.tiles.size()) + lanes - 1) / lanes * layout.tileWidth *
               layout.tileHeight;
    };
    const int64_t area = 608 * 608 / 2;
    const TileLayout one = TileLayoutSearch::WindowLayoutWithin(1920, 1080, 15, 8192, 8192, area);
    const TileLayout two = TileLayoutSearch::WindowLayoutWithin(1920, 1080, 15, 8192, 8192, area, 2);
    EXPECT_EQ(one.countX * 1000 + one.countY, 5003);
    EXPECT_EQ(one.tileWidth * 1000 + one.tileHeight, 408380);
    EXPECT_EQ(two.countX * 1000 + two.countY, 7002);
    EXPECT_EQ(two.tileWidth * 1000 + two.tileHeight, 300555);
    EXPECT_LT(laneInput(two, 2), laneInput(one, 2));
    // x4 at 1080p already has an even count: the same grid either way.
    const TileLayout x4 = TileLayoutSearch::WindowLayoutWithin(1920, 1080, 11, 8192, 8192, 512 * 512 / 2, 2);
    EXPECT_EQ(x4.countX * 1000 + x4.countY, 6003);
    // So has the deeper x4 network's reach of 19: 5 x 4 of 415x299 (1.197 of the picture) either way.
    const TileLayout deep = TileLayoutSearch::WindowLayoutWithin(1920, 1080, 19, 8192, 8192, 512 * 512 / 2, 2);
    const TileLayout deepOne = TileLayoutSearch::WindowLayoutWithin(1920, 1080, 19, 8192, 8192, 512 * 512 / 2);
    EXPECT_EQ(deep.countX * 1000 + deep.countY, 5004);
    EXPECT_EQ(deep.tileWidth * 1000 + deep.tileHeight, 415299);
    EXPECT_EQ(deepOne.tiles, deep.tiles);
    EXPECT_TRUE(TileLayoutSearch::WindowLayoutWithin(1920, 1080, 15, 30, 8192, area, 2).tiles.empty());

    for (int32_t width : {40, 97, 300, 641}) {
        for (int32_t height : {33, 120, 377}) {
            for (int32_t reach : {0, 3, 11, 19}) {
                for (int64_t maxArea : {900LL, 5000LL, 40000LL}) {
                    for (int32_t lanes : {1, 2, 3}) {
                        const int32_t maxSide = 260;
                        SCOPED_TRACE(testing::Message() << width << "x" << height << " reach " << reach
                                                        << " area " << maxArea << " lanes " << lanes);
                        const TileLayout layout = TileLayoutSearch::WindowLayoutWithin(
                            width, height, reach, maxSide, maxSide, maxArea, lanes);
                        const TileLayout fewest = TileLayoutSearch::WindowLayoutWithin(
                            width, height, reach, maxSide, maxSide, maxArea);
                        int64_t bestLane = -1;
                        for (int32_t w = 1; w <= maxSide; ++w) {
                            const int32_t h = static_cast<int32_t>(std::min<int64_t>(maxSide, maxArea / w));
                            if (h < 1) continue;
                            const TileLayout capped =
                                TileLayoutSearch::WindowLayout(width, height, reach, w, h);
                            if (capped.tiles.empty()) continue;
                            if (bestLane < 0 || laneInput(capped, lanes) < bestLane)
                                bestLane = laneInput(capped, lanes);
                        }
                        EXPECT_EQ(layout.tiles.empty(), fewest.tiles.empty());
                        if (bestLane < 0 || layout.tiles.empty()) continue;
                        EXPECT_LE(laneInput(layout, lanes), bestLane);
                        EXPECT_LE(laneInput(layout, lanes), laneInput(fewest, lanes));
                        EXPECT_LE(static_cast<int64_t>(layout.tileWidth) * layout.tileHeight, maxArea);
                        EXPECT_LE(layout.tileWidth, maxSide);
                        EXPECT_LE(layout.tileHeight, maxSide);
                        if (lanes == 1) {
                            EXPECT_EQ(input(layout), input(fewest));
                            EXPECT_EQ(layout.tiles.size(), fewest.tiles.size());
                        }
                        const TileRect& last = layout.tiles.back();
                        EXPECT_EQ(last.x + last.width, width);
                        EXPECT_EQ(last.y + last.height, height);
                    }
                }
            }
        }
    }
}

TEST(TileLayoutSearch, TilesInfo) {
    LogCapture log;
    const auto layout =
        TileLayoutSearch::SearchGeneratedSizes(1984, 1144, 32, 512, 46, 56, false, true).front();
    TileInfo grid;
    TileSizeSelection::GetTilesInfo(layout.tiles, grid);
    EXPECT_EQ(grid.count, PairF(5, 3));
    EXPECT_EQ(grid.size, PairF(448, 416));
    EXPECT_EQ(grid.overlap, PairF(56, 52));
    const std::string message = log.Messages().back();
    EXPECT_EQ(
        message.rfind("[ImageAI]GetTilesInfo TileInfo Count:(5x3), Size:(448x416), Overlap:(56x52) list:\n"
                      "[0,0,448,416] [392,0,448,416] ",
                      0),
        0u)
        << message;
    EXPECT_NE(message.find("[1568,0,448,416] [0,364,448,416]\n[392,364,448,416] "), std::string::npos);

    TileSizeSelection::GetTilesInfo({TileRect{0, 0, 512, 512}}, grid);
    EXPECT_EQ(grid.count, PairF(1, 1));
    EXPECT_EQ(grid.overlap, PairF(0, 0));
    EXPECT_EQ(
        log.Messages().back(),
        "[ImageAI]GetTilesInfo TileInfo Count:(1x1), Size:(512x512), Overlap:(0x0) list:\n[0,0,512,512] .");
    TileSizeSelection::GetTilesInfo({}, grid);  // no tiles: zeros, no crash
    EXPECT_EQ(grid.count, PairF(0, 0));
}

// A settings store reached through the host's "GetConfiguration" service.
class TileSizeSelectionTest : public ::testing::Test {
protected:
    static int32_t Service(const char* name, void* param, void* host) {
        if (std::strcmp(name, "GetConfiguration") != 0 || param == nullptr) return -1;
        *static_cast<CConfigurations**>(param) = static_cast<CConfigurations*>(host);
        return 0;
    }
    void SetUp() override {
        // A file of this process: test cases of the same program run side by side.
        const std::string path = folder / "tile_settings.json";
        std::ofstream(path, std::ios::trunc) << "{}";
        ASSERT_TRUE(store->Load(path));
        interface.host = static_cast<CConfigurations*>(store.get());
        interface.InvokeService = Service;
        SetHostCallbacks(&interface);
    }
    void TearDown() override { SetHostCallbacks(nullptr); }

    testsupport::TempFolder folder;

    struct Result {
        int32_t width = -7;
        int32_t height = -7;
        std::vector<TileRect> tiles;
        TileInfo grid;
        bool warmUp = false;
        bool done = false;
    };
    static Result Run(const std::string& style, int scale, int w, int h, const Sizes& sizes, int platform,
                      int device, const DeviceMemoryInfo& memory) {
        ModelParams params;
        std::string scaleText = "x";
        scaleText += std::to_string(scale);
        params.options = {{"style", style}, {"scale", scaleText}};
        Result r;
        r.done = TileSizeSelection::CalculateTileSize(params, PairF(w, h), sizes, platform, device, memory,
                                                      r.width, r.height, r.tiles, r.grid, r.warmUp);
        return r;
    }
    static DeviceMemoryInfo Host(int64_t totalMB, int64_t usedMB) {
        DeviceMemoryInfo memory;
        memory.hostTotal = totalMB << 20;
        memory.hostUsed = usedMB << 20;
        return memory;
    }
    static DeviceMemoryInfo Gpu(int64_t dedicatedMB) {
        DeviceMemoryInfo memory = Host(16384, 4096);
        memory.dedicatedTotal = dedicatedMB << 20;
        return memory;
    }

    std::shared_ptr<CJsonConfigurations> store = CJsonConfigurations::Create();
    PluginHostInterface interface;
};

TEST_F(TileSizeSelectionTest, ChoosesTilesFromMemoryTablesAndSizes) {
    LogCapture log;
    // 1920 x 1080 at scale 1 on the CPU: 955 MB free gives the edge 512 and the generated grid.
    Result r = Run("moreDetail-v3", 1, 1920, 1080, {}, 0, -1, Host(2000, 1000));
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(log.Contains("[ImageAI]Real ONNXRuntime CPU available memory for inference: 955MB"));
    EXPECT_EQ(log.Count("[ImageAI]CalculateTileSize input resolutionVec(0) list: ."), 2);
    EXPECT_TRUE(
        log.Contains("[ImageAI]CalculateTileSize Platform:ONNXRuntime, SrcSize:1920x1080, Device:-1, "
                     "Style:moreDetail-v3, Scale:1."));
    EXPECT_EQ(r.width, 448);
    EXPECT_EQ(r.height, 416);
    EXPECT_EQ(r.grid.count, PairF(5, 3));
    EXPECT_EQ(r.grid.overlap, PairF(56, 52));
    EXPECT_FALSE(r.warmUp);
    EXPECT_EQ(r.tiles.size(), 15u);

    struct Case {
        std::string what;
        Result result;
        int width, height;
        PairF count;
    };
    const Case cases[] = {
        {"listed 512", Run("moreDetail-v3", 1, 1920, 1080, {{512, 512}}, 0, -1, Host(2000, 1000)), 512, 512,
         PairF(5, 3)},
        {"fits 512", Run("moreDetail-v3", 1, 400, 300, {{512, 512}}, 0, -1, Host(2000, 1000)), 512, 512,
         PairF(1, 1)},
        {"scale 4 one tile", Run("smooth-v3", 4, 300, 200, {}, 0, -1, Host(65536, 0)), 368, 264, PairF(1, 1)},
        // 1500 MB free on a small GPU gives the edge 1024.
        {"smallest covering", Run("smooth", 1, 300, 300, {{512, 512}, {768, 768}}, 0, 0, Gpu(1516)), 512, 512,
         PairF(1, 1)},
        {"larger covering", Run("smooth", 1, 600, 500, {{512, 512}, {768, 768}}, 0, 0, Gpu(1516)), 768, 768,
         PairF(1, 1)},
        // Edge 768 removes 1024; 512 does not cover 664 x 464, so the listed search runs with 512 alone.
        {"edge removes", Run("smooth-v3", 1, 600, 400, {{512, 512}, {1024, 1024}}, 0, 0, Gpu(8192)), 512, 512,
         PairF(2, 1)},
        // Sizes too small for any overlap: a plain grid of the size instead of a failure.
        {"no layout", Run("smooth-v3", 1, 1000, 1000, {{60, 60}}, 0, -1, Host(65536, 0)), 60, 60,
         PairF(20, 20)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.width, c.width) << c.what;
        EXPECT_EQ(c.result.height, c.height) << c.what;
        EXPECT_EQ(c.result.grid.count, c.count) << c.what;
        EXPECT_EQ(c.result.grid.size, PairF(c.width, c.height)) << c.what;
    }
    EXPECT_TRUE(cases[3].result.warmUp);
    EXPECT_EQ(cases[0].result.grid.overlap, PairF(75, 75));
    EXPECT_EQ(cases[1].result.tiles, (std::vector<TileRect>{{0, 0, 512, 512}}));
    const TileRect last = cases[6].result.tiles.back();
    EXPECT_GE(last.x + last.width, 1064);
    EXPECT_GE(last.y + last.height, 1064);
}

TEST_F(TileSizeSelectionTest, MemoryRules) {
    const int64_t noImage = 0;
    EXPECT_EQ(TileSizeSelection::AvailableMemoryMB(3, 0, Gpu(2048), noImage), 3686);
    EXPECT_EQ(TileSizeSelection::AvailableMemoryMB(0, 0, Gpu(7168), noImage), 7096);
    DeviceMemoryInfo small = Gpu(2048);
    small.sharedTotal = 8192LL << 20;
    EXPECT_EQ(TileSizeSelection::AvailableMemoryMB(0, 0, small, noImage), 6082);  // 0.99 x min(10240, 6144)
    EXPECT_EQ(TileSizeSelection::AvailableMemoryMB(2, 0, small, noImage), 5529);  // 0.9 x min(10240, 6144)
    EXPECT_EQ(TileSizeSelection::AvailableMemoryMB(2, -1, Host(2000, 1000), 100LL << 20), 720);
    EXPECT_EQ(TileSizeSelection::AvailableMemoryMB(4, 0, Gpu(1024), noImage), 4096);
    EXPECT_EQ(GetPlatformName(1), "ONNXRuntime_CUDA");
    EXPECT_EQ(GetPlatformName(5), "Unknown");
    EXPECT_EQ(GetPlatformName(-1), "Unknown");

    LogCapture log;
    Result r = Run("smooth", 2, 1920, 1080, {}, 0, -2, small);
    EXPECT_TRUE(log.Contains("[ImageAI]Real ONNXRuntime NPU available memory for inference: "));
    EXPECT_FALSE(log.Contains("[tilesize_vram_map]"));  // the gpu table exists
    EXPECT_TRUE(r.warmUp == false);
}

TEST_F(TileSizeSelectionTest, UserTileSettings) {
    LogCapture log;
    // Without "style" nothing is touched or logged.
    ModelParams noStyle;
    noStyle.options = {{"scale", "x2"}};
    int32_t w = -7, h = -7;
    std::vector<TileRect> tiles{{1, 2, 3, 4}};
    TileInfo grid;
    bool warmUp = true;
    EXPECT_FALSE(TileSizeSelection::CalculateTileSize(noStyle, PairF(100, 100), {}, 0, -1, Host(100, 0), w, h,
                                                      tiles, grid, warmUp));
    EXPECT_EQ(w, -7);
    EXPECT_EQ(tiles.size(), 1u);
    EXPECT_TRUE(warmUp);
    EXPECT_TRUE(log.Messages().empty());

    // The getters record their defaults in the store.
    Run("smooth", 2, 1920, 1080, {}, 0, -1, Host(65536, 0));
    EXPECT_TRUE(store->Contains("ENABLE_FIXED_TILE_SIZE"));
    EXPECT_EQ(store->GetInt("MAXIMUM_TILE_SIZE", 0), -1);

    store->SetBool("ENABLE_FIXED_TILE_SIZE", true);
    store->SetInt("FIXED_TILE_WIDTH", 500);
    store->SetInt("FIXED_TILE_HEIGHT", 500);
    log.Clear();
    Result fixed = Run("smooth", 2, 1920, 1080, {}, 0, -1, Host(65536, 0));
    EXPECT_TRUE(log.Contains("[ImageAI]User has set the custom Tile Size: 500x500"));
    EXPECT_TRUE(log.Contains("[ImageAI]User custom tile size(500x500) Align to Tile Size(512x512)"));
    EXPECT_EQ(fixed.width, 512);
    EXPECT_EQ(fixed.grid.count, PairF(5, 3));
    EXPECT_EQ(fixed.grid.overlap, PairF(51, 51));

    // TensorRT looks the size up among the model's sizes: none listed, so the automatic choice.
    log.Clear();
    Run("smooth", 2, 1920, 1080, {}, 3, 0, Gpu(8192));
    EXPECT_TRUE(
        log.Contains("[ImageAI]User custom aligned tile size(512x512) Could not found in exist model "
                     "supported resolution list.",
                     LOGLEVEL_WARN));

    store->SetInt("FIXED_TILE_WIDTH", 31);
    log.Clear();
    Run("smooth", 2, 1920, 1080, {}, 0, -1, Host(65536, 0));
    EXPECT_FALSE(log.Contains("custom"));

    // A hand-edited size beyond the largest texture is clamped to it.
    store->SetInt("FIXED_TILE_WIDTH", 100000);
    EXPECT_TRUE(ReadFixedTileSize(w, h, 4096));
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 500);
    store->SetBool("ENABLE_FIXED_TILE_SIZE", false);

    // "MAXIMUM_TILE_SIZE" 384 caps the table's edge 768; 64 or less means no bound.
    store->SetInt("MAXIMUM_TILE_SIZE", 384);
    Result capped = Run("smooth-v3", 1, 1920, 1080, {}, 0, -1, Host(65536, 0));
    EXPECT_LE(capped.width, 384);
    EXPECT_LE(capped.height, 384);
    store->SetInt("MAXIMUM_TILE_SIZE", 64);
    Result free = Run("smooth-v3", 1, 1920, 1080, {}, 0, -1, Host(65536, 0));
    EXPECT_GT(free.width, 384);
    EXPECT_LE(free.width, 768);
    store->SetInt("MAXIMUM_TILE_SIZE", 1 << 20);
    int32_t maximum = 0;
    ReadMaximumTileSize(maximum);
    EXPECT_EQ(maximum, kDefaultMaxTextureSize);

    // Without a host store the defaults apply.
    SetHostCallbacks(nullptr);
    EXPECT_FALSE(ReadFixedTileSize(w, h));
    ReadMaximumTileSize(maximum);
    EXPECT_EQ(maximum, -1);
}

}  // namespace
