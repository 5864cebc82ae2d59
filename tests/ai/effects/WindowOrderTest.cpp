#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/TiledInference.h"
#include "src/ai/effects/WindowFocus.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

// A preview's focus over a pass of windows laid for the "invert" model's reach (0): the windows in
// view are begun first, a pan reorders those not yet begun, a stopped focus ends the pass, each
// window is told once its bytes are final, and the finished picture is the bytes of the pass in row
// order.
namespace {

using srtest::PredictInvert;
using srtest::RandomImage;

// What each window of `layout` writes (seam to seam, in the input's pixels), computed here from the
// windows' starts: the middle of every overlap.
std::vector<cv::Rect> Shares(const TileLayout& layout, int width, int height) {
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
    const std::vector<int> cx = seams(xs, layout.tileWidth, width);
    const std::vector<int> cy = seams(ys, layout.tileHeight, height);
    std::vector<cv::Rect> shares;
    for (size_t r = 0; r + 1 < cy.size(); ++r)
        for (size_t c = 0; c + 1 < cx.size(); ++c) shares.emplace_back(cx[c], cy[r], cx[c + 1] - cx[c], cy[r + 1] - cy[r]);
    return shares;
}

// The windows whose share meets the region (fractions of the picture).
std::set<int> InRegion(const std::vector<cv::Rect>& shares, const WindowFocus::Region& region, int width, int height) {
    const cv::Rect2d seen(region.x * width, region.y * height, region.width * width, region.height * height);
    std::set<int> found;
    for (size_t i = 0; i < shares.size(); ++i)
        if ((cv::Rect2d(shares[i]) & seen).area() > 0.0) found.insert(static_cast<int>(i));
    return found;
}

class FocusedPass : public ::testing::Test {
protected:
    void SetUp() override {
        sr.Load("invert");
        layout = TileLayoutSearch::WindowLayout(input.cols, input.rows, 0, 160, 128);
        ASSERT_EQ(layout.countX * layout.countY, 9);
        shares = Shares(layout, input.cols, input.rows);
        output = cv::Mat(input.rows * 2, input.cols * 2, CV_8UC3, cv::Scalar(128, 128, 128));
    }

    // What the focus was told, in order, and whether the bytes were final when it was.
    struct Told {
        cv::Rect written;
        bool inView = false;
        bool final = false;
    };
    WindowFocus::Finished Recording() {
        return [this](const cv::Mat& picture, const cv::Rect& written, bool inView) {
            const bool final = cv::norm(picture(written), expected(written), cv::NORM_INF) == 0.0;
            std::lock_guard<std::mutex> lock(mutex);
            told.push_back({written, inView, final});
        };
    }
    // Every output pixel told exactly once, each time with its final bytes.
    void ExpectEachPixelToldOnceWhenFinal() {
        cv::Mat covered(output.size(), CV_8U, cv::Scalar(0));
        for (const Told& t : told) {
            EXPECT_TRUE(t.final) << t.written;
            covered(t.written) += 1;
        }
        double least = 0.0, most = 0.0;
        cv::minMaxLoc(covered, &least, &most);
        EXPECT_EQ(least, 1.0);
        EXPECT_EQ(most, 1.0);
    }

    srtest::SrHost sr;
    std::atomic<bool> enabled{true};
    std::shared_ptr<VideoAICache> cache = std::make_shared<VideoAICache>();
    const cv::Mat input = RandomImage(430, 310, CV_8UC3, 31);
    const cv::Mat expected = PredictInvert(input);
    TileLayout layout;
    std::vector<cv::Rect> shares;
    cv::Mat output;
    std::mutex mutex;
    std::vector<Told> told;
};

TEST_F(FocusedPass, TheWindowsInViewAreBegunFirstAndTheBytesAreThoseOfTheRowOrder) {
    struct Case {
        const char* name;
        WindowFocus::Region view;
        int runsAtOnce;
    };
    const Case cases[] = {
        {"bottom_right_corner", {0.85, 0.85, 0.1, 0.1}, 1},
        {"centre", {0.45, 0.45, 0.1, 0.1}, 1},
        {"top_strip", {0.0, 0.0, 1.0, 0.1}, 1},
        {"right_column_two_at_once", {0.9, 0.0, 0.1, 1.0}, 2},
        {"centre_two_at_once", {0.45, 0.45, 0.1, 0.1}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        told.clear();
        output.setTo(cv::Scalar(128, 128, 128));
        const std::set<int> inView = InRegion(shares, k.view, input.cols, input.rows);
        ASSERT_FALSE(inView.empty());
        ASSERT_LT(inView.size(), 9u);
        auto focus = std::make_shared<WindowFocus>(
            [&](WindowFocus::Region& region) {
                region = k.view;
                return true;
            },
            Recording());
        TiledInference pass(sr.host, enabled);
        pass.SetRunsAtOnce(k.runsAtOnce);
        pass.SetFocus(focus);
        ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
        const std::vector<int> order = pass.Order();
        ASSERT_EQ(order.size(), 9u);
        EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 9u);
        EXPECT_EQ(std::set<int>(order.begin(), order.begin() + static_cast<long>(inView.size())), inView);
        EXPECT_EQ(focus->Picked(), order);
        // Told in view exactly for the windows in view.
        int toldInView = 0;
        for (const Told& t : told) toldInView += t.inView ? 1 : 0;
        EXPECT_EQ(toldInView, static_cast<int>(inView.size()));
        ExpectEachPixelToldOnceWhenFinal();
        srtest::FailureImages images(std::string("focused_") + k.name);
        images.Keep(output, expected);
        EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    }
}

// The view is read at every pick: once it moves to the far corner, the window there is the next
// one begun, before the neighbours of the first view.
TEST_F(FocusedPass, APanDuringThePassReordersTheWindowsNotYetBegun) {
    for (const int runsAtOnce : {1, 2}) {
        SCOPED_TRACE(runsAtOnce);
        told.clear();
        output.setTo(cv::Scalar(128, 128, 128));
        const WindowFocus::Region first{0.0, 0.0, 0.1, 0.1};
        const WindowFocus::Region moved{0.9, 0.9, 0.1, 0.1};
        ASSERT_EQ(InRegion(shares, first, input.cols, input.rows), std::set<int>{0});
        ASSERT_EQ(InRegion(shares, moved, input.cols, input.rows), std::set<int>{8});
        std::atomic<int> reads{0};
        // The first pick in the first view, then the pan: while window 0 runs alone (the second lane
        // waits while windows in view are left), or before the window converted beside its run is
        // chosen.
        auto focus = std::make_shared<WindowFocus>(
            [&](WindowFocus::Region& region) {
                region = ++reads <= 1 ? first : moved;
                return true;
            },
            Recording());
        TiledInference pass(sr.host, enabled);
        pass.SetRunsAtOnce(runsAtOnce);
        pass.SetFocus(focus);
        ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
        const std::vector<int> order = pass.Order();
        ASSERT_EQ(order.size(), 9u);
        EXPECT_EQ(order[0], 0);
        // The far corner next, before the neighbours of the first view, then its own neighbours.
        EXPECT_EQ(order[1], 8);
        EXPECT_TRUE(order[2] == 5 || order[2] == 7) << order[2];
        ExpectEachPixelToldOnceWhenFinal();
        EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    }
}

// A stopped focus (the preview replaced) ends the pass before its next window, whether one or two
// windows run at a time, says why, and the cache serves the next pass fully.
TEST_F(FocusedPass, AStoppedFocusEndsThePassBeforeItsNextWindow) {
    for (const int runsAtOnce : {1, 2}) {
        SCOPED_TRACE(runsAtOnce);
        imageaitest::LogCapture log;
        std::shared_ptr<WindowFocus> focus;
        int finished = 0;
        // The whole picture in view: each window is told as soon as its run ends.
        focus = std::make_shared<WindowFocus>(nullptr, [&](const cv::Mat&, const cv::Rect&, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            if (++finished == 3) focus->Stop();
        });
        TiledInference pass(sr.host, enabled);
        pass.SetRunsAtOnce(runsAtOnce);
        pass.SetFocus(focus);
        EXPECT_FALSE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
        EXPECT_TRUE(log.Contains("stopped: its preview was replaced.", LOGLEVEL_INFO));
        // The lane that did not stop finishes the window it had begun; nothing after.
        EXPECT_GE(log.Count("inference tile ("), 3);
        EXPECT_LE(log.Count("inference tile ("), runsAtOnce == 1 ? 3 : 4);
        EXPECT_LE(pass.Order().size(), runsAtOnce == 1 ? 4u : 4u);
        output.setTo(cv::Scalar(128, 128, 128));
        TiledInference next(sr.host, enabled);
        ASSERT_TRUE(next.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
        EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    }
}

// Without a focus the windows go in row order, as they always did.
// Two at a time, the windows in view run one after the other, each with the whole machine: no
// window is begun while one in view is unfinished. Checked at every pick (the view is read there).
TEST_F(FocusedPass, TwoAtATimeTheWindowsInViewRunAlone) {
    const WindowFocus::Region view{0.9, 0.0, 0.1, 1.0};
    const std::set<int> inView = InRegion(shares, view, input.cols, input.rows);
    ASSERT_EQ(inView.size(), 3u);
    ASSERT_TRUE(sr.host.ConcurrentImageRuns());
    std::shared_ptr<WindowFocus> focus;
    std::set<int> finished;
    int begunBesideOneInView = 0;
    focus = std::make_shared<WindowFocus>(
        [&](WindowFocus::Region& region) {
            const std::vector<int> begun = focus->Picked();
            std::lock_guard<std::mutex> lock(mutex);
            for (int window : begun)
                if (inView.count(window) && !finished.count(window)) ++begunBesideOneInView;
            region = view;
            return true;
        },
        [&](const cv::Mat&, const cv::Rect& written, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            for (size_t i = 0; i < shares.size(); ++i)
                if (cv::Rect(shares[i].x * 2, shares[i].y * 2, shares[i].width * 2, shares[i].height * 2) == written)
                    finished.insert(static_cast<int>(i));
        });
    TiledInference pass(sr.host, enabled);
    pass.SetRunsAtOnce(2);
    pass.SetFocus(focus);
    ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
    const std::vector<int> order = pass.Order();
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(std::set<int>(order.begin(), order.begin() + 3), inView);
    EXPECT_EQ(begunBesideOneInView, 0);
    EXPECT_EQ(finished.size(), 9u);
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
}

// The view's own windows (SetViewFirst) run only for a view of at most a quarter of the picture,
// where they give the model fewer pixels than the grid's windows that meet the view; else the pass
// is the grid's alone, in the focus's order. A grid window left nothing to write is not run.
TEST_F(FocusedPass, TheViewGetsWindowsOfItsOwnOnlyWhereTheySavePixels) {
    struct Case {
        const char* name;
        WindowFocus::Region view;
        int viewWindows;
        size_t gridRun;
    };
    const Case cases[] = {
        {"small_in_one_window", {0.45, 0.45, 0.1, 0.1}, 1, 9},
        // Exactly the share of the top-left window: one window of the share's size, fewer pixels
        // than the grid's window, which then has nothing left.
        {"one_share",
         {0.0, 0.0, static_cast<double>(shares[0].width) / input.cols,
          static_cast<double>(shares[0].height) / input.rows},
         1,
         8},
        // Half of the picture, and all of it: the grid's windows.
        {"half_picture", {0.0, 0.0, 0.5, 1.0}, 0, 9},
        {"whole_picture", {0.0, 0.0, 1.0, 1.0}, 0, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        told.clear();
        output.setTo(cv::Scalar(128, 128, 128));
        auto focus = std::make_shared<WindowFocus>(
            [&](WindowFocus::Region& region) {
                region = k.view;
                return true;
            },
            Recording());
        TiledInference pass(sr.host, enabled);
        pass.SetFocus(focus);
        pass.SetViewFirst(true);
        imageaitest::LogCapture log;
        ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
        EXPECT_EQ(static_cast<int>(pass.ViewWindows().size()), k.viewWindows);
        EXPECT_EQ(log.Count("[ImageAI]inference window over the view ("), k.viewWindows);
        EXPECT_EQ(pass.Order().size(), k.gridRun);
        EXPECT_EQ(focus->Picked(), pass.Order());
        ExpectEachPixelToldOnceWhenFinal();
        EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    }
}

// A focus stopped while the view's own windows run ends the pass before the grid's first window.
TEST_F(FocusedPass, AStoppedFocusEndsThePassAmongTheViewsOwnWindows) {
    imageaitest::LogCapture log;
    std::shared_ptr<WindowFocus> focus;
    // 0.45 x 0.45 of the picture: 2 x 2 windows of its own (each at most the grid's 160 x 128).
    focus = std::make_shared<WindowFocus>(
        [](WindowFocus::Region& region) {
            region = {0.3, 0.3, 0.45, 0.45};
            return true;
        },
        [&](const cv::Mat&, const cv::Rect&, bool) { focus->Stop(); });
    TiledInference pass(sr.host, enabled);
    pass.SetFocus(focus);
    pass.SetViewFirst(true);
    EXPECT_FALSE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
    EXPECT_EQ(pass.ViewWindows().size(), 1u);
    EXPECT_EQ(log.Count("[ImageAI]inference window over the view ("), 1);
    EXPECT_EQ(log.Count("[ImageAI]inference tile ("), 0);
    EXPECT_TRUE(log.Contains("stopped: its preview was replaced.", LOGLEVEL_INFO));
    EXPECT_TRUE(pass.Order().empty());
}

// A view window whose run fails writes nothing and is not told: the grid's windows write that part,
// with their bicubic stand-ins here (every run of the mislabelled model fails), each pixel told once.
TEST_F(FocusedPass, AFailedViewWindowIsLeftToTheGrid) {
    sr.Load("mislabelled", srtest::SrHost::RoomyHost(), "x4");
    cv::Mat large(input.rows * 4, input.cols * 4, CV_8UC3, cv::Scalar(128, 128, 128));
    cv::Mat covered(large.size(), CV_8U, cv::Scalar(0));
    auto focus = std::make_shared<WindowFocus>(
        [](WindowFocus::Region& region) {
            region = {0.45, 0.45, 0.1, 0.1};
            return true;
        },
        [&](const cv::Mat&, const cv::Rect& written, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            covered(written) += 1;
        });
    imageaitest::LogCapture log;
    TiledInference pass(sr.host, enabled);
    pass.SetFocus(focus);
    pass.SetViewFirst(true);
    ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, large, 4, layout.tiles, 0));
    EXPECT_TRUE(pass.ViewWindows().empty());
    EXPECT_TRUE(log.Contains("inference failed (left to the grid)"));
    EXPECT_EQ(pass.FailedTiles(), 9);
    double least = 0.0, most = 0.0;
    cv::minMaxLoc(covered, &least, &most);
    EXPECT_EQ(least, 1.0);
    EXPECT_EQ(most, 1.0);
    // The stand-ins are the input's bicubic enlargement, not the grey the output was filled with.
    cv::Mat grey(large.size(), CV_8UC3, cv::Scalar(128, 128, 128));
    EXPECT_GT(cv::norm(large, grey, cv::NORM_INF), 0.0);
}

TEST_F(FocusedPass, WithoutAFocusTheWindowsGoInRowOrder) {
    TiledInference pass(sr.host, enabled);
    ASSERT_TRUE(pass.inference_full_image(cache, nullptr, input, output, 2, layout.tiles, 0));
    EXPECT_EQ(pass.Order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
}

}  // namespace
