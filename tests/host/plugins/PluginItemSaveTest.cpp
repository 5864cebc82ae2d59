// Saving plug-in items and arrangement files; written files are read back with Python's json module.

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/model/pluginitems/PluginItemLoader.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginitems/PluginItemTab.h"

namespace fs = std::filesystem;

namespace {

// Used to load saved files back, so that a test can compare them with the set that wrote them.
class PlainLoader : public PluginItemLoader {
public:
    using PluginItemLoader::PluginItemLoader;
    std::shared_ptr<PluginItem> NewItem() override { return std::make_shared<PluginItem>(); }
};

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Binary mode shows the bytes as they were saved, so a byte-order mark would be seen.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a Python expression over the parsed file `path` (bound to `d`) and returns what it prints.
std::string PythonJson(const fs::path& path, const std::string& expression) {
    // The shell gets the script and the path in single quotes, so neither the expression nor the
    // path may contain one. Error output is joined to the result, so a file that Python cannot
    // parse shows its reason in the failed comparison. The empty "end" drops the newline, which
    // allows exact comparison.
    std::string command =
        "/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
        "print(" +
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

class PluginItemSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("pluginsave_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        shipped = root / "shipped";
        user = root / "user";
        // The user folder is deliberately not created: saving into it has to create the folders it
        // needs.
        fs::create_directories(shipped);
    }
    void TearDown() override { fs::remove_all(root); }

    // The item belongs to no set yet. It has to be placed with AddItem before Save can succeed.
    std::shared_ptr<PluginItem> UserItem(const std::string& uuid, const std::string& name) {
        auto item = std::make_shared<PluginItem>();
        item->uuid = uuid;
        item->name = name;
        item->title = name + " title";
        item->isUser = true;
        return item;
    }

    fs::path root, shipped, user;
};

TEST_F(PluginItemSaveTest, SavedArrangementReadsBackAsTheSameSet) {
    WriteFile(shipped / "configure.json",
              "[{\"type\": \"tab\", \"title\": {\"en\": \"Basic\", \"de\": \"Basis\"},"
              " \"child\": [{\"type\": \"res\", \"res\": \"a\"}],"
              " \"group\": [{\"type\": \"group\", \"title\": \"G\", \"child\": [{\"res\": \"b\"}]}]}]");
    WriteFile(shipped / "entity" / "a.json", "{\"uuid\": \"a\", \"name\": \"A\"}");
    WriteFile(shipped / "entity" / "b.json", "{\"uuid\": \"b\", \"name\": \"B\"}");
    PlainLoader loader("de", shipped.string(), "");
    auto set = loader.LoadAll();
    // The file is written over the one just loaded, so the second load below reads only what was
    // saved.
    ASSERT_TRUE(set->SaveConfigure(shipped.string(), false, false, false));

    fs::path file = shipped / "configure.json";
    // A title is saved as the one text chosen at loading, so the English "Basic" is gone after
    // saving with "de". The item "b" had no type and is now written with "res".
    EXPECT_EQ(PythonJson(file, "json.dumps(d, sort_keys=False)"),
              "[{\"type\": \"tab\", \"title\": \"Basis\", \"child\": [{\"type\": \"res\", \"res\": \"a\"}], "
              "\"group\": [{\"type\": \"group\", \"title\": \"G\", \"child\": [{\"type\": \"res\", \"res\": "
              "\"b\"}]}]}]");
    std::string text = ReadFile(file);
    // The text is checked as well because Python's parsed result would hide the four-space
    // indentation.
    EXPECT_NE(text.find("\n    {\n        \"type\": \"tab\""), std::string::npos) << text;
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");

    auto again = PlainLoader("de", shipped.string(), "").LoadAll();
    ASSERT_EQ(again->GetTabs().size(), 1u);
    EXPECT_EQ(again->GetTabs()[0]->name, "Basis");
    ASSERT_EQ(again->GetTabs()[0]->items.size(), 1u);
    EXPECT_EQ(again->GetTabs()[0]->items[0]->name, "A");
    ASSERT_EQ(again->GetTabs()[0]->groups.size(), 1u);
    EXPECT_EQ(again->GetTabs()[0]->groups[0]->items[0]->name, "B");
}

TEST_F(PluginItemSaveTest, OnlyUserWritesAShippedOnlyTabWithoutChild) {
    PluginItemSet set(shipped.string(), user.string());
    auto shippedItem = std::make_shared<PluginItem>();
    shippedItem->uuid = "s";
    ASSERT_TRUE(set.AddItem(shippedItem, "root.basic", true));
    // A group without items shows below that it is still written, with an empty "child" array.
    set.GetTabs()[0]->FindOrAddGroup("empty");
    // With the first flag set, shipped items are left out. The tab held nothing else directly, so
    // it has no "child" key at all.
    ASSERT_TRUE(set.SaveConfigure(user.string(), true, true, false));
    EXPECT_EQ(
        PythonJson(user / "configure.json", "json.dumps(d)"),
        "[{\"type\": \"tab\", \"title\": \"basic\", \"group\": [{\"type\": \"group\", \"title\": \"empty\", "
        "\"child\": []}]}]");
}

TEST_F(PluginItemSaveTest, UnplacedOrBadlyNamedItemsAreNotSaved) {
    PluginItemSet set(shipped.string(), user.string());
    auto item = UserItem("U1", "one");
    // The item is in no set, so there is no user folder to save it to.
    EXPECT_FALSE(item->Save());
    // The uuid becomes the file name, so this one would lead out of the entity folder to
    // "escape.json" in the user folder. Placing such an item works; only saving refuses it.
    auto bad = UserItem("../escape", "bad");
    ASSERT_TRUE(set.AddItem(bad, "root.default", true));
    EXPECT_FALSE(bad->Save());
    EXPECT_FALSE(fs::exists(user / "escape.json"));
    EXPECT_TRUE(bad->path.empty());
}

TEST_F(PluginItemSaveTest, UserPresetsKeepIconsAndAccumulate) {
    PluginItemSet set(shipped.string(), user.string());
    auto first = UserItem("{AAA}", "first");
    // The icon starts outside the user folder, as a file that saving has to bring in.
    WriteFile(root / "drop" / "first.png", "png");
    first->icon = (root / "drop" / "first.png").string();
    ASSERT_TRUE(set.AddItem(first, "root.default", true));
    ASSERT_TRUE(first->Save());
    ASSERT_TRUE(set.SaveConfigure(user.string(), true, true, false));
    fs::path entity = user / "entity";
    EXPECT_EQ(first->path, entity.string() + "/{AAA}.json");
    // Saving moves the icon next to the entity file and updates the item's path to it; the source
    // file is gone afterwards.
    EXPECT_EQ(first->icon, entity.string() + "/first.png");
    EXPECT_FALSE(fs::exists(root / "drop" / "first.png"));

    // Source and target of the icon are now the same file, so a second save must not move or
    // delete it.
    ASSERT_TRUE(first->Save());  // the icon is already there
    EXPECT_EQ(ReadFile(entity / "first.png"), "png");
    // The file stores just the icon's name, while the item in memory holds the full path.
    EXPECT_EQ(PythonJson(entity / "{AAA}.json", "d[\"icon\"] + \"|\" + d[\"uuid\"] + \"|\" + d[\"title\"]"),
              "first.png|{AAA}|first title");

    auto second = UserItem("{BBB}", "second");
    ASSERT_TRUE(set.AddItem(second, "root.a.b", true));
    ASSERT_TRUE(second->Save());
    ASSERT_TRUE(set.SaveConfigure(user.string(), true, true, false));
    // The arrangement is written anew from the whole set, so the first preset must still be listed
    // beside the second. The path "root.a.b" became tab "a" with group "b", and a tab without
    // direct items has no "child".
    EXPECT_EQ(
        PythonJson(user / "configure.json",
                   "[(t[\"title\"], [c[\"res\"] for c in t.get(\"child\", [])], "
                   "[(g[\"title\"], [c[\"res\"] for c in g[\"child\"]]) for g in t[\"group\"]]) for t in d]"),
        "[('default', ['{AAA}'], []), ('a', [], [('b', ['{BBB}'])])]");
    EXPECT_TRUE(fs::exists(entity / "{AAA}.json"));
    EXPECT_EQ(PythonJson(entity / "{BBB}.json", "d[\"icon\"]"), "");

    // The shipped folder has no arrangement file here, which does not keep the user presets from
    // loading.
    auto loaded = PlainLoader("en", shipped.string(), user.string()).LoadAll();
    auto found = loaded->FindEffectItem("first");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->isUser);
    EXPECT_EQ(found->icon, user.string() + "/entity/first.png");
}

TEST_F(PluginItemSaveTest, FailedWriteLeavesTheOldFileWhole) {
    PluginItemSet set(shipped.string(), user.string());
    auto item = UserItem("{CCC}", "c");
    ASSERT_TRUE(set.AddItem(item, "root.default", true));
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(set.SaveConfigure(user.string(), true, true, false));
    std::string oldEntity = ReadFile(user / "entity" / "{CCC}.json");
    std::string oldArrangement = ReadFile(user / "configure.json");
    // Both texts are made longer than the 1024 bytes allowed below, so each of the two writes must
    // hit the limit.
    item->title = std::string(4096, 'x');
    set.FindOrAddTab(std::string(4096, 'y'));

    // A file size limit makes every longer write fail, also for root, which a read-only folder would not.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises this signal, which would end the test program by default. When
    // it is ignored, the write returns an error instead.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked only after the limit is restored, because the limit holds
    // for the whole process and would also cut off test output that goes to a file.
    bool saved = item->Save();
    bool arranged = set.SaveConfigure(user.string(), true, true, false);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(arranged);
    EXPECT_EQ(ReadFile(user / "entity" / "{CCC}.json"), oldEntity);
    EXPECT_EQ(ReadFile(user / "configure.json"), oldArrangement);
    // The path from the first successful save stays, as the old file is still there.
    EXPECT_EQ(item->path, (user / "entity" / "{CCC}.json").string());
}

// Saving the arrangement with its user items (as saving a new text preset does) reports a user item
// whose own file cannot be written, instead of announcing the preset as saved; the arrangement is
// still written for the others.
TEST_F(PluginItemSaveTest, AUserItemThatCannotBeWrittenFailsTheSave) {
    PluginItemSet set(shipped.string(), user.string());
    auto kept = UserItem("{EEE}", "kept");
    auto lost = UserItem("{DDD}", "lost");
    ASSERT_TRUE(set.AddItem(kept, "root.default", true));
    ASSERT_TRUE(set.AddItem(lost, "root.default", true));
    // A folder with the name of the entity file makes writing that file fail while its neighbour
    // can still be written.
    fs::create_directories(user / "entity" / "{DDD}.json");  // its file's place is taken

    // The last flag makes SaveConfigure write the user items' own files too, so one failing item
    // turns the result false.
    EXPECT_FALSE(set.SaveConfigure(user.string(), true, false, true));
    EXPECT_TRUE(lost->path.empty());
    EXPECT_EQ(PythonJson(user / "entity" / "{EEE}.json", "d[\"uuid\"]"), "{EEE}");
    // The failed item stays listed in the arrangement, so a later successful save completes it.
    EXPECT_EQ(PythonJson(user / "configure.json", "[c[\"res\"] for c in d[0][\"child\"]]"),
              "['{EEE}', '{DDD}']");

    // The folder is empty, so a plain remove is enough. The same call then succeeds and writes the
    // missing file.
    fs::remove(user / "entity" / "{DDD}.json");
    EXPECT_TRUE(set.SaveConfigure(user.string(), true, false, true));
    EXPECT_EQ(PythonJson(user / "entity" / "{DDD}.json", "d[\"uuid\"]"), "{DDD}");
}

}  // namespace
