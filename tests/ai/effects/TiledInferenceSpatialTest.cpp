// Tiling checked with a model that looks at each pixel's neighbours: a tile that sees the wrong
// frame, a neighbour copied from the wrong place or a seam placed badly changes output bytes here,
// where the pixel-local models cannot tell.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/TileSizeSelection.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/TiledInference.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

using imageaitest::LogCapture;
using srtest::RandomImage;
using srtest::SrHost;

struct PlanCase {
    const char* name;
    int width, height;
    std::vector<TileRect> tiles;
};

class TiledInferenceSpatial : public ::testing::Test {
protected:
    void Load(int scale) { sr.Load("spatial", SrHost::RoomyHost(), "x" + std::to_string(scale)); }

    // Runs the tiles and compares with one whole-image run of the same model: exact where one tile
    // covers an output pixel, within one step where tiles overlap. Every pixel must be covered.
    // `ranTiles`, when given, receives the tiles the run used.
    void RunAndCompare(const PlanCase& c, int scale, std::vector<TileRect>* ranTiles = nullptr) {
        SCOPED_TRACE(c.name);
        const cv::Mat input =
            RandomImage(c.width, c.height, CV_8UC3, static_cast<unsigned>(c.width * 31 + c.height));
        cv::Mat output(c.height * scale, c.width * scale, CV_8UC3, cv::Scalar(128, 128, 128));
        TiledInference run(sr.host, enabled);
        ASSERT_TRUE(run.inference_full_image(cache, nullptr, input, output, scale, c.tiles));
        EXPECT_EQ(run.FailedTiles(), 0);
        if (ranTiles) *ranTiles = run.Tiles();
        const cv::Mat expected = srtest::WholeImageRun(sr.host, input, scale);
        ASSERT_FALSE(expected.empty());
        srtest::FailureImages images(c.name);
        images.Keep(output, expected);

        cv::Mat coverage(output.size(), CV_8UC1, cv::Scalar(0));
        for (const TileRect& t : run.Tiles()) {
            const cv::Rect area = cv::Rect(scale * t.x, scale * t.y, scale * t.width, scale * t.height) &
                                  cv::Rect(0, 0, output.cols, output.rows);
            coverage(area) += 1;
        }
        int seamPixels = 0;
        for (int y = 0; y < output.rows; ++y) {
            for (int x = 0; x < output.cols; ++x) {
                const uint8_t covered = coverage.at<uint8_t>(y, x);
                ASSERT_GE(covered, 1) << "not covered at " << x << "," << y;
                const cv::Vec3b got = output.at<cv::Vec3b>(y, x);
                const cv::Vec3b want = expected.at<cv::Vec3b>(y, x);
                for (int k = 0; k < 3; ++k) {
                    const int diff = std::abs(got[k] - want[k]);
                    if (covered == 1) {
                        ASSERT_EQ(diff, 0) << "one tile at " << x << "," << y << " of " << run.TileCount();
                    } else {
                        ASSERT_LE(diff, 1) << "seam at " << x << "," << y << " of " << run.TileCount();
                    }
                }
                if (covered > 1) ++seamPixels;
            }
        }
        if (run.TileCount() > 1) {
            EXPECT_GT(seamPixels, 0);
        }
    }

    SrHost sr;
    std::atomic<bool> enabled{true};
    std::shared_ptr<VideoAICache> cache = std::make_shared<VideoAICache>();
};

// The blending path as it was built before the one-pass blend: each tile's result converted to
// bytes, a weights plane from the ramps, the two merged into four channels, then BlendTile; over the
// grid the run chose (`framed`: tiles ran inside a 32-pixel frame of neighbours).
cv::Mat BlendInSeparatePasses(TiledInference& run, VideoAICache& cache, const cv::Mat& input, int scale,
                              bool framed) {
    constexpr int kFrame = 32;
    const std::vector<TileRect>& tiles = run.Tiles();
    int columns = 0;
    while (columns < static_cast<int>(tiles.size()) && tiles[static_cast<size_t>(columns)].y == tiles[0].y)
        ++columns;
    const int rows = static_cast<int>(tiles.size()) / columns;
    cv::Mat output(input.rows * scale, input.cols * scale, CV_8UC3, cv::Scalar(128, 128, 128));
    const int frame = framed ? kFrame : 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const TileRect& tile = tiles[static_cast<size_t>(r * columns + c)];
            const cv::Rect wanted(tile.x - frame, tile.y - frame, tile.width + 2 * frame,
                                  tile.height + 2 * frame);
            const cv::Rect inside = wanted & cv::Rect(0, 0, input.cols, input.rows);
            cv::Mat x;
            cv::copyMakeBorder(input(inside), x, inside.y - wanted.y, wanted.br().y - inside.br().y,
                               inside.x - wanted.x, wanted.br().x - inside.br().x,
                               cv::BORDER_REFLECT | cv::BORDER_ISOLATED);
            cv::Mat w(x.rows * scale, x.cols * scale, CV_8UC3);
            cache.inputPlanes.resize(3 * x.total());
            cache.outputPlanes.resize(3 * w.total());
            int64_t in = 0, infer = 0, out = 0;
            EXPECT_TRUE(run.InferTile(cache, x, w, in, infer, out));
            const cv::Mat result =
                w(cv::Rect(frame * scale, frame * scale, tile.width * scale, tile.height * scale));
            cv::Mat weights(result.size(), CV_8UC1, cv::Scalar(255));
            if (r > 0) {
                const TileRect& above = tiles[static_cast<size_t>((r - 1) * columns + c)];
                const std::vector<uint8_t> ramp =
                    TiledInference::RampWeights(scale * (above.y + above.height - tile.y));
                for (int i = 0; i < std::min<int>(static_cast<int>(ramp.size()), weights.rows); ++i)
                    weights.row(i).setTo(ramp[static_cast<size_t>(i)]);
            }
            if (c > 0) {
                const TileRect& before = tiles[static_cast<size_t>(r * columns + c - 1)];
                const std::vector<uint8_t> ramp =
                    TiledInference::RampWeights(scale * (before.x + before.width - tile.x));
                for (int y = 0; y < weights.rows; ++y) {
                    for (int i = 0; i < std::min<int>(static_cast<int>(ramp.size()), weights.cols); ++i)
                        weights.at<uint8_t>(y, i) =
                            std::min(weights.at<uint8_t>(y, i), ramp[static_cast<size_t>(i)]);
                }
            }
            cv::Mat joined(result.size(), CV_8UC4);
            const cv::Mat sources[2] = {result, weights};
            const int channelMap[8] = {0, 0, 1, 1, 2, 2, 3, 3};
            cv::mixChannels(sources, 2, &joined, 1, channelMap, 4);
            const int x0 = scale * tile.x;
            const int y0 = scale * tile.y;
            const int x1 = std::min(x0 + scale * tile.width, output.cols);
            const int y1 = std::min(y0 + scale * tile.height, output.rows);
            TiledInference::BlendTile(output, joined, cv::Rect(x0, y0, x1 - x0, y1 - y0),
                                      cv::Rect(0, 0, x1 - x0, y1 - y0));
        }
    }
    return output;
}

TEST_F(TiledInferenceSpatial, TheOnePassBlendGivesTheBytesOfTheSeparatePasses) {
    struct Case {
        PlanCase plan;
        int scale;
    };
    const std::vector<Case> cases = {
        {{"grid", 421, 333, {{0, 0, 160, 160}}}, 2},       {{"odd_grid", 257, 190, {{0, 0, 130, 130}}}, 2},
        {{"row_strip", 700, 90, {{0, 0, 160, 160}}}, 2},   {{"column_strip", 90, 700, {{0, 0, 160, 160}}}, 2},
        {{"larger_tile", 100, 80, {{0, 0, 368, 272}}}, 2}, {{"wide_grid", 1333, 517, {{0, 0, 296, 264}}}, 2},
        {{"x4_grid", 150, 110, {{0, 0, 112, 112}}}, 4},    {{"x4_odd_grid", 333, 251, {{0, 0, 168, 136}}}, 4},
    };
    int scale = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.plan.name);
        if (k.scale != scale) Load(scale = k.scale);
        const cv::Mat input = RandomImage(k.plan.width, k.plan.height, CV_8UC3, 5);
        cv::Mat output(input.rows * scale, input.cols * scale, CV_8UC3, cv::Scalar(128, 128, 128));
        TiledInference run(sr.host, enabled);
        ASSERT_TRUE(run.inference_full_image(cache, nullptr, input, output, scale, k.plan.tiles));
        // These plans all blend; their tiles ran framed when the run's tiles are the inner ones.
        const bool framed = run.Tiles().front().width == k.plan.tiles.front().width - 64;
        EXPECT_TRUE(framed);
        const cv::Mat expected = BlendInSeparatePasses(run, *cache, input, scale, framed);
        srtest::FailureImages images(std::string("one_pass_") + k.plan.name);
        images.Keep(output, expected);
        EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0) << run.TileCount() << " tiles";
    }
}

TEST_F(TiledInferenceSpatial, TheModelGivesThePredictedBytesForWholeImages) {
    for (int scale : {2, 4}) {
        Load(scale);
        const cv::Mat input = RandomImage(37, 29, CV_8UC3, 4);
        const cv::Mat whole = srtest::WholeImageRun(sr.host, input, scale);
        ASSERT_FALSE(whole.empty()) << scale;
        const cv::Mat predicted = srtest::PredictSpatial(input, scale);
        EXPECT_EQ(cv::norm(whole, predicted, cv::NORM_INF), 0.0) << scale;
        // The model does look at neighbours: a changed pixel changes the result next to it.
        cv::Mat changed = input.clone();
        changed.at<cv::Vec3b>(10, 10) = cv::Vec3b(255 - input.at<cv::Vec3b>(10, 10)[0], 0, 255);
        const cv::Mat after = srtest::PredictSpatial(changed, scale);
        EXPECT_NE(after.at<cv::Vec3b>(scale * 10, scale * 11),
                  predicted.at<cv::Vec3b>(scale * 10, scale * 11));
    }
}

TEST_F(TiledInferenceSpatial, TilesMatchTheWholeImageRunForManySizesAndPlans) {
    Load(2);
    const std::vector<PlanCase> cases = {
        // Framed and blended: a grid of 96-pixel inner tiles, then one with an odd size.
        {"grid", 421, 333, {{0, 0, 160, 160}}},
        {"odd_grid", 257, 190, {{0, 0, 130, 130}}},
        // Strips: one row of tiles, one column of tiles.
        {"row_strip", 700, 90, {{0, 0, 160, 160}}},
        {"column_strip", 90, 700, {{0, 0, 160, 160}}},
        // One framed tile larger than the image.
        {"larger_tile", 100, 80, {{0, 0, 368, 272}}},
        // Plain mode: an image smaller than its tile, a row of tiles 64 high, and 96-pixel tiles.
        {"smaller_than_tile", 50, 40, {{0, 0, 64, 64}}},
        {"plain_row", 200, 64, {{0, 0, 96, 64}, {80, 0, 96, 64}, {160, 0, 96, 64}}},
        {"plain_grid", 150, 120, {{0, 0, 96, 96}, {54, 0, 96, 96}, {0, 24, 96, 96}, {54, 24, 96, 96}}},
    };
    for (const PlanCase& c : cases) RunAndCompare(c, 2);
}

TEST_F(TiledInferenceSpatial, FourTimesTilesMatchTheWholeImageRun) {
    Load(4);
    RunAndCompare({"x4_grid", 150, 110, {{0, 0, 112, 112}}}, 4);
    RunAndCompare({"x4_plain", 90, 60, {{0, 0, 48, 48}, {40, 0, 48, 48}, {0, 12, 48, 48}, {40, 12, 48, 48}}},
                  4);
}

TEST_F(TiledInferenceSpatial, ThePlanOfSixtyFourPixelTilesRunsAtFourTimes) {
    Load(4);
    ModelParams params;
    params.category = "super_resolution";
    params.options = {{"style", "spatial"}, {"scale", "x4"}};
    int32_t tileW = 64;
    int32_t tileH = 64;
    std::vector<TileRect> tiles;
    TileInfo info;
    bool warmUp = false;
    ASSERT_TRUE(TileSizeSelection::CalculateTileSize(params, PairF(400, 300), {{64, 64}}, 0, -1,
                                                     SrHost::RoomyHost(), tileW, tileH, tiles, info, warmUp));
    ASSERT_EQ(tileW, 64);
    ASSERT_FALSE(tiles.empty());
    // The plan is laid over the padded image: its last column and row start beyond the picture.
    ASSERT_GE(tiles.back().x, 400);
    ASSERT_GE(tiles.back().y, 300);

    LogCapture log;
    const cv::Mat input = RandomImage(400, 300, CV_8UC3, 64);
    cv::Mat output(1200, 1600, CV_8UC3, cv::Scalar(0, 0, 0));
    TiledInference run(sr.host, enabled);
    ASSERT_TRUE(run.inference_full_image(cache, nullptr, input, output, 4, tiles))
        << ::testing::PrintToString(log.Messages(LOGLEVEL_ERROR));
    EXPECT_EQ(log.Count("", LOGLEVEL_ERROR), 0);
    EXPECT_EQ(run.FailedTiles(), 0);
    for (const TileRect& t : run.Tiles()) {
        EXPECT_LT(t.x, 400);
        EXPECT_LT(t.y, 300);
    }
    EXPECT_EQ(run.Tiles().back().x + 64, 400);
    EXPECT_EQ(run.Tiles().back().y + 64, 300);
    const cv::Mat expected = srtest::WholeImageRun(sr.host, input, 4);
    srtest::FailureImages images("plan_x4_edge64");
    images.Keep(output, expected);
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
}

TEST(FailureImages, APassingComparisonWritesNothing) {
    const cv::Mat a(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    const cv::Mat b(4, 4, CV_8UC3, cv::Scalar(1, 2, 4));  // within a test's tolerance of one
    std::string folder;
    {
        srtest::FailureImages images("tolerated");
        images.Keep(a, b);
        folder = images.Folder();
        std::filesystem::remove_all(folder);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    // The images go to the test's own temporary folder, never into the build tree.
    EXPECT_EQ(folder.rfind(::testing::TempDir(), 0), 0u) << folder;
    EXPECT_NE(folder.find("FailureImages_APassingComparisonWritesNothing"), std::string::npos) << folder;
    srtest::FailureImages written("forced");
    written.Keep(a, b);
    ASSERT_TRUE(written.Write());
    EXPECT_TRUE(std::filesystem::exists(folder + "/forced_actual.png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/forced_expected.png"));
    std::filesystem::remove_all(folder);
}

}  // namespace

// A plan is laid over the padded picture, without the frame each tile carries. Its grid is kept:
// the inner tiles grow (never past the planned tile) until the plan's columns and rows cover the
// picture, rather than a column or row being added that mostly repeats its neighbour.
TEST_F(TiledInferenceSpatial, APlanOverThePaddedPictureRunsItsOwnGridOfFramedTiles) {
    auto grid = [](int tile, int overlap, int paddedW, int paddedH) {
        std::vector<TileRect> tiles;
        for (int y = 0; y < paddedH; y += tile - overlap)
            for (int x = 0; x < paddedW; x += tile - overlap) tiles.push_back(TileRect{x, y, tile, tile});
        return tiles;
    };
    struct Case {
        PlanCase plan;
        int scale;
        int tiles;      // model runs: the plan's columns and rows inside the picture
        int innerWidth; // grown from the planned tile less its frame
    };
    const std::vector<Case> cases = {
        // Planned 256 (inner 192): three columns of 192 fall short of 600, so they grow to 224.
        {{"plan_x2_wide", 600, 300, grid(256, 25, 664, 364)}, 2, 6, 224},
        // Planned 160 (inner 96) at four times: three columns and two rows, grown to 112.
        {{"plan_x4", 300, 200, grid(160, 16, 364, 264)}, 4, 6, 112},
    };
    int scale = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.plan.name);
        if (k.scale != scale) Load(scale = k.scale);
        std::vector<TileRect> tiles;
        RunAndCompare(k.plan, k.scale, &tiles);
        ASSERT_EQ(static_cast<int>(tiles.size()), k.tiles);
        EXPECT_EQ(tiles.front().width, k.innerWidth);
        EXPECT_LE(tiles.front().height, k.plan.tiles.front().height);
        EXPECT_EQ(tiles.back().x + tiles.back().width, k.plan.width);
        EXPECT_EQ(tiles.back().y + tiles.back().height, k.plan.height);
    }
}
