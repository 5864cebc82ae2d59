#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/inference/imageai/RowPool.h"
#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/TiledInference.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"
#include "tests/support/ThreadStates.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

using imageaitest::LogCapture;
using srtest::PredictInvert;
using srtest::RandomImage;

// The test host with its image runs under the test's control: `beforeRun(n)` is called before the
// n-th image run (from 1) and a false return fails that run, as an engine error would. With
// `concurrent` it passes on the engine's taking runs at once, and counts the runs in flight; the
// first `meeting` runs each wait (at most a minute) until that many have been in flight together.
class ScriptedHost : public IImageAI {
public:
    explicit ScriptedHost(ImageAI& host) : inner(host) {}
    std::function<bool(int)> beforeRun;
    std::atomic<int> runs{0};
    bool concurrent = false;
    int meeting = 0;
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    // Runs that found the meeting's count in flight (false: the wait ran out).
    std::atomic<int> met{0};

    void LoadInferenceLibraries(std::vector<int> platforms) override { inner.LoadInferenceLibraries(platforms); }
    void InitModels(const std::map<std::string, ModelCategoryInfo>& categories) override {
        inner.InitModels(categories);
    }
    std::shared_ptr<ModelInfo> GetModelInfo(const std::string& category) override {
        return inner.GetModelInfo(category);
    }
    std::vector<std::string> GetCategories() override { return inner.GetCategories(); }
    std::vector<std::string> GetOptionNames(const std::string& category) override {
        return inner.GetOptionNames(category);
    }
    std::vector<std::string> GetCategoryOptions(const std::string& category, const std::string& option) override {
        return inner.GetCategoryOptions(category, option);
    }
    int FindOptionIndex(const std::string& category, const std::string& option, const std::string& value) override {
        return inner.FindOptionIndex(category, option, value);
    }
    bool HasOption(const std::string& category, const std::string& option, const std::string& value) override {
        return inner.HasOption(category, option, value);
    }
    std::shared_ptr<const std::vector<ModelParams>> GetCategory(const std::string& category) override {
        return inner.GetCategory(category);
    }
    bool IsModelListed(const ModelParams& params) override { return inner.IsModelListed(params); }
    bool IsModelUsable(const ModelKey& key) override { return inner.IsModelUsable(key); }
    ModelKey MakeModelKey(std::shared_ptr<InputSizeChooser> effect, const ModelParams& params,
                          const PairF& requestedSize, int device, const DeviceMemoryInfo& memory,
                          bool flag) override {
        return inner.MakeModelKey(std::move(effect), params, requestedSize, device, memory, flag);
    }
    ModelKey GetLoadedModel(int* platform) override { return inner.GetLoadedModel(platform); }
    bool DoInferenceDetect(int width, int height, const float* input, float** output, uint64_t* count,
                           uint64_t* dim1, uint64_t* dim2) override {
        return inner.DoInferenceDetect(width, height, input, output, count, dim1, dim2);
    }
    bool DoInferenceImage(int width, int height, const float* input, const int64_t* shapes, int outWidth,
                          int outHeight, float* output) override {
        const int run = ++runs;
        struct InFlight {
            InFlight(ScriptedHost& host, int run) : host(host) {
                std::unique_lock<std::mutex> lock(host.mutex);
                const int now = ++host.inFlight;
                host.mostInFlight = std::max(host.mostInFlight.load(), now);
                // Latched: a run of the meeting that leaves does not hide it from the others.
                if (now >= host.meeting) host.gathered = true;
                host.changed.notify_all();
                if (run <= host.meeting &&
                    host.changed.wait_for(lock, std::chrono::minutes(1), [&] { return host.gathered; }))
                    ++host.met;
            }
            ~InFlight() {
                std::lock_guard<std::mutex> lock(host.mutex);
                --host.inFlight;
                host.changed.notify_all();
            }
            ScriptedHost& host;
        } inFlightNow(*this, run);
        if (beforeRun && !beforeRun(run)) return false;
        return inner.DoInferenceImage(width, height, input, shapes, outWidth, outHeight, output);
    }
    bool ConcurrentImageRuns() override { return concurrent && inner.ConcurrentImageRuns(); }
    std::shared_ptr<const DepthToSpaceTail> GetOutputTail() override { return inner.GetOutputTail(); }
    int GetInputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) override {
        return inner.GetInputShape(index, d0, d1, d2, d3, d4);
    }
    int GetOutputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) override {
        return inner.GetOutputShape(index, d0, d1, d2, d3, d4);
    }
    std::shared_ptr<VideoAICache> LockCache() override { return inner.LockCache(); }
    void UnlockCache() override { inner.UnlockCache(); }
    void ClearCache() override { inner.ClearCache(); }

private:
    ImageAI& inner;
    std::mutex mutex;
    std::condition_variable changed;
    bool gathered = false;  // under `mutex`
};

// What a window pass over `layout` must give when the windows listed in `failed` (row by row, from 0)
// fail: the "invert" model's bytes, and over a failed window's share (seam to seam) the bicubic
// enlargement of that window, cut as the pass cuts it. The invert model's reach is 0, so each window
// writes its own part, split in the middle of every overlap.
cv::Mat ExpectedWindows(const cv::Mat& input, const TileLayout& layout, const std::set<int>& failed) {
    cv::Mat expected = PredictInvert(input);
    std::vector<int> xs;
    std::vector<int> ys;
    for (const TileRect& tile : layout.tiles) {
        if (tile.y == 0) xs.push_back(tile.x);
        if (tile.x == 0) ys.push_back(tile.y);
    }
    auto seams = [](const std::vector<int>& starts, int window, int extent) {
        std::vector<int> cuts{0};
        for (size_t i = 1; i < starts.size(); ++i) cuts.push_back((starts[i] + starts[i - 1] + window) / 2);
        cuts.push_back(extent);
        return cuts;
    };
    const std::vector<int> cutsX = seams(xs, layout.tileWidth, input.cols);
    const std::vector<int> cutsY = seams(ys, layout.tileHeight, input.rows);
    for (int index : failed) {
        const size_t c = static_cast<size_t>(index) % xs.size();
        const size_t r = static_cast<size_t>(index) / xs.size();
        cv::Mat enlarged;
        cv::resize(input(cv::Rect(xs[c], ys[r], layout.tileWidth, layout.tileHeight)), enlarged,
                   cv::Size(2 * layout.tileWidth, 2 * layout.tileHeight), 0, 0, cv::INTER_CUBIC);
        const cv::Rect share(2 * cutsX[c], 2 * cutsY[r], 2 * (cutsX[c + 1] - cutsX[c]), 2 * (cutsY[r + 1] - cutsY[r]));
        enlarged(share - cv::Point(2 * xs[c], 2 * ys[r])).copyTo(expected(share));
    }
    return expected;
}

class TiledInferenceRun : public ::testing::Test {
protected:
    void SetUp() override { sr.Load("invert"); }

    // Runs the loaded model over `input` with the given tile list; the output starts mid-grey.
    bool Run(const cv::Mat& input, const std::vector<TileRect>& tiles, cv::Mat& output, int scale = 2,
             TiledInference::Progress progress = nullptr, bool warmUp = false) {
        output = cv::Mat(input.rows * scale, input.cols * scale, CV_8UC3, cv::Scalar(128, 128, 128));
        run = std::make_unique<TiledInference>(sr.host, enabled, warmUp);
        return run->inference_full_image(cache, std::move(progress), input, output, scale, tiles);
    }

    srtest::SrHost sr;
    std::atomic<bool> enabled{true};
    std::shared_ptr<VideoAICache> cache = std::make_shared<VideoAICache>();
    std::unique_ptr<TiledInference> run;
};

int ProcessThreads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST(TiledInferenceRules, TheThreadSettingReachesTheEngineAtTheNextLoad) {
    srtest::HostSettings settings;
    CJsonConfigurations* store = &settings.Store();
    {
        srtest::SrHost sr;
        LogCapture log;
        // One thread: the runtime makes no workers for the session.
        store->SetInt("INFERENCE_THREAD_COUNT", 1);
        sr.Load("invert");
        const int single = ProcessThreads();
        EXPECT_TRUE(
            log.Contains("[ImageAI]LoadModel session options: device -1, CPU threads 1 "
                         "(INFERENCE_THREAD_COUNT), idle threads sleep"));
        // Another model loads with three in all: two image runs at once, each computing in the
        // session's pool beside its one worker.
        store->SetInt("INFERENCE_THREAD_COUNT", 3);
        sr.Load("smooth");
        EXPECT_EQ(ProcessThreads() - single, 1);
        EXPECT_TRUE(
            log.Contains("CPU threads 3 (INFERENCE_THREAD_COUNT), idle threads sleep; 2 image run(s) at once "
                         "of 2 intra-op thread(s)"));
        EXPECT_TRUE(sr.host.ConcurrentImageRuns());
        // Without the key (0): every usable CPU.
        store->SetInt("INFERENCE_THREAD_COUNT", 0);
        sr.Load("invert");
        EXPECT_TRUE(log.Contains("(every usable CPU)"));
    }
}

// INFERENCE_KEPT_MODELS keeps models set up beside the loaded one: loading a kept model again makes
// no session (its pool's workers stay the same threads), it runs as before, the one kept longest
// goes beyond the limit, and a release ends them all (their pools' workers end). Without the
// setting each load releases the model before.
TEST(TiledInferenceRules, KeptModelsStaySetUpUntilTheRelease) {
    srtest::HostSettings settings;
    CJsonConfigurations* store = &settings.Store();
    store->SetInt("INFERENCE_THREAD_COUNT", 4);  // a pool of three: two workers a session
    {
        srtest::SrHost sr;
        const int none = ProcessThreads();
        store->SetInt("INFERENCE_KEPT_MODELS", 1);
        LogCapture log;
        sr.Load("invert");
        EXPECT_EQ(ProcessThreads() - none, 2);
        sr.Load("smooth");
        EXPECT_EQ(ProcessThreads() - none, 4) << "the invert model's session did not stay";
        EXPECT_TRUE(log.Contains("[ImageAI]Model invert_x2 stays set up beside the next one"));
        const std::set<std::string> twoSessions = testsupport::ThreadIds();
        sr.Load("invert");
        EXPECT_TRUE(log.Contains(
            "LoadModel Successfully (set up already): Platform:ONNXRuntime, Device:-1, Name:invert_x2"));
        EXPECT_EQ(testsupport::ThreadIds(), twoSessions) << "a session was made again";
        const cv::Mat input = RandomImage(24, 16, CV_8UC3, 5);
        EXPECT_EQ(cv::norm(srtest::WholeImageRun(sr.host, input, 2), PredictInvert(input), cv::NORM_INF),
                  0.0);
        // A third model: the one kept longest (smooth) goes, invert stays beside it.
        sr.Load("spatial");
        EXPECT_EQ(ProcessThreads() - none, 4);
        EXPECT_TRUE(log.Contains("[ImageAI]ReleaseModel (kept) smooth_x2"));
        sr.host.ReleaseModel();
        EXPECT_EQ(ProcessThreads(), none) << "a kept session outlived the release";
        // Without the setting the loaded model goes before the next one loads.
        store->SetInt("INFERENCE_KEPT_MODELS", 0);
        sr.Load("invert");
        sr.Load("smooth");
        EXPECT_EQ(ProcessThreads() - none, 2);
        sr.host.ReleaseModel();
    }
    store->SetInt("INFERENCE_THREAD_COUNT", 0);
}

// INFERENCE_RUNS_AT_ONCE 1 keeps an engine that takes runs at once to one run at a time (read at
// every run), so a pass asked for two windows at once runs them one after the other; 0 lets the
// engine decide again.
TEST(TiledInferenceRules, TheRunsAtOnceSettingKeepsImageRunsOneAtATime) {
    srtest::HostSettings settings;
    CJsonConfigurations* store = &settings.Store();
    {
        srtest::SrHost sr;
        sr.Load("invert");
        EXPECT_TRUE(sr.host.ConcurrentImageRuns());
        const cv::Mat input = RandomImage(430, 310, CV_8UC3, 25);
        const TileLayout layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, 160, 128);
        std::atomic<bool> enabled{true};
        auto cache = std::make_shared<VideoAICache>();
        for (const int setting : {1, 0}) {
            SCOPED_TRACE(setting);
            store->SetInt("INFERENCE_RUNS_AT_ONCE", setting);
            EXPECT_EQ(sr.host.ConcurrentImageRuns(), setting == 0);
            ScriptedHost scripted(sr.host);
            scripted.concurrent = true;
            scripted.meeting = setting == 0 ? 2 : 0;
            cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
            TiledInference pass(scripted, enabled);
            pass.SetRunsAtOnce(2);
            ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
            EXPECT_EQ(scripted.mostInFlight.load(), setting == 0 ? 2 : 1);
            EXPECT_EQ(cv::norm(output, PredictInvert(input), cv::NORM_INF), 0.0);
        }
    }
}

TEST(TiledInferenceRules, InvertTableStaysWithinOneOfTheExactInverse) {
    // The model computes 1 - x in float, so the rounded byte may lie one step from the exact inverse.
    for (int v = 0; v < 256; ++v) {
        const int got = srtest::InvertTable()[static_cast<size_t>(v)];
        EXPECT_TRUE(got == 255 - v || got == 254 - v) << v << " -> " << got;
    }
}

TEST(TiledInferenceRules, OverlapRangeFollowsTheInnerTileSize) {
    struct Case {
        int w, h, lower, upper;
    };
    for (const Case& c : {Case{300, 500, 30, 100}, Case{320, 320, 32, 102}, Case{321, 400, 27, 97},
                          Case{400, 710, 27, 98}, Case{40, 40, 4, 74}}) {
        int lower = 0;
        int upper = 0;
        TiledInference::OverlapRange(c.w, c.h, lower, upper);
        EXPECT_EQ(lower, c.lower) << c.w << "x" << c.h;
        EXPECT_EQ(upper, c.upper) << c.w << "x" << c.h;
    }
}

TEST(TiledInferenceRules, RampRisesFromZeroAlongAGammaCurve) {
    const std::vector<uint8_t> ramp = TiledInference::RampWeights(4);
    ASSERT_EQ(ramp.size(), 4u);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[1], 136);  // 255 * 0.25^(1/2.2) = 135.9
    EXPECT_EQ(ramp[2], 186);
    EXPECT_EQ(ramp[3], 224);
    EXPECT_TRUE(TiledInference::RampWeights(0).empty());
    EXPECT_TRUE(TiledInference::RampWeights(-3).empty());
}

TEST(TiledInferenceRules, TileInfoCountsTheLastRowAndTheOverlaps) {
    const std::vector<TileRect> tiles = {{0, 0, 100, 80},  {90, 0, 100, 80},  {180, 0, 100, 80},
                                         {0, 70, 100, 80}, {90, 70, 100, 80}, {180, 70, 100, 80}};
    const TileInfo info = TiledInference::ComputeTileInfo(tiles);
    EXPECT_EQ(info.count.x.ToInt(), 3);
    EXPECT_EQ(info.count.y.ToInt(), 2);
    EXPECT_EQ(info.size.x.ToInt(), 100);
    EXPECT_EQ(info.size.y.ToInt(), 80);
    EXPECT_EQ(info.overlap.x.ToInt(), 10);
    EXPECT_EQ(info.overlap.y.ToInt(), 10);
    const TileInfo empty = TiledInference::ComputeTileInfo({});
    EXPECT_EQ(empty.count.x.ToInt(), 0);
}

TEST(TiledInferenceRules, BlendCopiesFullWeightAndMixesTheRest) {
    cv::Mat output(2, 3, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::Mat tile(2, 2, CV_8UC4);
    tile.at<cv::Vec4b>(0, 0) = {200, 10, 0, 255};
    tile.at<cv::Vec4b>(0, 1) = {200, 10, 0, 0};
    tile.at<cv::Vec4b>(1, 0) = {200, 10, 0, 51};  // a = 0.2
    tile.at<cv::Vec4b>(1, 1) = {200, 10, 0, 128};
    // The rectangle reaches past the output: only what lies inside both is written.
    TiledInference::BlendTile(output, tile, cv::Rect(1, 0, 5, 5), cv::Rect(0, 0, 2, 2));
    EXPECT_EQ(output.at<cv::Vec3b>(0, 0), cv::Vec3b(100, 100, 100));
    EXPECT_EQ(output.at<cv::Vec3b>(0, 1), cv::Vec3b(200, 10, 0));
    EXPECT_EQ(output.at<cv::Vec3b>(0, 2), cv::Vec3b(100, 100, 100));
    EXPECT_EQ(output.at<cv::Vec3b>(1, 1), cv::Vec3b(120, 82, 80));
    // a = 128/255: 150.2, 54.8 and 49.8, rounded.
    EXPECT_EQ(output.at<cv::Vec3b>(1, 2), cv::Vec3b(150, 55, 50));
}

// Every mix of a tile byte into an output byte is the nearest byte to the exact weighted mean
// (tile * w + output * (255 - w)) / 255, computed here in double apart from the blend: truncating it
// left the overlaps half a step dark on average. Every weight, every tile byte, output bytes in steps.
TEST(TiledInferenceRules, BlendMixesToTheNearestByte) {
    std::vector<int> outs;
    for (int o = 0; o < 256; o += 3) outs.push_back(o);
    outs.push_back(255);
    const int columns = 256 * static_cast<int>(outs.size());
    cv::Mat tile(256, columns, CV_8UC4);
    cv::Mat output(256, columns, CV_8UC3);
    for (int w = 0; w < 256; ++w) {
        for (int c = 0; c < columns; ++c) {
            const uint8_t in = static_cast<uint8_t>(c % 256);
            const uint8_t out = static_cast<uint8_t>(outs[static_cast<size_t>(c / 256)]);
            tile.at<cv::Vec4b>(w, c) =
                cv::Vec4b(in, static_cast<uint8_t>(255 - in), in, static_cast<uint8_t>(w));
            output.at<cv::Vec3b>(w, c) = cv::Vec3b(out, out, static_cast<uint8_t>(255 - out));
        }
    }
    const cv::Mat before = output.clone();
    RowPool pool(4);
    TiledInference::BlendTile(output, tile, cv::Rect(0, 0, columns, 256), cv::Rect(0, 0, columns, 256),
                              &pool);
    double bias = 0;
    for (int w = 0; w < 256; ++w) {
        for (int c = 0; c < columns; ++c) {
            for (int k = 0; k < 3; ++k) {
                const double exact = (tile.at<cv::Vec4b>(w, c)[k] * static_cast<double>(w) +
                                      before.at<cv::Vec3b>(w, c)[k] * static_cast<double>(255 - w)) /
                                     255.0;
                const int got = output.at<cv::Vec3b>(w, c)[k];
                ASSERT_EQ(got, std::lround(exact))
                    << "weight " << w << ", tile " << int(tile.at<cv::Vec4b>(w, c)[k]) << ", output "
                    << int(before.at<cv::Vec3b>(w, c)[k]);
                bias += got - exact;
            }
        }
    }
    EXPECT_LT(std::abs(bias / (256.0 * columns * 3)), 0.01);
    // Without a pool (OpenMP) the same bytes.
    cv::Mat again = before.clone();
    TiledInference::BlendTile(again, tile, cv::Rect(0, 0, columns, 256), cv::Rect(0, 0, columns, 256));
    EXPECT_EQ(cv::norm(again, output, cv::NORM_INF), 0.0);
}

// The blend as it was done in separate passes: planes to bytes, a weights plane, the two joined,
// then BlendTile. The fused pass must give exactly these bytes.
void BlendInSeparatePasses(cv::Mat& output, const std::vector<float>& planes, int planeW, int planeH,
                           int offset, const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                           const std::vector<uint8_t>& columnWeights) {
    cv::Mat bytes(planeH, planeW, CV_8UC3);
    ConvertChwToHwc(3, static_cast<size_t>(planeW), static_cast<size_t>(planeH), planes.data(),
                    bytes.ptr<uint8_t>(), 255.0);
    const cv::Mat result = bytes(cv::Rect(offset, offset, planeW - 2 * offset, planeH - 2 * offset));
    cv::Mat weights(result.size(), CV_8UC1, cv::Scalar(255));
    for (int i = 0; i < std::min<int>(static_cast<int>(rowWeights.size()), weights.rows); ++i)
        weights.row(i).setTo(rowWeights[static_cast<size_t>(i)]);
    for (int y = 0; y < weights.rows; ++y) {
        for (int i = 0; i < std::min<int>(static_cast<int>(columnWeights.size()), weights.cols); ++i)
            weights.at<uint8_t>(y, i) =
                std::min(weights.at<uint8_t>(y, i), columnWeights[static_cast<size_t>(i)]);
    }
    cv::Mat joined(result.size(), CV_8UC4);
    const cv::Mat sources[2] = {result, weights};
    const int channelMap[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    cv::mixChannels(sources, 2, &joined, 1, channelMap, 4);
    TiledInference::BlendTile(output, joined, destination,
                              cv::Rect(0, 0, destination.width, destination.height));
}

TEST(TiledInferenceRules, FusedBlendGivesTheBytesOfTheSeparatePasses) {
    struct Case {
        int tileW, tileH, offset, rowOverlap, columnOverlap, destX, destY, clipW, clipH;
    };
    // Framed and unframed tiles, with and without ramps, ramps longer than the tile, and tiles cut
    // by the output's edge; sizes odd and even, above and below the converters' parallel limit.
    const Case cases[] = {{64, 48, 0, 0, 0, 0, 0, 0, 0},      {128, 96, 16, 20, 0, 10, 30, 0, 0},
                          {300, 280, 64, 0, 57, 40, 0, 0, 0}, {513, 301, 32, 140, 90, 7, 11, 0, 0},
                          {40, 40, 8, 60, 70, 0, 0, 0, 0},    {520, 400, 128, 200, 160, 100, 60, 37, 21}};
    cv::RNG rng(72);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.tileW << "x" << k.tileH << " offset " << k.offset);
        const int planeW = k.tileW + 2 * k.offset;
        const int planeH = k.tileH + 2 * k.offset;
        std::vector<float> planes(static_cast<size_t>(3 * planeW * planeH));
        // Mostly in range, with values below 0, above 1 and NaN as a model may give.
        for (float& v : planes) v = static_cast<float>(rng.uniform(-0.1, 1.1));
        planes[5] = std::nanf("");
        // Values at and next to every byte boundary, where truncation decides between two bytes.
        for (size_t i = 0; i < planes.size() / 2; i += 7) {
            const float boundary = static_cast<float>((i / 7) % 256) / 255.0f;
            const int side = static_cast<int>((i / 7 / 256) % 3);
            planes[i] = side == 0 ? boundary
                                  : std::nextafter(boundary, side == 1 ? 0.0f : 2.0f);
        }
        cv::Mat before(k.destY + k.tileH + 5, k.destX + k.tileW + 3, CV_8UC3);
        rng.fill(before, cv::RNG::UNIFORM, 0, 256);
        const cv::Rect destination(k.destX, k.destY, k.tileW - k.clipW, k.tileH - k.clipH);
        const std::vector<uint8_t> rowWeights = TiledInference::RampWeights(k.rowOverlap);
        const std::vector<uint8_t> columnWeights = TiledInference::RampWeights(k.columnOverlap);
        cv::Mat expected = before.clone();
        BlendInSeparatePasses(expected, planes, planeW, planeH, k.offset, destination, rowWeights,
                              columnWeights);
        cv::Mat fused = before.clone();
        TiledInference::BlendPlanes(fused, planes.data(), planeW, planeH, k.offset, k.offset, destination,
                                    rowWeights, columnWeights);
        EXPECT_EQ(cv::norm(expected, fused, cv::NORM_INF), 0.0);
        EXPECT_GT(cv::norm(before, fused, cv::NORM_INF), 0.0);
    }
}

TEST_F(TiledInferenceRun, OneFramedTileGivesThePredictionExactly) {
    LogCapture log;
    const cv::Mat input = RandomImage(300, 200, CV_8UC3);
    cv::Mat output;
    std::vector<double> fractions;
    ASSERT_TRUE(Run(input, {{0, 0, 368, 272}}, output, 2, [&](double f) { fractions.push_back(f); }));
    const cv::Mat expected = PredictInvert(input);
    srtest::FailureImages images("tiled_one_tile");
    images.Keep(output, expected);
    ASSERT_EQ(output.size(), cv::Size(600, 400));
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(log.Count("inference tile ("), 1);
    EXPECT_TRUE(log.Contains("[ImageAI]inference tile (1/1): 0 0 304 208, inference success", LOGLEVEL_INFO));
    // The model saw the tile inside its 32-pixel frame.
    EXPECT_TRUE(log.Contains("ModelSize:368x272"));
    EXPECT_TRUE(log.Contains("[ImageAI]inference_full_image() duration: ", LOGLEVEL_DEBUG));
    EXPECT_EQ(fractions, std::vector<double>{1.0});
    EXPECT_EQ(run->FailedTiles(), 0);
    EXPECT_EQ(cache->inputPlanes.size(), 3u * 368 * 272);
    EXPECT_EQ(cache->outputPlanes.size(), 3u * 736 * 544);
}

TEST_F(TiledInferenceRun, ManyOverlappingTilesBlendWithinOneStepAndExactOutsideOverlaps) {
    LogCapture log;
    const cv::Mat input = RandomImage(421, 333, CV_8UC3, 11);
    cv::Mat output;
    std::vector<double> fractions;
    // A 160-pixel model input: 96 inner pixels per tile inside the frame.
    ASSERT_TRUE(Run(input, {{0, 0, 160, 160}}, output, 2, [&](double f) { fractions.push_back(f); }));
    const std::vector<TileRect>& tiles = run->Tiles();
    ASSERT_GE(tiles.size(), 16u);
    EXPECT_EQ(log.Count("inference tile ("), static_cast<int>(tiles.size()));
    EXPECT_TRUE(log.Contains("ModelSize:160x160"));
    ASSERT_EQ(fractions.size(), tiles.size());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // How many tiles cover each output pixel.
    cv::Mat coverage(output.size(), CV_8UC1, cv::Scalar(0));
    for (const TileRect& t : tiles) {
        EXPECT_EQ(t.width, 96);
        const cv::Rect area =
            cv::Rect(2 * t.x, 2 * t.y, 2 * t.width, 2 * t.height) & cv::Rect(0, 0, output.cols, output.rows);
        coverage(area) += 1;
    }
    const cv::Mat expected = PredictInvert(input);
    srtest::FailureImages images("tiled_many_tiles");
    images.Keep(output, expected);
    int overlapPixels = 0;
    for (int y = 0; y < output.rows; ++y) {
        for (int x = 0; x < output.cols; ++x) {
            const uint8_t covered = coverage.at<uint8_t>(y, x);
            ASSERT_GE(covered, 1) << x << "," << y;
            const cv::Vec3b got = output.at<cv::Vec3b>(y, x);
            const cv::Vec3b want = expected.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(got[c] - want[c]);
                if (covered == 1) {
                    ASSERT_EQ(diff, 0) << "outside overlaps at " << x << "," << y;
                } else {
                    ASSERT_LE(diff, 1) << "in an overlap at " << x << "," << y;
                }
            }
            if (covered > 1) ++overlapPixels;
        }
    }
    EXPECT_GT(overlapPixels, 0);
    // The last column and row end at the image's edge.
    EXPECT_EQ(tiles.back().x + tiles.back().width, input.cols);
    EXPECT_EQ(tiles.back().y + tiles.back().height, input.rows);
}

TEST_F(TiledInferenceRun, SmallImagesAndTilesRunPlainAndExact) {
    struct Case {
        int w, h;
        std::vector<TileRect> tiles;
        const char* firstLine;
    };
    const std::vector<Case> cases = {
        // 64 high: plain mode, tiles copied over each other without frame; the last column moves to the edge.
        {200, 64, {{0, 0, 96, 64}, {80, 0, 96, 64}, {160, 0, 96, 64}}, "(1/3): 0 0 96 64"},
        // A 96-pixel tile (inner 32) is plain even on a large image.
        {150, 120, {{0, 0, 96, 96}, {54, 0, 96, 96}, {0, 24, 96, 96}, {54, 24, 96, 96}}, "(1/4): 0 0 96 96"},
        // A tile larger than the image is reflected to full size; the log names the clipped size.
        {50, 40, {{0, 0, 64, 64}}, "(1/1): 0 0 50 40"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const cv::Mat input = RandomImage(c.w, c.h, CV_8UC3, 3);
        cv::Mat output;
        ASSERT_TRUE(Run(input, c.tiles, output)) << c.w << "x" << c.h;
        EXPECT_EQ(cv::norm(output, PredictInvert(input), cv::NORM_INF), 0.0) << c.w << "x" << c.h;
        EXPECT_TRUE(log.Contains(std::string("[ImageAI]inference tile ") + c.firstLine)) << c.firstLine;
        const TileRect& tile = c.tiles.front();
        EXPECT_TRUE(
            log.Contains("ModelSize:" + std::to_string(tile.width) + "x" + std::to_string(tile.height)));
    }
}

TEST_F(TiledInferenceRun, AFailedTileHoldsTheBicubicEnlargementAndIsCounted) {
    LogCapture log;
    const cv::Mat input = RandomImage(300, 200, CV_8UC3, 5);
    cv::Mat output;
    // Asking the 2x model for a 3x result fails in the engine's output check.
    ASSERT_TRUE(Run(input, {{0, 0, 368, 272}}, output, 3));
    EXPECT_EQ(run->FailedTiles(), 1);
    EXPECT_TRUE(log.Contains("[ImageAI]inference tile (1/1): 0 0 304 208, inference failed", LOGLEVEL_WARN));
    // The tile (reflected to its 304 x 208) resized by three, cut to the output.
    cv::Mat region;
    cv::copyMakeBorder(input, region, 0, 8, 0, 4, cv::BORDER_REFLECT);
    cv::Mat enlarged;
    cv::resize(region, enlarged, cv::Size(912, 624), 0, 0, cv::INTER_CUBIC);
    const cv::Mat expected = enlarged(cv::Rect(0, 0, 900, 600));
    srtest::FailureImages images("tiled_fallback");
    images.Keep(output, expected);
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
}

TEST_F(TiledInferenceRun, ClearingTheRunFlagCancelsBeforeTheNextTile) {
    const cv::Mat input = RandomImage(421, 333, CV_8UC3);
    cv::Mat output;
    {
        LogCapture log;
        enabled = false;
        EXPECT_FALSE(Run(input, {{0, 0, 160, 160}}, output));
        EXPECT_TRUE(log.Contains("[ImageAI]inference_full_image was canceled by user.", LOGLEVEL_INFO));
        EXPECT_EQ(log.Count("inference tile ("), 0);
    }
    enabled = true;
    LogCapture log;
    int calls = 0;
    EXPECT_FALSE(Run(input, {{0, 0, 160, 160}}, output, 2, [&](double) {
        if (++calls == 2) enabled = false;
    }));
    const std::string total = std::to_string(run->TileCount());
    EXPECT_TRUE(
        log.Contains("[ImageAI]inference_full_image (3/" + total + ") was canceled by user.", LOGLEVEL_INFO));
    EXPECT_EQ(log.Count("inference tile ("), 2);
}

// While a window's model runs, the next window's input is converted and the last window's result
// blended beside it, in a second set of planes. A failed window amid the others (first, middle,
// last, two in a row) keeps its bicubic stand-in and its neighbours the model's bytes, whichever
// window's blend was under way beside the failing run.
TEST_F(TiledInferenceRun, AFailedWindowAmidTheOthersHoldsItsStandInAndTheRestTheModelsBytes) {
    const cv::Mat input = RandomImage(430, 310, CV_8UC3, 21);
    const TileLayout layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, 160, 128);
    ASSERT_EQ(layout.countX * layout.countY, 9);
    const std::vector<std::set<int>> cases = {{}, {0}, {4}, {8}, {3, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
    ScriptedHost scripted(sr.host);
    for (const std::set<int>& failed : cases) {
        SCOPED_TRACE(testing::Message() << failed.size() << " failed, first " << (failed.empty() ? -1 : *failed.begin()));
        scripted.runs = 0;
        scripted.beforeRun = [&](int run) { return failed.count(run - 1) == 0; };
        cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
        TiledInference pass(scripted, enabled);
        ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
        EXPECT_EQ(scripted.runs.load(), 9);
        EXPECT_EQ(pass.FailedTiles(), static_cast<int>(failed.size()));
        const cv::Mat expected = ExpectedWindows(input, layout, failed);
        srtest::FailureImages images("tiled_failed_window");
        images.Keep(output, expected);
        EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    }
}

// Cancelling between windows leaves no work running beside the pass, and the next pass on the same
// cache (the same planes, a different window size after) gives every byte.
TEST_F(TiledInferenceRun, ACancelledWindowPassLeavesTheCacheReadyForTheNext) {
    const cv::Mat input = RandomImage(430, 310, CV_8UC3, 22);
    const TileLayout layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, 160, 128);
    cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
    {
        LogCapture log;
        int calls = 0;
        TiledInference pass(sr.host, enabled);
        EXPECT_FALSE(pass.inference_full_image(
            cache, [&](double) { if (++calls == 4) enabled = false; }, input, output, 2, layout.tiles, 0));
        EXPECT_TRUE(log.Contains("[ImageAI]inference_full_image (5/9) was canceled by user.", LOGLEVEL_INFO));
        EXPECT_EQ(log.Count("inference tile ("), 4);
    }
    enabled = true;
    for (const cv::Size most : {cv::Size(160, 128), cv::Size(224, 200), cv::Size(160, 128)}) {
        const TileLayout next = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, most.width, most.height);
        output.setTo(cv::Scalar(128, 128, 128));
        TiledInference pass(sr.host, enabled);
        ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, next.tiles, 0));
        EXPECT_EQ(cv::norm(output, PredictInvert(input), cv::NORM_INF), 0.0) << most;
    }
}

// Two windows at once (SetRunsAtOnce(2) on a host whose engine takes runs at once): both lanes' runs
// are in flight together, the bytes are those of the model whatever order the windows finish in,
// progress comes on the calling thread in rising steps up to 1, and failed windows keep their
// stand-ins. A host that does not take runs at once gets one at a time, also when two are asked for.
TEST_F(TiledInferenceRun, TwoWindowsAtOnceGiveTheBytesOfOneAtATime) {
    const cv::Mat input = RandomImage(430, 310, CV_8UC3, 23);
    const TileLayout layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, 160, 128);
    ASSERT_EQ(layout.countX * layout.countY, 9);
    ASSERT_TRUE(sr.host.ConcurrentImageRuns());
    struct Case {
        const char* name;
        bool concurrent;
        std::set<int> failedRuns;  // by run number, from 1: the lanes decide which window that is
        int mostInFlight;
    };
    const Case cases[] = {
        {"at_once", true, {}, 2},
        {"at_once_one_fails", true, {3}, 2},
        {"at_once_all_fail", true, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2},
        {"host_runs_one_at_a_time", false, {}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedHost scripted(sr.host);
        scripted.concurrent = k.concurrent;
        scripted.meeting = k.concurrent ? 2 : 0;
        scripted.beforeRun = [&](int run) { return k.failedRuns.count(run) == 0; };
        cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
        TiledInference pass(scripted, enabled);
        pass.SetRunsAtOnce(2);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<double> reported;
        bool otherThread = false;
        ASSERT_TRUE(pass.inference_full_image(
            cache,
            [&](double done) {
                otherThread = otherThread || std::this_thread::get_id() != caller;
                reported.push_back(done);
            },
            input, output, 2, layout.tiles, 0));
        EXPECT_EQ(scripted.runs.load(), 9);
        EXPECT_EQ(scripted.mostInFlight.load(), k.mostInFlight);
        if (k.concurrent) {
            EXPECT_EQ(scripted.met.load(), 2);
        }
        EXPECT_FALSE(otherThread);
        ASSERT_FALSE(reported.empty());
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end());
        EXPECT_DOUBLE_EQ(reported.back(), 1.0);
        EXPECT_EQ(pass.FailedTiles(), static_cast<int>(k.failedRuns.size()));
        if (k.failedRuns.size() == 1) {
            // Which window the failed run held depends on the lanes: exactly one window's stand-in.
            int matching = 0;
            for (int window = 0; window < 9; ++window)
                matching += cv::norm(output, ExpectedWindows(input, layout, {window}), cv::NORM_INF) == 0.0;
            EXPECT_EQ(matching, 1);
        } else {
            std::set<int> failedWindows;
            for (int run : k.failedRuns) failedWindows.insert(run - 1);
            const cv::Mat expected = ExpectedWindows(input, layout, failedWindows);
            srtest::FailureImages images(std::string("tiled_at_once_") + k.name);
            images.Keep(output, expected);
            EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
        }
    }
}

// With two windows at once, a cancel stops both lanes before their next window, and an exception in
// one lane's run leaves the pass with that exception only after the other lane's run has ended;
// neither reports the pass done. The cache serves the next pass fully.
TEST_F(TiledInferenceRun, TwoWindowsAtOnceEndTogetherOnACancelOrAnError) {
    const cv::Mat input = RandomImage(430, 310, CV_8UC3, 24);
    const TileLayout layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, 160, 128);
    cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
    {
        SCOPED_TRACE("cancel");
        LogCapture log;
        ScriptedHost scripted(sr.host);
        scripted.concurrent = true;
        // Cleared as the third run starts: the other lane may just have taken its next window.
        scripted.beforeRun = [&](int run) {
            if (run == 3) enabled = false;
            return true;
        };
        std::vector<double> reported;
        TiledInference pass(scripted, enabled);
        pass.SetRunsAtOnce(2);
        EXPECT_FALSE(pass.inference_full_image(
            cache, [&](double done) { reported.push_back(done); }, input, output, 2, layout.tiles, 0));
        EXPECT_EQ(scripted.inFlight.load(), 0);
        EXPECT_LE(scripted.runs.load(), 4);
        for (double done : reported) EXPECT_LT(done, 1.0);
        EXPECT_TRUE(log.Contains("was canceled by user.", LOGLEVEL_INFO));
        enabled = true;
    }
    {
        SCOPED_TRACE("error");
        ScriptedHost scripted(sr.host);
        scripted.concurrent = true;
        scripted.meeting = 2;
        // The second run throws once the first is in flight beside it; the first is slowed so that
        // it is still running when the exception leaves the lane.
        std::atomic<int> inFlightAtThrow{-1};
        scripted.beforeRun = [&](int run) {
            if (run == 2) throw std::runtime_error("engine failure in one lane");
            if (run == 1) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        };
        std::vector<double> reported;
        TiledInference pass(scripted, enabled);
        pass.SetRunsAtOnce(2);
        try {
            pass.inference_full_image(
                cache, [&](double done) { reported.push_back(done); }, input, output, 2, layout.tiles, 0);
            ADD_FAILURE() << "the pass ended without the lane's exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "engine failure in one lane");
            inFlightAtThrow = scripted.inFlight.load();
        }
        EXPECT_EQ(inFlightAtThrow.load(), 0);
        EXPECT_EQ(scripted.met.load(), 2);
        EXPECT_LE(scripted.runs.load(), 3);
        for (double done : reported) EXPECT_LT(done, 1.0);
    }
    output.setTo(cv::Scalar(128, 128, 128));
    TiledInference pass(sr.host, enabled);
    pass.SetRunsAtOnce(2);
    ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
    EXPECT_EQ(cv::norm(output, PredictInvert(input), cv::NORM_INF), 0.0);
}

TEST_F(TiledInferenceRun, WarmUpRunsTheFirstTileTwiceLoggedAsTileZero) {
    LogCapture log;
    const cv::Mat input = RandomImage(300, 200, CV_8UC3);
    cv::Mat output;
    ASSERT_TRUE(Run(input, {{0, 0, 368, 272}}, output, 2, nullptr, true));
    const std::vector<std::string> lines = log.Messages(LOGLEVEL_INFO);
    std::vector<std::string> tileLines;
    for (const std::string& line : lines) {
        if (line.find("inference tile (") != std::string::npos) tileLines.push_back(line);
    }
    ASSERT_EQ(tileLines.size(), 2u);
    EXPECT_NE(tileLines[0].find("inference tile (0/1)"), std::string::npos);
    EXPECT_NE(tileLines[1].find("inference tile (1/1)"), std::string::npos);
    EXPECT_EQ(cv::norm(output, PredictInvert(input), cv::NORM_INF), 0.0);
}

// The pass's parallel loops (conversions, blends) run between model runs; their threads must sleep
// when idle, not spin beside the runtime's threads (idle OpenMP threads spun for milliseconds after
// every loop). After each pass every other thread of the process reaches the kernel's sleeping
// state; a spinning one stays runnable and the wait runs into its time-out.
TEST_F(TiledInferenceRun, AfterAPassItsThreadsSleep) {
    const cv::Mat input = RandomImage(700, 520, CV_8UC3, 9);
    cv::Mat output;
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(Run(input, {{0, 0, 368, 272}}, output));
        ASSERT_GT(run->TileCount(), 2);
        EXPECT_EQ(testsupport::WaitUntilOtherThreadsSleep(std::chrono::seconds(30)), "")
            << "pass " << pass << ": threads still running while the process is idle";
    }
    EXPECT_EQ(cv::norm(output, PredictInvert(input), cv::NORM_INF), 0.0);
}

TEST_F(TiledInferenceRun, UnusableImagesAndTilesAreRefusedWithAnError) {
    LogCapture log;
    const cv::Mat input = RandomImage(100, 80, CV_8UC3);
    cv::Mat output(160, 200, CV_8UC3);
    TiledInference tiled(sr.host, enabled);
    EXPECT_FALSE(tiled.inference_full_image(cache, nullptr, RandomImage(100, 80, CV_8UC1), output, 2,
                                            {{0, 0, 96, 96}}));
    cv::Mat wrongSize(100, 100, CV_8UC3);
    EXPECT_FALSE(tiled.inference_full_image(cache, nullptr, input, wrongSize, 2, {{0, 0, 96, 96}}));
    EXPECT_FALSE(tiled.inference_full_image(cache, nullptr, input, output, 2, {}));
    // Plans that leave part of the image uncovered or are no grid: one tile smaller than the image
    // (the column starting beyond it is dropped), a gap between columns, a misaligned row.
    const std::vector<std::vector<TileRect>> refused = {
        {{0, 0, 64, 64}, {120, 0, 64, 64}},
        {{0, 0, 30, 80}, {40, 0, 30, 80}, {70, 0, 30, 80}},
        {{0, 0, 64, 64}, {36, 0, 64, 64}, {0, 16, 64, 64}, {40, 16, 64, 64}},
    };
    for (const std::vector<TileRect>& tiles : refused)
        EXPECT_FALSE(tiled.inference_full_image(cache, nullptr, input, output, 2, tiles));
    EXPECT_EQ(log.Count("[ImageAI]inference_full_image: ", LOGLEVEL_ERROR), 6);
    EXPECT_TRUE(log.Contains("do not form a grid of equal tiles inside 100x80", LOGLEVEL_ERROR));
    EXPECT_EQ(log.Count("inference tile ("), 0);
}

}  // namespace
