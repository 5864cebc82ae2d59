/*
 * Tests how an ImageAI host finds, loads and gives up its engine plug-ins, mostly by reading the
 * log it writes. Each test builds its own host on a folder, either the program's or one with fake
 * engines that misbehave in a set way. The helpers at the end build a catalogue, parameters and a
 * model source, so that the last test can follow a fake engine from loading through a throwing
 * model load to shutdown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "src/inference/imageai/ImageAI.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/BvException.h"

namespace {

using imageaitest::FatalMessage;
using imageaitest::LogCapture;
using imageaitest::TestCatalogue;
using Texts = std::vector<std::string>;

const std::string kBinDir = PM_TEST_BIN_DIR;
const std::string kFakeDir = PM_FAKE_ENGINE_DIR;

// Turns the outcome into text, so a test can compare a failure's message or "(loaded)" in one
// line. Only BvException is caught; other exceptions reach the test.
std::string LoadFailure(ImageAI& host, std::vector<int> platforms) {
    try {
        host.LoadInferenceLibraries(std::move(platforms));
    } catch (const BvException& error) {
        return error.Message();
    }
    return "(loaded)";
}

TEST(ImageAIPlugins, LoadsListedPlatformsInFixedOrderFromTheProgramFolder) {
    LogCapture log;
    ImageAI host(kBinDir);
    host.LoadInferenceLibraries({0, 1, 2, 3});
    EXPECT_EQ(log.Messages().front(), "[ImageAI]Loading Inference Libraries...");
    Texts attempts;
    for (const std::string& message : log.Messages(LOGLEVEL_INFO)) {
        if (message.rfind("Loading AI Platform: ", 0) == 0) attempts.push_back(message);
    }
    // Platform 3 was requested too but leads to no attempt.
    EXPECT_EQ(attempts, (Texts{"Loading AI Platform: ONNXRuntime ...", "Loading AI Platform: TensorRT ...",
                               "Loading AI Platform: OpenVINO ..."}));
    EXPECT_TRUE(log.Contains("Loading library... " + kBinDir + "/libDirectMlEngine.so"));
    EXPECT_TRUE(log.Contains("Loading ONNXRuntime succesfully"));
    EXPECT_TRUE(log.Contains("Loading OpenVINO succesfully"));
    // The TensorRT plug-in is not shipped here: one warning with its path and the loader's text.
    const auto warnings = log.Messages(LOGLEVEL_WARN);
    ASSERT_EQ(warnings.size(), 1u);
    // Only the start of the text is compared, because the rest comes from the system's loader and
    // can vary.
    EXPECT_EQ(warnings[0].rfind("LoadDynamicLibrary Load(" + kBinDir +
                                    "/libNvidiaEngine.so) "
                                    "DynamicLoadingExecption failed, ",
                                0),
              0u)
        << warnings[0];
    EXPECT_EQ(log.Messages().back(), "[ImageAI]Loading Inference Libraries Finished.");

    log.Clear();
    host.LoadInferenceLibraries({});  // a second call returns at once, whatever it asks
    EXPECT_TRUE(log.Messages().empty());
}

TEST(ImageAIPlugins, OnlyListedPlatformsAreLoaded) {
    LogCapture log;
    ImageAI host(kBinDir);
    host.LoadInferenceLibraries({0});
    // One of the three platforms is listed, which leaves two skipped. A skip is logged but is not
    // a warning.
    EXPECT_EQ(log.Count("No load command."), 2);
    EXPECT_TRUE(log.Messages(LOGLEVEL_WARN).empty());
}

TEST(ImageAIPlugins, NothingLoadedIsAnExceptionAndALaterCallTriesAgain) {
    LogCapture log;
    ImageAI host(kBinDir);
    EXPECT_EQ(LoadFailure(host, {}), "Load Inference Library Failed.");
    EXPECT_EQ(log.Count("No load command."), 3);
    EXPECT_EQ(LoadFailure(host, {1, 4}), "Load Inference Library Failed.");  // never loaded by the host
    // The same host now succeeds, so a failed call does not count as the one load after which
    // further calls return at once.
    EXPECT_EQ(LoadFailure(host, {2}), "(loaded)");

    // A new host is needed because the first one has an engine by now. The missing engine is
    // reported ahead of the empty map, which has a different error text.
    ImageAI empty(kBinDir);
    try {
        empty.InitModels({});
        ADD_FAILURE() << "InitModels without plug-ins went on";
    } catch (const BvException& error) {
        EXPECT_EQ(error.Message(), "None module is loading successfully.");
    }
}

TEST(ImageAIPlugins, APluginWithoutAnEngineIsUnloaded) {
    LogCapture log;
    ImageAI host(kFakeDir + "/null_init");
    // Both plug-ins load as libraries but give no engine. The warning for the second shows that
    // the host goes on after the first, and the call fails only because nothing is left.
    EXPECT_EQ(LoadFailure(host, {0, 2}), "Load Inference Library Failed.");
    EXPECT_TRUE(log.Contains("ImageAI Error: Load function from plugin failed.", LOGLEVEL_WARN));
    EXPECT_TRUE(
        log.Contains("LoadDynamicLibrary Load(" + kFakeDir + "/null_init/libIntelEngine.so)", LOGLEVEL_WARN));
}

// The catalogue name and the file name differ: smooth_x2 leads to the file upscale2x.
const char* const kUpscaleCatalogue = R"({
  "arguments": {"options": ["style", "scale"], "style": ["smooth", "invert", "broken"], "scale": ["x2"]},
  "models": {"smooth_x2": ["upscale2x", "1"], "invert_x2": ["upscale2x_invert", "2"],
             "broken_x2": ["not_a_model", "3"]}
})";

std::map<std::string, ModelCategoryInfo> Categories(int platform,
                                                    const std::string& json = kUpscaleCatalogue) {
    return {{"super_resolution",
             ModelCategoryInfo{"super_resolution", platform, std::make_shared<TestCatalogue>(json)}}};
}

ModelParams Params(const std::string& style, const std::string& category = "super_resolution") {
    ModelParams params;
    params.category = category;
    params.options = {{"style", style}, {"scale", "x2"}};
    return params;
}

// A source for a listed model of the host's catalogue, on `device`.
std::shared_ptr<ModelSource> Source(ImageAI& host, const ModelParams& params, int device) {
    // InitModels must have run with this category, or GetModelInfo has no catalogue to return. The
    // 64x64 request does not affect the name, since this catalogue has no resolutions: style
    // smooth gives smooth_x2.
    ModelKey key = host.MakeModelKey(nullptr, params, PairF(64, 64), device, DeviceMemoryInfo(), false);
    EXPECT_FALSE(key.IsEmpty());
    auto file = host.GetModelInfo(params.category)->requestModel(key.name);
    return std::make_shared<ModelSource>(key, file);
}

TEST(ImageAIPlugins, APluginWithoutReleaseModuleIsUsedAndItsThrowsAreCaught) {
    const testsupport::TempFolder folder;  // of this process: other runs share the temporary folder
    // The fake engine gets this path through the environment, so it is set before the host loads
    // the plug-in. The host lives in an inner block, and its destruction completes the notes
    // before they are read.
    const std::string notes = folder / "fake_engine_notes.txt";
    ::setenv("PM_FAKE_ENGINE_LOG", notes.c_str(), 1);
    {
        LogCapture log;
        ImageAI host(kFakeDir + "/no_release");
        host.LoadInferenceLibraries({0});
        EXPECT_TRUE(log.Contains(
            "LoadDynamicLibrary GetFunction(ReleaseModule) DynamicLoadingExecption failed", LOGLEVEL_WARN));
        EXPECT_TRUE(log.Contains("Loading ONNXRuntime succesfully"));
        host.InitModels(Categories(0));
        // The engine throws from its load: a failed load with the exception's text, nothing recorded.
        EXPECT_FALSE(host.LoadModel(Source(host, Params("smooth"), -1)));
        EXPECT_EQ(host.GetLastMessage(), "engine exploded");
        EXPECT_TRUE(
            log.Contains("[ImageAI]LoadModel Failed: Platform:ONNXRuntime, Device:-1, Scale:2, "
                         "Name:smooth_x2, Params:scale:x2, style:smooth, Error: engine exploded"));
        EXPECT_TRUE(host.GetLoadedModel(nullptr).IsEmpty());
    }
    ::unsetenv("PM_FAKE_ENGINE_LOG");
    // At shutdown the engine released its model but, without ReleaseModule, was not destroyed.
    EXPECT_EQ(imageaitest::ReadFileBytes(notes), "ReleaseModel\n");
}

}  // namespace
