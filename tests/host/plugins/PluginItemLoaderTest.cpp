// Loading plug-in item folders that the tests write (shipped and user folder), the catalogue's
// lookups and placing items by path.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/model/pluginitems/PluginItemLoader.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginitems/PluginItemTab.h"
#include "src/model/pluginoptions/PluginResItem.h"
#include "src/model/pluginoptions/PluginResItemLoader.h"
#include "tests/host/plugins/PluginTestSupport.h"

namespace fs = std::filesystem;
using plugintest::LogCapture;

namespace {

// The loader gets its item objects from NewItem; plain PluginItem objects are enough to check what
// the base loader does itself.
class PlainLoader : public PluginItemLoader {
public:
    using PluginItemLoader::PluginItemLoader;
    std::shared_ptr<PluginItem> NewItem() override { return std::make_shared<PluginItem>(); }
};

// Binary mode keeps the bytes exactly as given, including a byte-order mark. The temporary stream
// closes at the end of the statement, so the file is complete before a loader reads it.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Nothing is escaped here, so the values must not contain quotes or backslashes. The extra text
// goes in as it is, right after the name, so it must bring its own leading comma.
std::string Entity(const std::string& uuid, const std::string& name, const std::string& extra = "") {
    return "{\"uuid\": \"" + uuid + "\", \"name\": \"" + name + "\"" + extra + "}";
}

class PluginItemLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and the process id keep tests apart when several test processes run at the
        // same time in the same temporary folder.
        root =
            fs::path(::testing::TempDir()) /
            ("pluginitems_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        // A folder left by a crashed run that had the same process id must not add files to this
        // test.
        fs::remove_all(root);
        shipped = root / "shipped";
        user = root / "user";
        fs::create_directories(shipped);
        fs::create_directories(user);
    }
    void TearDown() override { fs::remove_all(root); }

    // Names of a walk with ForEachItem.
    static std::vector<std::string> Names(const PluginItemSet& set) {
        std::vector<std::string> names;
        // Returning false lets the walk go on, so the names of the whole set are collected in walk
        // order.
        set.ForEachItem([&](const std::shared_ptr<PluginItem>& item) {
            names.push_back(item->name);
            return false;
        });
        return names;
    }

    // The loader takes shipped as its first folder and user as its second; items from the second
    // are marked isUser.
    fs::path root, shipped, user;
};

TEST_F(PluginItemLoaderTest, LoadsBothFoldersMergingTabsFirstFolderFirst) {
    // A byte-order mark on the arrangement file; "group" before "child" in the file.
    WriteFile(shipped / "configure.json",
              "\xEF\xBB\xBF[{\"type\": \"tab\", \"title\": {\"en\": \"Basic\", \"de\": \"Basis\"},"
              " \"group\": [{\"type\": \"group\", \"title\": \"G1\", \"child\": [{\"res\": \"g1a\"}]},"
              "            {\"type\": \"res\", \"title\": \"NotAGroup\", \"child\": [{\"res\": \"g1a\"}]}],"
              " \"child\": [{\"type\": \"res\", \"res\": \"t1\"}, {\"type\": \"group\", \"res\": \"t1\"}]}]");
    WriteFile(shipped / "entity" / "t1.json", "\xEF\xBB\xBF" + Entity("U1", "t1", ", \"icon\": \"t1.png\""));
    WriteFile(shipped / "entity" / "g1a.json", Entity("U2", "g1a", ", \"title\": {\"en\": \"English\"}"));
    // The user file gives its tab title as the plain text "Basis". The shipped title becomes
    // "Basis" too under language "de", and that is why the two tabs merge; under "en" the shipped
    // one would be "Basic".
    WriteFile(user / "configure.json",
              "[{\"type\": \"tab\", \"title\": \"Basis\", \"child\": [{\"type\": \"res\", \"res\": \"u1\"}],"
              " \"group\": [{\"type\": \"group\", \"title\": \"G1\", \"child\": [{\"type\": \"res\", "
              "\"res\": \"u2\"}]}]},"
              " {\"type\": \"tab\", \"title\": \"Mine\", \"group\": []}]");
    WriteFile(user / "entity" / "u1.json", Entity("U3", "u1"));
    WriteFile(user / "entity" / "u2.json", Entity("U4", "u2"));

    PlainLoader loader("de", shipped.string(), user.string());
    auto set = loader.LoadAll();
    ASSERT_TRUE(set);
    // The current folder is set only while loading runs and must be empty again afterwards.
    EXPECT_TRUE(loader.GetCurrentFolder().empty());
    ASSERT_EQ(set->GetTabs().size(), 2u);
    const PluginItemTab& basis = *set->GetTabs()[0];
    EXPECT_EQ(basis.name, "Basis");
    EXPECT_EQ(set->GetTabs()[1]->name, "Mine");
    ASSERT_EQ(basis.groups.size(), 1u);  // the "res"-typed group entry is skipped
    // A tab's own items come before those of its groups, although the shipped file lists "group"
    // first. Within each list the shipped item precedes the user one. The "t1" child typed "group"
    // is skipped, while "g1a", which has no type, is accepted.
    EXPECT_EQ(Names(*set), (std::vector<std::string>{"t1", "u1", "g1a", "u2"}));

    const auto& t1 = basis.items[0];
    EXPECT_FALSE(t1->isUser);
    // An item points back to its direct holder only: to the tab when it lies in the tab itself, or
    // to the group, and then its tab stays null.
    EXPECT_EQ(t1->tab, &basis);
    EXPECT_EQ(t1->group, nullptr);
    EXPECT_EQ(t1->path, (shipped / "entity" / "t1.json").string());
    // The icon's file name is resolved against the entity folder that holds the item's file.
    EXPECT_EQ(t1->icon, shipped.string() + "/entity/t1.png");
    EXPECT_TRUE(basis.items[1]->isUser);
    const auto& g1a = basis.groups[0]->items[0];
    EXPECT_EQ(g1a->group, basis.groups[0].get());
    EXPECT_EQ(g1a->tab, nullptr);
    EXPECT_EQ(g1a->title, "English");  // no "de" entry: "en"
}

TEST_F(PluginItemLoaderTest, EmptyUserFolderAndEmptyArrangement) {
    WriteFile(shipped / "configure.json", "[]");
    LogCapture log;
    PlainLoader loader("en", shipped.string(), "");
    auto set = loader.LoadAll();
    EXPECT_TRUE(set->GetTabs().empty());
    // An empty array is a valid arrangement, and a user folder given as an empty path is not
    // looked for, so nothing is logged.
    EXPECT_EQ(log.CountAt(LOGLEVEL_INFO), 0);

    // The shipped folder does not exist here, which is logged but still gives a set instead of an
    // exception.
    PlainLoader missing("en", (root / "none").string(), "");
    auto empty = missing.LoadAll();
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "file not exist:" + (root / "none").string() + "/configure.json"),
              1);
}

TEST_F(PluginItemLoaderTest, BadEntitiesAreSkippedAloneWithTheirReason) {
    // Eleven entries cover the ways in which a reference can fail. Only "good", its repetition and
    // "badicon" give items, and the tab itself needs no "type" to be accepted.
    WriteFile(shipped / "configure.json",
              "[{\"title\": \"T\", \"child\": ["
              "{\"type\": \"res\", \"res\": \"empty\"}, {\"type\": \"res\", \"res\": \"comma\"},"
              "{\"type\": \"res\", \"res\": \"good\"}, {\"type\": \"res\", \"res\": \"good\"},"
              "{\"type\": \"res\", \"res\": \"wrongkind\"}, {\"type\": \"res\", \"res\": \"../outside\"},"
              "{\"type\": \"res\", \"res\": \"badicon\"}, {\"type\": \"res\", \"res\": \"nouuid\"},"
              "{\"type\": \"res\", \"res\": \"missing\"}, {\"type\": \"res\", \"res\": 5}, \"text\"]}]");
    WriteFile(shipped / "entity" / "empty.json", "");
    WriteFile(shipped / "entity" / "comma.json", "{\"uuid\": \"C\",}");
    WriteFile(shipped / "entity" / "good.json", Entity("G", "good"));
    WriteFile(shipped / "entity" / "wrongkind.json", "{\"uuid\": \"W\", \"name\": 7}");
    // This file really exists where "../outside" leads from the entity folder, so its absence from
    // the set shows that the name was refused and not merely that no file was found.
    WriteFile(root / "outside.json", Entity("O", "outside"));
    // An icon path that leaves the folder costs the item only its icon, not its place in the set.
    WriteFile(shipped / "entity" / "badicon.json",
              Entity("B", "badicon", ", \"icon\": \"../../secret.png\""));
    WriteFile(shipped / "entity" / "nouuid.json", "{\"name\": \"nouuid\"}");

    LogCapture log;
    PlainLoader loader("en", shipped.string(), "");
    auto set = loader.LoadAll();
    EXPECT_EQ(Names(*set), (std::vector<std::string>{"good", "good", "badicon"}));
    const auto& items = set->GetTabs()[0]->items;
    // Each reference reads the entity anew into its own object, so changing one item does not
    // change the other, though both share a uuid.
    EXPECT_NE(items[0], items[1]);  // two references, two item objects
    EXPECT_EQ(items[0]->uuid, items[1]->uuid);
    EXPECT_TRUE(items[2]->icon.empty());

    std::string entity = shipped.string() + "/entity/";
    // The second number is the position where parsing stopped: 0 in the empty file, and 13 in the
    // other, which is the closing brace after the stray comma, counted from zero.
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "JSON parse error: " + entity + "empty.json (1, 0)"), 1);
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "JSON parse error: " + entity + "comma.json (4, 13)"), 1);
    EXPECT_EQ(log.CountAt(LOGLEVEL_INFO), 5);  // empty, comma, wrong kind, "../", icon; the rest silently
}

TEST_F(PluginItemLoaderTest, UnreadableEntityFileRaises) {
    // A folder where the entity file should be: it exists but cannot be opened as a file.
    WriteFile(shipped / "configure.json",
              "[{\"title\": \"T\", \"child\": [{\"type\": \"res\", \"res\": \"x\"}]}]");
    fs::create_directories(shipped / "entity" / "x.json");
    PlainLoader loader("en", shipped.string(), "");
    // A file with bad content is skipped alone, but one that exists and cannot be read ends the
    // whole load with an exception.
    EXPECT_ANY_THROW(loader.LoadAll());
}

TEST_F(PluginItemLoaderTest, TranslationsAndLookups) {
    // The first record holds the shared texts, used when an id has no table of its own. The number
    // and the record without "localization" must be passed over without spoiling the rest.
    WriteFile(
        shipped / "translate.json",
        "[{\"id\": \"\", \"localization\": {\"Direction\": \"Shared direction\", \"Size\": {\"en\": \"Size\","
        " \"fr\": \"Taille\"}, \"\": \"skipped\"}},"
        " {\"id\": \"text_traditional\", \"localization\": {\"Direction\": \"Traditional direction\"}},"
        " 3, {\"id\": \"noloc\"}]");
    // Both records here repeat tables that the shipped file has already filled. The first table of
    // an id wins, and a record without an id counts as the shared table.
    WriteFile(user / "translate.json",
              "[{\"id\": \"text_traditional\", \"localization\": {\"Direction\": \"dropped\", \"New\": "
              "\"dropped\"}},"
              " {\"localization\": {\"Size\": \"dropped\"}}]");
    PlainLoader loader("fr", shipped.string(), user.string());
    auto set = loader.LoadAll();
    EXPECT_EQ(set->GetText("text_traditional", "Direction"), "Traditional direction");
    // No table exists for "text_other", so the shared one answers.
    EXPECT_EQ(set->GetText("text_other", "Direction"), "Shared direction");
    EXPECT_EQ(set->GetText("text_other", "Size"), "Taille");
    EXPECT_EQ(set->GetText("text_traditional", "New"), "New");  // the second table of an id is dropped whole
    // A text that no table knows comes back unchanged, so a caller can show the key itself.
    EXPECT_EQ(set->GetText("x", "Unknown"), "Unknown");
    EXPECT_EQ(set->GetDefaultText("Size"), "Taille");
    EXPECT_EQ(set->GetText("x", ""), "");

    // A set that was never loaded has no tables at all, and lookups still give back the key.
    PluginItemSet empty("", "");
    EXPECT_EQ(empty.GetText("text_traditional", "Direction"), "Direction");
    EXPECT_EQ(empty.GetDefaultText("Direction"), "Direction");
}

TEST_F(PluginItemLoaderTest, FindEffectItemIsCaseSensitive) {
    PluginItemSet set("", "");
    auto item = std::make_shared<PluginItem>();
    item->name = "Neon";
    ASSERT_TRUE(set.AddItem(item, "root.tab", true));
    EXPECT_EQ(set.FindEffectItem("Neon"), item);
    LogCapture log;
    EXPECT_EQ(set.FindEffectItem("neon"), nullptr);
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "could not find effect item:neon"), 1);
    // An empty function is accepted: the walk calls nothing and returns false.
    EXPECT_FALSE(set.ForEachItem({}));
}

TEST_F(PluginItemLoaderTest, AddItemByDottedPath) {
    PluginItemSet set("", "");
    // AddItem below must find this tab and group again instead of creating others, whatever the
    // case of the path.
    PluginItemTab* custom = set.FindOrAddTab("custom");
    PluginItemGroup* userGroup = custom->FindOrAddGroup("user_group");

    // The cases share one set and run in order, so tabs is the running total after each step and
    // not the number added by it.
    struct Case {
        const char* path;
        bool create;
        bool placed;
        size_t tabs;
    } cases[] = {
        {"root.Custom.User_Group", true, true, 1},  // existing tab and group, any case
        {"root", true, false, 1},
        {"", true, false, 1},
        {"root..custom", true, true, 1},  // empty parts dropped: the tab itself
        {"root.other", false, false, 1},
        {"root.custom.missing", false, false, 1},
        {"root.other.g.extra", true, true, 2},  // parts after the group are not used
    };
    // "root.other" fails while create is false and must leave no tab behind, so the count stays at
    // 1. The last case then creates "other" with its group "g", which makes 2.
    for (const Case& c : cases) {
        auto item = std::make_shared<PluginItem>();
        EXPECT_EQ(set.AddItem(item, c.path, c.create), c.placed) << c.path;
        EXPECT_EQ(set.GetTabs().size(), c.tabs) << c.path;
        // An item that could not be placed must have neither a tab nor a group set.
        EXPECT_EQ(item->tab != nullptr || item->group != nullptr, c.placed) << c.path;
    }
    // Only the first case reached this group. The item of "root..custom" went to the tab itself,
    // and the failed "missing" path added no second group.
    EXPECT_EQ(userGroup->items.size(), 1u);
    EXPECT_EQ(custom->groups.size(), 1u);
    EXPECT_EQ(custom->items.size(), 1u);
    EXPECT_EQ(custom->items[0]->tab, custom);
    EXPECT_EQ(set.GetTabs()[1]->name, "other");
    ASSERT_EQ(set.GetTabs()[1]->groups.size(), 1u);
    EXPECT_EQ(set.GetTabs()[1]->groups[0]->name, "g");
}

TEST_F(PluginItemLoaderTest, ResourceItemsReadTheirDescription) {
    WriteFile(shipped / "configure.json",
              "[{\"title\": \"T\", \"child\": [{\"type\": \"res\", \"res\": \"a\"}, {\"type\": \"res\", "
              "\"res\": \"b\"}]}]");
    WriteFile(shipped / "entity" / "a.json", Entity("A", "a", ", \"description\": {\"en\": \"Desc\"}"));
    // This entity has no uuid, so it is skipped before its description matters and the tab ends up
    // with one item.
    WriteFile(shipped / "entity" / "b.json", "{\"name\": \"b\", \"description\": \"never read\"}");
    PluginResItemLoader loader("de", shipped.string(), "");
    auto set = loader.LoadAll();
    ASSERT_EQ(set->GetTabs()[0]->items.size(), 1u);
    auto item = std::dynamic_pointer_cast<PluginResItem>(set->GetTabs()[0]->items[0]);
    ASSERT_TRUE(item);
    // The loader's language is "de", which the description lacks, so the English text is taken.
    EXPECT_EQ(item->description, "Desc");

    // Type names are matched in any case, and two names may share a code: "COLOR4" and "color3"
    // both give 3.
    struct {
        const char* name;
        int code;
    } types[] = {{"COLOR4", 3}, {"color3", 3},  {"Angle", 21},
                 {"float", 0},  {"hhmmss", 16}, {"vector", 1008611}};
    for (const auto& t : types) EXPECT_EQ(loader.GetOptionType(t.name), t.code) << t.name;
}

TEST(PluginItemFileName, PlainNamesOnly) {
    // Braces and dashes must pass because a uuid is used as a file name.
    for (const char* good : {"a", "t1.png", "{0A1B-22}"})
        EXPECT_TRUE(PluginItemLoader::IsPlainFileName(good)) << good;
    // Both kinds of slash and the colon are refused on every platform, as are names that stand for
    // a folder.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "a:b"})
        EXPECT_FALSE(PluginItemLoader::IsPlainFileName(bad)) << bad;
    // The length is given explicitly because a plain literal would end at the null character,
    // leaving just "a", which is a good name.
    EXPECT_FALSE(PluginItemLoader::IsPlainFileName(std::string("a\0b", 3)));
}

}  // namespace

#include "src/model/pluginitems/XPluginItemIndex.h"

namespace {

// FindByName searches the whole set by uuid, despite its name, and the uuid's case counts. Find
// sees only what Add has recorded, so the shipped item is found by the first and not by the
// second.
TEST(XPluginItemIndexTest, AddsUserItemsAndFindsByUuid) {
    PluginItemSet set("", "");
    auto shipped = std::make_shared<PluginItem>();
    shipped->uuid = "{LUT}";
    auto user = std::make_shared<PluginItem>();
    user->uuid = "{USER}";
    user->isUser = true;
    ASSERT_TRUE(set.AddItem(shipped, "root.tab.group", true));
    ASSERT_TRUE(set.AddItem(user, "root.tab", true));
    XPluginItemIndex index(&set);
    EXPECT_EQ(index.FindByName("{LUT}"), shipped);
    EXPECT_EQ(index.FindByName("{lut}"), nullptr);
    index.Add(index.FindByName("{LUT}"));  // a shipped item is not recorded
    index.Add(nullptr);
    index.Add(user);
    auto second = std::make_shared<PluginItem>();
    second->uuid = "{USER}";
    second->isUser = true;
    // This object has the same uuid as the recorded one but is a different item, so the pointer
    // comparison below tells which of them was kept.
    index.Add(second);  // the first entry of a uuid stays
    EXPECT_EQ(index.Find("{LUT}"), nullptr);
    EXPECT_EQ(index.Find("{USER}"), user);
    // An index without a set finds nothing instead of failing.
    EXPECT_EQ(XPluginItemIndex(nullptr).FindByName("{LUT}"), nullptr);
}

}  // namespace
