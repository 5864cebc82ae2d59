// The shipped fixed tone curves and their one-time loading. CTest runs each test in a process of
// its own, so every test meets the curves before their first load.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "src/effects/color/ColorEditor/FixedCurves.h"
#include "tests/effects/LogLines.h"

namespace fs = std::filesystem;

namespace {

// The folder that LoadOnce expects: the curve files lie in preset/FixedCurve below it.
const std::string kProgramFolder = PM_TEST_BIN_DIR;

// A copy of the shipped curve folder without the named files, as a program folder.
class CurveFolderCopy {
public:
    // The process id in the folder name keeps tests running at the same time in different
    // processes from sharing a folder. The given names are compared with the whole file name.
    explicit CurveFolderCopy(const std::vector<std::string>& without) {
        root = fs::temp_directory_path() / ("pm_fixed_curves_" + std::to_string(::getpid()));
        fs::create_directories(root / "preset" / "FixedCurve");
        for (const auto& entry : fs::directory_iterator(fs::path(kProgramFolder) / "preset" / "FixedCurve")) {
            bool skip = false;
            for (const auto& name : without) skip = skip || entry.path().filename() == name;
            if (!skip) fs::copy_file(entry.path(), root / "preset" / "FixedCurve" / entry.path().filename());
        }
    }
    // The folder goes with the object, so the copy must stay alive until LoadOnce has returned.
    ~CurveFolderCopy() { fs::remove_all(root); }
    std::string Folder() const { return root.string(); }

private:
    fs::path root;
};

// Mean of curve(x) - x over the table's x values, in levels.
double MeanLift(const std::vector<uint8_t>& samples) {
    double sum = 0;
    // The byte is widened to int before the subtraction, so a sample below i gives a negative
    // term. The identity sums to 0, a curve one level higher throughout to a mean of 1.
    for (int i = 0; i < 256; ++i) sum += samples[i] - i;
    return sum / 256;
}

}  // namespace

TEST(FixedCurvesTest, EmptyBeforeTheFirstLoad) {
    // Nothing in this process may have loaded the curves before this test. Until then the
    // accessors still answer, with a curve without nodes and a table of 256 zeros.
    EXPECT_FALSE(FixedCurves::Loaded());
    for (int id = 0; id < FixedCurves::kCount; ++id) {
        EXPECT_TRUE(FixedCurves::Get(id).nodes.empty()) << FixedCurves::Name(id);
        EXPECT_EQ(FixedCurves::Samples(id), std::vector<uint8_t>(256, 0)) << FixedCurves::Name(id);
    }
}

TEST(FixedCurvesTest, ShippedCurvesHaveTheirShapes) {
    LogLines log;
    FixedCurves::LoadOnce(kProgramFolder);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "fixed curve"), 0);
    // The ids before HighLights_Curve are curves that rise from black to white. The wheel weights
    // from there on are left out, since they need not rise and are checked at the end.
    for (int id = 0; id < FixedCurves::HighLights_Curve; ++id) {
        const SmoothBezierCurve curve = FixedCurves::Get(id);
        const std::vector<uint8_t>& s = curve.samples;
        ASSERT_GE(curve.nodes.size(), 2u) << FixedCurves::Name(id);
        EXPECT_LE(s[0], 1) << FixedCurves::Name(id);
        EXPECT_GE(s[255], 254) << FixedCurves::Name(id);
        for (int i = 1; i < 256; ++i) ASSERT_GE(s[i], s[i - 1]) << FixedCurves::Name(id) << " at " << i;
        for (int i = 0; i <= 100; ++i) {
            const double y = curve.Evaluate(i / 100.0).value;
            EXPECT_GE(y, -1e-9) << FixedCurves::Name(id);
            EXPECT_LE(y, 1 + 1e-9) << FixedCurves::Name(id);
        }
    }
    // Tone curves: up lifts everywhere, down lowers everywhere (within one level of truncation).
    for (int up = FixedCurves::ExposureUp_Curve; up <= FixedCurves::BlacksDown_Curve; up += 2) {
        // Up and down curves alternate in the ids, so each step of two takes a pair: up and the
        // one right after it.
        const auto upSamples = FixedCurves::Samples(up);
        const auto downSamples = FixedCurves::Samples(up + 1);
        for (int i = 0; i < 256; ++i) {
            EXPECT_GE(upSamples[i] + 1, i) << FixedCurves::Name(up) << " at " << i;
            EXPECT_LE(downSamples[i], i) << FixedCurves::Name(up + 1) << " at " << i;
        }
        // Half a level on average is asked for, because the identity would pass the loop above.
        EXPECT_GT(MeanLift(upSamples), 0.5) << FixedCurves::Name(up);
        EXPECT_LT(MeanLift(downSamples), -0.5) << FixedCurves::Name(up + 1);
    }
    // White balance and tint: each channel's up and down curves lie on opposite sides.
    for (int base : {FixedCurves::TempUpR_Curve, FixedCurves::TintUpR_Curve}) {
        // The channels lie in threes: base, base + 1 and base + 2 are the up curves for red, green
        // and blue, and base + 3 onwards the matching down curves.
        for (int channel = 0; channel < 3; ++channel) {
            const double up = MeanLift(FixedCurves::Samples(base + channel));
            const double down = MeanLift(FixedCurves::Samples(base + 3 + channel));
            // The product is negative only when one curve lifts and the other lowers. Which does
            // which depends on the channel, and a curve with no lift at all fails too.
            EXPECT_LT(up * down, 0.0) << FixedCurves::Name(base + channel);
        }
    }
    // Warming lifts red and lowers blue.
    EXPECT_GT(MeanLift(FixedCurves::Samples(FixedCurves::TempDownR_Curve)), 0.0);
    EXPECT_LT(MeanLift(FixedCurves::Samples(FixedCurves::TempDownB_Curve)), 0.0);
    // Wheel weights by luma.
    const SmoothBezierCurve highlights = FixedCurves::Get(FixedCurves::HighLights_Curve);
    const SmoothBezierCurve halftone = FixedCurves::Get(FixedCurves::Halftone_Curve);
    const SmoothBezierCurve shadows = FixedCurves::Get(FixedCurves::Shadows_Curve);
    // Highlights rise from 0 to 1, shadows fall from 1 to 0 and the halftone weight peaks at the
    // middle. The sweep below then keeps all three within 0..1 between these points.
    EXPECT_NEAR(highlights.Evaluate(0.0).value, 0.0, 1e-9);
    EXPECT_NEAR(highlights.Evaluate(1.0).value, 1.0, 1e-9);
    EXPECT_NEAR(shadows.Evaluate(0.0).value, 1.0, 1e-9);
    EXPECT_NEAR(shadows.Evaluate(1.0).value, 0.0, 1e-9);
    EXPECT_NEAR(halftone.Evaluate(0.5).value, 1.0, 1e-9);
    EXPECT_NEAR(halftone.Evaluate(0.0).value, 0.0, 1e-9);
    for (int i = 0; i <= 100; ++i) {
        for (const auto* weight : {&highlights, &halftone, &shadows}) {
            const double w = weight->Evaluate(i / 100.0).value;
            EXPECT_GE(w, -1e-9);
            EXPECT_LE(w, 1 + 1e-9);
        }
    }
}

TEST(FixedCurvesTest, ASecondLoadReadsNoFile) {
    FixedCurves::LoadOnce(kProgramFolder);
    // A copy, so the comparison below is against the state before the second call.
    const SmoothBezierCurve exposure = FixedCurves::Get(FixedCurves::ExposureUp_Curve);
    LogLines log;
    FixedCurves::LoadOnce("/nonexistent/folder");  // would warn 25 times if it read anything
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "fixed curve"), 0);
    EXPECT_TRUE(FixedCurves::Get(FixedCurves::ExposureUp_Curve) == exposure);
    EXPECT_EQ(FixedCurves::Get(FixedCurves::ExposureUp_Curve).samples, exposure.samples);
}

TEST(FixedCurvesTest, AMissingFileGivesOneWarningAndANeutralCurve) {
    const CurveFolderCopy copy({"ExposureDown_Curve", "Halftone_Curve"});
    LogLines log;
    FixedCurves::LoadOnce(copy.Folder());
    // One warning for each of the two absent files; the next line shows that a warning names its
    // file.
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "fixed curve"), 2);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "ExposureDown_Curve"), 1);
    // A tone curve falls back to the identity, a wheel weight to zero.
    const auto identity = FixedCurves::Samples(FixedCurves::ExposureDown_Curve);
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(identity[i], i, 1) << i;
    // A weight of zero takes the halftone part out, where an identity would let it act on bright
    // pixels.
    EXPECT_EQ(FixedCurves::Samples(FixedCurves::Halftone_Curve), std::vector<uint8_t>(256, 0));
    // The curves around them were read.
    EXPECT_GT(MeanLift(FixedCurves::Samples(FixedCurves::ExposureUp_Curve)), 0.5);
    // Shadows comes after both absent files, so its three nodes show that loading went on past
    // them.
    EXPECT_EQ(FixedCurves::Get(FixedCurves::Shadows_Curve).nodes.size(), 3u);
}

TEST(FixedCurvesTest, TwoThreadsLoadingAtOnceSeeFullyLoadedCurves) {
    std::atomic<int> ready{0};
    std::vector<size_t> seen(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // Captures t by value because the loop changes it while the thread runs.
        threads.emplace_back([&, t] {
            // Each thread counts itself in and waits for the other, so both reach LoadOnce at
            // nearly the same moment.
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            FixedCurves::LoadOnce(kProgramFolder);
            // Each thread writes its own element, so no lock is needed, and the join below comes
            // before the reads. A thread that returned from LoadOnce while the other was still
            // loading could see fewer than three nodes.
            seen[t] = FixedCurves::Get(FixedCurves::Shadows_Curve).nodes.size();  // the last file read
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(seen[0], 3u);
    EXPECT_EQ(seen[1], 3u);
}

TEST(FixedCurvesTest, SetReplacesTheCurveForEveryone) {
    SmoothBezierCurve curve(0.0, 1.0, false);
    curve.SetNodes({{0.0, 0.2}, {1.0, 0.8}});
    // No load has run in this process: a curve can be set without one and is handed back with its
    // table.
    FixedCurves::Set(FixedCurves::TempUpR_Curve, curve);
    const SmoothBezierCurve back = FixedCurves::Get(FixedCurves::TempUpR_Curve);
    EXPECT_TRUE(back == curve);
    EXPECT_EQ(back.samples, curve.samples);
    FixedCurves::Set(99, curve);  // ignored
    // An id outside the list reads as a curve without nodes, also after the attempt to set it.
    EXPECT_TRUE(FixedCurves::Get(99).nodes.empty());
}
