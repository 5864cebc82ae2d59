#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/inference/imageai/DepthToSpaceTail.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestModel(const std::string& name) {
    return ReadFile(std::string(PM_TEST_MODEL_DIR "/") + name + ".onnx");
}

Ort::Env& Environment() {
    // ONNX Runtime's telemetry would leave an empty mat-debug-<pid>.log in the temporary folder.
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    static Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "depth-to-space-tail-test");
    return environment;
}

Ort::Session OpenSession(const std::string& bytes) {
    Ort::SessionOptions options;
    // As the inference engine runs models: every graph optimisation, so the layout changes it makes
    // around the removed nodes are the ones compared.
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.SetIntraOpNumThreads(2);
    return Ort::Session(Environment(), bytes.data(), bytes.size(), options);
}

struct Tensor {
    std::vector<int64_t> shape;
    std::vector<float> values;
};

// One run of the model's first input and output on {1, 3, height, width} planes.
Tensor Run(const std::string& bytes, std::vector<float> planes, int width, int height) {
    Ort::Session session = OpenSession(bytes);
    Ort::AllocatorWithDefaultOptions allocator;
    Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
    Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
    const std::array<int64_t, 4> shape{1, 3, height, width};
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    Ort::Value input =
        Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(), shape.data(), shape.size());
    const char* inputNames[] = {inputName.get()};
    const char* outputNames[] = {outputName.get()};
    std::vector<Ort::Value> outputs =
        session.Run(Ort::RunOptions{nullptr}, inputNames, &input, 1, outputNames, 1);
    Tensor result;
    result.shape = outputs[0].GetTensorTypeAndShapeInfo().GetShape();
    const float* data = outputs[0].GetTensorData<float>();
    result.values.assign(data, data + outputs[0].GetTensorTypeAndShapeInfo().GetElementCount());
    return result;
}

// The whole model's output against the split model's output unpacked: the same bits everywhere.
void ExpectSameAsWholeModel(const std::string& bytes, const DepthToSpaceTail& tail,
                            const std::vector<float>& planes, int width, int height) {
    const Tensor whole = Run(bytes, planes, width, height);
    const Tensor packed = Run(tail.model, planes, width, height);
    ASSERT_EQ(whole.shape.size(), 4u);
    ASSERT_EQ(packed.shape.size(), 4u);
    const int channels = static_cast<int>(whole.shape[1]);
    ASSERT_EQ(packed.shape[1], channels * tail.block * tail.block);
    ASSERT_EQ(packed.shape[2], height);
    ASSERT_EQ(packed.shape[3], width);
    ASSERT_EQ(whole.shape[2], height * tail.block);
    ASSERT_EQ(whole.shape[3], width * tail.block);
    std::vector<float> unpacked(whole.values.size(), -7.0f);
    tail.Unpack(packed.values.data(), channels, width, height, unpacked.data());
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < unpacked.size(); ++i) {
        if (std::memcmp(&unpacked[i], &whole.values[i], sizeof(float)) != 0 && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at " << first << ": " << unpacked[first] << " against "
                             << whole.values[first];
}

// Planes in about [-1, 2] so that every clamp bound matters, with a few values far beyond the float
// range's middle in one corner: the convolution overflows there to infinities (and NaN), which
// the runtime's Clip turns into the float range's ends.
std::vector<float> TestPlanes(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 2.0f);
    std::vector<float> planes(static_cast<size_t>(width) * height * 3);
    for (float& v : planes) v = value(random);
    planes[0] = 3e38f;
    planes[1] = -3e38f;
    planes[static_cast<size_t>(width) + 1] = 3e38f;
    return planes;
}

struct MatchCase {
    const char* model;
    int block;
    bool columnRowDepth;
    float low;
    float high;
};

TEST(DepthToSpaceTail, SplitModelsGiveTheWholeModelsOutputExactly) {
    constexpr float kLowest = std::numeric_limits<float>::lowest();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const MatchCase cases[] = {
        {"tail_crd2_clip", 2, true, 0.0f, 1.0f},
        {"tail_crd4_clip", 4, true, 0.0f, 1.0f},
        {"tail_dcr3", 3, false, -kInf, kInf},
        {"tail_clip_initializers", 2, false, -0.25f, 0.75f},
        {"tail_clip_opset6", 2, false, -0.5f, 0.5f},
        {"tail_clip_high_only", 2, true, kLowest, 0.6f},
        // The generated spatial upscaler ends in DepthToSpace alone.
        {"upscale2x_spatial", 2, true, -kInf, kInf},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string bytes = TestModel(c.model);
        const std::optional<DepthToSpaceTail> tail = DepthToSpaceTail::Split(bytes.data(), bytes.size());
        ASSERT_TRUE(tail);
        EXPECT_EQ(tail->block, c.block);
        EXPECT_EQ(tail->columnRowDepth, c.columnRowDepth);
        EXPECT_EQ(tail->low, c.low);
        EXPECT_EQ(tail->high, c.high);
        EXPECT_LT(tail->model.size(), bytes.size());
        // Odd, unequal sizes catch a swapped width and height; 64 x 48 at block 4 takes Unpack's
        // parallel path.
        ExpectSameAsWholeModel(bytes, *tail, TestPlanes(13, 7, 1), 13, 7);
        ExpectSameAsWholeModel(bytes, *tail, TestPlanes(64, 48, 2), 64, 48);
    }
}

// The split models as the onnx package reads them: everything but the tail kept as it was.
TEST(DepthToSpaceTail, SplitModelsKeepEverythingButTheTail) {
    std::vector<std::string> paths;
    const testsupport::TempFolder temp;  // of this process: other runs share the temporary folder
    const std::string folder = temp.path + "/";
    for (const char* name : {"tail_crd2_clip", "tail_crd4_clip", "tail_dcr3", "tail_clip_initializers",
                             "tail_clip_opset6", "tail_clip_high_only", "upscale2x_spatial", "sr_x4",
                             "sr_x2_jpeg", "sr_x4_jpeg"}) {
        const std::string whole = std::string(name).starts_with("sr_")
                                      ? std::string(PM_SHIPPED_MODEL_DIR "/") + name + ".onnx"
                                      : std::string(PM_TEST_MODEL_DIR "/") + name + ".onnx";
        const std::string bytes = ReadFile(whole);
        const std::optional<DepthToSpaceTail> tail = DepthToSpaceTail::Split(bytes.data(), bytes.size());
        ASSERT_TRUE(tail) << name;
        const std::string split = folder + "split_" + name + ".onnx";
        std::ofstream(split, std::ios::binary) << tail->model;
        paths.push_back(whole);
        paths.push_back(split);
    }
    std::string command = PM_PYTHON3 " " PM_SPLIT_CHECK_SCRIPT;
    for (const std::string& path : paths) command += " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    for (size_t i = 1; i < paths.size(); i += 2) std::remove(paths[i].c_str());
}

TEST(DepthToSpaceTail, ModelsWithoutASplittableTailStayWhole) {
    const char* const models[] = {
        "tail_no_depth_to_space",
        "tail_no_not_last",
        "tail_no_two_outputs",
        "tail_no_depth_read_twice",
        "tail_no_packed_read_twice",
        "tail_no_input_bound",
        // The runtime refuses the whole model for its crossed bounds: no split may load instead.
        "tail_no_crossed_bounds",
        "upscale2x",
        "identity",
        "not_a_model",
    };
    for (const char* name : models) {
        const std::string bytes = TestModel(name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_FALSE(DepthToSpaceTail::Split(bytes.data(), bytes.size())) << name;
    }
    EXPECT_FALSE(DepthToSpaceTail::Split(nullptr, 0));
    EXPECT_FALSE(DepthToSpaceTail::Split("", 0));
}

// The shipped models on a real photo crop, through the same conversion to planes the host makes.
TEST(DepthToSpaceTail, ShippedModelsSplitAndMatchOnAPhoto) {
    const struct {
        const char* model;
        const char* picture;
        int block;
    } cases[] = {{"sr_x4.onnx", "LadyBird_x4.png", 4}, {"sr_x2.onnx", "LadyBird_x2.png", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string bytes = ReadFile(std::string(PM_SHIPPED_MODEL_DIR "/") + c.model);
        const std::optional<DepthToSpaceTail> tail = DepthToSpaceTail::Split(bytes.data(), bytes.size());
        ASSERT_TRUE(tail);
        EXPECT_EQ(tail->block, c.block);
        EXPECT_TRUE(tail->columnRowDepth);
        EXPECT_EQ(tail->low, 0.0f);
        EXPECT_EQ(tail->high, 1.0f);
        const cv::Mat picture =
            cv::imread(std::string(PM_TEST_DATA_DIR "/sr_validation/") + c.picture, cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty());
        const int width = 56, height = 40;
        const cv::Mat crop = picture(cv::Rect(5, 9, width, height));
        std::vector<float> planes(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const cv::Vec3b& bgr = crop.at<cv::Vec3b>(y, x);
                for (int ch = 0; ch < 3; ++ch)
                    planes[(static_cast<size_t>(ch) * height + y) * width + x] = bgr[2 - ch] / 255.0f;
            }
        }
        ExpectSameAsWholeModel(bytes, *tail, planes, width, height);
    }
}

TEST(DepthToSpaceTail, PackedChannelFollowsBothModes) {
    DepthToSpaceTail tail;
    tail.block = 3;
    tail.columnRowDepth = true;
    EXPECT_EQ(tail.PackedChannel(0, 0, 0, 2), 0);
    EXPECT_EQ(tail.PackedChannel(1, 2, 1, 2), 9 + 7);
    tail.columnRowDepth = false;
    EXPECT_EQ(tail.PackedChannel(0, 0, 0, 2), 0);
    EXPECT_EQ(tail.PackedChannel(1, 2, 1, 2), 7 * 2 + 1);
}

TEST(DepthToSpaceTail, ClampKeepsNaNAndFavoursTheHighBound) {
    DepthToSpaceTail tail;
    tail.low = 0.0f;
    tail.high = 1.0f;
    EXPECT_TRUE(std::isnan(tail.Clamp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(tail.Clamp(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(tail.Clamp(2.0f), 1.0f);
    EXPECT_EQ(tail.Clamp(0.25f), 0.25f);
    // Crossed bounds: the runtime applies the low bound first, so everything ends at the high one.
    tail.low = 1.0f;
    tail.high = 0.0f;
    EXPECT_EQ(tail.Clamp(0.5f), 0.0f);
    EXPECT_EQ(tail.Clamp(-3.0f), 0.0f);
}

// Protocol buffer pieces for edits of a model's bytes.
void PutVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

std::string LengthField(uint32_t number, const std::string& payload) {
    std::string out;
    PutVarint(out, (static_cast<uint64_t>(number) << 3) | 2);
    PutVarint(out, payload.size());
    return out + payload;
}

TEST(DepthToSpaceTail, KeepsUnknownFieldsAndRefusesAmbiguousBytes) {
    const std::string bytes = TestModel("tail_crd2_clip");
    // An unknown model field (number 99, varint 5) travels along verbatim.
    std::string unknown;
    PutVarint(unknown, 99 << 3);
    PutVarint(unknown, 5);
    const std::string extended = bytes + unknown;
    const std::optional<DepthToSpaceTail> tail = DepthToSpaceTail::Split(extended.data(), extended.size());
    ASSERT_TRUE(tail);
    ASSERT_GE(tail->model.size(), unknown.size());
    EXPECT_EQ(tail->model.substr(tail->model.size() - unknown.size()), unknown);
    ExpectSameAsWholeModel(bytes, *tail, TestPlanes(9, 5, 3), 9, 5);

    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        // A second graph would be merged into the first by a protobuf parser.
        {"second graph", bytes + LengthField(7, "")},
        // A second import of the default operator set leaves the Clip's form open.
        {"second default opset", bytes + LengthField(8, std::string("\x10\x0b", 2))},
        // Training graphs may read initializers the split would drop.
        {"training information", bytes + LengthField(20, "")},
        {"group wire type", bytes + std::string("\x0b\x0c", 2)},
        {"field number 0", bytes + std::string("\x00\x01", 2)},
        {"length past the end", bytes + std::string("\x3a\x7f", 2)},
        {"overlong varint", bytes + std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 11)},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(DepthToSpaceTail::Split(r.bytes.data(), r.bytes.size())) << r.what;
}

// The model with `count` empty nodes added to the front of its graph.
std::string WithEmptyNodes(const std::string& model, size_t count) {
    std::string out;
    size_t at = 0;
    auto varint = [&]() {
        uint64_t value = 0;
        for (int shift = 0; at < model.size(); shift += 7) {
            const uint8_t byte = static_cast<uint8_t>(model[at++]);
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        return value;
    };
    while (at < model.size()) {
        const size_t start = at;
        const uint64_t key = varint();
        switch (key & 7) {
            case 0:
                varint();
                break;
            case 1:
                at += 8;
                break;
            case 5:
                at += 4;
                break;
            case 2: {
                const size_t length = static_cast<size_t>(varint());
                if (key >> 3 == 7) {
                    std::string graph;
                    for (size_t i = 0; i < count; ++i) graph += std::string("\x0a\x00", 2);
                    out += LengthField(7, graph + model.substr(at, length));
                    at += length;
                    continue;
                }
                at += length;
                break;
            }
        }
        out += model.substr(start, at - start);
    }
    return out;
}

TEST(DepthToSpaceTail, RefusesGraphsBeyondItsRecordLimit) {
    const std::string bytes = TestModel("tail_crd2_clip");
    // Nodes without outputs change nothing about the tail.
    const std::string wider = WithEmptyNodes(bytes, 1000);
    EXPECT_TRUE(DepthToSpaceTail::Split(wider.data(), wider.size()));
    // A quarter of a million nodes lies past the limit; a reader without one would keep some fifty
    // times the input's size.
    const std::string huge = WithEmptyNodes(bytes, 300000);
    EXPECT_FALSE(DepthToSpaceTail::Split(huge.data(), huge.size()));
}

bool Loads(const std::string& bytes) {
    try {
        OpenSession(bytes);
        return true;
    } catch (const Ort::Exception&) {
        return false;
    }
}

// Whatever the bytes, Split either refuses or gives a model the runtime loads or refuses cleanly;
// and a split model loads only when the whole one does (damage cut away with the tail must not
// make a broken model usable).
void ExpectHarmless(const std::string& bytes, size_t& splits) {
    const std::optional<DepthToSpaceTail> tail = DepthToSpaceTail::Split(bytes.data(), bytes.size());
    if (!tail) return;
    ++splits;
    EXPECT_GE(tail->block, 2);
    EXPECT_LE(tail->block, 16);
    EXPECT_FALSE(tail->model.empty());
    if (Loads(tail->model)) {
        EXPECT_TRUE(Loads(bytes)) << "a split of an unloadable model loads";
    }
}

TEST(DepthToSpaceTail, HostileBytesAreRefusedOrLoadCleanly) {
    const std::string bytes = TestModel("tail_crd2_clip");
    size_t splits = 0;
    // Every truncation: none splits, since the operator set import follows the graph and a cut
    // anywhere loses it or leaves a field unfinished.
    for (size_t length = 0; length < bytes.size(); ++length) ExpectHarmless(bytes.substr(0, length), splits);
    EXPECT_EQ(splits, 0u);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> offset(0, bytes.size() - 1);
    std::uniform_int_distribution<int> flips(1, 4), byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::string changed = bytes;
        for (int f = flips(random); f > 0; --f) changed[offset(random)] = static_cast<char>(byte(random));
        ExpectHarmless(changed, splits);
    }
    // Most single changes land in the weights, which leave the tail as it was.
    EXPECT_GT(splits, 100u);
}

}  // namespace
