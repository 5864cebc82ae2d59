// The tiled pass over windows laid for a model's reach (the figure the planner reads), with the
// shipped x2 and x4 models (the clean ones, float and int8, and those for compressed sources; the
// int8 entry is planned with the float model's reach): every output byte must be the byte of one run
// of the whole model over the whole picture (seams and picture edges included), one window at a time
// and two at once on the one session, and windows that overlap by less than twice the reach must
// show it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/inference/imageai/tilesize_vram_map.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/TiledInference.h"
#include "src/ai/effects/WindowFocus.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

using imageaitest::LogCapture;

// A photograph tiled four times each way (so crops up to 1024 pixels hold real detail), RGB.
const cv::Mat& Photo() {
    static const cv::Mat photo = [] {
        const cv::Mat bgr = cv::imread(PM_TEST_DATA_DIR "/sr_validation/LadyBird_hr.png");
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        cv::Mat repeated;
        cv::repeat(rgb, 4, 4, repeated);
        return repeated;
    }();
    return photo;
}

// The parameter: the processor has VNNI instructions, so the host loads the int8 entries; without,
// it plays AVX-512 without VNNI, whose speed table row keeps the float entries.
class ShippedWindows : public ::testing::TestWithParam<bool> {
protected:
    ShippedWindows() { shipped.host.SetProcessorInstructions({GetParam(), false, true}); }

    void Load(int scale, const std::string& style = "photo") {
        LogCapture log;
        ASSERT_TRUE(shipped.Load(style, scale));
        // Only the clean networks have an int8 entry.
        const std::string entry = "sr_x" + std::to_string(scale) + (style == "photo" ? "" : "_jpeg") +
                                  (GetParam() && style == "photo" ? "_int8" : "") + ".onnx";
        // (No load line where the pipeline has loaded the model already.)
        if (log.Contains("[ImageAI]LoadModel ModelSize: ")) {
            EXPECT_TRUE(log.Contains(", entry " + entry)) << entry;
        }
    }

    // The pass over the windows WindowLayout lays for `reach` within maxWidth x maxHeight, `runs` at
    // a time.
    cv::Mat Tiled(const cv::Mat& input, int scale, int reach, int maxWidth, int maxHeight, int* windows,
                  int runs = 1) {
        const TileLayout layout =
            TileLayoutSearch::WindowLayout(input.cols, input.rows, reach, maxWidth, maxHeight);
        EXPECT_FALSE(layout.tiles.empty());
        cv::Mat output(input.rows * scale, input.cols * scale, CV_8UC3, cv::Scalar(128, 128, 128));
        TiledInference run(shipped.host, enabled);
        run.SetRunsAtOnce(runs);
        EXPECT_TRUE(run.inference_full_image(cache, nullptr, input, output, scale, layout.tiles, reach));
        EXPECT_EQ(run.FailedTiles(), 0);
        *windows = run.TileCount();
        return output;
    }

    scaletest::ScalingHost shipped{scaletest::kShipped, true};
    std::atomic<bool> enabled{true};
    std::shared_ptr<VideoAICache> cache = std::make_shared<VideoAICache>();
};

TEST_P(ShippedWindows, WindowsGiveTheBytesOfOneRunOverTheWholePicture) {
    struct Case {
        const char* name;
        const char* style;  // "photo-jpeg": the model for compressed sources (file sr_xN_jpeg)
        int scale;
        cv::Rect crop;  // of the photograph; empty: random pixels of `size`
        cv::Size size;
        int maxWidth, maxHeight;
        int windows;
        int jpegQuality = 0;  // > 0: the input is saved as a JPEG of this quality and read back
    };
    const Case cases[] = {
        // Every shipped network's windows overlap by 38 pixels (reach 19, 8 blocks): the x2 noise
        // windows keep 34 x 26 pixels of their own, the x4 ones 18 x 26. The grids are no larger
        // than it takes for windows with neighbours on every side (3 x 3 and more): each window is
        // another whole run of a shipped network, and more of them prove no more seams.
        {"x2_grid", "photo", 2, cv::Rect(7, 3, 181, 131), {}, 96, 80, 9},
        {"x2_square_windows", "photo", 2, cv::Rect(0, 0, 290, 200), {}, 160, 160, 6},
        {"x2_strip", "photo", 2, cv::Rect(40, 200, 500, 60), {}, 128, 128, 6},
        {"x2_noise", "photo", 2, cv::Rect(), cv::Size(151, 101), 72, 64, 12},
        {"x2_one_window", "photo", 2, cv::Rect(11, 17, 200, 150), {}, 576, 576, 1},
        {"x4_grid", "photo", 4, cv::Rect(5, 9, 131, 97), {}, 72, 64, 9},
        {"x4_wide_windows", "photo", 4, cv::Rect(0, 0, 300, 200), {}, 200, 120, 4},
        {"x4_noise", "photo", 4, cv::Rect(), cv::Size(100, 81), 56, 64, 8},
        // The networks for compressed sources: the same layers, other weights.
        {"jpeg_x2_grid", "photo-jpeg", 2, cv::Rect(7, 3, 181, 131), {}, 96, 80, 9, 75},
        {"jpeg_x2_square_windows", "photo-jpeg", 2, cv::Rect(0, 0, 290, 200), {}, 160, 160, 6, 60},
        {"jpeg_x2_noise", "photo-jpeg", 2, cv::Rect(), cv::Size(151, 101), 72, 64, 12},
        {"jpeg_x2_one_window", "photo-jpeg", 2, cv::Rect(11, 17, 200, 150), {}, 576, 576, 1, 75},
        {"jpeg_x4_grid", "photo-jpeg", 4, cv::Rect(5, 9, 131, 97), {}, 72, 64, 9, 75},
        {"jpeg_x4_wide_windows", "photo-jpeg", 4, cv::Rect(0, 0, 300, 200), {}, 200, 120, 4, 85},
        {"jpeg_x4_noise", "photo-jpeg", 4, cv::Rect(), cv::Size(100, 81), 56, 64, 8},
    };
    std::string loaded;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string model = std::string(k.style) + " x" + std::to_string(k.scale);
        if (model != loaded) {
            Load(k.scale, k.style);
            loaded = model;
        }
        const std::string file =
            "sr_x" + std::to_string(k.scale) + (std::string(k.style) == "photo" ? "" : "_jpeg");
        const int reach = tilesize_vram_map::ModelReach(file);
        ASSERT_GE(reach, 1);
        cv::Mat input = k.crop.empty() ? srtest::RandomImage(k.size.width, k.size.height, CV_8UC3, 41)
                                       : Photo()(k.crop).clone();
        if (k.jpegQuality > 0) {
            std::vector<uchar> bytes;
            ASSERT_TRUE(cv::imencode(".jpg", input, bytes, {cv::IMWRITE_JPEG_QUALITY, k.jpegQuality}));
            input = cv::imdecode(bytes, cv::IMREAD_COLOR);
        }
        const cv::Mat whole = srtest::WholeImageRun(shipped.host, input, k.scale);
        ASSERT_FALSE(whole.empty());
        // The session takes two runs at once, so two windows run together on it.
        ASSERT_TRUE(shipped.host.ConcurrentImageRuns());
        for (int runs : {1, 2}) {
            SCOPED_TRACE(runs);
            int windows = 0;
            const cv::Mat tiled = Tiled(input, k.scale, reach, k.maxWidth, k.maxHeight, &windows, runs);
            EXPECT_EQ(windows, k.windows);
            srtest::FailureImages images(std::string("windows_") + k.name + "_" + std::to_string(runs));
            images.Keep(tiled, whole);
            EXPECT_EQ(cv::norm(tiled, whole, cv::NORM_INF), 0.0);
        }
    }
}

// The 16-bit copy of a pass: on every road (windows for the reach, framed and blended tiles, plain
// tiles) it is the same picture as the bytes, to within the bytes' own rounding (one step where
// blends round differently), and it holds what the bytes lose: far more than 256 levels, most of
// them no byte widened (v * 257). The crops hold a few windows and tiles each way.
TEST_P(ShippedWindows, TheWideCopyIsTheBytesWithTheirPrecision) {
    struct Case {
        const char* name;
        cv::Rect crop;  // of the photograph
        int reach;      // >= 0: windows laid for it; else the tiles below
        std::vector<TileRect> tiles;
        int maxDifference;  // of the wide copy from 257 x the byte
    };
    Load(2);
    const int reach = tilesize_vram_map::ModelReach("sr_x2");
    const std::vector<Case> cases = {
        {"windows", cv::Rect(9, 13, 190, 210), reach, {}, 129},
        {"framed_blend", cv::Rect(9, 13, 190, 210), -1, {{0, 0, 160, 160}}, 257 + 129},
        {"plain",
         cv::Rect(30, 40, 150, 120),
         -1,
         {{0, 0, 96, 96}, {54, 0, 96, 96}, {0, 24, 96, 96}, {54, 24, 96, 96}},
         129},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const cv::Mat input = Photo()(k.crop).clone();
        std::vector<TileRect> tiles = k.tiles;
        if (k.reach >= 0) tiles = TileLayoutSearch::WindowLayout(input.cols, input.rows, k.reach, 96, 96).tiles;
        cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
        cv::Mat wide(output.size(), CV_16UC3, cv::Scalar(0, 0, 0));
        TiledInference run(shipped.host, enabled);
        run.SetWideOutput(&wide);
        ASSERT_TRUE(run.inference_full_image(cache, nullptr, input, output, 2, tiles, k.reach));
        EXPECT_EQ(run.FailedTiles(), 0);
        EXPECT_GT(run.TileCount(), 1);
        if (k.reach >= 0) {
            // Two windows at once write the same bytes and the same wide copy.
            cv::Mat together(output.size(), CV_8UC3, cv::Scalar(128, 128, 128));
            cv::Mat wideTogether(output.size(), CV_16UC3, cv::Scalar(0, 0, 0));
            TiledInference two(shipped.host, enabled);
            two.SetRunsAtOnce(2);
            two.SetWideOutput(&wideTogether);
            ASSERT_TRUE(two.inference_full_image(cache, nullptr, input, together, 2, tiles, k.reach));
            EXPECT_EQ(cv::norm(together, output, cv::NORM_INF), 0.0);
            EXPECT_EQ(cv::norm(wideTogether, wide, cv::NORM_INF), 0.0);
        }
        cv::Mat widened;
        output.convertTo(widened, CV_32S, 257.0);
        cv::Mat fine;
        wide.convertTo(fine, CV_32S);
        EXPECT_LE(cv::norm(fine, widened, cv::NORM_INF), k.maxDifference);
        std::set<uint16_t> levels;
        size_t multiples = 0;
        for (int y = 0; y < wide.rows; ++y) {
            const uint16_t* row = wide.ptr<uint16_t>(y);
            for (int x = 0; x < wide.cols * 3; ++x) {
                levels.insert(row[x]);
                if (row[x] % 257 == 0) ++multiples;
            }
        }
        EXPECT_GT(levels.size(), 4096u);
        EXPECT_LT(multiples * 10, wide.total() * 3);
    }
    // A wide copy of another size is refused, with the bytes left alone.
    const cv::Mat input = Photo()(cases[1].crop).clone();
    cv::Mat output(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(7, 7, 7));
    cv::Mat wrong(input.rows, input.cols, CV_16UC3);
    TiledInference run(shipped.host, enabled);
    run.SetWideOutput(&wrong);
    EXPECT_FALSE(run.inference_full_image(cache, nullptr, input, output, 2, cases[1].tiles));
    EXPECT_EQ(cv::countNonZero(output.reshape(1) != 7), 0);
}

// A 16-bit input runs the same tiles as its bytes: bytes widened (v * 257) reach the model as the
// very same floats, so both outputs are those of the 8-bit input on every road; finer levels between
// them change the model's values (the 16-bit copy), which is what a source's own 16 bits carry.
TEST_P(ShippedWindows, ASixteenBitInputRunsAsItsBytesAndCarriesFinerLevels) {
    Load(2);
    const int reach = tilesize_vram_map::ModelReach("sr_x2");
    struct Case {
        const char* name;
        cv::Rect crop;
        int reach;
        std::vector<TileRect> tiles;
    };
    const std::vector<Case> cases = {
        {"windows", cv::Rect(9, 13, 190, 210), reach, {}},
        {"framed_blend", cv::Rect(9, 13, 190, 210), -1, {{0, 0, 160, 160}}},
        {"plain",
         cv::Rect(30, 40, 150, 120),
         -1,
         {{0, 0, 96, 96}, {54, 0, 96, 96}, {0, 24, 96, 96}, {54, 24, 96, 96}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const cv::Mat input = Photo()(k.crop).clone();
        std::vector<TileRect> tiles = k.tiles;
        if (k.reach >= 0)
            tiles = TileLayoutSearch::WindowLayout(input.cols, input.rows, k.reach, 96, 96).tiles;
        auto run = [&](const cv::Mat& picture, cv::Mat& output, cv::Mat& wide) {
            output.create(input.rows * 2, input.cols * 2, CV_8UC3);
            wide.create(output.size(), CV_16UC3);
            TiledInference tiled(shipped.host, enabled);
            tiled.SetWideOutput(&wide);
            return tiled.inference_full_image(cache, nullptr, picture, output, 2, tiles, k.reach) &&
                   tiled.FailedTiles() == 0;
        };
        cv::Mat bytes, bytesWide;
        ASSERT_TRUE(run(input, bytes, bytesWide));
        cv::Mat widened;
        input.convertTo(widened, CV_16U, 257.0);
        cv::Mat output, wide;
        ASSERT_TRUE(run(widened, output, wide));
        EXPECT_EQ(cv::norm(output, bytes, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(wide, bytesWide, cv::NORM_INF), 0.0);

        // Levels within each byte's rounding range (what the 8-bit decode would round away).
        cv::Mat offsets(input.size(), CV_32SC3);
        cv::randu(offsets, cv::Scalar::all(-128), cv::Scalar::all(129));
        cv::Mat fine;
        widened.convertTo(fine, CV_32S);
        fine += offsets;
        fine.convertTo(fine, CV_16U);
        ASSERT_TRUE(run(fine, output, wide));
        cv::Mat difference;
        cv::absdiff(wide, bytesWide, difference);
        EXPECT_GT(cv::mean(difference.reshape(1))[0], 8.0) << "the finer levels never reached the model";
    }
}

// A preview's pass that begins with windows of its own over the view (SetViewFirst): those are
// told first, in view, and together write exactly the view; the grid then writes only the rest (a
// grid window whose share lies inside the view is not run); every output pixel is told once, with
// its final bytes, and the picture is the bytes of one run over the whole picture, one window at a
// time and two at once, at the picture's edge too.
TEST_P(ShippedWindows, TheViewsOwnWindowsComeFirstAndChangeNoByte) {
    Load(4);
    const int reach = tilesize_vram_map::ModelReach("sr_x4");
    const cv::Mat input = Photo()(cv::Rect(21, 17, 300, 200)).clone();
    const TileLayout layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, reach, 120, 100);
    ASSERT_EQ(layout.countX * layout.countY, 12);
    const cv::Mat whole = srtest::WholeImageRun(shipped.host, input, 4);
    ASSERT_FALSE(whole.empty());
    struct Case {
        const char* name;
        WindowFocus::Region view;
        int viewWindows;
        int gridRun;  // of the 12
    };
    // The grid: 4 x 3 windows of 104 x 92, which write 84, 66, 65 and 85 columns and 73, 54 and 73
    // rows; a window of that size holds 66 x 54 pixels with the reach of 19 around them.
    const Case cases[] = {
        // 60 x 30 pixels across the seams of four windows: one window of 98 x 68 holds it.
        {"small_across_seams", {0.2, 0.3, 0.2, 0.15}, 1, 12},
        // 90 x 80: 2 x 2 windows; the middle window of the grid's second column writes inside it.
        {"around_a_window", {0.25, 0.3, 0.3, 0.4}, 4, 11},
        // At the picture's right and bottom edges.
        {"corner", {0.85, 0.8, 0.15, 0.2}, 1, 12},
    };
    struct Told {
        cv::Rect written;
        bool inView;
        bool final;
    };
    for (const Case& k : cases) {
        for (const int runs : {1, 2}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(runs));
            std::mutex mutex;
            std::vector<Told> told;
            auto focus = std::make_shared<WindowFocus>(
                [&](WindowFocus::Region& region) {
                    region = k.view;
                    return true;
                },
                [&](const cv::Mat& picture, const cv::Rect& written, bool inView) {
                    const bool final = cv::norm(picture(written), whole(written), cv::NORM_INF) == 0.0;
                    std::lock_guard<std::mutex> lock(mutex);
                    told.push_back({written, inView, final});
                });
            cv::Mat output(input.rows * 4, input.cols * 4, CV_8UC3, cv::Scalar(128, 128, 128));
            TiledInference run(shipped.host, enabled);
            run.SetRunsAtOnce(runs);
            run.SetFocus(focus);
            run.SetViewFirst(true);
            ASSERT_TRUE(run.inference_full_image(cache, nullptr, input, output, 4, layout.tiles, reach));
            EXPECT_EQ(run.FailedTiles(), 0);
            // The view in the input's pixels, widened to whole pixels.
            const cv::Rect view(static_cast<int>(std::floor(k.view.x * input.cols)),
                                static_cast<int>(std::floor(k.view.y * input.rows)),
                                static_cast<int>(std::ceil((k.view.x + k.view.width) * input.cols)) -
                                    static_cast<int>(std::floor(k.view.x * input.cols)),
                                static_cast<int>(std::ceil((k.view.y + k.view.height) * input.rows)) -
                                    static_cast<int>(std::floor(k.view.y * input.rows)));
            const std::vector<cv::Rect>& own = run.ViewWindows();
            ASSERT_EQ(static_cast<int>(own.size()), k.viewWindows);
            cv::Mat viewCover(input.size(), CV_8U, cv::Scalar(0));
            for (const cv::Rect& part : own) viewCover(part) += 1;
            EXPECT_EQ(cv::countNonZero(viewCover(view) != 1), 0);
            EXPECT_EQ(cv::countNonZero(viewCover) , view.area());
            // Told first, in view, in the order they ran.
            ASSERT_GE(told.size(), own.size());
            for (size_t i = 0; i < own.size(); ++i) {
                EXPECT_EQ(told[i].written, cv::Rect(own[i].x * 4, own[i].y * 4, own[i].width * 4, own[i].height * 4));
                EXPECT_TRUE(told[i].inView);
            }
            EXPECT_EQ(static_cast<int>(run.Order().size()), k.gridRun);
            cv::Mat covered(output.size(), CV_8U, cv::Scalar(0));
            for (const Told& t : told) {
                EXPECT_TRUE(t.final) << t.written;
                covered(t.written) += 1;
            }
            double least = 0.0, most = 0.0;
            cv::minMaxLoc(covered, &least, &most);
            EXPECT_EQ(least, 1.0);
            EXPECT_EQ(most, 1.0);
            srtest::FailureImages images(std::string("view_first_") + k.name + "_" + std::to_string(runs));
            images.Keep(output, whole);
            EXPECT_EQ(cv::norm(output, whole, cv::NORM_INF), 0.0);
        }
    }
}

// Windows laid for a smaller reach leave seams that differ from the whole run (so the comparison
// above can fail). The planner holds the convolutions' bound (19 at x2 and x4), which a trained
// file's changes need not reach: both networks grew from shallower ones with blocks that first
// passed their input through, so windows laid for what the shallower ones showed leave seams
// whatever the new blocks learnt: at x2 the 6-block files' furthest change the probe found is 13-14
// pixels away, so windows for 12; at x4 the 4-block network reached its 11, so windows for 10
// (ModelReachTest shows both graphs reaching 19).
TEST_P(ShippedWindows, WindowsForASmallerReachShowTheirSeams) {
    for (const auto& [scale, less] : {std::pair{2, 7}, std::pair{4, 9}}) {
        SCOPED_TRACE(scale);
        Load(scale);
        const int reach = tilesize_vram_map::ModelReach("sr_x" + std::to_string(scale));
        const cv::Mat input = srtest::RandomImage(240, 180, CV_8UC3, 43);
        int windows = 0;
        const cv::Mat tiled = Tiled(input, scale, reach - less, 64, 64, &windows);
        ASSERT_GT(windows, 4);
        const cv::Mat whole = srtest::WholeImageRun(shipped.host, input, scale);
        EXPECT_GT(cv::norm(tiled, whole, cv::NORM_INF), 0.0);
    }
}

// Through the scaling pipeline as the program runs it (ample memory): the plan for the shipped file
// lays windows to run two at a time, each within half the pixels the rows' largest edge allows, in
// an even count so that neither lane runs the last window alone (for this picture 4 at x2, where the
// fewest pixels in all would be 3, and 4 at x4, 2 x 2 of 419x319, within half of the rows' 640 x 640
// pixels; one at a time had 2 x 1 of its whole height), and the enlargement is the whole run's.
TEST_P(ShippedWindows, ThePipelinePlansWindowsAndGivesTheWholeRun) {
    for (const auto& [ratio, windows] : {std::pair<int, int>{2, 4}, std::pair<int, int>{4, 4}}) {
        SCOPED_TRACE(ratio);
        const cv::Mat input = Photo()(cv::Rect(3, 5, 800, 600)).clone();
        auto pipeline = scaletest::MakePipeline(shipped.host);
        const PairF size(input.cols, input.rows);
        ASSERT_TRUE(pipeline->Init(size, "photo", SRSScale::FromRatio(ratio), ""));
        scaletest::Bind(*pipeline, shipped.host, size);
        LogCapture log;
        auto output = CVFrame::Create();
        ASSERT_TRUE(pipeline->filter(nullptr, nullptr,
                                     {CVFrame::Create(std::make_shared<cv::Mat>(input.clone()))}, output))
            << pipeline->GetLastError();
        ASSERT_TRUE(output->HasMat());
        EXPECT_TRUE(log.Contains("[ImageAI]CalculateTileSize windows for the model's reach of"));
        EXPECT_TRUE(log.Contains(", 2 at a time, model input "));
        EXPECT_EQ(log.Count("[ImageAI]inference tile ("), windows) << log.All();
        Load(ratio);
        const cv::Mat whole = srtest::WholeImageRun(shipped.host, input, ratio);
        srtest::FailureImages images("pipeline_x" + std::to_string(ratio));
        images.Keep(*output->GetMat(), whole);
        EXPECT_EQ(cv::norm(*output->GetMat(), whole, cv::NORM_INF), 0.0);
    }
}

// A preview's pass through the scaling pipeline (a focus in the render information): the view's
// own window runs first and is the first part told, in view; then the preview's grid (windows of
// a quarter of the area); every pixel is told once and the enlargement is the whole run's.
TEST_P(ShippedWindows, APreviewsPassThroughThePipelineRunsTheViewFirst) {
    const cv::Mat input = Photo()(cv::Rect(3, 5, 800, 600)).clone();
    auto pipeline = scaletest::MakePipeline(shipped.host);
    const PairF size(input.cols, input.rows);
    ASSERT_TRUE(pipeline->Init(size, "photo", SRSScale::FromRatio(4), ""));
    scaletest::Bind(*pipeline, shipped.host, size);
    const WindowFocus::Region view{0.45, 0.45, 0.05, 0.05};
    std::mutex mutex;
    std::vector<std::pair<cv::Rect, bool>> told;
    auto info = std::make_shared<VideoUniversalInfo>();
    info->windowFocus = std::make_shared<WindowFocus>(
        [&](WindowFocus::Region& region) {
            region = view;
            return true;
        },
        [&](const cv::Mat&, const cv::Rect& written, bool inView) {
            std::lock_guard<std::mutex> lock(mutex);
            told.emplace_back(written, inView);
        });
    LogCapture log;
    auto output = CVFrame::Create();
    ASSERT_TRUE(pipeline->filter(info, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(input.clone()))}, output))
        << pipeline->GetLastError();
    ASSERT_TRUE(output->HasMat());
    EXPECT_EQ(log.Count("[ImageAI]inference window over the view ("), 1) << log.All();
    EXPECT_GT(log.Count("[ImageAI]inference tile ("), 1);
    ASSERT_FALSE(told.empty());
    // The first part told is the view (40 x 30 of the input's pixels at 360, 270), in output pixels.
    EXPECT_EQ(told.front().first, cv::Rect(360 * 4, 270 * 4, 40 * 4, 30 * 4));
    EXPECT_TRUE(told.front().second);
    cv::Mat covered(output->GetMat()->size(), CV_8U, cv::Scalar(0));
    for (const auto& [written, inView] : told) covered(written) += 1;
    double least = 0.0, most = 0.0;
    cv::minMaxLoc(covered, &least, &most);
    EXPECT_EQ(least, 1.0);
    EXPECT_EQ(most, 1.0);
    Load(4);
    const cv::Mat whole = srtest::WholeImageRun(shipped.host, input, 4);
    srtest::FailureImages images("pipeline_preview_x4");
    images.Keep(*output->GetMat(), whole);
    EXPECT_EQ(cv::norm(*output->GetMat(), whole, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Precision, ShippedWindows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "int8" : "float"; });

}  // namespace
