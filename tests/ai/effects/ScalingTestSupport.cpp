/*
 * Supplies what the scaling tests share: catalogue texts, a host built from one of them, ways to
 * make a pipeline and bind models to it, and exact predictions of what the test networks do. A
 * test picks a catalogue, constructs a ScalingHost and passes its host to MakePipeline; after
 * Init, Bind looks up a model for each planned model pass. Load goes around the pipeline and loads
 * a single network directly. The category name "super_resolution" must be the same in all of these
 * places, because the host finds the catalogue by it.
 */
#include "tests/ai/effects/ScalingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/PixelLayoutConverters.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace scaletest {

// Model keys join style and scale, as in "smooth_x2", and the first value is the file name without
// its ending. The gaps are deliberate test cases: "photo" has x1 alone, "sharp" lacks x4, and
// "broken" lacks x1 and names a model that does not load.
const char* const kKit = R"({
  "arguments": {"options": ["style", "scale"], "style": ["smooth", "photo", "sharp", "broken"],
                "scale": ["x1", "x2", "x4"]},
  "models": {"smooth_x1": ["identity", "1"], "smooth_x2": ["upscale2x", "2"], "smooth_x4": ["upscale4x", "3"],
             "photo_x1": ["identity", "4"], "sharp_x1": ["identity", "5"], "sharp_x2": ["upscale2x_invert", "6"],
             "broken_x2": ["not_a_model", "7"]}
})";

// "moreDetail" is offered as a style but has no model, so tests can tell a listed style from a
// runnable one.
const char* const kOnlyX2 = R"({
  "arguments": {"options": ["style", "scale"], "style": ["moreDetail", "smooth"], "scale": ["x2"]},
  "models": {"smooth_x2": ["upscale2x", "1"]}
})";

const char* const kOneAndFour = R"({
  "arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x1", "x4"]},
  "models": {"smooth_x1": ["identity", "1"], "smooth_x4": ["upscale4x", "2"]}
})";

// With a third option the key gains a third part, as in "smooth_x2_64x64", so each scale exists
// once per resolution.
const char* const kSizedKit = R"({
  "arguments": {"options": ["style", "scale", "resolution"], "style": ["smooth"], "scale": ["x1", "x2", "x4"],
                "resolution": ["64x64", "128x128"]},
  "models": {"smooth_x1_64x64": ["identity", "1"], "smooth_x1_128x128": ["identity", "2"],
             "smooth_x2_64x64": ["upscale2x", "3"], "smooth_x2_128x128": ["upscale2x", "4"],
             "smooth_x4_64x64": ["upscale4x", "5"], "smooth_x4_128x128": ["upscale4x", "6"]}
})";

// As models/catalogues/super_resolution.json lists them (the x1 restorer left out): "photo" the
// fidelity networks with their variant for degraded sources, "smooth" the networks for degraded
// sources, "moreDetail" networks not trained yet (absent from models/).
const char* const kShipped = R"({
  "arguments": {"options": ["style", "scale"], "style": ["moreDetail", "photo", "smooth", "photo-jpeg"], "scale": ["x2", "x4"]},
  "defaults": {"style": "photo"},
  "models": {"photo_x2": ["sr_x2", "1"], "photo_x4": ["sr_x4", "2"],
             "photo-jpeg_x2": ["sr_x2_jpeg", "3"], "photo-jpeg_x4": ["sr_x4_jpeg", "4"],
             "smooth_x2": ["sr_x2_jpeg", "3"], "smooth_x4": ["sr_x4_jpeg", "4"],
             "moreDetail_x2": ["sr_x2_detail", "5"], "moreDetail_x4": ["sr_x4_detail", "6"]}
})";

namespace {
// The shipped models' catalogue: files from the repository's models/ folder, packed as the build
// packs them (the float model first, then its int8 version where models/ has one).
class ShippedCatalogue : public imageaitest::TestCatalogue {
public:
    using TestCatalogue::TestCatalogue;
    // An unknown key gives null. A known key whose files are both absent gives a model file
    // without entries, so use isModelPresent to ask whether it can be loaded.
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        auto entry = models.find(key);
        if (entry == models.end()) return nullptr;
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& file : {entry->second.fileName + ".onnx", entry->second.fileName + "_int8.onnx"}) {
            const std::string path = std::string(PM_MODELS_DIR) + "/" + file;
            if (std::filesystem::exists(path)) entries.emplace_back(file, imageaitest::ReadFileBytes(path));
        }
        return std::make_shared<imageaitest::MemoryModelFile>(key, std::move(entries));
    }
    // As the program's model folder: a key whose network file is absent is not on this machine.
    bool isModelPresent(const std::string& key) override {
        auto entry = models.find(key);
        return entry != models.end() &&
               std::filesystem::exists(std::string(PM_MODELS_DIR) + "/" + entry->second.fileName + ".onnx");
    }
};
}  // namespace

ScalingHost::ScalingHost(const std::string& catalogue, bool shipped) {
    host.LoadInferenceLibraries({0});
    // ShippedCatalogue derives from TestCatalogue, so the two branches share a pointer type. The
    // shipped variant reads files from PM_MODELS_DIR.
    std::shared_ptr<ModelInfo> info = shipped ? std::make_shared<ShippedCatalogue>(catalogue)
                                              : std::make_shared<imageaitest::TestCatalogue>(catalogue);
    host.InitModels({{"super_resolution", {"super_resolution", 0, info}}});
}

::testing::AssertionResult ScalingHost::Load(const std::string& style, int scale) {
    // Builds the same kind of key as a planned pass, so scale 4 becomes the option "x4". A missing
    // model and a failed load come back as different messages.
    ModelParams params;
    params.category = "super_resolution";
    params.options = {{"style", style}, {"scale", "x" + std::to_string(scale)}};
    const ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), -1, RoomyHost(), false);
    if (key.IsEmpty()) return ::testing::AssertionFailure() << "no model for " << style << " x" << scale;
    auto source = std::make_shared<ModelSource>(key, host.GetModelInfo("super_resolution")->requestModel(key.name));
    if (!host.LoadModel(source)) return ::testing::AssertionFailure() << host.GetLastMessage();
    return ::testing::AssertionSuccess();
}

std::shared_ptr<SRScalingPipeline> MakePipeline(ImageAI& host) {
    // Created at the first call and then shared by all pipelines of the test process.
    static const auto resource = std::make_shared<SRScalingPipelineResource>();
    return std::make_shared<SRScalingPipeline>(resource, nullptr, host);
}

// Needs a pipeline that Init has already planned, with the same size. The models are put into a
// local list, so nothing reaches the pipeline until SetModels. Each operation returned must have a
// key, otherwise the binding stops there.
void Bind(SRScalingPipeline& pipeline, ImageAI& host, const PairF& size) {
    auto operations = pipeline.CurrentOperations(-1, RoomyHost(), size);
    for (auto& operation : operations) {
        ASSERT_TRUE(operation.key && !operation.key->IsEmpty());
        operation.model = std::make_shared<ModelSource>(
            *operation.key, host.GetModelInfo("super_resolution")->requestModel(operation.key->name));
    }
    ASSERT_TRUE(pipeline.SetModels(operations));
    ASSERT_TRUE(pipeline.IsModelsReady());
}

// Passes are joined by commas in running order; an empty plan gives an empty text.
std::string PlanText(const std::vector<ScalingOperation>& passes) {
    std::string text;
    for (const ScalingOperation& pass : passes) {
        if (!text.empty()) text += ", ";
        text += pass.IsResize() ? std::string("R") : pass.style + " " + pass.scale;
    }
    return text;
}

// A fixed picture of memory, 16 GiB with 4 GiB in use, so that model selection does not depend on
// the machine running the tests. The shifts are done in 64 bits because 16 << 30 does not fit in a
// 32-bit int.
DeviceMemoryInfo RoomyHost() {
    DeviceMemoryInfo memory;
    memory.hostTotal = int64_t(16) << 30;
    memory.hostUsed = int64_t(4) << 30;
    return memory;
}

// Predicts the identity network: bytes become floats in 0 to 1 and then bytes again. All 256
// values go once through the real converters as a one-row image, and the resulting table is kept,
// so the prediction includes their rounding.
cv::Mat RoundTrip(const cv::Mat& image) {
    static const cv::Mat table = [] {
        std::array<uint8_t, 256> bytes{};
        for (int v = 0; v < 256; ++v) bytes[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
        std::vector<float> planes(256);
        ConvertHwcToChw(1, 256, 1, bytes.data(), planes.data(), 1.0 / 255.0);
        cv::Mat out(1, 256, CV_8U);
        ConvertChwToHwc(1, 256, 1, planes.data(), out.data, 255.0);
        return out;
    }();
    cv::Mat result;
    // A one-channel table is applied to each channel of the image, which must have 8-bit values.
    cv::LUT(image, table, result);
    return result;
}

// Predicts the enlarging networks by repeating each pixel. The empty size makes OpenCV work it out
// from the factors: 60x40 by 4 gives 240x160. It serves 16-bit images as well.
cv::Mat Nearest(const cv::Mat& image, int factor) {
    cv::Mat out;
    cv::resize(image, out, cv::Size(), factor, factor, cv::INTER_NEAREST);
    return out;
}

}  // namespace scaletest
