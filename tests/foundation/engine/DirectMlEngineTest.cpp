// The DirectML engine: device selection on a platform without Direct3D 12 adapters, runtime
// error texts, and the shapes it records.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/foundation/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

class DirectMlEngineTest : public testing::Test, protected LoadedEngine {
protected:
    void SetUp() override { Open("libDirectMlEngine.so"); }
};

TEST_F(DirectMlEngineTest, NotAModelReportsTheRuntimeCodeName) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load("not_a_model.onnx"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine->GetLastMessage().rfind("INVALID_PROTOBUF,", 0), 0u) << engine->GetLastMessage();
    EXPECT_EQ(console.rfind("[OnnxInstance]Load model file error, code: INVALID_PROTOBUF, ", 0), 0u)
        << console;
}

TEST_F(DirectMlEngineTest, GpuIndexesFindNoAdapter) {
    for (int32_t device : {5, 0}) {
        SCOPED_TRACE(device);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Load("upscale2x.onnx", device));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "[OnnxInstance]Not found availabled Direct12 device.");
        EXPECT_EQ(engine->GetLastMessage(), "Not found availabled Direct12 device.");
    }
    // The engine is still usable on the CPU afterwards; -4 is the CPU like -1.
    EXPECT_TRUE(Load("upscale2x.onnx", -4)) << engine->GetLastMessage();
    EXPECT_EQ(engine->GetLastMessage(), "");
}

TEST_F(DirectMlEngineTest, NpuAndAllDevicesRunOnTheCpuAndSaySo) {
    for (int32_t device : {-2, -3}) {
        SCOPED_TRACE(device);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Load("identity.onnx", device)) << engine->GetLastMessage();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("runs on the CPU"), std::string::npos);
        const std::vector<float> image = MakeImage(8, 6);
        std::vector<float> out(image.size());
        ASSERT_TRUE(engine->DoInference(8, 6, image.data(), nullptr, 8, 6, out.data()));
        EXPECT_EQ(out, image);
    }
}

// Threads of this process, as the kernel lists them.
int ProcessThreads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST_F(DirectMlEngineTest, SessionsRunOnTheAskedThreadsOrEveryUsableCpu) {
    // The runtime's pool holds the calling thread plus count - 1 workers, made with the session.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int usable = CPU_COUNT(&set);
    // One thread: no workers; the runtime's own service threads are counted here once.
    engine->SetThreadCount(1);
    ASSERT_TRUE(Load("upscale2x.onnx")) << engine->GetLastMessage();
    const int before = ProcessThreads();
    engine->ReleaseModel();
    engine->SetThreadCount(3);
    ASSERT_TRUE(Load("upscale2x.onnx")) << engine->GetLastMessage();
    EXPECT_EQ(ProcessThreads() - before, 2);
    engine->ReleaseModel();
    engine->SetThreadCount(0);
    ASSERT_TRUE(Load("upscale2x.onnx")) << engine->GetLastMessage();
    EXPECT_EQ(ProcessThreads() - before, usable - 1);
    // Runs still give the model's result with the pool.
    const std::vector<float> image = MakeImage(8, 6);
    std::vector<float> out(image.size() * 4);
    EXPECT_TRUE(engine->DoInference(8, 6, image.data(), nullptr, 16, 12, out.data()));
}

TEST_F(DirectMlEngineTest, OpenDimensionsAreReportedUntilARunFixesThem) {
    ASSERT_TRUE(Load("upscale2x.onnx"));
    int64_t d[4] = {};
    ASSERT_EQ(engine->GetInputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    EXPECT_EQ(std::vector<int64_t>(d, d + 4), (std::vector<int64_t>{1, 3, -1, -1}));
    ASSERT_EQ(engine->GetOutputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    EXPECT_EQ(std::vector<int64_t>(d, d + 4), (std::vector<int64_t>{1, 3, -1, -1}));

    const std::vector<float> image = MakeImage(300, 200);
    std::vector<float> out(3 * 600 * 400);
    ASSERT_TRUE(engine->DoInference(300, 200, image.data(), nullptr, 600, 400, out.data()));
    ASSERT_EQ(engine->GetInputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    EXPECT_EQ(std::vector<int64_t>(d, d + 4), (std::vector<int64_t>{1, 3, 200, 300}));
    ASSERT_EQ(engine->GetOutputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    EXPECT_EQ(std::vector<int64_t>(d, d + 4), (std::vector<int64_t>{1, 3, 400, 600}));

    // Release forgets the recorded shapes.
    engine->ReleaseModel();
    EXPECT_EQ(engine->GetInputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(DirectMlEngineTest, RefusedOutputBufferGoesThroughTheRuntimeExceptionPath) {
    ASSERT_TRUE(Load("identity.onnx"));
    const std::vector<float> image = MakeImage(6, 4);
    // Height and width exchanged: same element count, but not the shape the model produces.
    std::vector<float> out(image.size());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine->DoInference(6, 4, image.data(), nullptr, 4, 6, out.data()));
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string message = engine->GetLastMessage();
    const size_t comma = message.find(',');
    ASSERT_NE(comma, std::string::npos) << message;
    EXPECT_NE(message.substr(0, comma), "Unknow");
    EXPECT_EQ(console.rfind("[OnnxInstance]DoInference error, code: " + message.substr(0, comma) + ", ", 0),
              0u)
        << console;
}

// The library declares that its engines take image runs at once: runs of one engine from several
// threads together, over images of different sizes, each give what the same run gives alone, and a
// run refused among them leaves its message (the shape queries answer one run's shapes).
TEST_F(DirectMlEngineTest, ImageRunsFromSeveralThreadsAtOnceGiveTheirOwnResults) {
    void* handle = dlopen(library->Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto declared = reinterpret_cast<ConcurrentImageRunsFunc>(dlsym(handle, "ConcurrentImageRuns"));
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared(), 1);
    dlclose(handle);
    ASSERT_TRUE(Load("upscale2x.onnx")) << engine->GetLastMessage();
    struct Run {
        int width, height;
        std::vector<float> input, alone, together;
    };
    std::vector<Run> runs;
    for (int i = 0; i < 4; ++i) {
        Run run{64 + 16 * i, 48 + 8 * i, {}, {}, {}};
        run.input = MakeImage(run.width, run.height, 100 + i);
        run.alone.assign(static_cast<size_t>(12 * run.width * run.height), -1.0f);
        run.together = run.alone;
        ASSERT_TRUE(engine->DoInference(run.width, run.height, run.input.data(), nullptr, 2 * run.width,
                                        2 * run.height, run.alone.data()));
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> threads;
    std::vector<char> ok(runs.size() + 1, 0);
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < runs.size(); ++i) {
        threads.emplace_back([&, i] {
            Run& run = runs[i];
            bool all = true;
            for (int repeat = 0; repeat < 5; ++repeat)
                all = engine->DoInference(run.width, run.height, run.input.data(), nullptr, 2 * run.width,
                                          2 * run.height, run.together.data()) &&
                      all;
            ok[i] = all;
        });
    }
    // A refused run among them: a null output.
    threads.emplace_back(
        [&] { ok.back() = !engine->DoInference(64, 48, runs[0].input.data(), nullptr, 128, 96, nullptr); });
    for (std::thread& thread : threads) thread.join();
    testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(ok[i]) << i;
        EXPECT_EQ(runs[i].together, runs[i].alone) << i;
    }
    EXPECT_TRUE(ok.back());
    int64_t d[4] = {};
    ASSERT_EQ(engine->GetInputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    const bool oneRunsShape = std::any_of(
        runs.begin(), runs.end(), [&](const Run& run) { return d[2] == run.height && d[3] == run.width; });
    EXPECT_TRUE(oneRunsShape) << d[2] << "x" << d[3];
}

TEST_F(DirectMlEngineTest, ZeroSizedImageIsRefusedBeforeTheRuntime) {
    ASSERT_TRUE(Load("identity.onnx"));
    const std::vector<float> image = MakeImage(2, 2);
    float* output = nullptr;
    uint64_t count = 0, dim1 = 0, dim2 = 0;
    // A zero-sized image is refused before the runtime sees it.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine->DoInference(0, 2, image.data(), &output, &count, &dim1, &dim2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[OnnxInstance]DoInference error: invalid input image");
    EXPECT_EQ(engine->GetLastMessage(), "invalid input image");
}

}  // namespace
