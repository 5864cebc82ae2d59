/*
 * Checks the JSON settings store by loading small texts, calling getters and setters, and
 * comparing the exact text that Save writes. That text also shows what must not have changed,
 * including the order of members. Getters can write: a missing value is recorded as the given
 * default, so the order of calls within a test matters. The later tests turn to the file itself:
 * unreadable content, saves that fail halfway, and symbolic links.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "tests/support/LogCapture.h"

namespace {

using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

using testsupport::LogCapture;

class ConfigurationsTest : public ::testing::Test {
protected:
    // A store loaded from `text` (no file when empty).
    std::shared_ptr<CJsonConfigurations> StoreWith(const std::string& text) {
        // With an empty text whatever is already at the path is loaded, which the link test uses
        // to read through its link.
        if (!text.empty()) WriteText(file, text);
        auto store = CJsonConfigurations::Create();
        store->Load(file);
        return store;
    }
    std::string Saved(CJsonConfigurations& store) {
        EXPECT_TRUE(store.Save());
        return ReadText(file);
    }

    TempFolder temp;
    // Built from temp, so it has to be declared after it.
    std::string file = temp / "config.json";
};

TEST_F(ConfigurationsTest, AGetSetSaveSequenceGivesTheExactFile) {
    auto store = StoreWith("");
    EXPECT_EQ(store->GetInt("a/b", 5), 5);
    // The first call stored its default 5, so the new default 7 is ignored.
    EXPECT_EQ(store->GetInt("a/b", 7), 5);
    EXPECT_TRUE(store->GetBool("flag", true));
    EXPECT_TRUE(store->SetString("name", "x"));
    EXPECT_EQ(store->GetDouble("ratio", 0.5), 0.5);
    EXPECT_EQ(Saved(*store), "{\"a\":{\"b\":5},\"flag\":true,\"name\":\"x\",\"ratio\":0.5}");

    // The stored string is of another kind: 3 comes back but is not recorded, as the next line
    // shows.
    EXPECT_EQ(store->GetInt("name", 3), 3);
    EXPECT_EQ(store->GetString("name", "y"), "x");
    // The stored 5 is a whole number, which GetDouble does not accept as its own form, so 1.5
    // replaces it. The next call then reads 1.5 and ignores its default.
    EXPECT_EQ(store->GetDouble("a/b", 1.5), 1.5);
    EXPECT_EQ(store->GetDouble("a/b", 2.5), 1.5);
    EXPECT_EQ(Saved(*store), "{\"a\":{\"b\":1.5},\"flag\":true,\"name\":\"x\",\"ratio\":0.5}");

    // A second store reads back what the first wrote.
    auto again = CJsonConfigurations::Create();
    again->Load(file);
    EXPECT_EQ(again->GetDouble("a/b", 0.0), 1.5);
    EXPECT_EQ(again->GetString("name", ""), "x");
}

TEST_F(ConfigurationsTest, GettersTakeOnlyTheirKindAndRecordTheirDefault) {
    auto store = StoreWith(
        R"({"i":2,"d":2.0,"big":5000000000,"s":"text","b":false,"o":{"x":1},"n":null,"l":["p","q"]})");
    // Same kind in the other numeric form: replaced by the default.
    EXPECT_EQ(store->GetInt("d", 9), 9);
    // 5000000000 is above 2147483647, the largest 32-bit int, so it counts as the other numeric
    // form and is replaced.
    EXPECT_EQ(store->GetInt("big", 8), 8);
    EXPECT_EQ(store->GetDouble("i", 0.5), 0.5);
    // Their own kind: read.
    EXPECT_EQ(store->GetInt("d", 1), 9);
    EXPECT_EQ(store->GetDouble("i", 7.25), 0.5);
    EXPECT_EQ(store->GetString("s", "d"), "text");
    EXPECT_FALSE(store->GetBool("b", true));
    // Another kind: the default comes back and the stored value stays.
    EXPECT_EQ(store->GetInt("s", 4), 4);
    EXPECT_EQ(store->GetString("b", "def"), "def");
    // A null is another kind too, not a missing value, so it stays in the file.
    EXPECT_TRUE(store->GetBool("n", true));
    EXPECT_EQ(store->GetDouble("l", 3.5), 3.5);
    // An object is never read nor replaced.
    EXPECT_EQ(store->GetString("o", "d"), "d");
    EXPECT_EQ(store->GetInt("o/x", 0), 1);
    // A path through a non-object cannot be written.
    EXPECT_EQ(store->GetInt("s/deeper", 6), 6);
    // Only the three numbers read in the other form have changed, each in its old place. The
    // failed path through "s" has left nothing behind.
    EXPECT_EQ(Saved(*store),
              R"({"i":0.5,"d":9,"big":8,"s":"text","b":false,"o":{"x":1},"n":null,"l":["p","q"]})");
}

TEST_F(ConfigurationsTest, SettersKeepTheKindOfWhatIsStored) {
    auto store = StoreWith(R"({"t":true,"num":1,"a":3,"obj":{"k":"v"}})");
    EXPECT_TRUE(store->SetBool("t", false));
    // A number cannot become a string, while the next line may turn a whole number into a
    // fraction, since both are numbers.
    EXPECT_FALSE(store->SetString("num", "x"));
    EXPECT_TRUE(store->SetDouble("num", 2.5));
    // "a" holds a number, so there is no object to put "b" into, and the number is not sacrificed
    // for one.
    EXPECT_FALSE(store->SetInt("a/b", 1));
    EXPECT_FALSE(store->SetInt("obj", 1));
    EXPECT_TRUE(store->SetStringList("obj/list", {"x", "y"}));
    // Missing objects along the path are created on the way.
    EXPECT_TRUE(store->SetInt("new/deep/er", 4));
    // An empty key splits into no parts and so names nothing.
    EXPECT_FALSE(store->SetInt("", 4));
    EXPECT_EQ(Saved(*store),
              R"({"t":false,"num":2.5,"a":3,"obj":{"k":"v","list":["x","y"]},"new":{"deep":{"er":4}}})");
}

TEST_F(ConfigurationsTest, KeyPathsContainsAndRemove) {
    EXPECT_EQ(CJsonConfigurations::SplitKeyPath("a/b/c"), (std::vector<std::string>{"a", "b", "c"}));
    // One trailing slash adds no part, while a leading or doubled slash gives an empty part, which
    // is a valid member name.
    EXPECT_EQ(CJsonConfigurations::SplitKeyPath("a/"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(CJsonConfigurations::SplitKeyPath("/a"), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(CJsonConfigurations::SplitKeyPath("a//b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(CJsonConfigurations::SplitKeyPath("").empty());

    // The root holds both an object "a" with a member "b" and a member literally named "a/b", to
    // tell paths from plain names.
    auto store = StoreWith(R"({"a":{"b":1},"a/b":2,"z":3})");
    EXPECT_TRUE(store->Contains("a"));
    EXPECT_TRUE(store->Contains("a/b"));
    EXPECT_TRUE(store->Contains("a/"));
    EXPECT_FALSE(store->Contains("a/c"));
    EXPECT_FALSE(store->Contains("z/x"));
    EXPECT_FALSE(store->Contains(""));
    EXPECT_EQ(store->GetString("a", "d"), "d");
    EXPECT_EQ(store->GetInt("/a", 8), 8);  // member a of the root member named ""

    // Remove takes its key as the name of a root member and does not split it. The path a/b
    // therefore still exists afterwards, and a second Remove finds nothing.
    EXPECT_TRUE(store->Remove("a/b"));  // the root member "a/b", never b of a
    EXPECT_TRUE(store->Contains("a/b"));
    EXPECT_FALSE(store->Remove("a/b"));
    EXPECT_TRUE(store->Remove("a"));
    // The member with the empty name comes from the GetInt call on "/a", which recorded its
    // default 8.
    EXPECT_EQ(Saved(*store), R"({"z":3,"":{"a":8}})");
}

TEST_F(ConfigurationsTest, StringLists) {
    auto store = StoreWith(R"({"list":["a","b"],"empty":[],"mixed":["a",1],"s":"x"})");
    std::vector<std::string> values = {"default"};
    EXPECT_TRUE(store->GetStringList("list", values));
    // Stored values are appended to what the vector holds, so a caller's defaults stay in front.
    EXPECT_EQ(values, (std::vector<std::string>{"default", "a", "b"}));

    // An empty list, a list with a non-string in it and a plain string are all refused, and the
    // caller's vector is left as it was.
    for (const char* key : {"empty", "mixed", "s"}) {
        std::vector<std::string> kept = {"d"};
        EXPECT_FALSE(store->GetStringList(key, kept)) << key;
        EXPECT_EQ(kept, (std::vector<std::string>{"d"})) << key;
    }
    std::vector<std::string> none;
    // An empty default is not recorded, whereas the non-empty one further down is stored and
    // returned as success.
    EXPECT_FALSE(store->GetStringList("missing", none));
    EXPECT_FALSE(store->Contains("missing"));
    std::vector<std::string> defaults = {"p", "q"};
    EXPECT_TRUE(store->GetStringList("written", defaults));
    EXPECT_EQ(Saved(*store), R"({"list":["a","b"],"empty":[],"mixed":["a",1],"s":"x","written":["p","q"]})");
}

TEST_F(ConfigurationsTest, BeforeLoadNothingIsStored) {
    // Built directly and never loaded, so there is no document to write to: getters hand back
    // their default without recording it, and setters fail.
    CJsonConfigurations store;
    EXPECT_EQ(store.GetInt("a", 1), 1);
    EXPECT_EQ(store.GetString("a", "s"), "s");
    EXPECT_FALSE(store.SetInt("a", 1));
    EXPECT_FALSE(store.Contains("a"));
    // Removing from a store without a document succeeds, unlike removing an absent member from a
    // loaded one.
    EXPECT_TRUE(store.Remove("a"));
    std::vector<std::string> list = {"x"};
    EXPECT_FALSE(store.GetStringList("a", list));
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.ToJsonString(), "{}");
}

TEST_F(ConfigurationsTest, AnUnreadableFileIsLoggedKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}"},
        {"two objects", "{\"a\":1}{\"b\":2}"},
        {"truncated", "{\"a\":{\"b\":"},
        {"array root", "[1,2]"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        // A leftover .bad file is put in place first, to show that the new one replaces it.
        WriteText(file + ".bad", "older bad file");
        WriteText(file, c.bytes);
        LogCapture log;
        auto store = CJsonConfigurations::Create();
        // Load reports success even though the content was unusable, because the store can be used
        // from empty. The trouble shows only in the log.
        EXPECT_TRUE(store->Load(file)) << c.label;
        ASSERT_FALSE(log.Records().empty()) << c.label;
        const CLogRecord first = log.Records().front();
        EXPECT_EQ(first.level, LOGLEVEL_WARN) << c.label;
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // message.
        EXPECT_EQ(first.message.rfind("loading " + file + " failed : ", 0), 0u) << first.message;
        EXPECT_EQ(ReadText(file + ".bad"), c.bytes) << c.label;
        // The bad file was moved, not copied, so the next Save starts a new one.
        EXPECT_FALSE(FileOperations::Exists(file)) << c.label;
        EXPECT_FALSE(store->Contains("a")) << c.label;
        EXPECT_EQ(store->GetInt("fresh", 1), 1);
        EXPECT_EQ(Saved(*store), "{\"fresh\":1}") << c.label;
    }
    EXPECT_NE(ReadText(file + ".bad"), "older bad file");
}

TEST_F(ConfigurationsTest, AnInterruptedSaveLeavesTheOldFile) {
    auto store = StoreWith(R"({"kept":1})");
    EXPECT_TRUE(store->SetString("long", std::string(5000, 'x')));
    {
        LogCapture log;
        // The 5000-character value cannot fit into the limit of 100. The inner block ends the
        // limit before the later saves.
        testsupport::FileSizeLimit full(100);
        EXPECT_FALSE(store->Save());
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].message.rfind("failed to " + file + " : ", 0), 0u) << log.Records()[0].message;
    }
    EXPECT_EQ(ReadText(file), R"({"kept":1})");
    // A single entry in the folder means that the failed save left no partial file beside the old
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 1);

    ::chmod(temp.path.c_str(), 0555);
    // The folder has lost its write permission, so no file can be created in it. The save runs
    // unprivileged because root is not held back by permission bits.
    EXPECT_TRUE(testsupport::RunUnprivileged([&] { return !store->Save(); }));
    ::chmod(temp.path.c_str(), 0777);
    EXPECT_EQ(ReadText(file), R"({"kept":1})");

    // The failed saves have not touched the values in memory, so the same store can be saved once
    // the obstacles are gone.
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(store->GetString("long", ""), std::string(5000, 'x'));
}

// JSON has no text for NaN or the infinities. The store has to refuse them when they are set,
// since a stored one would spoil the whole file.
TEST_F(ConfigurationsTest, NumbersWithoutJsonTextAreNeverStored) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        auto store = StoreWith(R"({"kept":0.5})");
        EXPECT_FALSE(store->SetDouble("kept", value)) << value;
        EXPECT_FALSE(store->SetDouble("fresh", value)) << value;
        EXPECT_FALSE(store->Contains("fresh")) << value;
        // The getter still returns its default, but does not record it as it would an ordinary
        // number.
        const double got = store->GetDouble("asked", value);
        // NaN is not equal to itself, so it needs its own test.
        EXPECT_TRUE(std::isnan(value) ? std::isnan(got) : got == value) << value;
        EXPECT_FALSE(store->Contains("asked")) << value;
        // Everything set afterwards still reaches the file.
        EXPECT_TRUE(store->SetDouble("later", 1.25));
        EXPECT_EQ(Saved(*store), R"({"kept":0.5,"later":1.25})") << value;
    }
}

TEST_F(ConfigurationsTest, SavingThroughALinkWritesTheFileItNames) {
    std::filesystem::create_directory(temp / "real");
    WriteText(temp / "real/config.json", R"({"a":1})");
    // A relative target counts from the folder of the link, not from the working directory, and
    // Save has to resolve it the same way.
    std::filesystem::create_symlink("real/config.json", file);  // relative, as users make them
    auto store = StoreWith("");
    EXPECT_EQ(store->GetInt("a", 0), 1);
    EXPECT_TRUE(store->SetInt("b", 2));
    EXPECT_TRUE(store->Save());
    // A save that simply renamed a new file over this path would have replaced the link with a
    // plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadText(temp / "real/config.json"), R"({"a":1,"b":2})");

    // A link through a link to a file not made yet: the file is made where the links lead.
    std::filesystem::create_symlink(temp / "real/second.json", temp / "middle.json");
    std::filesystem::create_symlink("middle.json", temp / "outer.json");
    auto other = CJsonConfigurations::Create();
    // The chain runs from outer.json through middle.json to real/second.json, which does not exist
    // yet, so the store starts empty.
    other->Load(temp / "outer.json");
    EXPECT_TRUE(other->SetString("c", "x"));
    EXPECT_TRUE(other->Save());
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "outer.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "middle.json"));
    EXPECT_EQ(ReadText(temp / "real/second.json"), R"({"c":"x"})");

    // Links that lead round in a circle are refused; nothing is written.
    std::filesystem::create_symlink("loop2.json", temp / "loop1.json");
    std::filesystem::create_symlink("loop1.json", temp / "loop2.json");
    auto circular = CJsonConfigurations::Create();
    circular->Load(temp / "loop1.json");
    // Setting a value works in memory even though the path leads nowhere. Only Save has to follow
    // the links, and it fails.
    EXPECT_TRUE(circular->SetInt("d", 4));
    EXPECT_FALSE(circular->Save());
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "loop1.json"));
}

}  // namespace
