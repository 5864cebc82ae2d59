// The memory two windows at once hold, measured: the peak resident memory a pass of the shipped x2
// and x4 models adds, from a fresh session each time. Two runs of windows of half the table's area
// must stay within what one run at a time of the table's area holds (the bound the planner promises
// when it halves the area), and two runs of the table's area, the halving left out, must not.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>

#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/inference/imageai/tilesize_vram_map.h"
#include "src/ai/effects/TiledInference.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
int64_t StatusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        int64_t kilobytes = -1;
        value >> kilobytes;
        return kilobytes;
    }
    return -1;
}

class WindowMemory : public ::testing::Test {
protected:
    void LoadFresh(int scale) {
        // A new session: the runtime's arena starts empty, so each pass shows what it needs.
        shipped.host.ReleaseModel();
        ASSERT_TRUE(shipped.Load("photo", scale));
    }

    // Megabytes the pass adds to the process's peak resident memory: windows of at most `area`
    // pixels, `runs` at a time, into an output made and touched before.
    double PeakGrowthMB(const cv::Mat& input, int scale, int reach, int64_t area, int runs) {
        LoadFresh(scale);
        const TileLayout layout =
            TileLayoutSearch::WindowLayoutWithin(input.cols, input.rows, reach, 8192, 8192, area);
        EXPECT_GT(layout.tiles.size(), 2u);
        cv::Mat output(input.rows * scale, input.cols * scale, CV_8UC3, cv::Scalar(1, 2, 3));
        auto cache = std::make_shared<VideoAICache>();
        TiledInference pass(shipped.host, enabled);
        pass.SetRunsAtOnce(runs);
        malloc_trim(0);
        // Writing 5 resets the peak to the present resident memory.
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t before = StatusKilobytes("VmRSS");
        EXPECT_LE(StatusKilobytes("VmHWM") - before, 1024);  // the reset took
        EXPECT_TRUE(pass.inference_full_image(cache, nullptr, input, output, scale, layout.tiles, reach));
        EXPECT_EQ(pass.FailedTiles(), 0);
        return static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024.0;
    }

    scaletest::ScalingHost shipped{scaletest::kShipped, true};
    std::atomic<bool> enabled{true};
};

TEST_F(WindowMemory, TwoRunsOfHalfTheAreaStayWithinOneRunOfTheWholeArea) {
    LoadFresh(2);
    ASSERT_TRUE(shipped.host.ConcurrentImageRuns());
    // The tables' edges for ample memory (608 at x2, 640 at x4): the area one window may have.
    struct Case {
        int scale;
        int edge;
    };
    for (const Case& c : {Case{2, 608}, Case{4, 640}}) {
        SCOPED_TRACE(c.scale);
        const int reach = tilesize_vram_map::ModelReach("sr_x" + std::to_string(c.scale));
        ASSERT_GE(reach, 1);
        const cv::Mat input = srtest::RandomImage(1280, 720, CV_8UC3, 31);
        const int64_t area = static_cast<int64_t>(c.edge) * c.edge;
        const double oneAtATime = PeakGrowthMB(input, c.scale, reach, area, 1);
        const double halved = PeakGrowthMB(input, c.scale, reach, area / 2, 2);
        const double notHalved = PeakGrowthMB(input, c.scale, reach, area, 2);
        // A tenth and 16 MB for what the allocators round; far less than a second run's memory.
        const double bound = oneAtATime * 1.1 + 16.0;
        std::cout << "x" << c.scale << " peak growth: one at a time " << oneAtATime
                  << " MB, two of half the area " << halved << " MB, two of the whole area " << notHalved
                  << " MB\n";
        EXPECT_GT(oneAtATime, 50.0);
        EXPECT_LE(halved, bound);
        EXPECT_GT(notHalved, bound);
    }
}

}  // namespace
