// Text presets: their JSON form read by Python, reading rules, images stored beside them, and
// create/apply between titles.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "TextStyleFixture.h"
#include "src/effects/titles/TextBorder/TextBorderEffect.h"
#include "src/effects/titles/TextShadow/TextShadowEffect.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/effects/titles/plugin/TextPresetBorder.h"
#include "src/effects/titles/plugin/TextPresetItem.h"
#include "src/effects/titles/plugin/TextPresetShadow.h"
#include "src/effects/titles/plugin/TextPresets.h"

using namespace texteffecttest;

namespace {

std::string ToText(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// What the script printed, its errors included, and how it ended when that was not 0 (the shell
// reports a reader killed by a signal as 128 and the signal): a reader that could not start or
// failed says so in the test's message instead of printing nothing.
std::string Python(const std::string& script, const std::string& path) {
    // The script stands in double quotes for the shell, so it must hold no double quotes of its
    // own. Standard error joins the output, which puts a Python traceback into the returned text.
    FILE* pipe = popen((std::string(PM_PYTHON3) + " -c \"" + script + "\" '" + path + "' 2>&1").c_str(), "r");
    if (!pipe) return std::string("python3 not started: ") + std::strerror(errno);
    std::string out;
    char line[512];
    while (fgets(line, sizeof(line), pipe)) out += line;
    // Reading to the end comes first, so the child cannot block on a full pipe while pclose waits
    // for it. The result is a wait status and needs the macros below to be taken apart.
    const int status = pclose(pipe);
    // Anything appended here makes an exact comparison by the caller fail. A script that exits
    // with 1, for example, adds "[python3 exited with 1]".
    if (status == -1)
        out += std::string("[python3 not waited for: ") + std::strerror(errno) + "]";
    else if (WIFSIGNALED(status))
        out += "[python3 ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    else if (WEXITSTATUS(status) != 0)
        out += "[python3 exited with " + std::to_string(WEXITSTATUS(status)) + "]";
    return out;
}

// The files under `folder`, one a line, for a message about what a save left there.
std::string Listing(const std::filesystem::path& folder) {
    std::string text;
    // The error_code forms are used so that a folder that does not exist becomes a line in the
    // message instead of an exception that hides the real failure.
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        text += it->path().string() + "\n";
    // A failed step ends the loop through its condition, so the files found up to then are still
    // listed before the error.
    if (error) text += folder.string() + ": " + error.message() + "\n";
    return text;
}

// Two runs in different colours with a line break between them, a border of size 7 and a shadow
// offset by 3 and 4. The tests below expect these numbers.
const std::string kStyle =
    R"({"type":"title","content":"@{\\fs60\\fc#FFFF0000}Pre\n@{\\fs60\\fc#FF00FF00}set"},)"
    R"({"type":"titleattr"},{"type":"titlecols","main":true},)"
    R"({"type":"titlebder","color":"#FF123456","size":7},)"
    R"({"type":"titlesdow","color":"#FF654321","blur":5,"offx":3,"offy":4})";

}  // namespace

TEST(TextPresets, FileHasItsMembersAndReadsBackEqual) {
    FakeTextHost host({{"p", StyleJson("u-p", "p", kStyle)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("p");
    ASSERT_TRUE(title);
    auto children = title->GetChildEffects();
    auto preset = CreateTextPreset(children[0], TimeKey(0.0));
    ASSERT_TRUE(preset);
    // The border and the shadow each give an object. The main colour layer and the plate do not
    // add one.
    ASSERT_EQ(preset->objects.size(), 2u);
    preset->name = "mine";
    rapidjson::Document document;
    const rapidjson::Value json = preset->Serialize(document);
    const std::string path = host.root->path + "/preset.json";
    // The temporary stream closes at the end of the statement, so the file is complete when Python
    // reads it.
    std::ofstream(path) << ToText(json);
    const std::string out = Python(
        "import json,sys; d=json.load(open(sys.argv[1])); "
        "print(isinstance(d['chars'], str), d['attri']['ID'], d['other0']['ID'], d['other0']['size'], "
        "d['other1']['ID'], 'type' in d['other1'], d['other1']['color'], 'ID' in d['bkgrd'])",
        path);
    // In the file the layout has ID 1, the border 2 and the shadow 3, while the background has
    // none. Reading dispatches on these IDs, so changing one would make stored presets unreadable.
    EXPECT_EQ(out, "True 1 2 7 3 True #FF654321 False\n");

    rapidjson::Document read;
    // Parses the written text again instead of reusing the value in memory, so escaping and number
    // formatting are part of the round trip.
    read.Parse(ToText(json).c_str());
    TextPresetItem copy;
    ASSERT_TRUE(copy.Unserialize("en", read));
    EXPECT_EQ(copy.uuid, preset->uuid);
    EXPECT_TRUE(copy.chars.chars == preset->chars.chars);
    EXPECT_EQ(copy.attris.attris.gradient, preset->attris.attris.gradient);
    ASSERT_EQ(copy.objects.size(), 2u);
    auto* border = dynamic_cast<TextPresetBorder*>(copy.objects[0].get());
    auto* shadow = dynamic_cast<TextPresetShadow*>(copy.objects[1].get());
    ASSERT_TRUE(border && shadow);
    EXPECT_EQ(border->values.size, 7);
    EXPECT_EQ(shadow->values.color, "#FF654321");
    // The offsets 3 and 4 are kept as a distance: the square root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(shadow->values.offd, 5.0f);
}

TEST(TextPresets, ReadingRules) {
    rapidjson::Document document;
    // Member names are found whatever their case, and an empty text is accepted. Of the numbered
    // members, the one with the unknown ID 9 and the one without an ID are skipped; gaps in the
    // numbers do no harm.
    document.Parse(R"({"uuid":"{X}","Chars":"","ATTRI":{"angle":45,"dir":1,"align":2},"Bkgrd":{"angle":2},
                      "other7":{"ID":2,"size":4},"other8":{"ID":9},"other9":{"size":1},
                      "other3":{"ID":3,"type":2},"other4":{"ID":3,"stype":5}})");
    TextPresetItem item;
    ASSERT_TRUE(item.Unserialize("en", document));
    EXPECT_FLOAT_EQ(item.attris.attris.angle, 45.0f);
    EXPECT_EQ(item.attris.attris.dir, 1);
    EXPECT_EQ(item.attris.attris.align, 2);
    EXPECT_FLOAT_EQ(item.bkgrd.values.angle, 2.0f);
    // The objects follow the order in the document, not their numbers: other7 comes first, then
    // other3 and other4.
    ASSERT_EQ(item.objects.size(), 3u);
    auto* border = dynamic_cast<TextPresetBorder*>(item.objects[0].get());
    ASSERT_TRUE(border);
    EXPECT_EQ(border->values.size, 4);
    // The shadow style may be stored under "type" or "stype", and both end up in the same field.
    EXPECT_EQ(dynamic_cast<TextPresetShadow*>(item.objects[1].get())->values.stype, 2);
    EXPECT_EQ(dynamic_cast<TextPresetShadow*>(item.objects[2].get())->values.stype, 5);
    rapidjson::Document none;
    none.Parse(R"({"chars":"x"})");
    TextPresetItem missing;
    EXPECT_FALSE(missing.Unserialize("en", none));
}

TEST(TextPresets, ImagePathsAreBareNamesAndTraversalIsRefused) {
    FakeTextHost host({{"p", StyleJson("u-q", "p", kStyle)}});
    ASSERT_NE(host.Init(), nullptr);
    auto set = CachedTextPresetSet();
    ASSERT_TRUE(set);
    auto item = std::make_shared<TextPresetItem>();
    item->uuid = "{11111111-2222-3333-4444-555555555555}";
    // The item is added to the set before its entity folder is asked for; that folder is where its
    // pictures will be stored.
    ASSERT_TRUE(set->AddItem(item, "root.custom.user_group", true));
    const std::string entity = item->GetEntityFolder();
    ASSERT_FALSE(entity.empty());

    // Written as the bare name, resolved against the entity folder when read back.
    item->bkgrd.values.image = "C:\\pictures\\plate.png";
    rapidjson::Document document;
    rapidjson::Value json = item->Serialize(document);
    EXPECT_STREQ(json["bkgrd"]["image"].GetString(), "plate.png");
    item->bkgrd.values.image = "plate.png";
    // Stands for loading a preset from disk: the bare name becomes a full path in the entity
    // folder.
    item->OnLoaded("");
    EXPECT_EQ(item->bkgrd.values.image, entity + "/plate.png");

    // A real picture is copied beside the preset; a name whose extension is a path is refused.
    const std::string source = host.root->path + "/source.png";
    // Three plain letters are enough content, because only the name and the existence of the copy
    // are checked.
    std::ofstream(source) << "png";
    item->bkgrd.values.image = source;
    const std::string outside = host.root->path + "/a.b";
    std::filesystem::create_directories(outside);
    // Everything from the last dot on is "./x", so an extension cut out this way contains a slash.
    // Added to the stored file's name it would lead into another folder.
    item->attris.attris.image = outside + "/../../x";
    EXPECT_TRUE(item->StoreFiles());
    EXPECT_EQ(item->bkgrd.values.image, entity + "/" + item->uuid + "_bkgrd.png");
    EXPECT_TRUE(std::filesystem::exists(item->bkgrd.values.image));
    // A refused image is cleared and does not fail the call, which still returns true and stores
    // the background picture.
    EXPECT_TRUE(item->attris.attris.image.empty());
    EXPECT_EQ(item->icon, entity + "/icon_" + item->uuid + ".png");
    // Each file present must start with the uuid. The icon's name starts with "icon_", so this
    // also shows that storing sets the icon's path without writing the file.
    for (const auto& entry : std::filesystem::directory_iterator(entity))
        EXPECT_EQ(entry.path().filename().string().rfind(item->uuid, 0), 0u) << entry.path();
}

TEST(TextPresets, ApplyGivesEachChildTheObjectOfItsKind) {
    FakeTextHost host({{"a", StyleJson("u-a", "a", kStyle)}, {"b", StyleJson("u-b", "b", kStyle)}});
    ASSERT_NE(host.Init(), nullptr);
    auto source = host.MakeTitle("a");
    auto target = host.MakeTitle("b");
    ASSERT_TRUE(source && target);
    auto sourceChildren = source->GetChildEffects();
    // Moves the source away from the style both titles share. A size of 11 in the target can then
    // only have come through the preset, since its own style gives 7.
    std::dynamic_pointer_cast<TextBorderEffect>(sourceChildren[4])
        ->SetColorAndSizeAt(0xFFABCDEF, 11, TimeKey(0.0));
    auto preset = CreateTextPreset(sourceChildren[0], TimeKey(0.0));
    ASSERT_TRUE(preset);
    // A second border object has no border to go to and is left unused.
    auto extra = std::make_unique<TextPresetBorder>();
    extra->values.size = 99;
    preset->objects.push_back(std::move(extra));
    auto targetChildren = target->GetChildEffects();
    ApplyTextPreset(targetChildren[0], preset.get(), TimeKey(0.0));
    auto border = std::dynamic_pointer_cast<TextBorderEffect>(targetChildren[4]);
    // The first border object is used and the second is ignored; 99 here would mean that the later
    // one had replaced it.
    EXPECT_EQ(border->GetSizeAt(TimeKey(0.0)), 11);
    EXPECT_EQ(border->GetColorAt(TimeKey(0.0)), 0xFFABCDEFu);
    auto shadow = std::dynamic_pointer_cast<TextShadowEffect>(targetChildren[5]);
    EXPECT_EQ(shadow->GetBlurAt(TimeKey(0.0)), 5);
}

TEST(TextPresets, SaveWritesTheUserPresetWithIconAndArrangement) {
    FakeTextHost host({{"s", StyleJson("u-s", "s", kStyle)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("s");
    ASSERT_TRUE(title);
    auto children = title->GetChildEffects();
    auto set = CachedTextPresetSet();
    ASSERT_TRUE(set);
    const std::filesystem::path user = set->GetUserFolder();
    ASSERT_FALSE(user.empty());
    // The save's own account of a failed step (which file, which error) goes into the messages.
    texttest::LogCapture log;
    // Saving starts from the text child. Another base-info child of the same title is refused, and
    // no preset is written under that name.
    EXPECT_FALSE(SaveTextPreset(children[1], "not the text child", "", ""));
    ASSERT_TRUE(SaveTextPreset(children[0], "saved", "", "")) << log.All() << Listing(user);
    EXPECT_TRUE(std::filesystem::exists(user / "configure.json")) << log.All() << Listing(user);
    bool entity = false;
    std::error_code error;
    // Any JSON file in the entity folder will do, as its name contains a generated uuid. The
    // error_code form lets a missing folder reach the message below.
    for (std::filesystem::directory_iterator it(user / "entity", error), end; !error && it != end;
         it.increment(error))
        entity |= it->path().extension() == ".json";
    EXPECT_TRUE(entity) << error.message() << "\n" << log.All() << Listing(user);
    // Looks for the group name anywhere in the parsed arrangement, so the check does not depend on
    // how deeply the groups are nested.
    const std::string out = Python(
        "import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps(d).count('user_group') > 0)",
        (user / "configure.json").string());
    EXPECT_EQ(out, "True\n") << Listing(user);
    // The set outlives the first host's folder: tidy what this test made there.
    const std::filesystem::path made = user.parent_path();
    // Both conditions guard the recursive delete: the folder's name must start with "pm_text_",
    // and it must not be the root of the host still in use.
    if (made.filename().string().rfind("pm_text_", 0) == 0 && made != host.root->path)
        std::filesystem::remove_all(made);
}
