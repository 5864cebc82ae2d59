// Effect presets with real effects, settings and blocks: loaders per effect kind and attribute,
// saving user presets into a folder (read back with Python's json module) and applying them.

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/model/effectmodel/EffectPresetLoader.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/model/effectmodel/Attribute/EffectPreset.h"
#include "src/model/effectmodel/Attribute/PresetRange.h"
#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "tests/model/effectmodel/EffectTestSupport.h"

namespace fs = std::filesystem;
using namespace effecttest;

namespace {

// Runs a Python expression on the parsed file, available there as d, and returns what it prints.
// The expression and the path sit inside single quotes in the shell command, so neither may
// contain one. No newline is printed at the end, which allows exact comparison, and error output
// is mixed in so that a Python failure shows up in the failed expectation.
std::string Python(const fs::path& path, const std::string& expression) {
    std::string command = "/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(" +
                          expression + ", end=\"\")' '" + path.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

// Each test uses resource uuids of its own: the loader registry lives for the whole process.
struct PresetScene {
    // Both effects come from one resource, so a preset taken from the first is of the right kind
    // for the second. Preset support has to be switched on for each effect; without it there is no
    // loader.
    explicit PresetScene(const std::string& uuid)
        : resource(std::make_shared<TestEffectResource>(uuid, EffectOptions{false, true, false})) {
        first = resource->Make();
        second = resource->Make();
        for (auto& effect : {first, second}) effect->SetPresetSupported(true);
        attribute = std::make_shared<VideoAttribute>(nullptr, nullptr,
                                                     MediaAttribute::EffectList{first, second}, nullptr);
        block = std::make_shared<TestBlock>(BlockAttribute::AttributeList{attribute});
    }
    std::shared_ptr<TestEffectResource> resource;
    std::shared_ptr<TestEffect> first, second;
    std::shared_ptr<VideoAttribute> attribute;
    std::shared_ptr<TestBlock> block;
};

// Gives each test a folder of its own. The test name and process id in the path keep tests that
// run at the same time apart.
class EffectPresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            fs::path(::testing::TempDir()) /
            ("effectpresets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left; only the paths are
        // set here, and no folder is created.
        fs::remove_all(root);
        shipped = (root / "shipped").string();
        user = (root / "user").string();
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    std::string shipped, user;
};

TEST_F(EffectPresetTest, LoadersAreSharedPerKindAndAttribute) {
    PresetScene scene("{LOADER-KIND}");
    EXPECT_EQ(scene.first->CreatePresetLoader("en", "", user), nullptr);  // a first call needs every text
    auto loader = scene.first->CreatePresetLoader("en", shipped, user);
    ASSERT_NE(loader, nullptr);
    // The key is the attribute id, a slash and the resource uuid, so effects of one kind in one
    // attribute share it.
    EXPECT_EQ(loader->GetKey(), scene.attribute->GetId() + "/{LOADER-KIND}");
    EXPECT_EQ(loader->GetFolderB(), user + "/" + loader->GetKey());
    // The loader is already registered under this key, so the empty texts do not matter and the
    // same object comes back.
    EXPECT_EQ(scene.second->CreatePresetLoader("", "", ""), loader);

    auto unsupported = scene.resource->Make();
    EXPECT_EQ(unsupported->CreatePresetLoader("en", shipped, user), nullptr);
    EXPECT_EQ(unsupported->GetPresets(), nullptr);
    EXPECT_FALSE(unsupported->AddPreset("t", "", PresetRange{}, "", ""));

    auto& registry = GetEffectPresetLoaderRegistry();
    auto other = std::make_shared<EffectPresetLoader>("en", shipped, user, loader->GetKey());
    // A key that is taken keeps its first loader; the second registration returns false and
    // changes nothing.
    EXPECT_FALSE(RegisterEffectPresetLoader(registry, loader->GetKey(), other));
    EXPECT_EQ(FindEffectPresetLoader(registry, loader->GetKey()), loader);
    // A key becomes a folder below the preset roots, so it must have exactly two parts and neither
    // may be "..". Finding by such a key gives null as well.
    for (const char* bad : {"../x/y", "a/..", "noslash", "a/b/c"}) {
        EXPECT_FALSE(RegisterEffectPresetLoader(registry, bad, other)) << bad;
        EXPECT_EQ(FindEffectPresetLoader(registry, bad), nullptr) << bad;
    }
}

TEST_F(EffectPresetTest, SavedPresetsAreFiledAndApplyToAnotherEffect) {
    PresetScene scene("{SAVE-KIND}");
    auto loader = scene.first->CreatePresetLoader("en", shipped, user);
    ASSERT_NE(loader, nullptr);
    scene.first->Level()->SetValue(TimeKey(0.0), 7);
    scene.first->Amount()->SetValue(TimeKey(0.0), 0.25f);
    scene.first->Label()->SetValue(TimeKey(0.0), "saved");

    // With empty group names the preset goes directly under the top entry "default". The next one
    // goes into group "b" inside "a", so "a" has no direct children.
    ASSERT_TRUE(scene.first->AddPreset("Mine", "", PresetRange{}, "", ""));
    ASSERT_TRUE(scene.first->AddPreset("Nested", "", PresetRange{}, "a", "b"));
    fs::path folder = loader->GetFolderB();
    EXPECT_EQ(Python(folder / "configure.json",
                     "[(t[\"title\"], len(t.get(\"child\", [])), [(g[\"title\"], len(g[\"child\"])) for g in "
                     "t[\"group\"]])"
                     " for t in d]"),
              "[('default', 1, []), ('a', 0, [('b', 1)])]");
    // The "res" text of an entry is the name of its file in the entity folder, without the
    // extension.
    std::string uuid = Python(folder / "configure.json", "d[0][\"child\"][0][\"res\"]");
    EXPECT_EQ(Python(folder / "entity" / (uuid + ".json"), "d[\"title\"] + \"|\" + d[\"name\"]"),
              "Mine|{SAVE-KIND}");

    // A fresh loader over the same folders reads the preset back; it applies to the second effect.
    EffectPresetLoader fresh("en", shipped, user, loader->GetKey());
    // The search is by effect uuid, which both saved presets share. They hold the same values, so
    // the checks below fit either one.
    auto found = std::dynamic_pointer_cast<EffectPreset>(fresh.GetItemSet()->FindEffectItem("{SAVE-KIND}"));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isUser);
    AttributeEvent event;
    ASSERT_TRUE(scene.second->ApplyPreset(found, TimeKey(0.0), TimeKey(0.0), &event));
    EXPECT_EQ(scene.second->Level()->GetValue(TimeKey(0.0)), 7);
    EXPECT_FLOAT_EQ(scene.second->Amount()->GetValue(TimeKey(0.0)), 0.25f);
    EXPECT_EQ(scene.second->Label()->GetValue(TimeKey(0.0)), "saved");
}

TEST_F(EffectPresetTest, ForeignOrBlocklessApplicationsChangeNothing) {
    PresetScene scene("{APPLY-KIND}");
    PresetScene other("{OTHER-KIND}");
    other.first->Level()->SetValue(TimeKey(0.0), 9);
    auto foreign = other.first->CreatePreset(PresetRange{});
    scene.first->Level()->SetValue(TimeKey(0.0), 1);
    // The preset was made from another kind of effect, so the call returns false and the level
    // stays 1, not 9.
    EXPECT_FALSE(scene.first->ApplyPreset(foreign, TimeKey(0.0), TimeKey(500.0), nullptr));
    EXPECT_EQ(scene.first->Level()->GetValue(TimeKey(0.0)), 1);

    auto own = scene.first->CreatePreset(PresetRange{});
    auto loose = scene.resource->Make();  // no block, so no block duration
    loose->Level()->SetValue(TimeKey(0.0), 2);
    EXPECT_FALSE(loose->ApplyPreset(own, TimeKey(0.0), TimeKey(500.0), nullptr));
    EXPECT_EQ(loose->Level()->GetValue(TimeKey(0.0)), 2);

    // Entries naming settings the effect lacks are ignored; the others still apply.
    rapidjson::Document extra;
    // A deep copy into the new document's own allocator, so that adding a member does not alter
    // the preset until SelectPresetValue.
    extra.CopyFrom(own->GetPresetValue(), extra.GetAllocator());
    extra.AddMember("no_such_setting", 5, extra.GetAllocator());
    own->SelectPresetValue(extra);
    scene.second->Level()->SetValue(TimeKey(0.0), 3);
    EXPECT_TRUE(scene.second->ApplyPreset(own, TimeKey(0.0), TimeKey(-1.0), nullptr));
    // The preset was taken while the first effect's level was 1, and that replaces the 3.
    EXPECT_EQ(scene.second->Level()->GetValue(TimeKey(0.0)), 1);
}

// An int setting that records the range each preset application hands it.
class RecordingSetting : public EffectSetting<int> {
public:
    RecordingSetting(int timeMode, Effect* owner)
        : EffectSetting<int>(timeMode, TimeKey(1000.0), 0, nullptr, nullptr, nullptr, owner) {}
    // Notes the range and then passes it on to the base class, so the value is still applied as
    // usual.
    void PresetUnserialize(const rapidjson::Value& json, TimeKey start, TimeKey end) override {
        starts.push_back(static_cast<double>(start));
        ends.push_back(static_cast<double>(end));
        EffectSetting<int>::PresetUnserialize(json, start, end);
    }
    std::vector<double> starts, ends;
};

TEST_F(EffectPresetTest, FileTimeSettingsGetFileTimesAndEndMinusOne) {
    PresetScene scene("{RANGE-KIND}");
    // Time mode 0 means file time and 1 means block time; the two settings differ in nothing else
    // but their names.
    auto fileTime = std::make_shared<RecordingSetting>(0, scene.second.get());
    fileTime->SetInfo("file_time", "", "");
    auto blockTime = std::make_shared<RecordingSetting>(1, scene.second.get());
    blockTime->SetInfo("block_time", "", "");
    scene.second->AddSetting(fileTime);
    scene.second->AddSetting(blockTime);
    // Taken after the two settings were added, so that the preset has entries for them; an
    // application without such entries would record nothing.
    auto preset = scene.second->CreatePreset(PresetRange{});
    auto duration = scene.second->GetBlockDuration();
    ASSERT_NE(duration, nullptr);

    // Start and end are both 200. The file-time setting gets the converted start and -1 as its
    // end, while the block-time setting gets 200 and 200 unchanged.
    ASSERT_TRUE(scene.second->ApplyPreset(preset, TimeKey(200.0), TimeKey(200.0), nullptr));
    ASSERT_EQ(fileTime->ends.size(), 1u);
    EXPECT_DOUBLE_EQ(fileTime->starts[0], static_cast<double>(duration->BlockTimeToFileTime(TimeKey(200.0))));
    EXPECT_DOUBLE_EQ(fileTime->ends[0], -1.0);  // end not after start: -1 ms
    EXPECT_DOUBLE_EQ(blockTime->starts[0], 200.0);
    EXPECT_DOUBLE_EQ(blockTime->ends[0], 200.0);

    // Here the end, 300, lies after the start, 100, so it is converted to file time too. Index 1
    // is this second application.
    ASSERT_TRUE(scene.second->ApplyPreset(preset, TimeKey(100.0), TimeKey(300.0), nullptr));
    EXPECT_DOUBLE_EQ(fileTime->ends[1], static_cast<double>(duration->BlockTimeToFileTime(TimeKey(300.0))));
    EXPECT_DOUBLE_EQ(blockTime->ends[1], 300.0);
}

}  // namespace
