// The choice between a model package's float entry and its int8 entry: int8 where the processor has
// AVX-512 VNNI or AVX-VNNI, float elsewhere and wherever the settings store's INFERENCE_FORCE_FP32
// asks for it. The processor's answer is given to the host, so both branches run on any machine.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

using imageaitest::LogCapture;
using Instructions = ModelPrecision::Instructions;

TEST(ModelPrecision, Int8OnlyWithVnniInstructionsAndNotForcedToFloat) {
    struct Case {
        Instructions processor;
        bool forceFloat;
        bool int8;
        const char* why;
    };
    const Case cases[] = {
        {{false, false}, false, false, "neither AVX-512 VNNI nor AVX-VNNI"},
        {{true, false}, false, true, "has AVX-512 VNNI)"},
        {{false, true}, false, true, "has AVX-VNNI)"},
        {{true, true}, false, true, "AVX-512 VNNI and AVX-VNNI"},
        {{true, true}, true, false, "INFERENCE_FORCE_FP32 is set"},
        {{false, false}, true, false, "INFERENCE_FORCE_FP32 is set"},
    };
    for (const Case& c : cases) {
        const ModelPrecision precision(c.processor, c.forceFloat);
        SCOPED_TRACE(precision.Describe());
        EXPECT_EQ(precision.PrefersInt8(), c.int8);
        EXPECT_NE(precision.Describe().find(c.why), std::string::npos);
        EXPECT_EQ(precision.Describe().rfind(c.int8 ? "int8" : "float", 0), 0u);
    }
}

TEST(ModelPrecision, TheInt8EntryIsTheFloatModelsOwn) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::string forInt8;
        std::string forFloat;
    };
    const Case cases[] = {
        {{"sr_x2.onnx", "sr_x2_int8.onnx"}, "sr_x2_int8.onnx", "sr_x2.onnx"},
        // Packed from a folder, the entries come in the walk's order.
        {{"sr_x2_int8.onnx", "sr_x2.onnx"}, "sr_x2_int8.onnx", "sr_x2.onnx"},
        {{"sr_x2.onnx"}, "sr_x2.onnx", "sr_x2.onnx"},
        // Another model's int8 file is not this model's.
        {{"a.onnx", "b_int8.onnx"}, "a.onnx", "a.onnx"},
        // A package of an int8 file alone still loads it.
        {{"only_int8.onnx"}, "only_int8.onnx", "only_int8.onnx"},
        {{"model.bin", "model_int8.onnx"}, "model.bin", "model.bin"},
        {{}, "", ""},
    };
    const ModelPrecision int8({true, false}, false), fp32({true, false}, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.empty() ? std::string("(none)") : c.names.front());
        EXPECT_EQ(int8.EntryName(c.names), c.forInt8);
        EXPECT_EQ(fp32.EntryName(c.names), c.forFloat);
    }
    EXPECT_EQ(ModelPrecision::Int8NameOf("sr_x4.onnx"), "sr_x4_int8.onnx");
    EXPECT_EQ(ModelPrecision::Int8NameOf("sr_x4_int8.onnx"), "");
    EXPECT_EQ(ModelPrecision::Int8NameOf("sr_x4"), "");
}

// A package whose two entries tell apart by their output: the float entry enlarges (nearest), the
// "int8" entry enlarges and inverts.
class PairCatalogue : public imageaitest::TestCatalogue {
public:
    PairCatalogue()
        : TestCatalogue(R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                            "models": {"smooth_x2": ["pair", "1"]}})") {}
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        if (key != "smooth_x2") return nullptr;
        return std::make_shared<imageaitest::MemoryModelFile>(
            key, std::vector<std::pair<std::string, std::string>>{
                     {"pair.onnx", imageaitest::ReadFileBytes(imageaitest::ModelPath("upscale2x.onnx"))},
                     {"pair_int8.onnx", imageaitest::ReadFileBytes(imageaitest::ModelPath("upscale2x_invert.onnx"))}});
    }
};

// Through the host with a settings store: the processor's answer picks the entry, the setting
// overrides it at the next load (the same model key reloads), and each choice is logged once.
TEST(ModelPrecision, TheHostLoadsTheEntryTheProcessorAndTheSettingChoose) {
    srtest::HostSettings settings;
    CJsonConfigurations* store = &settings.Store();
    {
        ImageAI host{PM_TEST_BIN_DIR};
        host.LoadInferenceLibraries({0});
        host.InitModels({{"super_resolution", {"super_resolution", 0, std::make_shared<PairCatalogue>()}}});
        ModelParams params;
        params.category = "super_resolution";
        params.options = {{"style", "smooth"}, {"scale", "x2"}};
        const ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), -1, DeviceMemoryInfo(), false);
        ASSERT_FALSE(key.IsEmpty());
        auto source =
            std::make_shared<ModelSource>(key, host.GetModelInfo("super_resolution")->requestModel(key.name));
        const cv::Mat input = srtest::RandomImage(40, 30, CV_8UC3, 5);
        const cv::Mat inverted = srtest::PredictInvert(input);
        const cv::Mat nearest = scaletest::Nearest(input, 2);
        const auto loadsInt8 = [&]() {
            EXPECT_TRUE(host.LoadModel(source)) << host.GetLastMessage();
            const cv::Mat output = srtest::WholeImageRun(host, input, 2);
            EXPECT_FALSE(output.empty());
            if (output.empty()) return false;
            const bool int8 = cv::norm(output, inverted, cv::NORM_INF) == 0.0;
            EXPECT_TRUE(int8 || cv::norm(output, nearest, cv::NORM_INF) <= 1.0);
            return int8;
        };
        LogCapture log;
        struct Step {
            Instructions processor;
            int forceFloat;
            bool int8;
        };
        const Step steps[] = {
            {{false, false}, 0, false}, {{false, false}, 0, false}, {{true, false}, 0, true},
            {{false, true}, 0, true},   {{false, true}, 1, false},  {{true, true}, 1, false},
            {{true, true}, 0, true},
        };
        for (const Step& s : steps) {
            host.SetProcessorInstructions(s.processor);
            store->SetInt("INFERENCE_FORCE_FP32", s.forceFloat);
            EXPECT_EQ(loadsInt8(), s.int8) << s.processor.avx512Vnni << s.processor.avxVnni << s.forceFloat;
        }
        EXPECT_EQ(log.Count("[ImageAI]Model precision: float models (the processor has neither"), 1);
        EXPECT_EQ(log.Count("[ImageAI]Model precision: int8 models where a package has one (the processor has AVX-512 VNNI)"), 1);
        EXPECT_EQ(log.Count("[ImageAI]Model precision: int8 models where a package has one (the processor has AVX-VNNI)"), 1);
        EXPECT_EQ(log.Count("[ImageAI]Model precision: float models (INFERENCE_FORCE_FP32 is set)"), 1);
        EXPECT_EQ(log.Count(", entry pair_int8.onnx"), 2);  // a load of the entry held already reads none
        EXPECT_EQ(log.Count(", entry pair.onnx"), 2);
    }
}

// On this machine the host asks the processor itself: the answer must be the processor's flags as
// /proc/cpuinfo lists them.
TEST(ModelPrecision, ThisProcessorsAnswerIsItsCpuinfoFlags) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, flags;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) {
            flags = " " + line.substr(line.find(':') + 1) + " ";
            break;
        }
    ASSERT_FALSE(flags.empty());
    const Instructions found = ModelPrecision::ThisProcessor();
    EXPECT_EQ(found.avx512Vnni, flags.find(" avx512_vnni ") != std::string::npos);
    EXPECT_EQ(found.avxVnni, flags.find(" avx_vnni ") != std::string::npos);
}

}  // namespace
