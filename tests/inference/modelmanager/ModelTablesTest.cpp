// Categories, platforms and folders with injected hardware facts; the CRC records; where the
// catalogue is read from.

#include <gtest/gtest.h>

#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelCrcCheck.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"
#include "src/foundation/utils/BvException.h"

namespace {

using Facts = ConfigModelApplication::HardwareFacts;

// Each row pairs a device name with hardware facts and gives the platform index expected per
// category. An index points into platformNames(), where 2 is OpenVINO as FoldersOfEachCategory
// checks. A non-zero index needs a fact that fits the kind of device in the name, and categories
// react differently to the same fact.
TEST(ModelTables, PlatformOfEachCategoryFollowsTheDeviceFacts) {
    mmtest::ModelEnv env;
    struct Case {
        const char* device;
        Facts facts;
        int sr, yolo, matting, face;
    };
    // These facts move super_resolution alone to 3. The other categories stay at 0 on the same
    // card.
    Facts trt;
    trt.tensorRtUsable = true;
    trt.tensorRtDevices = {{"RTX", "tensorrt861-8.6"}};
    Facts npu;
    npu.openVinoNpu = true;
    Facts cpu;
    cpu.openVinoCpu = true;
    Facts gpu;
    gpu.openVinoGpu = true;
    // Rows with the same device and different facts show that the name is not enough: "Intel(R) AI
    // Boost" gives 2 with the NPU fact but 0 with the GPU fact. The last row is the reverse, a CPU
    // fact that does not help a Radeon.
    const Case cases[] = {
        {"NVIDIA GeForce RTX 3060", Facts(), 0, 0, 0, 0},
        {"NVIDIA GeForce RTX 3060", trt, 3, 0, 0, 0},
        {"Intel(R) AI Boost", npu, 2, 0, 2, 0},
        {"Intel(R) AI Boost", gpu, 0, 0, 0, 0},
        {"AMD Ryzen CPU", cpu, 2, 0, 2, 0},
        {"Intel(R) Iris Xe", gpu, 2, 0, 2, 0},
        {"Intel(R) Iris Xe", cpu, 0, 0, 0, 0},
        {"AMD Radeon", cpu, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // platformForCategory is static and takes no facts, so they have to reach it through the
        // application that env installed. Each row replaces the facts of the row before.
        env.app->SetHardwareFacts(c.facts);
        EXPECT_EQ(AIModelManager::platformForCategory("super_resolution", c.device), c.sr);
        EXPECT_EQ(AIModelManager::platformForCategory("yolo", c.device), c.yolo);
        EXPECT_EQ(AIModelManager::platformForCategory("imagematting", c.device), c.matting);
        EXPECT_EQ(AIModelManager::platformForCategory("faceenhancer", c.device), c.face);
        EXPECT_EQ(AIModelManager::platformForCategory("unknown", c.device), 0);
    }
}

// The bool selects the newer catalogue folder, so category 1 gives super_resolution_v3 with true
// and super_resolution with false. Below that, super_resolution gets a folder that depends on the
// hardware facts.
TEST(ModelTables, FoldersOfEachCategory) {
    mmtest::ModelEnv env;
    Facts facts;
    facts.hardwareName = "NVIDIA GeForce RTX 3060";
    env.app->SetHardwareFacts(facts);  // no TensorRT: the onnx folder
    EXPECT_EQ(AIModelManager::modelSubFolder(1, true), "super_resolution_v3/onnx");
    EXPECT_EQ(AIModelManager::modelSubFolder(1, false), "super_resolution/onnx");
    EXPECT_EQ(AIModelManager::modelSubFolderByName("yolo", true), "yolo_v2");
    EXPECT_EQ(AIModelManager::modelSubFolderByName("yolo", false), "yolo");
    EXPECT_EQ(AIModelManager::modelSubFolderByName("faceenhancer", true), "faceenhance");
    EXPECT_EQ(AIModelManager::modelSubFolderByName("imagematting", true), "imagematting/common");
    // An unknown name and the id 0 both give an empty string rather than an error, so a caller has
    // to check for it before joining paths.
    EXPECT_EQ(AIModelManager::modelSubFolderByName("other", true), "");
    EXPECT_EQ(AIModelManager::modelSubFolder(0, true), "");
    facts.tensorRtUsable = true;
    facts.tensorRtDevices = {{"RTX", "tensorrt861-8.6"}};
    env.app->SetHardwareFacts(facts);
    // The version at the end of the device entry is rewritten for the folder: 8.6 becomes rt806.
    EXPECT_EQ(AIModelManager::modelSubFolder(1, true), "super_resolution_v3/tensorrt861-rt806");
    // Version 5.0 has no matching folder, so only the category part and its slash are left.
    facts.tensorRtDevices = {{"old", "tensorrt861-5.0"}};
    env.app->SetHardwareFacts(facts);
    EXPECT_EQ(AIModelManager::modelSubFolder(1, false), "super_resolution/");
    EXPECT_EQ(AIModelManager::platformNames().at(2), "OpenVINO");
    EXPECT_EQ(AIModelManager::categoryIds().count("nothing"), 0u);
}

TEST(ModelTables, PlainFileNames) {
    // Both kinds of slash are refused on every platform, as are control characters, the empty name
    // and the two dot names. Names that pass can be joined to a folder without leaving it.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/", "\\", "a\nb", "tab\there"})
        EXPECT_FALSE(AIModelManager::isPlainFileName(bad)) << bad;
    // Dots are refused only as the whole name "." or "..", so "...x" is still plain.
    for (const char* good : {"sr_x2", "model.v2", "...x"}) EXPECT_TRUE(AIModelManager::isPlainFileName(good)) << good;
}

TEST(ModelCrcRecords, ReadsAndWritesTheRecordFile) {
    struct Case {
        const char* text;
        std::map<std::string, std::pair<std::string, uint64_t>> expected;
    };
    // Sizes are hexadecimal text, so "1f" is 31. The first of two equal keys wins. An entry that
    // is no array, has one element or starts with a number is dropped, while an unreadable size
    // such as "zz" keeps the entry with size 0.
    const Case cases[] = {
        {R"({"a": ["c1", "1f"]})", {{"a", {"c1", 31}}}},
        {R"({"a": ["c1", "10"], "a": ["c2", "20"]})", {{"a", {"c1", 16}}}},
        {R"({"a": "c1", "b": ["c2", "0"]})", {{"b", {"c2", 0}}}},
        {R"({"a": ["c1", "zz"], "b": ["c2"], "c": [1, "2"]})", {{"a", {"c1", 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ModelCrcCheck check;
        check.Parse(c.text);
        // The loop below looks up expected keys only, so this count is what catches an entry that
        // should have been dropped.
        ASSERT_EQ(check.records.size(), c.expected.size());
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(check.getCrc(key), value.first);
            EXPECT_EQ(check.getSize(key), value.second);
        }
    }
    ModelCrcCheck check;
    check.records["k0"] = {"x", 0};
    check.records["k1"] = {"y", 4096};
    // 4096 is written as "1000", the same hexadecimal form that Parse reads.
    EXPECT_EQ(check.ToJsonString(), R"({"k0":["x","0"],"k1":["y","1000"]})");
    // An unknown key gives the same 0 as a record of size 0, such as k0, so the size alone does
    // not tell whether a record exists.
    EXPECT_EQ(check.getSize("none"), 0u);
    EXPECT_EQ(check.getCrc("none"), "");
    try {
        check.Parse("[1]");
        ADD_FAILURE() << "an array was read";
    } catch (const BvException& error) {
        EXPECT_NE(std::string(error.what()).find("Can't read model crc file"), std::string::npos);
    }
    // The failed Parse also dropped k0 and k1, so no old records remain after the exception.
    EXPECT_TRUE(check.records.empty());
}

const char* const kConfig = R"({"arguments": {"options": ["style"], "style": ["a"]}, "models": {"a_x2": ["shipped", "c"]}})";

TEST(CatalogueLocation, DownloadedCopyIsUsedOnlyWhenItReadsAndItsNamesArePlain) {
    mmtest::ModelEnv env;
    env.WriteCatalogue("yolo_v2", kConfig, R"({"a_x2": ["c", "1"]})");
    const std::string copy = env.modelPath + "/yolo_v2";
    const std::string shipped = env.CatalogueFolder("yolo_v2");
    struct Case {
        const char* name;
        const char* config;  // null: no copy
        const char* records;
        std::string configFolder, recordsFolder;
        bool warn;
        std::vector<std::string> keys;
    };
    // The records fall back on their own when the copy has only a config.json. A config that can't
    // be parsed, or that names a file such as "../up", rejects the whole copy, so its
    // updateinfo.json is ignored too.
    const Case cases[] = {
        {"no copy", nullptr, nullptr, shipped, shipped, false, {"a_x2"}},
        {"copy with records", R"({"arguments": {"options": []}, "models": {"b": ["new", "d"]}})", "{}", copy, copy, false, {"b"}},
        {"copy without records", R"({"arguments": {"options": []}, "models": {}})", nullptr, copy, shipped, false, {}},
        {"malformed copy", "{not json", "{}", shipped, shipped, true, {"a_x2"}},
        {"unsafe copy", R"({"arguments": {"options": []}, "models": {"b": ["../up", "d"]}})", "{}", shipped, shipped, true, {"a_x2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a file from the previous case would remain, and "copy without records"
        // would find the old updateinfo.json.
        std::filesystem::remove_all(copy);
        if (c.config) mmtest::WriteText(copy + "/config.json", c.config);
        if (c.records) mmtest::WriteText(copy + "/updateinfo.json", c.records);
        mmtest::LogCapture log;
        const auto location = AIModelManager::locateCatalogue(2);
        EXPECT_EQ(location.configFolder, c.configFolder);
        EXPECT_EQ(location.recordsFolder, c.recordsFolder);
        EXPECT_EQ(log.Contains("Downloaded catalogue"), c.warn);
        ModelManager manager("yolo", true);
        EXPECT_TRUE(manager.isValid());
        // The manager has to read the same folder that locateCatalogue chose. A catalogue without
        // models still makes a valid manager, with an empty key list.
        EXPECT_EQ(manager.allModelKeys(), c.keys);
    }
}

}  // namespace
