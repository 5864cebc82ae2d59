// The reach of image models, measured by feeding them changed pictures: generated models whose reach
// is known from their structure check the probe; the shipped files' measured reach must stay within
// the figure the tile planner reads (tilesize_vram_map::ModelReach), which lays the pass's windows,
// and copies of their graphs that pass a change through every layer must reach it exactly.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/inference/imageai/ReachProbe.h"
#include "src/inference/imageai/tilesize_vram_map.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Ort::Env& Environment() {
    static Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "model-reach-test");
    return environment;
}

// The whole model on ONNX Runtime's CPU provider, as the probe's run.
class Model {
public:
    explicit Model(const std::string& path) : bytes(ReadFile(path)) {
        Ort::SessionOptions options;
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        options.SetIntraOpNumThreads(2);
        session = std::make_unique<Ort::Session>(Environment(), bytes.data(), bytes.size(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        inputName = session->GetInputNameAllocated(0, allocator).get();
        outputName = session->GetOutputNameAllocated(0, allocator).get();
    }

    ReachProbe::Result Measure(int scale, int limit, const std::vector<std::vector<uint8_t>>& pictures = {}) {
        const ReachProbe::Run run = [&](const std::vector<uint8_t>& pixels, int width, int height,
                                        std::vector<float>& planes) {
            std::vector<float> input(pixels.size());
            ConvertHwcToChw(3, static_cast<size_t>(width), static_cast<size_t>(height), pixels.data(),
                            input.data(), 1.0 / 255.0);
            planes.resize(input.size() * static_cast<size_t>(scale * scale));
            const int64_t inShape[4] = {1, 3, height, width};
            const int64_t outShape[4] = {1, 3, static_cast<int64_t>(height) * scale,
                                         static_cast<int64_t>(width) * scale};
            Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
            Ort::Value in = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), inShape, 4);
            Ort::Value out =
                Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(), outShape, 4);
            const char* inputs[] = {inputName.c_str()};
            const char* outputs[] = {outputName.c_str()};
            try {
                session->Run(Ort::RunOptions{nullptr}, inputs, &in, 1, outputs, &out, 1);
            } catch (const Ort::Exception& error) {
                ADD_FAILURE() << error.what();
                return false;
            }
            return true;
        };
        return ReachProbe::Measure(run, scale, limit, pictures);
    }

private:
    std::string bytes;
    std::unique_ptr<Ort::Session> session;
    std::string inputName;
    std::string outputName;
};

// Centre crops of the validation photographs, as they are and through JPEG at quality 30 (the 1x
// model's gate opens on a coarse compression grid).
std::vector<std::vector<uint8_t>> Photographs(int side) {
    std::vector<std::vector<uint8_t>> pictures;
    for (const char* name : {"LadyBird", "cincinnati-bridge", "Path"}) {
        const cv::Mat bgr = cv::imread(std::string(PM_TEST_DATA_DIR "/sr_validation/") + name + "_hr.png");
        EXPECT_FALSE(bgr.empty()) << name;
        if (bgr.cols < side || bgr.rows < side) continue;
        const cv::Mat crop = bgr(cv::Rect((bgr.cols - side) / 2, (bgr.rows - side) / 2, side, side)).clone();
        std::vector<uint8_t> encoded;
        cv::imencode(".jpg", crop, encoded, {cv::IMWRITE_JPEG_QUALITY, 30});
        for (const cv::Mat& version : {crop, cv::imdecode(encoded, cv::IMREAD_COLOR)}) {
            cv::Mat rgb;
            cv::cvtColor(version, rgb, cv::COLOR_BGR2RGB);
            pictures.emplace_back(rgb.data, rgb.data + rgb.total() * 3);
        }
    }
    return pictures;
}

// Nearest enlargement looks at one pixel; the "spatial" models at each pixel's 3 x 3 neighbourhood.
TEST(ReachProbe, GivesTheReachOfModelsOfKnownStructure) {
    struct Case {
        const char* model;
        int scale;
        int reach;
    };
    for (const Case& c : {Case{"upscale2x", 2, 0}, Case{"upscale2x_invert", 2, 0},
                          Case{"upscale2x_spatial", 2, 1}, Case{"upscale4x_spatial", 4, 1}}) {
        SCOPED_TRACE(c.model);
        Model model(std::string(PM_TEST_MODEL_DIR "/") + c.model + ".onnx");
        const ReachProbe::Result result = model.Measure(c.scale, 8);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.bounded);
        EXPECT_EQ(result.reach, c.reach);
        EXPECT_GT(result.runs, 10);
    }
}

// A run that fails gives no figure.
TEST(ReachProbe, AFailedRunGivesNoResult) {
    int calls = 0;
    const ReachProbe::Result result = ReachProbe::Measure(
        [&](const std::vector<uint8_t>& pixels, int, int, std::vector<float>& planes) {
            planes.assign(pixels.size() * 4, 0.5f);
            return ++calls < 3;
        },
        2, 4);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(calls, 3);
}

// The figures the planner reads bound the shipped files' measured reach: no measured change may pass
// the reach of the networks' convolutions (19 for all four, 8 blocks each). What the probe finds on a
// trained file depends on its weights (the 6-block x2 files' probe pictures changed no byte beyond
// 13-14 of their 15; all four networks grew from shallower ones with blocks that first pass their input
// through, so they may show less than their 19), so the figures are shown reached on copies of the
// same graphs below. The 1x model's gate, computed from its whole input, makes its reach unbounded,
// so it has none and keeps framed, blended tiles. A package's int8 entry is planned with its float
// model's figure (the planner knows the package by name only), so the int8 file must stay within that
// figure too (its rounding may carry a change further in bytes than the float file's: x2 measured 15
// against 14).
TEST(ReachProbe, TheShippedFilesStayWithinTheReachThePlannerReads) {
    // One past the largest figure (19): a change that goes further still shows, and every run's
    // picture (81 x 81) is as small as that allows.
    constexpr int kLimit = 20;
    const std::vector<std::vector<uint8_t>> photographs = Photographs(ReachProbe::Side(kLimit));
    ASSERT_EQ(photographs.size(), 6u);
    {
        Model model(PM_SHIPPED_MODEL_DIR "/sr_x1.onnx");
        const ReachProbe::Result result = model.Measure(1, kLimit, photographs);
        ASSERT_TRUE(result.ok);
        EXPECT_FALSE(result.bounded);
        EXPECT_EQ(tilesize_vram_map::ModelReach("sr_x1"), -1);
    }
    struct Case {
        const char* file;
        const char* package;
        int scale;
        int bound;
    };
    for (const Case& c : {Case{"sr_x2", "sr_x2", 2, 19}, Case{"sr_x2_int8", "sr_x2", 2, 19},
                          Case{"sr_x4", "sr_x4", 4, 19}, Case{"sr_x4_int8", "sr_x4", 4, 19},
                          Case{"sr_x2_jpeg", "sr_x2_jpeg", 2, 19}, Case{"sr_x4_jpeg", "sr_x4_jpeg", 4, 19},
                          // The light networks: 6 blocks, 15.
                          Case{"sr_x2_light", "sr_x2_light", 2, 15}, Case{"sr_x4_light", "sr_x4_light", 4, 15}}) {
        SCOPED_TRACE(c.file);
        Model model(std::string(PM_SHIPPED_MODEL_DIR "/") + c.file + ".onnx");
        const ReachProbe::Result result = model.Measure(c.scale, kLimit, photographs);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.bounded);
        EXPECT_EQ(tilesize_vram_map::ModelReach(c.package), c.bound);
        EXPECT_LE(result.reach, c.bound);
        std::printf("%s: measured reach %d of %d\n", c.file, result.reach, c.bound);
    }
    // The light networks for degraded sources are the light graph of their scale: the same figure.
    EXPECT_EQ(tilesize_vram_map::ModelReach("sr_x2_jpeg_light"), 15);
    EXPECT_EQ(tilesize_vram_map::ModelReach("sr_x4_jpeg_light"), 15);
    EXPECT_EQ(tilesize_vram_map::ModelReach(""), -1);
    EXPECT_EQ(tilesize_vram_map::ModelReach("upscale2x_spatial"), -1);
}

// The table's figures are reached, not merely bounds: each shipped network's graph with weights that
// pass a change through every layer (made from the shipped file at build time: each 3x3 convolution
// moves the picture one pixel, a residual block two) changes output bytes exactly as far as the
// planner's figure, on the probe's pictures and the photographs. A network grown by a block, or one
// whose figure was raised past its layers, fails here.
TEST(ReachProbe, EachShippedGraphReachesItsFigure) {
    constexpr int kLimit = 20;  // one past the largest figure, as above
    const std::vector<std::vector<uint8_t>> photographs = Photographs(ReachProbe::Side(kLimit));
    struct Case {
        const char* package;
        int scale;
    };
    for (const Case& c : {Case{"sr_x2", 2}, Case{"sr_x4", 4}, Case{"sr_x2_jpeg", 2}, Case{"sr_x4_jpeg", 4},
                          Case{"sr_x2_light", 2}, Case{"sr_x4_light", 4}}) {
        SCOPED_TRACE(c.package);
        Model model(std::string(PM_TEST_MODEL_DIR "/") + c.package + "_all_layers.onnx");
        const ReachProbe::Result result = model.Measure(c.scale, kLimit, photographs);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.bounded);
        EXPECT_EQ(result.reach, tilesize_vram_map::ModelReach(c.package));
    }
}

}  // namespace
