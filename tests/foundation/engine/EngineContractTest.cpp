// Behaviour that both engine plug-ins share through IImageAIInference, on the CPU device.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/foundation/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// Runs each contract test once per plug-in library, so both engines must answer the same calls in
// the same way. The parameter names the library to load and the text its console errors start
// with. SetUp loads the library and makes an engine; a test then loads a model, runs it and reads
// back the message and shapes. The runs use both forms of DoInference: one fills a buffer the
// caller sized, the other hands out a pointer to the engine's own output. Where an error's console
// text matters, stdout is captured around the failing call alone.
struct EngineCase {
    const char* library;
    const char* consolePrefix;
};

// GoogleTest finds this overload by argument lookup, so a failing case is shown by its library
// name instead of as the raw bytes of the struct.
void PrintTo(const EngineCase& c, std::ostream* os) {
    *os << c.library;
}

class EngineContractTest : public testing::TestWithParam<EngineCase>, protected LoadedEngine {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use engine
    // without checking it for null.
    void SetUp() override {
        Open(GetParam().library);
        ASSERT_NE(engine, nullptr);
    }
};

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
    // Each line has the form "VmRSS:   1234 kB". The prefix test includes the colon so that a
    // longer field name can't match, and stol skips the blanks and stops before the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    // No such field. The caller's check that the figure is above 0 turns this into a test failure.
    return -1;
}

TEST_P(EngineContractTest, LaterRunsOfOneShapeTakeNoNewMemory) {
    // Tiles of one size run one after another: once the first run of a shape has taken its memory,
    // later runs must find it again in the runtime's pool rather than take a further block (a
    // memory pattern would add one block the size of all the run's intermediate tensors).
    ASSERT_TRUE(Load("upscale4x_spatial.onnx")) << engine->GetLastMessage();
    // At this size one leaked or extra block is far larger than the allowed rise, so ordinary
    // allocation noise can't hide it.
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    const std::vector<float> image = MakeImage(kWidth, kHeight);
    // The model enlarges four times each way, so the output has 16 times the samples: 921,600 * 16
    // = 14,745,600 floats, about 59 MB. Filling them makes the pages resident now; otherwise the
    // first run's writes would count them.
    std::vector<float> out(image.size() * 16, 0.0f);  // touched here, before any measurement
    ASSERT_TRUE(engine->DoInference(kWidth, kHeight, image.data(), nullptr, 4 * kWidth, 4 * kHeight,
                                    out.data()))
        << engine->GetLastMessage();
    {
        // The inner scope closes the stream, which flushes the write before the figures below are
        // read.
        std::ofstream clear("/proc/self/clear_refs");  // the high-water mark restarts from here
        clear << "5";
    }
    // Read after the warm-up run and the reset, so the output buffer and the runtime's pool are
    // already part of the baseline.
    const long before = StatusKb("VmRSS");
    ASSERT_GT(before, 0);
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(engine->DoInference(kWidth, kHeight, image.data(), nullptr, 4 * kWidth, 4 * kHeight,
                                        out.data()));
    }
    // One intermediate tensor of this model (48 planes of the input's size) is 59 MB.
    const long rise = StatusKb("VmHWM") - before;
    // The limit is 8192 kB, while one such tensor is 48 * 640 * 480 * 4 bytes = 57,600 kB. The
    // peak is compared, not the current size, so a block taken and given back within a run is also
    // caught.
    EXPECT_LT(rise, 8 * 1024) << rise << " kB";
}

// Calls made before any model is loaded: releasing nothing, even twice, is allowed, shape queries
// give 0 dimensions, and both forms of DoInference return false.
TEST_P(EngineContractTest, EmptyEngineIsHarmless) {
    library->Release()(nullptr);
    engine->ReleaseModel();
    engine->ReleaseModel();
    EXPECT_EQ(engine->GetLastMessage(), "");
    EXPECT_EQ(engine->GetInputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(engine->GetOutputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    std::vector<float> image = MakeImage(4, 4);
    // Large enough for a doubled 4x4 image, so the refusal below can't come from a short buffer.
    std::vector<float> out(3 * 8 * 8);
    float* output = nullptr;
    uint64_t count = 0, dim1 = 0, dim2 = 0;
    EXPECT_FALSE(engine->DoInference(4, 4, image.data(), &output, &count, &dim1, &dim2));
    EXPECT_FALSE(engine->DoInference(4, 4, image.data(), nullptr, 8, 8, out.data()));
    // A run refused for lack of a model leaves no message, unlike one the runtime refuses.
    EXPECT_EQ(engine->GetLastMessage(), "");
}

TEST_P(EngineContractTest, NotAModelFailsAndRunsStayRefused) {
    // The failed load replaces a working model: nothing is left to run.
    ASSERT_TRUE(Load("upscale2x.onnx"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load("not_a_model.onnx"));
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string message = engine->GetLastMessage();
    EXPECT_FALSE(message.empty());
    // rfind with start position 0 can match only at the beginning, which makes this a "starts
    // with" test.
    EXPECT_EQ(console.rfind(GetParam().consolePrefix, 0), 0u) << console;

    // A run after the failed load is refused without touching the last message.
    std::vector<float> image = MakeImage(4, 4);
    std::vector<float> out(3 * 8 * 8);
    EXPECT_FALSE(engine->DoInference(4, 4, image.data(), nullptr, 8, 8, out.data()));
    EXPECT_EQ(engine->GetLastMessage(), message);
}

// Each output sample must equal the input sample at half its coordinates, or one minus it for the
// inverting model. The two cases also cover both ways of calling: with explicit shapes and with a
// null shapes pointer.
TEST_P(EngineContractTest, UpscalerWritesNearestInputSampleIntoCallerBuffer) {
    const int width = 300, height = 200;
    const std::vector<float> image = MakeImage(width, height);
    struct Case {
        const char* model;
        bool invert;
        bool nullShapes;
    };
    for (const Case& c : {Case{"upscale2x.onnx", false, false}, Case{"upscale2x_invert.onnx", true, true}}) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(Load(c.model)) << engine->GetLastMessage();
        // Eight numbers: the input's batch, channels, height and width, then the same four for the
        // output. Height comes before width here, while the DoInference arguments give width
        // first.
        const int64_t shapes[8] = {1, 3, height, width, 1, 3, 2 * height, 2 * width};
        // The filler lies outside the range of both expected results, so a sample the engine never
        // wrote shows up as a mismatch.
        std::vector<float> out(3 * 4 * width * height, -7.0f);
        ASSERT_TRUE(engine->DoInference(width, height, image.data(), c.nullShapes ? nullptr : shapes,
                                        2 * width, 2 * height, out.data()))
            << engine->GetLastMessage();
        EXPECT_EQ(engine->GetLastMessage(), "");
        int mismatches = 0;
        for (int ch = 0; ch < 3; ++ch) {
            for (int y = 0; y < 2 * height; ++y) {
                for (int x = 0; x < 2 * width; ++x) {
                    // Integer halving picks the nearest source sample. For channel 1, y = 3, x = 5
                    // the input index is (1 * 200 + 1) * 300 + 2 = 60,302, and the output index
                    // below is (1 * 400 + 3) * 600 + 5 = 241,805.
                    const float in = image[(static_cast<size_t>(ch) * height + y / 2) * width + x / 2];
                    const float expected = c.invert ? 1.0f - in : in;
                    const float actual = out[(static_cast<size_t>(ch) * 2 * height + y) * 2 * width + x];
                    // Every mismatch is counted but only the first three are printed, as a wrong
                    // model could otherwise report 720,000 of them.
                    if (actual != expected && ++mismatches <= 3) {
                        ADD_FAILURE() << "channel " << ch << " at " << x << "," << y << ": " << actual
                                      << " != " << expected;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        engine->ReleaseModel();
    }
}

// The output belongs to the engine: the caller passes a pointer to fill and gets the element count
// and two dimensions back. The test reads it before making another run.
TEST_P(EngineContractTest, DetectorRunHandsOutEngineOwnedOutput) {
    ASSERT_TRUE(Load("yolov8_detector.onnx")) << engine->GetLastMessage();
    const std::vector<float> image = MakeImage(640, 640);
    float* output = nullptr;
    uint64_t count = 0, dim1 = 0, dim2 = 0;
    ASSERT_TRUE(engine->DoInference(640, 640, image.data(), &output, &count, &dim1, &dim2))
        << engine->GetLastMessage();
    const uint64_t anchors = 8400;
    EXPECT_EQ(dim1, 605u);
    EXPECT_EQ(dim2, anchors);
    // 605 * 8400 = 5,082,000 values, the product of the dimensions after the leading 1.
    EXPECT_EQ(count, 605u * anchors);
    ASSERT_NE(output, nullptr);
    // The constant detections the model kit plants: row k, column j at k * anchors + j.
    EXPECT_FLOAT_EQ(output[0 * anchors + 0], 320.0f);
    // Values of one detection lie 8400 apart, since each row holds one quantity for all columns.
    EXPECT_FLOAT_EQ(output[3 * anchors + 0], 80.0f);
    EXPECT_FLOAT_EQ(output[(4 + 0) * anchors + 0], 0.90f);
    EXPECT_FLOAT_EQ(output[(4 + 5) * anchors + 1], 0.60f);
    EXPECT_FLOAT_EQ(output[(4 + 600) * anchors + 4200], 0.75f);
    EXPECT_FLOAT_EQ(output[count - 1], 0.0f);

    // The output shape is recorded: three dimensions written, the other two left untouched.
    int64_t d[5] = {-9, -9, -9, -9, -9};
    EXPECT_EQ(engine->GetOutputShape(0, &d[0], &d[1], &d[2], &d[3], &d[4]), 3);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 605);
    EXPECT_EQ(d[2], static_cast<int64_t>(anchors));
    EXPECT_EQ(d[3], -9);
    EXPECT_EQ(d[4], -9);
    EXPECT_EQ(engine->GetOutputShape(0, nullptr, nullptr, nullptr, nullptr, nullptr), 3);
    // Only output 0 has a recorded shape; another index gives 0 dimensions.
    EXPECT_EQ(engine->GetOutputShape(1, &d[0], nullptr, nullptr, nullptr, nullptr), 0);

    // A second run reports its own output, with the same values.
    float* second = nullptr;
    // A fresh pointer is used, as nothing here requires the second run to reuse the address of the
    // first.
    ASSERT_TRUE(engine->DoInference(640, 640, image.data(), &second, &count, &dim1, &dim2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(count, 605u * anchors);
    EXPECT_FLOAT_EQ(second[(4 + 600) * anchors + 4200], 0.75f);
}

TEST_P(EngineContractTest, RefusedOutputBufferFailsThenSuccessClearsMessage) {
    ASSERT_TRUE(Load("upscale2x.onnx"));
    const std::vector<float> image = MakeImage(30, 20);
    // An output buffer of the wrong size: the runtime refuses it.
    std::vector<float> wrong(3 * 50 * 50);
    testing::internal::CaptureStdout();
    // The model yields 60x40 from 30x20, which is 7200 floats. The 50x50 buffer holds 7500, so it
    // is refused for its shape and not for being too small.
    EXPECT_FALSE(engine->DoInference(30, 20, image.data(), nullptr, 50, 50, wrong.data()));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(engine->GetLastMessage().empty());
    EXPECT_NE(console.find("DoInference"), std::string::npos) << console;

    std::vector<float> right(3 * 60 * 40);
    // The same engine goes on working without a reload, and the success empties the message left
    // by the failure.
    EXPECT_TRUE(engine->DoInference(30, 20, image.data(), nullptr, 60, 40, right.data()));
    EXPECT_EQ(engine->GetLastMessage(), "");
}

TEST_P(EngineContractTest, FaceModelsRunAtTheirFixedSizes) {
    ASSERT_TRUE(Load("face_detector.onnx")) << engine->GetLastMessage();
    const std::vector<float> image = MakeImage(640, 640);
    float* output = nullptr;
    uint64_t count = 0, dim1 = 0, dim2 = 0;
    ASSERT_TRUE(engine->DoInference(640, 640, image.data(), &output, &count, &dim1, &dim2));
    // 25,200 * 21 = 529,200. Here the second dimension is the short one, so output[4] is the fifth
    // value of the first row.
    EXPECT_EQ(count, 529200u);
    EXPECT_EQ(dim1, 25200u);
    EXPECT_EQ(dim2, 21u);
    EXPECT_FLOAT_EQ(output[4], 0.95f);

    // Loaded over the face detector with no ReleaseModel between: a load replaces the current
    // model.
    ASSERT_TRUE(Load("face_restorer.onnx")) << engine->GetLastMessage();
    const std::vector<float> face = MakeImage(512, 512);
    std::vector<float> restored(face.size());
    const int64_t shapes[8] = {1, 3, 512, 512, 1, 3, 512, 512};
    ASSERT_TRUE(engine->DoInference(512, 512, face.data(), shapes, 512, 512, restored.data()));
    // The model gives one minus its input; the first and last samples show that both ends of the
    // buffer were written.
    EXPECT_FLOAT_EQ(restored[0], 1.0f - face[0]);
    EXPECT_FLOAT_EQ(restored.back(), 1.0f - face.back());
}

// The last argument names the instances. GoogleTest allows only letters, digits and underscores in
// these names, so the library file names, which contain a dot, can't be used directly.
INSTANTIATE_TEST_SUITE_P(Engines, EngineContractTest,
                         testing::Values(EngineCase{"libDirectMlEngine.so", "[OnnxInstance]"},
                                         EngineCase{"libIntelEngine.so", "[OpenVINOInstance]"}),
                         [](const testing::TestParamInfo<EngineCase>& info) {
                             return std::strstr(info.param.library, "DirectMl") ? "DirectMl" : "Intel";
                         });

}  // namespace
