// The tiled pass over a model whose last depth-to-space the host runs itself: the blend reads the
// model's packed output and must give the bytes the model's own rearrangement would have given.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/DepthToSpaceTail.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/TiledInference.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

DepthToSpaceTail MakeTail(int block, bool columnRowDepth, float low, float high) {
    DepthToSpaceTail tail;
    tail.block = block;
    tail.columnRowDepth = columnRowDepth;
    tail.low = low;
    tail.high = high;
    return tail;
}

TEST(TiledInferencePackedRules, PackedBlendGivesTheBytesOfUnpackingThenBlending) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int block;
        bool crd;
        float low, high;
        int modelW, modelH, sourceX, sourceY, rowOverlap, columnOverlap, clipW, clipH;
    };
    // Both channel orders, blocks 2 to 4, with and without a clamp (one narrower than the bytes'
    // range), sources starting on and off a block's first row and column, ramps and edge clipping.
    const Case cases[] = {
        {"x4_crd_framed", 4, true, 0.0f, 1.0f, 100, 90, 128, 128, 0, 0, 0, 0},
        {"x4_crd_ramps", 4, true, 0.0f, 1.0f, 101, 97, 128, 128, 72, 100, 0, 0},
        {"x2_dcr_unclamped", 2, false, -kInf, kInf, 120, 90, 64, 64, 30, 0, 11, 0},
        {"x3_crd_odd_offsets", 3, true, 0.2f, 0.8f, 41, 37, 7, 5, 0, 40, 0, 9},
        {"x4_dcr_unaligned", 4, false, 0.0f, 1.0f, 33, 29, 3, 6, 20, 20, 5, 5},
    };
    cv::RNG rng(4);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DepthToSpaceTail tail = MakeTail(k.block, k.crd, k.low, k.high);
        const size_t values = static_cast<size_t>(3 * k.block * k.block * k.modelW * k.modelH);
        std::vector<float> packed(values);
        for (float& v : packed) v = static_cast<float>(rng.uniform(-0.2, 1.2));
        packed[3] = std::nanf("");
        std::vector<float> planes(values);
        tail.Unpack(packed.data(), 3, k.modelW, k.modelH, planes.data());

        const int planeW = k.modelW * k.block;
        const int planeH = k.modelH * k.block;
        const int tileW = planeW - 2 * k.sourceX;
        const int tileH = planeH - 2 * k.sourceY;
        cv::Mat before(tileH + 9, tileW + 6, CV_8UC3);
        rng.fill(before, cv::RNG::UNIFORM, 0, 256);
        const cv::Rect destination(4, 7, tileW - k.clipW, tileH - k.clipH);
        const std::vector<uint8_t> rowWeights = TiledInference::RampWeights(k.rowOverlap);
        const std::vector<uint8_t> columnWeights = TiledInference::RampWeights(k.columnOverlap);
        cv::Mat expected = before.clone();
        TiledInference::BlendPlanes(expected, planes.data(), planeW, planeH, k.sourceX, k.sourceY, destination,
                                    rowWeights, columnWeights);
        cv::Mat fused = before.clone();
        TiledInference::BlendPackedPlanes(fused, packed.data(), tail, k.modelW, k.modelH, k.sourceX, k.sourceY,
                                          destination, rowWeights, columnWeights);
        EXPECT_EQ(cv::norm(expected, fused, cv::NORM_INF), 0.0);
        EXPECT_GT(cv::norm(before, fused, cv::NORM_INF), 0.0);
    }
}

// The shipped x4 model as it is (the host runs its last depth-to-space itself) and behind an
// Identity (the runtime runs the whole model): one network, two ways to its bytes.
const char* const kCatalogue = R"({
  "arguments": {"options": ["style", "scale"], "style": ["copy", "whole"], "scale": ["x4"]},
  "models": {"copy_x4": ["sr_x4_copy", "1"], "whole_x4": ["sr_x4_whole", "2"]}
})";

class ShippedPackedPass : public ::testing::Test {
protected:
    ShippedPackedPass() {
        host.LoadInferenceLibraries({0});
        host.InitModels({{"super_resolution",
                          {"super_resolution", 0, std::make_shared<imageaitest::TestCatalogue>(kCatalogue)}}});
    }

    void Load(const std::string& style) {
        ModelParams params;
        params.category = "super_resolution";
        params.options = {{"style", style}, {"scale", "x4"}};
        ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), -1, srtest::SrHost::RoomyHost(), false);
        ASSERT_FALSE(key.IsEmpty());
        auto source =
            std::make_shared<ModelSource>(key, host.GetModelInfo("super_resolution")->requestModel(key.name));
        ASSERT_TRUE(host.LoadModel(source)) << host.GetLastMessage();
    }

    cv::Mat Run(const cv::Mat& input, const std::vector<TileRect>& tiles, int* tileCount = nullptr) {
        cv::Mat output(input.rows * 4, input.cols * 4, CV_8UC3, cv::Scalar(128, 128, 128));
        TiledInference run(host, enabled);
        EXPECT_TRUE(run.inference_full_image(cache, nullptr, input, output, 4, tiles));
        EXPECT_EQ(run.FailedTiles(), 0);
        if (tileCount != nullptr) *tileCount = run.TileCount();
        return output;
    }

    ImageAI host{PM_TEST_BIN_DIR};
    std::atomic<bool> enabled{true};
    std::shared_ptr<VideoAICache> cache = std::make_shared<VideoAICache>();
};

TEST_F(ShippedPackedPass, HostRearrangesOnlyWhereTheModelEndsInDepthToSpace) {
    Load("copy");
    const std::shared_ptr<const DepthToSpaceTail> tail = host.GetOutputTail();
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->block, 4);
    EXPECT_TRUE(tail->columnRowDepth);
    EXPECT_EQ(tail->low, 0.0f);
    EXPECT_EQ(tail->high, 1.0f);
    Load("whole");
    EXPECT_EQ(host.GetOutputTail(), nullptr);
    host.ReleaseModel();
    EXPECT_EQ(host.GetOutputTail(), nullptr);
}

TEST_F(ShippedPackedPass, PassGivesTheBytesOfTheWholeModel) {
    // A real photograph (tiled twice), so the model's output covers its whole range, clamp included.
    const cv::Mat photo = cv::imread(PM_TEST_DATA_DIR "/sr_validation/LadyBird_hr.png");
    ASSERT_FALSE(photo.empty());
    cv::Mat picture;
    cv::repeat(photo, 2, 2, picture);
    struct Case {
        const char* name;
        cv::Rect crop;
        std::vector<TileRect> tiles;
        int tileCount;
    };
    // One framed tile, a framed grid with ramps both ways, an odd-sized grid, and a picture too small
    // to blend (the plain path, where the host rearranges into the model's own layout). The grids
    // are a few tiles each way: every tile is two runs of the shipped x4 network.
    const std::vector<Case> cases = {
        {"one_tile", cv::Rect(3, 5, 200, 150), {{0, 0, 264, 216}}, 1},
        {"grid", cv::Rect(0, 0, 256, 192), {{0, 0, 160, 144}}, 0},
        {"odd_grid", cv::Rect(11, 17, 251, 171), {{0, 0, 168, 136}}, 0},
        {"plain", cv::Rect(40, 60, 50, 40), {{0, 0, 56, 48}}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const cv::Mat input = picture(k.crop).clone();
        Load("copy");
        ASSERT_NE(host.GetOutputTail(), nullptr);
        int tiles = 0;
        const cv::Mat packed = Run(input, k.tiles, &tiles);
        if (k.tileCount > 0) {
            EXPECT_EQ(tiles, k.tileCount);
        } else {
            EXPECT_GT(tiles, 3);
        }
        Load("whole");
        const cv::Mat whole = Run(input, k.tiles);
        srtest::FailureImages images(std::string("packed_") + k.name);
        images.Keep(packed, whole);
        EXPECT_EQ(cv::norm(packed, whole, cv::NORM_INF), 0.0);
        // A real enlargement, not a flat picture both ways.
        cv::Scalar mean, deviation;
        cv::meanStdDev(whole, mean, deviation);
        EXPECT_GT(deviation[1], 10.0);
    }
}

}  // namespace
