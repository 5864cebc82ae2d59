/*
 * Tests how ImageAI turns category catalogues into model lists, option lookups and model keys. The
 * fixture loads engines first, because a host without one refuses InitModels. Tests then pass JSON
 * catalogues through InitModels and query the host, with a stub standing in for an effect that
 * picks its own input size. The last test covers a query made before initialisation and the
 * catalogues that InitModels rejects.
 */
#include <gtest/gtest.h>

#include "src/inference/imageai/ImageAI.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace {

using imageaitest::FatalMessage;
using imageaitest::LogCapture;
using imageaitest::TestCatalogue;
using Texts = std::vector<std::string>;
using Sizes = std::vector<std::pair<int, int>>;

// A model name joins one value of each option with "_", in the order given by "options": smooth,
// x2, 512x512. The values sharp and 2048 are declared but no model uses them, so the tests can
// tell a known value from a listed model.
const char* const kSized = R"({
  "arguments": {"options": ["style", "scale", "resolution"], "style": ["smooth", "sharp"], "scale": ["x2", "x4"],
                "resolution": ["512x512", "", "1024x1024", "2048"]},
  "models": {"smooth_x2_512x512": ["a", "1"], "smooth_x2_1024x1024": ["b", "2"], "smooth_x4_512x512": ["c", "3"]}
})";

// There is no resolution option, so keys made from this catalogue carry no size. x2 is declared
// although v8_x2 does not exist, which gives a valid pair of values without a model.
const char* const kFlat = R"({
  "arguments": {"options": ["style", "scale"], "style": ["v8"], "scale": ["x1", "x2"]},
  "models": {"v8_x1": ["yolov8_detector", "1"]}
})";

class ImageAICategories : public ::testing::Test {
protected:
    void SetUp() override { host.LoadInferenceLibraries({0, 2}); }

    // Each call builds new catalogue objects, so two results never share a manager even when the
    // JSON is equal. The rebuild check depends on that, and the fault test calls this again to
    // discard its changes to the map.
    std::map<std::string, ModelCategoryInfo> Make(const std::string& sized, const std::string& flat) {
        return {{"super_resolution", {"super_resolution", 0, std::make_shared<TestCatalogue>(sized)}},
                {"yolo", {"yolo", 2, std::make_shared<TestCatalogue>(flat)}}};
    }

    static ModelParams Params(const std::string& category, std::map<std::string, std::string> options) {
        ModelParams params;
        params.category = category;
        params.options = std::move(options);
        return params;
    }

    ImageAI host{PM_TEST_BIN_DIR};
};

TEST_F(ImageAICategories, BuildsModelsFromTheCatalogue) {
    const auto categories = Make(kSized, kFlat);
    LogCapture log;
    host.InitModels(categories);
    EXPECT_TRUE(log.Contains("InitModels: super_resolution, ONNXRuntime"));
    EXPECT_TRUE(log.Contains("InitModels: yolo, OpenVINO"));
    EXPECT_EQ(host.GetCategories(), (Texts{"super_resolution", "yolo"}));

    // Three names give two models: the x2 entries differ only in resolution, which is not part of
    // the stored options.
    const auto models = host.GetCategory("super_resolution");
    ASSERT_EQ(models->size(), 2u);
    EXPECT_EQ((*models)[0].options,
              (std::map<std::string, std::string>{{"scale", "x2"}, {"style", "smooth"}}));
    EXPECT_EQ((*models)[1].options,
              (std::map<std::string, std::string>{{"scale", "x4"}, {"style", "smooth"}}));
    EXPECT_EQ((*models)[1].category, "super_resolution");

    EXPECT_EQ(host.GetOptionNames("super_resolution"), (Texts{"style", "scale", "resolution"}));
    EXPECT_EQ(host.GetCategoryOptions("super_resolution", "scale"), (Texts{"x2", "x4"}));
    // The index is the position in the option's value list. Matching is case-sensitive, and an
    // unknown value or option gives -1 instead of a fatal error.
    EXPECT_EQ(host.FindOptionIndex("super_resolution", "style", "smooth"), 0);
    EXPECT_EQ(host.FindOptionIndex("super_resolution", "style", "sharp"), 1);
    EXPECT_EQ(host.FindOptionIndex("super_resolution", "style", "Smooth"), -1);
    EXPECT_EQ(host.FindOptionIndex("super_resolution", "colour", "red"), -1);
    EXPECT_TRUE(host.HasOption("super_resolution", "scale", "x4"));
    EXPECT_EQ(host.GetModelInfo("super_resolution"), categories.at("super_resolution").manager);
    EXPECT_EQ(host.GetModelInfo("matting"), nullptr);

    // No resolution is needed for a match. The pair sharp and x4 uses declared values but has no
    // model, and a missing scale does not match either.
    EXPECT_TRUE(host.IsModelListed(Params("super_resolution", {{"style", "smooth"}, {"scale", "x4"}})));
    EXPECT_FALSE(host.IsModelListed(Params("super_resolution", {{"style", "sharp"}, {"scale", "x4"}})));
    EXPECT_FALSE(host.IsModelListed(Params("super_resolution", {{"style", "smooth"}})));

    // Sizes in resolution-value order; an empty value is skipped.
    const auto manager = host.GetModelInfo("super_resolution");
    // x2 has models in both sizes but x4 only in 512x512, so the result depends on the other
    // options and not just on the declared resolutions.
    EXPECT_EQ(
        host.ListResolutions(manager, Params("super_resolution", {{"style", "smooth"}, {"scale", "x2"}})),
        (Sizes{{512, 512}, {1024, 1024}}));
    EXPECT_EQ(
        host.ListResolutions(manager, Params("super_resolution", {{"style", "smooth"}, {"scale", "x4"}})),
        (Sizes{{512, 512}}));
    // Leaving out the scale is fatal here, while IsModelListed simply returns false for the same
    // options.
    EXPECT_EQ(FatalMessage([&] {
                  host.ListResolutions(manager, Params("super_resolution", {{"style", "smooth"}}));
              }),
              "Params has none option from modelinfo");

    // Equal input: only the first line, nothing rebuilt.
    LogCapture again;
    host.InitModels(categories);
    EXPECT_EQ(again.Messages(), (Texts{"[ImageAI]Initializing Models ..."}));
    EXPECT_EQ(host.GetCategory("super_resolution"), models);
    // Another manager object with the same content rebuilds; the old vector stays valid for its holder.
    host.InitModels(Make(kSized, kFlat));
    EXPECT_NE(host.GetCategory("super_resolution"), models);
    EXPECT_EQ(models->size(), 2u);
}

// Records what MakeModelKey hands over and picks the last candidate. That is 1024x1024 where the
// rule without an effect gives 512x512, so the test can tell which of the two decided. The
// candidates must not be empty, since back() would be undefined.
class SizeChooserStub : public InputSizeChooser {
public:
    void ChooseInputSize(const ModelParams&, const PairF&, const Sizes& candidates, int platform, int device,
                         const DeviceMemoryInfo& memory, bool flag, int& width, int& height) override {
        seen = candidates;
        seenPlatform = platform;
        seenDevice = device;
        seenMemory = memory;
        seenFlag = flag;
        width = candidates.back().first;
        height = candidates.back().second;
    }
    Sizes seen;
    int seenPlatform = -9;
    int seenDevice = -9;
    DeviceMemoryInfo seenMemory;
    bool seenFlag = false;
};

TEST_F(ImageAICategories, MakesModelKeys) {
    host.InitModels(Make(kSized, kFlat));
    DeviceMemoryInfo memory;
    // The LL suffix matters: 16 << 30 does not fit in a 32-bit int.
    memory.hostTotal = 16LL << 30;
    const auto x2 = Params("super_resolution", {{"style", "smooth"}, {"scale", "x2"}});

    // Without an effect the smallest size covering the request is taken.
    ModelKey key = host.MakeModelKey(nullptr, x2, PairF(300, 200), -1, memory, false);
    EXPECT_EQ(key.name, "smooth_x2_512x512");
    EXPECT_EQ(key.width, 512);
    EXPECT_EQ(key.height, 512);
    EXPECT_EQ(key.scale, 2);
    EXPECT_EQ(key.device, -1);
    EXPECT_EQ(key.platform, 0);
    EXPECT_EQ(key.memory, memory);
    EXPECT_EQ(key.category, "super_resolution");
    EXPECT_EQ(key.params.options, x2.options);

    auto effect = std::make_shared<SizeChooserStub>();
    key = host.MakeModelKey(effect, x2, PairF(300, 200), 0, memory, true);
    EXPECT_EQ(key.name, "smooth_x2_1024x1024");
    EXPECT_EQ(effect->seen, (Sizes{{512, 512}, {1024, 1024}}));
    EXPECT_EQ(effect->seenPlatform, 0);
    EXPECT_EQ(effect->seenDevice, 0);
    EXPECT_EQ(effect->seenMemory, memory);
    EXPECT_TRUE(effect->seenFlag);

    // A category without sizes: -1 x -1 and the values joined by "_".
    key = host.MakeModelKey(nullptr, Params("yolo", {{"style", "v8"}, {"scale", "x1"}}), PairF(640, 640), -1,
                            memory, false);
    EXPECT_EQ(key.name, "v8_x1");
    EXPECT_EQ(key.width, -1);
    EXPECT_EQ(key.height, -1);
    EXPECT_EQ(key.scale, 1);
    EXPECT_EQ(key.platform, 2);
    EXPECT_TRUE(host.IsModelUsable(key));
    // SetUp loads platform 0 as well, so the key is refused because yolo is bound to platform 2
    // and not for lack of an engine.
    key.platform = 0;
    EXPECT_FALSE(host.IsModelUsable(key));

    // Declared values without a matching model, v8_x2 here and sharp with x2 below, give an empty
    // key and no fatal error.
    EXPECT_TRUE(host.MakeModelKey(nullptr, Params("yolo", {{"style", "v8"}, {"scale", "x2"}}), PairF(1, 1),
                                  -1, memory, false)
                    .IsEmpty());
    EXPECT_TRUE(host.MakeModelKey(nullptr, Params("super_resolution", {{"style", "sharp"}, {"scale", "x2"}}),
                                  PairF(1, 1), -1, memory, false)
                    .IsEmpty());
}

TEST_F(ImageAICategories, CatalogueFaultsAreFatal) {
    // This has to come first, while no InitModels has succeeded on the host.
    EXPECT_EQ(FatalMessage([&] { host.GetCategory("super_resolution"); }), "ImageAI is not inited");
    EXPECT_EQ(FatalMessage([&] { host.InitModels({}); }), "UI Error: Init ImageAI with none ModelInfo.");
    auto categories = Make(kSized, kFlat);
    categories["yolo"].manager = nullptr;
    EXPECT_EQ(FatalMessage([&] { host.InitModels(categories); }),
              "UI Error: Init ImageAI with none ModelInfo.");
    categories = Make(kSized, kFlat);
    categories["yolo"].platform = -1;
    EXPECT_EQ(FatalMessage([&] { host.InitModels(categories); }),
              "UI Error: Init ImageAI with none ModelInfo.");

    // The second name has two parts for three options, so its scale is missing. One such name
    // rejects the whole input, although the other entry is complete.
    const std::string conflict =
        R"({"arguments": {"options": ["style", "scale", "resolution"], "style": ["smooth"],
        "scale": ["x2"], "resolution": ["512x512"]}, "models": {"smooth_x2_512x512": ["a", "1"],
        "smooth_512x512": ["b", "2"]}})";
    EXPECT_EQ(FatalMessage([&] { host.InitModels(Make(conflict, kFlat)); }),
              "ImageAI Error: Model info params confilict.");
    // The list of scales is empty, so x1 in v8_x1 is an undeclared value and counts as the same
    // conflict.
    const std::string unknownValue =
        R"({"arguments": {"options": ["style", "scale"], "style": ["v8"], "scale": []},
        "models": {"v8_x1": ["a", "1"]}})";
    EXPECT_EQ(FatalMessage([&] { host.InitModels(Make(kSized, unknownValue)); }),
              "ImageAI Error: Model info params confilict.");
    const std::string none = R"({"arguments": {"options": ["style"], "style": ["v8"]}, "models": {}})";
    EXPECT_EQ(FatalMessage([&] { host.InitModels(Make(kSized, none)); }),
              "Image AI Init Error: None valid models for category yolo");

    // Once a valid catalogue is in place, an unknown category gets its own text instead of "not
    // inited". GetModelInfo differs: it returns null for matting.
    host.InitModels(Make(kSized, kFlat));
    EXPECT_EQ(FatalMessage([&] { host.GetOptionNames("matting"); }), "ImageAI found none category: matting");
    EXPECT_EQ(FatalMessage([&] { host.IsModelListed(Params("matting", {})); }),
              "ImageAI found none category: matting");
}

}  // namespace
