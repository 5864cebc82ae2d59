// The choice between a model package's float entry and its int8 entry by the measured speed table
// (SpeedTable) of the processor's class, float wherever the settings store's INFERENCE_FORCE_FP32
// asks for it, and the default style's light variant where the table puts the full networks over
// the budget. The processor's answer is given to the host, so every class runs on any machine.

#include <gtest/gtest.h>

#include <cstdlib>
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

const Instructions kAvx2{false, false, false};
const Instructions kAvx512{false, false, true};
const Instructions kAvx512Vnni{true, false, true};
const Instructions kAvxVnni{false, true, false};

TEST(ModelPrecision, TheClassOfAProcessorIsItsFastestInstructionSet) {
    EXPECT_EQ(ModelPrecision(kAvx2, false).ProcessorClass(), SpeedTable::Class::Avx2);
    EXPECT_EQ(ModelPrecision(kAvx512, false).ProcessorClass(), SpeedTable::Class::Avx512);
    EXPECT_EQ(ModelPrecision(kAvx512Vnni, false).ProcessorClass(), SpeedTable::Class::Vnni);
    // AVX-VNNI without AVX-512 (a client processor) has the 8-bit dot products too.
    EXPECT_EQ(ModelPrecision(kAvxVnni, false).ProcessorClass(), SpeedTable::Class::Vnni);
}

// The entry each class loads for each network, and the row the log names; a network without a
// row, or a row without an int8 figure, keeps the float entry.
TEST(ModelPrecision, TheTableChoosesTheFasterEntryPerClass) {
    struct Case {
        const char* processor;
        Instructions instructions;
        bool forceFloat;
        const char* network;
        bool int8;
        const char* why;
    };
    const Case cases[] = {
        // Measured here: on this AVX2 processor the int8 files ran in about half the float time.
        {"AVX2", kAvx2, false, "sr_x2", true, "s per output MP on AVX2 without AVX-512"},
        {"AVX2", kAvx2, false, "sr_x4", true, "s per output MP on AVX2 without AVX-512"},
        // No int8 figure on AVX-512 without VNNI: float.
        {"AVX-512", kAvx512, false, "sr_x2", false, "no int8 figure"},
        {"AVX-512", kAvx512, false, "sr_x4", false, "no int8 figure"},
        {"AVX-512 VNNI", kAvx512Vnni, false, "sr_x2", true, "table row sr_x2 float 0.57, int8 0.33 s per output MP on AVX-512 VNNI / AVX-VNNI"},
        {"AVX-VNNI", kAvxVnni, false, "sr_x4", true, "table row sr_x4 float 0.22, int8 0.09 s per output MP on AVX-512 VNNI / AVX-VNNI"},
        {"AVX-512 VNNI", kAvx512Vnni, true, "sr_x2", false, "INFERENCE_FORCE_FP32 is set"},
        {"AVX2", kAvx2, true, "sr_x4", false, "INFERENCE_FORCE_FP32 is set"},
        // A network the table does not hold (a user's file with an int8 version beside it).
        {"AVX-512 VNNI", kAvx512Vnni, false, "pair", false, "no table row for pair on AVX-512 VNNI / AVX-VNNI"},
    };
    for (const Case& c : cases) {
        const ModelPrecision precision(c.instructions, c.forceFloat);
        const std::vector<std::string> names{std::string(c.network) + ".onnx", std::string(c.network) + "_int8.onnx"};
        SCOPED_TRACE(std::string(c.processor) + " " + c.network + ": " + precision.Describe(names));
        EXPECT_EQ(precision.PrefersInt8(c.network), c.int8);
        EXPECT_EQ(precision.EntryName(names), names[c.int8 ? 1 : 0]);
        EXPECT_EQ(precision.Describe(names).rfind(names[c.int8 ? 1 : 0] + " (", 0), 0u);
        EXPECT_NE(precision.Describe(names).find(c.why), std::string::npos);
        // Without its int8 entry the package loads its float model, whatever the table says.
        EXPECT_EQ(precision.EntryName({names[0]}), names[0]);
        EXPECT_NE(precision.Describe({names[0]}).find("the package has no int8 entry"), std::string::npos);
    }
}

// The default style of each family per class: the light style where the table puts the full
// network (at its faster entry) over 1.0 s per output megapixel and the light files are here.
TEST(ModelPrecision, TheDefaultStyleGivesWayToItsLightStyleOverTheBudget) {
    struct Case {
        const char* style;
        SpeedTable::Class processor;
        bool forceFloat;
        bool lightPacked;
        const char* chosen;
        const char* why;
    };
    using C = SpeedTable::Class;
    const Case cases[] = {
        // AVX2: sr_x2 at its faster entry is over, and so is sr_x2_jpeg.
        {"photo", C::Avx2, false, true, "photo-v2", "table row sr_x2 float "},
        {"photo", C::Avx2, true, true, "photo-v2", "table row sr_x2 float "},
        {"smooth", C::Avx2, false, true, "smooth-v2", "table row sr_x2_jpeg"},
        // Without the light files the default stays, and says why.
        {"photo", C::Avx2, false, false, "photo", "the photo-v2 networks are not here"},
        {"smooth", C::Avx2, false, false, "smooth", "the smooth-v2 networks are not here"},
        // AVX-512 without VNNI: float sr_x2 0.57 s is within the budget.
        {"photo", C::Avx512, false, true, "photo", "within the 1.00 s budget"},
        {"smooth", C::Avx512, false, true, "smooth", "within the 1.00 s budget"},
        // VNNI: the slowest full network at its faster entry is within.
        {"photo", C::Vnni, false, true, "photo", "within the 1.00 s budget"},
        {"photo", C::Vnni, true, true, "photo", "sr_x2 float 0.57, int8 0.33"},
        {"smooth", C::Vnni, false, true, "smooth", "within the 1.00 s budget"},
        // Styles without a light variant are kept.
        {"moreDetail", C::Avx2, false, true, "moreDetail", "has no light variant"},
        {"photo-v2", C::Avx2, false, true, "photo-v2", "has no light variant"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const SpeedTable::StyleChoice choice =
            SpeedTable::ForDefaultStyle(c.style, c.processor, c.forceFloat, [&](const std::string& light) {
                asked.push_back(light);
                return c.lightPacked;
            });
        SCOPED_TRACE(std::string(c.style) + " on " + SpeedTable::ClassName(c.processor) + ": " + choice.because);
        EXPECT_EQ(choice.style, c.chosen);
        EXPECT_NE(choice.because.find(c.why), std::string::npos);
        // Only a style over the budget asks whether its light networks are here.
        const bool over = std::string(c.chosen) != c.style || !c.lightPacked;
        EXPECT_EQ(asked, over ? std::vector<std::string>{SpeedTable::LightStyleOf(c.style)} : std::vector<std::string>{});
    }
    // Every row's network has both classes' figures for the budget to be read on any processor.
    for (const char* network : {"sr_x2", "sr_x4", "sr_x2_jpeg", "sr_x4_jpeg", "sr_x2_light", "sr_x4_light",
                                "sr_x2_jpeg_light", "sr_x4_jpeg_light"})
        for (C processor : {C::Avx2, C::Avx512, C::Vnni}) {
            const SpeedTable::Row* row = SpeedTable::Find(network, processor);
            ASSERT_NE(row, nullptr) << network << " " << SpeedTable::ClassName(processor);
            EXPECT_GT(row->floatSeconds, 0.0);
        }
}

// A package may also carry a companion network "X_<part>.onnx" beside its model "X.onnx" (the face
// restorer's second network): the model is still the package's entry in either order, the companion
// only the part's, with its own int8 entry.
TEST(ModelPrecision, TheInt8EntryIsTheFloatModelsOwn) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::string forInt8;
        std::string forFloat;
        std::string part = std::string();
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
        {{"face_restorer.onnx", "face_restorer_compressed.onnx"}, "face_restorer.onnx", "face_restorer.onnx"},
        {{"face_restorer_compressed.onnx", "face_restorer.onnx"}, "face_restorer.onnx", "face_restorer.onnx"},
        {{"face_restorer_compressed.onnx", "face_restorer.onnx"}, "face_restorer_compressed.onnx",
         "face_restorer_compressed.onnx", "compressed"},
        {{"face_restorer.onnx"}, "", "", "compressed"},
        {{"face_restorer.onnx", "face_restorer_compressed.onnx"}, "", "", "other"},
        // The model's int8 file is no part of it.
        {{"sr_x2.onnx", "sr_x2_int8.onnx"}, "", "", "int8"},
        {{"net_detail_int8.onnx", "net.onnx", "net_detail.onnx"}, "net_detail.onnx", "net_detail.onnx", "detail"},
        {{}, "", "", "compressed"},
    };
    const ModelPrecision int8(kAvx512Vnni, false), fp32(kAvx512Vnni, true);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.names.empty() ? std::string("(none)") : c.names.front()) + " / " + c.part);
        EXPECT_EQ(int8.EntryName(c.names, c.part), c.forInt8);
        EXPECT_EQ(fp32.EntryName(c.names, c.part), c.forFloat);
        EXPECT_EQ(ModelPrecision::HasPart(c.names, c.part), !c.part.empty() && !c.forFloat.empty());
    }
    EXPECT_EQ(ModelPrecision::Int8NameOf("sr_x4.onnx"), "sr_x4_int8.onnx");
    EXPECT_EQ(ModelPrecision::Int8NameOf("sr_x4_int8.onnx"), "");
    EXPECT_EQ(ModelPrecision::Int8NameOf("sr_x4"), "");
}

// A package of two entries that tell apart by their output: the first enlarges (nearest), the
// second enlarges and inverts.
class PairCatalogue : public imageaitest::TestCatalogue {
public:
    PairCatalogue(std::string first, std::string second)
        : TestCatalogue(R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                            "models": {"smooth_x2": ["pair", "1"]}})"),
          nearestName(std::move(first)),
          invertName(std::move(second)) {}
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        if (key != "smooth_x2") return nullptr;
        return std::make_shared<imageaitest::MemoryModelFile>(
            key, std::vector<std::pair<std::string, std::string>>{
                     {invertName, imageaitest::ReadFileBytes(imageaitest::ModelPath("upscale2x_invert.onnx"))},
                     {nearestName, imageaitest::ReadFileBytes(imageaitest::ModelPath("upscale2x.onnx"))}});
    }

private:
    std::string nearestName;
    std::string invertName;
};

// Through the host with a settings store: the processor's answer picks the entry, the setting
// overrides it at the next load (the same model key reloads), and each choice is logged once.
TEST(ModelPrecision, TheHostLoadsTheEntryTheProcessorAndTheSettingChoose) {
    srtest::HostSettings settings;
    CJsonConfigurations* store = &settings.Store();
    {
        ImageAI host{PM_TEST_BIN_DIR};
        host.LoadInferenceLibraries({0});
        // sr_x4's names, so sr_x4's table rows choose.
        host.InitModels({{"super_resolution",
                          {"super_resolution", 0, std::make_shared<PairCatalogue>("sr_x4.onnx", "sr_x4_int8.onnx")}}});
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
            {kAvx512, 0, false},    {kAvx512, 0, false}, {kAvx2, 0, true},        {kAvx2, 1, false},
            {kAvx512Vnni, 1, false}, {kAvxVnni, 0, true}, {kAvx512Vnni, 0, true},
        };
        for (const Step& s : steps) {
            host.SetProcessorInstructions(s.processor);
            store->SetInt("INFERENCE_FORCE_FP32", s.forceFloat);
            EXPECT_EQ(loadsInt8(), s.int8) << s.processor.avx512Vnni << s.processor.avxVnni << s.processor.avx512f
                                           << s.forceFloat;
        }
        EXPECT_EQ(log.Count("[ImageAI]Model precision: sr_x4.onnx (table row sr_x4 float 0.22 s per output MP on "
                            "AVX-512 without VNNI"),
                  1);
        // The AVX2 row and the VNNI row below.
        EXPECT_EQ(log.Count("[ImageAI]Model precision: sr_x4_int8.onnx (table row sr_x4 float "), 2);
        EXPECT_EQ(log.Count("s per output MP on AVX2 without AVX-512 ("), 1);
        // The two VNNI processors share the row: one line while it holds.
        EXPECT_EQ(log.Count("[ImageAI]Model precision: sr_x4_int8.onnx (table row sr_x4 float 0.22, int8 0.09 s per "
                            "output MP on AVX-512 VNNI / AVX-VNNI"),
                  1);
        EXPECT_EQ(log.Count("[ImageAI]Model precision: sr_x4.onnx (INFERENCE_FORCE_FP32 is set)"), 1);
        EXPECT_EQ(log.Count(", entry sr_x4_int8.onnx"), 2);  // a load of the entry held already reads none
        EXPECT_EQ(log.Count(", entry sr_x4.onnx"), 2);
    }
}

// Through the host: the package's model and its companion load by turns under the one key, and a
// part the package lacks is refused with the loaded network kept.
TEST(ModelPrecision, TheHostLoadsACompanionNetworkByItsPart) {
    ImageAI host{PM_TEST_BIN_DIR};
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution", {"super_resolution", 0,
                                          std::make_shared<PairCatalogue>("upscale2x.onnx", "upscale2x_inverted.onnx")}}});
    ModelParams params;
    params.category = "super_resolution";
    params.options = {{"style", "smooth"}, {"scale", "x2"}};
    const ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), -1, DeviceMemoryInfo(), false);
    ASSERT_FALSE(key.IsEmpty());
    auto source = std::make_shared<ModelSource>(key, host.GetModelInfo("super_resolution")->requestModel(key.name));
    const cv::Mat input = srtest::RandomImage(40, 30, CV_8UC3, 5);
    const cv::Mat inverted = srtest::PredictInvert(input);
    const cv::Mat nearest = scaletest::Nearest(input, 2);
    const auto runs = [&](const cv::Mat& expected) {
        const cv::Mat output = srtest::WholeImageRun(host, input, 2);
        return !output.empty() && cv::norm(output, expected, cv::NORM_INF) <= 1.0;
    };
    ASSERT_TRUE(host.LoadModel(source)) << host.GetLastMessage();
    EXPECT_TRUE(runs(nearest));
    ASSERT_TRUE(host.LoadModel(source, "inverted")) << host.GetLastMessage();
    EXPECT_TRUE(runs(inverted));
    EXPECT_FALSE(host.LoadModel(source, "missing"));
    EXPECT_EQ(host.GetLastMessage(), "the package of smooth_x2 has no missing network");
    EXPECT_TRUE(runs(inverted)) << "a refused part leaves the loaded network";
    ASSERT_TRUE(host.LoadModel(source)) << host.GetLastMessage();
    EXPECT_TRUE(runs(nearest));
}

// On this machine the host asks the processor itself: the answer must be the processor's flags as
// /proc/cpuinfo lists them.
TEST(ModelPrecision, ThisProcessorsAnswerIsItsCpuinfoFlags) {
    if (std::getenv("PM_AVX2_ONLY") != nullptr)
        GTEST_SKIP() << "CPUID is masked by the AVX2-only preload; /proc/cpuinfo lists the real processor";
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
    EXPECT_EQ(found.avx512f, flags.find(" avx512f ") != std::string::npos);
}

}  // namespace
