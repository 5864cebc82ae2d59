// The OpenVINO engine: device names and compilation targets, the rebuild for new input sizes on
// the NPU and all-devices choices, and reuse of the caller's model bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/foundation/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// Tests what is particular to the OpenVINO plug-in by loading small models on different device
// numbers and comparing results, messages and console text. An environment variable decides which
// extra devices the runtime offers, so it is set before an engine is made and loaded, and removed
// after each test. The fixture holds the library, while each test owns its engines as locals,
// which are therefore released before the library is closed. Most checks run an identity model,
// whose output must equal its input exactly.
constexpr char kVirtualDevices[] = "PM_OPENVINO_VIRTUAL_DEVICES";

class IntelEngineTest : public testing::Test {
protected:
    void SetUp() override { library = std::make_unique<EngineLibrary>("libIntelEngine.so"); }
    // The environment belongs to the whole process, so a device list left set would change the
    // devices seen by later tests.
    void TearDown() override { unsetenv(kVirtualDevices); }

    // The runtime reads its device list when the engine first loads a model.
    std::shared_ptr<IImageAIInference> MakeEngine(const char* virtualDevices) {
        // Null means no variable at all, which gives the machine's own devices; the final 1 lets a
        // new list replace an earlier one.
        if (virtualDevices != nullptr) {
            setenv(kVirtualDevices, virtualDevices, 1);
        } else {
            unsetenv(kVirtualDevices);
        }
        return library->Create();
    }

    std::unique_ptr<EngineLibrary> library;
};

// True only when the run succeeds and every sample comes back unchanged. The -1 filler lies
// outside the image's range, so an unwritten buffer can't pass as a match.
bool RunIdentity(IImageAIInference& engine, int width, int height) {
    const std::vector<float> image = MakeImage(width, height);
    std::vector<float> out(image.size(), -1.0f);
    const int64_t shapes[8] = {1, 3, height, width, 1, 3, height, width};
    return engine.DoInference(width, height, image.data(), shapes, width, height, out.data()) && out == image;
}

// With open dimensions the NPU choice has to build the model for a concrete size, which happens at
// the first run and again only when the size changes.
TEST_F(IntelEngineTest, NpuRebuildsOnlyForANewInputSize) {
    auto engine = MakeEngine("NPU");
    const std::string model = ReadModel("identity.onnx");
    // Device -2 takes only the NPU, so this load depends on the virtual one named above.
    ASSERT_TRUE(engine->LoadModel(model.data(), model.size(), -2)) << engine->GetLastMessage();
    // Open height and width: no static input shape before the first rebuild.
    EXPECT_EQ(engine->GetInputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(RunIdentity(*engine, 640, 480)) << engine->GetLastMessage();
    EXPECT_TRUE(RunIdentity(*engine, 640, 480)) << engine->GetLastMessage();
    EXPECT_TRUE(RunIdentity(*engine, 800, 600)) << engine->GetLastMessage();
    const std::string console = testing::internal::GetCapturedStdout();
    // Three runs, two rebuilds: 640x480 builds, the repeat reuses it, and 800x600 builds again.
    EXPECT_EQ(CountOccurrences(console, "[OpenVINOInstance]Need Reshape model"), 2) << console;

    int64_t d[4] = {};
    ASSERT_EQ(engine->GetInputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    // The shapes are those of the last rebuild, in the order batch, channels, height, width, so
    // 800x600 reads as 600, 800.
    EXPECT_EQ(std::vector<int64_t>(d, d + 4), (std::vector<int64_t>{1, 3, 600, 800}));
    ASSERT_EQ(engine->GetOutputShape(0, &d[0], &d[1], &d[2], &d[3], nullptr), 4);
    EXPECT_EQ(std::vector<int64_t>(d, d + 4), (std::vector<int64_t>{1, 3, 600, 800}));
}

TEST_F(IntelEngineTest, DeviceIndexesPickTheirDevice) {
    struct Case {
        const char* virtualDevices;
        int32_t device;
        bool loads;
        const char* messagePart;
    };
    // Each row gives the virtual devices, the device number, whether the load succeeds, and, for a
    // failure, a text its message must contain. The quotes inside "GPU" are part of the text
    // looked for.
    const Case cases[] = {
        {nullptr, -1, true, ""},
        {nullptr, -3, true, ""},      // MULTI falls through NPU and GPU to the CPU
        {nullptr, -5, true, ""},      // as -3
        {nullptr, -2, false, "NPU"},  // MULTI with only the NPU, which this machine lacks
        {nullptr, 0, false, "\"GPU\""},
        {"GPU", 3, true, ""},  // any index >= 0 is the one "GPU"
    };
    const std::string model = ReadModel("identity.onnx");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device);
        // A new engine for each row, made after the variable is set, so that no device list or
        // model carries over from the row before.
        auto engine = MakeEngine(c.virtualDevices);
        testing::internal::CaptureStdout();
        const bool loaded = engine->LoadModel(model.data(), model.size(), c.device);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(loaded, c.loads) << engine->GetLastMessage();
        if (c.loads) {
            EXPECT_TRUE(RunIdentity(*engine, 32, 24)) << engine->GetLastMessage();
            // -5 never rebuilds, -3 rebuilds on its first run.
            if (c.device == -5) {
                EXPECT_EQ(CountOccurrences(console, "Need Reshape model"), 0);
            }
        } else {
            // The row's text names the missing device, which shows that the number was mapped to
            // the intended target.
            EXPECT_NE(engine->GetLastMessage().find(c.messagePart), std::string::npos)
                << engine->GetLastMessage();
            // The whole captured text is compared, so anything else printed during a failed load,
            // even a line end, fails the test.
            EXPECT_EQ(console,
                      "[OpenVINOInstance]Load model ov::Exception error: " + engine->GetLastMessage());
        }
    }
}

// The message holds the runtime's own wording, which may vary, so the test asks only that it isn't
// empty and that the console repeats it after the fixed prefix.
TEST_F(IntelEngineTest, NotAModelFailsWithTheRuntimeText) {
    auto engine = MakeEngine(nullptr);
    const std::string bytes = ReadModel("not_a_model.onnx");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine->LoadModel(bytes.data(), bytes.size(), -1));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(engine->GetLastMessage().empty());
    EXPECT_EQ(console, "[OpenVINOInstance]Load model ov::Exception error: " + engine->GetLastMessage());
}

TEST_F(IntelEngineTest, TheCpuRunsOnTheAskedThreads) {
    auto threads = [] {
        int count = 0;
        // The kernel keeps one directory entry here for each thread of the process.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    };
    auto engine = MakeEngine(nullptr);
    const std::string model = ReadModel("identity.onnx");
    // One thread: no workers of the compiled model's session.
    engine->SetThreadCount(1);
    ASSERT_TRUE(engine->LoadModel(model.data(), model.size(), -1)) << engine->GetLastMessage();
    // The baseline already includes the runtime's own threads, so the difference below counts only
    // the pool's workers.
    const int single = threads();
    // The first session must be gone before the second count. The new thread number is set before
    // the load, which is when the pool is made.
    engine->ReleaseModel();
    engine->SetThreadCount(4);
    ASSERT_TRUE(engine->LoadModel(model.data(), model.size(), -1)) << engine->GetLastMessage();
    // The calling thread is one of the four, leaving 4 - 1 = 3 workers.
    EXPECT_EQ(threads() - single, 3);
    EXPECT_TRUE(RunIdentity(*engine, 5, 4));
}

TEST_F(IntelEngineTest, ReleaseEmptiesTheMessageAndReloadReadsTheBytesAgain) {
    auto engine = MakeEngine(nullptr);
    const std::string bad = ReadModel("not_a_model.onnx");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine->LoadModel(bad.data(), bad.size(), -1));
    testing::internal::GetCapturedStdout();
    // The failed load left a message; a release clears it even though no model was loaded.
    engine->ReleaseModel();
    EXPECT_EQ(engine->GetLastMessage(), "");

    // Same address, size and device, but the caller changed the bytes in place: the new model runs.
    std::string model = ReadModel("identity.onnx");
    ASSERT_TRUE(engine->LoadModel(model.data(), model.size(), -1));
    const size_t at = model.find("Identity");
    ASSERT_NE(at, std::string::npos);
    // Both operator names have eight letters, so the length fields in the model file stay right
    // and the string is edited in place, with the same address and size.
    model.replace(at, 8, "Softsign");
    // An engine that recognised a model only by address, size and device would keep the old one
    // here and give 1.0 below instead of 0.5.
    ASSERT_TRUE(engine->LoadModel(model.data(), model.size(), -1)) << engine->GetLastMessage();
    const std::vector<float> image(3 * 2 * 2, 1.0f);
    std::vector<float> out(image.size());
    ASSERT_TRUE(engine->DoInference(2, 2, image.data(), nullptr, 2, 2, out.data()));
    EXPECT_FLOAT_EQ(out[0], 0.5f);  // softsign(1) = 1 / (1 + 1)
}

// An image run writes into the caller's buffer, while a detector run must use the engine's own.
// Doing both on one engine shows that the first buffer isn't still bound as the output in the
// second run.
TEST_F(IntelEngineTest, DetectorRunNeverWritesIntoAnEarlierImageRunBuffer) {
    auto engine = MakeEngine(nullptr);
    const std::string model = ReadModel("identity.onnx");
    ASSERT_TRUE(engine->LoadModel(model.data(), model.size(), -1));
    const std::vector<float> first = MakeImage(8, 8, 1);
    std::vector<float> callerBuffer(first.size());
    ASSERT_TRUE(engine->DoInference(8, 8, first.data(), nullptr, 8, 8, callerBuffer.data()));
    EXPECT_EQ(callerBuffer, first);

    // A value no image contains, so any later write into this buffer can be seen.
    std::fill(callerBuffer.begin(), callerBuffer.end(), -3.0f);
    // Another seed gives other samples, so the output can't be mistaken for that of the first run.
    const std::vector<float> second = MakeImage(8, 8, 2);
    float* output = nullptr;
    uint64_t count = 0, dim1 = 0, dim2 = 0;
    ASSERT_TRUE(engine->DoInference(8, 8, second.data(), &output, &count, &dim1, &dim2));
    EXPECT_EQ(count, second.size());
    // The output shape is 1, 3, 8, 8; the two values are its second and third dimensions, while
    // the count covers all 3 * 8 * 8 = 192 samples.
    EXPECT_EQ(dim1, 3u);
    EXPECT_EQ(dim2, 8u);
    EXPECT_EQ(std::vector<float>(output, output + count), second);
    // The filler is intact, so the detector run left the caller's buffer alone.
    EXPECT_EQ(callerBuffer, std::vector<float>(first.size(), -3.0f));
}

}  // namespace
