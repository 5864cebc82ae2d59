// The custom model lists of the common model folder and their front.

#include <gtest/gtest.h>

#include "src/inference/modelmanager/CustomModelManager.h"
#include "src/inference/modelmanager/CustomOnnxModelManager.h"
#include "src/inference/modelmanager/CustomTrtModelManager.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"

namespace {

using Keys = std::vector<std::string>;

// Nothing is written under the common folder here, so both managers answer without a list. The
// option names are still there, but they have no values and there are no models. The front starts
// on platform 1 with no options at all.
TEST(CustomModels, MissingListsGiveTheDefaultOptions) {
    mmtest::ModelEnv env;
    env.app->SetCommonModelFolder(env.modelPath + "/common");
    CustomOnnxModelManager onnx;
    CustomTrtModelManager trt;
    EXPECT_EQ(onnx.getOptions(), (Keys{"style", "scale"}));
    EXPECT_EQ(trt.getOptions(), (Keys{"style", "scale", "resolution"}));
    EXPECT_TRUE(onnx.getOptionValues("style").empty());
    EXPECT_TRUE(onnx.getModels().empty());
    CustomModelManager front;
    EXPECT_EQ(front.getPlatform(), 1);
    EXPECT_TRUE(front.getOptions().empty());
    // The front answers an unlisted key with an object that holds zero files, not with null, so
    // its callers have to look at the file count. The ONNX manager in the next test returns null
    // in the same situation.
    auto empty = front.requestModel("anything");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getFileCount(), 0);
}

TEST(CustomModels, ListedFilesAreReadOnceAndUnlistedKeysGetNothing) {
    mmtest::ModelEnv env;
    const std::string common = env.modelPath + "/common";
    env.app->SetCommonModelFolder(common);
    mmtest::WriteText(common + "/files/a.onnx", "model a");
    mmtest::WriteText(common + "/files/b.onnx", "model b");
    // Each entry pairs an absolute file path with a text that getValue hands back. The file of
    // "gone_x2" is never written, which gives a key that is listed but cannot be read.
    mmtest::WriteText(common + "/super_resolution/custom/onnx.config",
                      R"({"arguments": {"options": ["style", "scale"], "style": ["mine"], "scale": ["x2"]},
                          "models": {"mine_x2": [")" + common + R"(/files/a.onnx", "v1"],
                                     "mine_x4": [")" + common + R"(/files/b.onnx", "v2"],
                                     "gone_x2": [")" + common + R"(/files/none.onnx", "v3"]},
                          "titles": {"style_mine": {"en": ["Mine", "detail"]}}})");
    CustomOnnxModelManager onnx;
    auto a = onnx.requestModel("mine_x2");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->getFileDataAt(0).data), a->getFileDataAt(0).size), "model a");
    // Pointers are compared, not contents: the second request has to give back the very object of
    // the first one.
    EXPECT_EQ(onnx.requestModel("mine_x2"), a);
    auto b = onnx.requestModel("mine_x4");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(onnx.requestModel("unlisted"), nullptr);
    EXPECT_EQ(onnx.requestModel("gone_x2"), nullptr);
    EXPECT_EQ(onnx.getValue("mine_x4"), "v2");
    const std::string written = onnx.ToJsonString();
    EXPECT_EQ(written.find("titles"), std::string::npos);
    // With a start position of 0, rfind can match at index 0 alone, so this is a "starts with"
    // check that also fixes the order of the written members.
    EXPECT_EQ(written.rfind(R"({"arguments":{"options":["style","scale"],"style":["mine"],"scale":["x2"]},"models":{)", 0), 0u)
        << written;

    CustomModelManager front;
    front.setPlatform(2);
    // Platform 2 lists the models of onnx.config in byte order. "gone_x2" is among them although
    // its file is missing, so a listed key does not promise a model. Moving on to platform 3,
    // which has no list here, must not leave these keys behind.
    EXPECT_EQ(front.getModels(), (Keys{"gone_x2", "mine_x2", "mine_x4"}));
    front.setPlatform(3);
    EXPECT_TRUE(front.getModels().empty());
}

}  // namespace
