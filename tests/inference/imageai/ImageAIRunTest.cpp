#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "src/inference/imageai/ImageAI.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace {

using imageaitest::FatalMessage;
using imageaitest::LogCapture;
using imageaitest::TestCatalogue;

const char* const kUpscale = R"({
  "arguments": {"options": ["style", "scale"], "style": ["smooth", "invert", "broken"], "scale": ["x2"]},
  "models": {"smooth_x2": ["upscale2x", "1"], "invert_x2": ["upscale2x_invert", "2"],
             "broken_x2": ["not_a_model", "3"]}
})";
const char* const kDetector = R"({
  "arguments": {"options": ["version"], "version": ["v8"]}, "models": {"v8": ["yolov8_detector", "1"]}
})";

std::vector<float> Planes(int width, int height) {
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::vector<float> planes(static_cast<size_t>(width) * height * 3);
    for (float& v : planes) v = value(random);
    return planes;
}

class ImageAIRun : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadInferenceLibraries({0, 2});
        host.InitModels(
            {{"super_resolution", {"super_resolution", 0, std::make_shared<TestCatalogue>(kUpscale)}},
             {"yolo", {"yolo", 2, std::make_shared<TestCatalogue>(kDetector)}}});
    }

    std::shared_ptr<ModelSource> Source(const std::string& category,
                                        std::map<std::string, std::string> options, int device) {
        ModelParams params;
        params.category = category;
        params.options = std::move(options);
        ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), device, DeviceMemoryInfo(), false);
        EXPECT_FALSE(key.IsEmpty());
        return std::make_shared<ModelSource>(key, host.GetModelInfo(category)->requestModel(key.name));
    }
    std::shared_ptr<ModelSource> Upscaler(const std::string& style, int device = -1) {
        return Source("super_resolution", {{"style", style}, {"scale", "x2"}}, device);
    }

    // Runs the loaded 2x model on a 6 x 4 image and checks every output value against `expected`.
    void ExpectUpscale(bool inverted) {
        const int w = 6;
        const int h = 4;
        const std::vector<float> input = Planes(w, h);
        std::vector<float> output(static_cast<size_t>(w) * h * 4 * 3, -5.0f);
        const int64_t shapes[8] = {1, 3, h, w, 1, 3, 2 * h, 2 * w};
        ASSERT_TRUE(host.DoInferenceImage(w, h, input.data(), shapes, 2 * w, 2 * h, output.data()));
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < 2 * h; ++y) {
                for (int x = 0; x < 2 * w; ++x) {
                    const float source = input[(static_cast<size_t>(c) * h + y / 2) * w + x / 2];
                    const float got = output[(static_cast<size_t>(c) * 2 * h + y) * 2 * w + x];
                    EXPECT_FLOAT_EQ(got, inverted ? 1.0f - source : source);
                }
            }
        }
    }

    ImageAI host{PM_TEST_BIN_DIR};
};

TEST_F(ImageAIRun, RunsBeforeAnyLoadAreFatal) {
    float* out = nullptr;
    uint64_t count = 0, d1 = 0, d2 = 0;
    std::vector<float> planes = Planes(4, 4);
    const std::string released = "DoInference Error: Model Released";
    EXPECT_EQ(FatalMessage([&] { host.DoInferenceImage(4, 4, planes.data(), nullptr, 8, 8, planes.data()); }),
              released);
    EXPECT_EQ(FatalMessage([&] { host.DoInferenceDetect(4, 4, planes.data(), &out, &count, &d1, &d2); }),
              released);
    EXPECT_EQ(FatalMessage([&] { host.GetInputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr); }),
              released);
    EXPECT_EQ(FatalMessage([&] { host.GetOutputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr); }),
              released);
    EXPECT_EQ(FatalMessage([&] { host.LoadModel(nullptr); }), "Loading Model with empty ModelSource.");
}

TEST_F(ImageAIRun, LoadsOnceRunsAndReportsShapes) {
    LogCapture log;
    auto smooth = Upscaler("smooth");
    ASSERT_TRUE(host.LoadModel(smooth));
    EXPECT_TRUE(
        log.Contains("[ImageAI]LoadModel Platform:ONNXRuntime, Device:-1, Scale:2, Name:smooth_x2, "
                     "Params:scale:x2, style:smooth"));
    EXPECT_TRUE(log.Contains("[ImageAI]LoadModel ModelSize: "));
    EXPECT_TRUE(
        log.Contains("[ImageAI]LoadModel Successfully: Platform:ONNXRuntime, Device:-1, Scale:2, "
                     "Name:smooth_x2, Params:scale:x2, style:smooth"));
    int platform = -1;
    EXPECT_EQ(host.GetLoadedModel(&platform).name, "smooth_x2");
    EXPECT_EQ(platform, 0);

    // The same model again: nothing read, the engine not called.
    log.Clear();
    EXPECT_TRUE(host.LoadModel(Upscaler("smooth")));
    EXPECT_EQ(log.Messages().back(), "[ImageAI]Load model successfully(0).");
    EXPECT_FALSE(log.Contains("ModelSize"));

    ExpectUpscale(false);
    EXPECT_TRUE(
        log.Contains("[ImageAI]DoInference Platform:ONNXRuntime, ModelSize:6x4, Device:-1, Scale:2, "
                     "Name:smooth_x2, Params:scale:x2, style:smooth"));
    int64_t d[5] = {0, 0, 0, 0, -9};
    EXPECT_EQ(host.GetInputShape(0, &d[0], &d[1], &d[2], &d[3], &d[4]), 4);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[4], -9);  // the shape has no fifth dimension
    EXPECT_EQ(host.GetOutputShape(0, nullptr, &d[1], nullptr, nullptr, nullptr), 4);
    EXPECT_EQ(host.GetInputShape(5, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    // Another model replaces it.
    log.Clear();
    ASSERT_TRUE(host.LoadModel(Upscaler("invert")));
    EXPECT_TRUE(log.Contains("[ImageAI]ReleaseModel"));
    ExpectUpscale(true);

    // The same name on another device is released and loaded again (-3: every device the engine combines).
    log.Clear();
    ASSERT_TRUE(host.LoadModel(Upscaler("invert", -3)));
    EXPECT_TRUE(log.Contains("[ImageAI]ReleaseModel"));
    EXPECT_EQ(host.GetLoadedModel(nullptr).device, -3);

    host.ReleaseModel();
    EXPECT_TRUE(host.GetLoadedModel(nullptr).IsEmpty());
    log.Clear();
    host.ReleaseModel();  // nothing loaded: nothing happens
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ImageAIRun, AFailedLoadIsNotRecordedAsLoaded) {
    ASSERT_TRUE(host.LoadModel(Upscaler("smooth")));
    LogCapture log;
    EXPECT_FALSE(host.LoadModel(Upscaler("broken")));
    EXPECT_FALSE(host.GetLastMessage().empty());
    EXPECT_TRUE(
        log.Contains("[ImageAI]LoadModel Failed: Platform:ONNXRuntime, Device:-1, Scale:2, Name:broken_x2, "
                     "Params:scale:x2, style:broken, Error: " +
                     host.GetLastMessage()));
    EXPECT_TRUE(host.GetLoadedModel(nullptr).IsEmpty());  // the earlier model was released first
    // Asked again, the load is tried again rather than reported as done.
    log.Clear();
    EXPECT_FALSE(host.LoadModel(Upscaler("broken")));
    EXPECT_FALSE(log.Contains("successfully(0)"));

    // No graphics adapter on this machine: device 0 fails in the engine with its message.
    EXPECT_FALSE(host.LoadModel(Upscaler("smooth", 0)));
    EXPECT_EQ(host.GetLastMessage(), "Not found availabled Direct12 device.");
}

TEST_F(ImageAIRun, DetectionRunsOnTheCategoryPlatform) {
    LogCapture log;
    auto detector = Source("yolo", {{"version", "v8"}}, -1);
    ASSERT_TRUE(host.LoadModel(detector));
    EXPECT_TRUE(log.Contains("[ImageAI]LoadModel Successfully: Platform:OpenVINO"));
    int platform = -1;
    host.GetLoadedModel(&platform);
    EXPECT_EQ(platform, 2);

    const std::vector<float> image = Planes(640, 640);
    float* output = nullptr;
    uint64_t count = 0, dim1 = 0, dim2 = 0;
    ASSERT_TRUE(host.DoInferenceDetect(640, 640, image.data(), &output, &count, &dim1, &dim2));
    EXPECT_TRUE(
        log.Contains("[ImageAI]DoInference Platform:OpenVINO, ModelSize:640x640, Device:-1, version:v8"));
    ASSERT_NE(output, nullptr);
    EXPECT_GT(dim1, 4u);
    EXPECT_EQ(count, dim1 * dim2);

    // A run the engine refuses (wrong input size) is false with the engine's text, logged at ERROR.
    log.Clear();
    EXPECT_FALSE(host.DoInferenceDetect(32, 32, image.data(), &output, &count, &dim1, &dim2));
    EXPECT_FALSE(host.GetLastMessage().empty());
    EXPECT_TRUE(log.Contains("[ImageAI]inference error: " + host.GetLastMessage(), LOGLEVEL_ERROR));
}

TEST_F(ImageAIRun, RebindsASourceToAnotherDevice) {
    std::shared_ptr<ModelSource> source = Upscaler("smooth");
    const auto same = source;
    EXPECT_TRUE(host.RebindModelSource(source, -1));
    EXPECT_EQ(source, same);
    EXPECT_TRUE(host.RebindModelSource(source, -3));
    EXPECT_NE(source, same);
    EXPECT_EQ(source->key.device, -3);
    EXPECT_EQ(source->key.name, "smooth_x2");
    EXPECT_EQ(source->file, same->file);
    std::shared_ptr<ModelSource> none;
    EXPECT_FALSE(host.RebindModelSource(none, 0));
}

// What the program does when its run ends: the model, the engines and their plug-ins and the cache
// (with its row threads) go; the host is then as new and loads the engines again when asked.
TEST_F(ImageAIRun, UnloadingTheEnginesLeavesAHostThatLoadsThemAgain) {
    ASSERT_TRUE(host.LoadModel(Upscaler("smooth")));
    ExpectUpscale(false);
    std::weak_ptr<VideoAICache> cache = host.LockCache();
    host.UnlockCache();
    ASSERT_FALSE(cache.expired());
    ASSERT_TRUE(host.HasEngines());

    host.UnloadEngines();
    EXPECT_FALSE(host.HasEngines());
    EXPECT_TRUE(host.GetLoadedModel(nullptr).IsEmpty());
    EXPECT_TRUE(cache.expired());
    std::vector<float> planes = Planes(4, 4);
    EXPECT_EQ(FatalMessage([&] { host.DoInferenceImage(4, 4, planes.data(), nullptr, 8, 8, planes.data()); }),
              "DoInference Error: Model Released");
    host.UnloadEngines();  // nothing loaded: nothing happens
    EXPECT_FALSE(host.HasEngines());

    host.LoadInferenceLibraries({0, 2});
    EXPECT_TRUE(host.HasEngines());
    ASSERT_TRUE(host.LoadModel(Upscaler("invert")));
    ExpectUpscale(true);
}

TEST_F(ImageAIRun, CacheIsLentToOneUserAtATime) {
    auto cache = host.LockCache();
    cache->inputPlanes.assign(16, 1.0f);
    EXPECT_EQ(host.LockCache(), cache);  // the same thread may lock again
    host.UnlockCache();

    // Another thread waits until the cache is unlocked.
    std::shared_ptr<VideoAICache> seen;
    std::thread other([&] {
        seen = host.LockCache();
        host.UnlockCache();
    });
    host.ClearCache();  // the holder keeps its buffers
    EXPECT_EQ(cache->inputPlanes.size(), 16u);
    host.UnlockCache();
    other.join();
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, cache);
    EXPECT_TRUE(seen->inputPlanes.empty());
}

// Image runs of the ONNX Runtime engine (whose library declares it) may run at once; the OpenVINO
// engine's (which does not) go one at a time, as everything does with nothing loaded.
TEST_F(ImageAIRun, ImageRunsAtOnceOnlyOnAnEngineThatTakesThem) {
    LogCapture log;
    ImageAI fresh{PM_TEST_BIN_DIR};
    fresh.LoadInferenceLibraries({0, 2});
    EXPECT_TRUE(log.Contains("[ImageAI]ONNXRuntime takes image runs at once"));
    EXPECT_TRUE(log.Contains("[ImageAI]OpenVINO takes one image run at a time"));

    EXPECT_FALSE(host.ConcurrentImageRuns());
    ASSERT_TRUE(host.LoadModel(Upscaler("smooth")));
    EXPECT_TRUE(host.ConcurrentImageRuns());
    ASSERT_TRUE(host.LoadModel(Source("yolo", {{"version", "v8"}}, -1)));
    EXPECT_FALSE(host.ConcurrentImageRuns());
    host.ReleaseModel();
    EXPECT_FALSE(host.ConcurrentImageRuns());
}

// Runs from several threads at once while another thread loads the other model and releases it:
// every run gives exactly one model's output (a load waits for the runs in flight and the runs after
// it see the new model), and a run with nothing loaded is refused as before.
TEST_F(ImageAIRun, RunsAtOnceNeverSeeAModelChangeUnderThem) {
    ASSERT_TRUE(host.LoadModel(Upscaler("smooth")));
    const int w = 40;
    const int h = 30;
    const std::vector<float> input = Planes(w, h);
    std::atomic<int> mixed{0};
    std::atomic<int> smooth{0};
    std::atomic<int> inverted{0};
    std::atomic<bool> loading{true};
    auto runner = [&] {
        std::vector<float> output(static_cast<size_t>(w) * h * 12);
        const int64_t shapes[8] = {1, 3, h, w, 1, 3, 2 * h, 2 * w};
        while (loading.load()) {
            ASSERT_TRUE(host.DoInferenceImage(w, h, input.data(), shapes, 2 * w, 2 * h, output.data()));
            int asSmooth = 0;
            int asInverted = 0;
            for (int c = 0; c < 3; ++c) {
                for (int y = 0; y < 2 * h; ++y) {
                    for (int x = 0; x < 2 * w; ++x) {
                        const float source = input[(static_cast<size_t>(c) * h + y / 2) * w + x / 2];
                        const float got = output[(static_cast<size_t>(c) * 2 * h + y) * 2 * w + x];
                        asSmooth += got == source;
                        asInverted += got == 1.0f - source;
                    }
                }
            }
            const int all = 12 * w * h;
            if (asSmooth == all) {
                ++smooth;
            } else if (asInverted == all) {
                ++inverted;
            } else {
                ++mixed;
            }
        }
    };
    std::thread first(runner);
    std::thread second(runner);
    for (int load = 0; load < 6; ++load) {
        ASSERT_TRUE(host.LoadModel(Upscaler(load % 2 == 0 ? "invert" : "smooth")));
        std::this_thread::yield();
    }
    // Both models have run before the runners stop (waited for on the counts, at most a minute).
    for (int wait = 0; wait < 600 && (smooth.load() == 0 || inverted.load() == 0); ++wait) {
        ASSERT_TRUE(host.LoadModel(Upscaler(wait % 2 == 0 ? "invert" : "smooth")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    loading = false;
    first.join();
    second.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(smooth.load(), 0);
    EXPECT_GT(inverted.load(), 0);
}

}  // namespace
