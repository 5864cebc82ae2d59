/*
 * Checks the folder and entry nodes of the resource list through their public calls: writing and
 * reading the "RootRes" text, adding, reviving, cloning and forgetting children, and the errors of
 * an entry read by uuid. A typical test builds a root with MakeRoot, wraps fake resources with
 * MakePack and adds them. It then compares the root's children, its lookups by path and uuid, and
 * the shortcut count of the pack. These are separate records of one relation, so a change to one
 * of them has to keep the others in step.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/resources/ProjectResource.h"
#include "src/host/resources/ResourceException.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/EventManagerSender.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/ValueKey.h"

using namespace restest;

namespace {

// The document must live until the text is made, because rapidjson values can point into memory
// owned by their document's allocator.
std::string Saved(LocalResourceFolder& folder) {
    rapidjson::Document document;
    return JsonToString(folder.Serialize(document));
}

std::shared_ptr<LocalResourceFolder> MakeRoot() {
    return std::make_shared<LocalResourceFolder>(0, "video_folder");
}

// Turns an expected failure into a string that a test can compare in one line. If nothing is
// thrown, the fixed text comes back and makes that comparison fail visibly; exceptions of other
// types pass through to the test framework.
template <typename F>
std::string ResourceErrorOf(F&& action) {
    try {
        action();
    } catch (const ResourceException& e) {
        // EXPECT is needed here, since ASSERT returns without a value and would not compile in a
        // function that returns a string.
        EXPECT_EQ(e.File(), "ResourceList");
        return e.Message();
    }
    return "<no ResourceException>";
}

// Counts events for one sender. The sender receives the Counter's address as user data, so the
// Counter has to stay alive while events can still be sent.
struct Counter {
    int count = 0;
    static void On(void* user, std::shared_ptr<EventParams>) { ++static_cast<Counter*>(user)->count; }
};

}  // namespace

TEST(ResourceNodes, TypeNames) {
    auto folder = MakeRoot();
    EXPECT_EQ(folder->GetType(), "LocalResourceFolder");
    EXPECT_EQ(ProjectResource(nullptr, "").GetType(), "LocalResource");
    EXPECT_EQ(folder->GetUuid(), "video_folder");
    EXPECT_EQ(folder->GetTitle(), "");
}

// A folder is written before its own entries, and each of those names the folder's path as owner.
// Whatever lies directly under the root has an empty owner.
TEST(ResourceNodes, SavedListHoldsFoldersTheirEntriesAndRootEntries) {
    testsupport::TempFolder temp;
    const std::string folderF = temp / "F";
    diropt::CreateDirectories(folderF);
    auto root = MakeRoot();
    auto f = root->AddFolder(folderF, 0);
    f->AddResource(MakePack(folderF + "/A.png"), "");
    root->AddResource(MakePack(temp / "B.png"), "");
    EXPECT_EQ(Saved(*root), R"({"RootRes":[{"path":")" + folderF + R"(","owner":""},{"path":")" + folderF +
                                R"(/A.png","owner":")" + folderF + R"("},{"path":")" + temp.path +
                                R"(/B.png","owner":""}]})");
}

TEST(ResourceNodes, SavedListSkipsPreferredRootEntriesAndDeeperLevels) {
    auto root = MakeRoot();
    auto sub = root->AddFolder("/pics", 0);
    auto preferredInSub = MakePack("/pics/sample.png");
    preferredInSub->SetPreferred(true);
    sub->AddResource(preferredInSub, "");
    auto deeper = sub->AddFolder("/pics/deeper", 0);
    deeper->AddResource(MakePack("/pics/deeper/d.png"), "");
    auto preferredAtRoot = MakePack("/samples/s.png");
    preferredAtRoot->SetPreferred(true);
    root->AddResource(preferredAtRoot, "");
    root->AddResource(MakePack("/mine/m.png"), "");
    // An entry without a pack is left out, not an error.
    root->Append(std::make_shared<ProjectResource>(nullptr, ""));
    EXPECT_EQ(Saved(*root),
              R"({"RootRes":[{"path":"/pics","owner":""},{"path":"/pics/sample.png","owner":"/pics"},)"
              R"({"path":"/mine/m.png","owner":""}]})");
}

// Of the six elements two survive, in their order. The others lack a path or an owner, have a
// number as path, or are no object at all; an empty owner still counts as present.
TEST(ResourceNodes, ReadingKeepsOnlyCompletePairs) {
    auto root = MakeRoot();
    root->Parse(R"({"RootRes":[{"path":"/only/path"},{"path":"/kept","owner":""},{"owner":"/x"},)"
                R"({"path":7,"owner":""},"text",{"path":"/a/b.png","owner":"/a"}]})");
    EXPECT_EQ(root->GetPendingEntries(),
              (std::vector<LocalResourceFolder::PendingEntry>{{"/kept", ""}, {"/a/b.png", "/a"}}));
    // Children, title and uuid are not touched; a second read replaces the entries.
    EXPECT_EQ(root->GetCount(), 0u);
    EXPECT_EQ(root->GetUuid(), "video_folder");
    // An object without "RootRes" is valid input and means an empty list, so the two entries from
    // the first read are gone.
    root->Parse(R"({"other":1})");
    EXPECT_TRUE(root->GetPendingEntries().empty());
}

// An object in place of the array and an array at the top level both throw. The entry read before
// is still pending afterwards, so old entries must not be dropped until the kind has been checked.
TEST(ResourceNodes, ReadingAListOfTheWrongKindChangesNothing) {
    auto root = MakeRoot();
    root->Parse(R"({"RootRes":[{"path":"/kept","owner":""}]})");
    EXPECT_THROW(root->Parse(R"({"RootRes":{"path":"/x","owner":""}})"), BvException);
    EXPECT_THROW(root->Parse(R"([1,2])"), BvException);
    EXPECT_EQ(root->GetPendingEntries().size(), 1u);
}

// Adding a pack that already has an entry in the folder gives back that entry, moved to the end,
// visible again and with its existence looked up anew. The shortcut count stays at 1 because no
// second entry is registered.
TEST(ResourceNodes, AddResourceTwiceRevivesAndMovesTheSameEntry) {
    testsupport::TempFolder temp;
    const std::string file = temp / "a.png";
    WriteFile(file, "x");
    auto root = MakeRoot();
    auto pack = MakePack(file);
    auto first = root->AddResource(pack, "");
    auto other = root->AddResource(MakePack(temp / "b.png"), "");
    EXPECT_EQ(first->GetTitle(), "a.png");
    EXPECT_TRUE(first->Exists());
    EXPECT_FALSE(other->Exists());
    EXPECT_EQ(pack->GetShortcutCount(), 1u);

    Counter visible, exists;
    first->GetVisibleSender()->Add(&Counter::On, &visible, "visible");
    first->GetExistsSender()->Add(&Counter::On, &exists, "exists");
    // The listeners are already attached, so the single visible event expected below covers both
    // this hiding and the showing by AddResource.
    first->SetVisible(false, false);
    // With the file gone, the second AddResource finds a change: Exists goes from true to false
    // and one event is counted.
    std::remove(file.c_str());

    auto again = root->AddResource(pack, "");
    EXPECT_EQ(again, first);
    EXPECT_EQ(Titles(root), (std::vector<std::string>{"b.png", "a.png"}));
    EXPECT_TRUE(again->IsVisible());
    EXPECT_EQ(visible.count, 1);
    EXPECT_FALSE(again->Exists());
    EXPECT_EQ(exists.count, 1);
    EXPECT_EQ(pack->GetShortcutCount(), 1u);
}

// A registered entry may be reused only while it is alive and still a child of this folder. Each
// half of the test breaks one of the two conditions and expects a new entry.
TEST(ResourceNodes, AStaleEntryIsReplacedByANewOne) {
    auto root = MakeRoot();
    auto pack = MakePack("/gone/a.png");
    // Held weakly so that the test does not keep the entry alive itself.
    std::weak_ptr<ProjectResource> weak = root->AddResource(pack, "");
    // Taken out behind the folder's back: the map still names it, but it is gone.
    root->Remove(weak.lock());
    EXPECT_TRUE(weak.expired());
    auto fresh = root->AddResource(pack, "");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(root->GetCells(), (std::vector<Cell::CellPtr>{fresh}));
    EXPECT_EQ(root->FindResource(pack->GetResource()->GetUuid()), fresh);

    // Alive but no longer in this folder: also replaced.
    auto other = MakeRoot();
    // The entry now belongs to the other root and is kept alive by both, so a check for being
    // alive alone would wrongly hand it back.
    fresh->ChangeOwner(other, 0);
    auto third = root->AddResource(pack, "");
    EXPECT_NE(third, fresh);
    EXPECT_EQ(root->GetCells(), (std::vector<Cell::CellPtr>{third}));
}

// Neither file is on disk and only the resource type differs: a text entry counts as existing
// without a file, an image entry does not.
TEST(ResourceNodes, TextResourcesStayExisting) {
    auto root = MakeRoot();
    auto text = root->AddResource(MakePack("/nowhere/title.txt", kResourceText), "");
    EXPECT_TRUE(text->Exists());
    auto image = root->AddResource(MakePack("/nowhere/photo.png", kResourceImage), "");
    EXPECT_FALSE(image->Exists());
}

TEST(ResourceNodes, AddFolderTitles) {
    testsupport::TempFolder temp;
    diropt::CreateDirectories(temp / "holiday");
    auto root = MakeRoot();
    Counter titleEvents;
    // After the escapes this is the temp path, two backslashes, "holiday" and one more backslash.
    // The title drops the separators, while the path and the lookup key keep this exact spelling.
    const std::string backslashed = temp.path + "\\\\holiday\\";
    auto folder = root->AddFolder(backslashed, 3);
    EXPECT_EQ(folder->GetTitle(), "holiday");
    EXPECT_EQ(folder->GetPath(), backslashed);
    EXPECT_EQ(folder->GetFolderType(), 3);
    EXPECT_EQ(folder->GetOwner(), root);
    EXPECT_EQ(root->FindFolder(backslashed), folder);
    EXPECT_EQ(root->FindFolder(temp / "holiday"), nullptr);

    auto slashEnded = root->AddFolder(temp.path + "/holiday/", 0);
    EXPECT_EQ(slashEnded->GetTitle(), "holiday");
    auto missing = root->AddFolder("/no/such/folder", 0);
    // A folder that is not on disk gets its whole path as title instead of the last name.
    EXPECT_EQ(missing->GetTitle(), "/no/such/folder");

    // Only the lookup by path is dropped; the folder stays a child, so the count is still 3.
    root->ForgetFolder(backslashed);
    EXPECT_EQ(root->FindFolder(backslashed), nullptr);
    EXPECT_EQ(root->GetCount(), 3u);
}

// The children are cloned, but the lookups by path and uuid start empty. The folder type 2 is
// carried over, whereas the settled flag is not: it is false in the source and true in the clone.
TEST(ResourceNodes, ClonedFolderHasEmptyMaps) {
    auto root = MakeRoot();
    root->SetFolderType(2);
    root->SetKindSettled(false);
    auto sub = root->AddFolder("/pics", 0);
    auto pack = MakePack("/pics/a.png");
    root->AddResource(pack, "");
    Cell::CellPtr out;
    auto clone = std::dynamic_pointer_cast<LocalResourceFolder>(root->Clone(out));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone, out);
    EXPECT_EQ(clone->GetCount(), 2u);
    EXPECT_EQ(clone->GetFolderType(), 2);
    EXPECT_TRUE(clone->IsKindSettled());
    EXPECT_EQ(clone->FindFolder("/pics"), nullptr);
    EXPECT_EQ(clone->FindResource(pack->GetResource()->GetUuid()), nullptr);
    // The cloned entry shares the pack but is not registered with it.
    auto entryClone = std::dynamic_pointer_cast<ProjectResource>(clone->At(1));
    ASSERT_NE(entryClone, nullptr);
    EXPECT_EQ(entryClone->GetPackResource(), pack);
    EXPECT_EQ(pack->GetShortcutCount(), 1u);
}

TEST(ResourceNodes, CreateCellFactories) {
    auto folder = std::make_shared<LocalResourceFolder>(7, "");
    Cell::CellPtr out;
    EXPECT_NE(std::dynamic_pointer_cast<ProjectResource>(folder->CreateCell("ResourceShortcut", out)),
              nullptr);
    auto made = std::dynamic_pointer_cast<LocalResourceFolder>(folder->CreateCell("ResourceFolder", out));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFolderType(), 7);
    // An unknown name leaves the out pointer as it was and returns it, hence the folder made just
    // before.
    EXPECT_EQ(folder->CreateCell("Other", out), made);
    Cell::CellPtr none;
    EXPECT_EQ(ProjectResource(nullptr, "").CreateCell("ResourceFolder", none), nullptr);
}

// An entry without a pack can be built and answers simple questions with defaults, but turning it
// into JSON throws. A pack without a resource cannot even be constructed.
TEST(ResourceNodes, EntryErrorsAndDefaults) {
    EXPECT_EQ(ResourceErrorOf([] { PackResource pack(nullptr); }), "init resource object error");
    auto bare = std::make_shared<ProjectResource>(nullptr, "");
    EXPECT_EQ(ResourceErrorOf([&] { bare->ToJsonString(); }), "resource have been freed");
    EXPECT_EQ(static_cast<double>(bare->GetDuration()), static_cast<double>(ValueKey::Max()));
    EXPECT_EQ(bare->GetHostImage(), nullptr);
    EXPECT_FALSE(bare->IsPackInUse());
}

TEST(ResourceNodes, UuidKeyedReadingNeedsItsLookup) {
    auto entry = std::make_shared<ProjectResource>(nullptr, "");
    rapidjson::Document document;
    auto read = [&](const char* text) {
        return ResourceErrorOf([&] {
            // A failed ASSERT leaves only this inner lambda. ResourceErrorOf then returns its
            // fixed text and the outer comparison fails as well.
            ASSERT_TRUE(ParseJson(text, document));
            entry->Unserialize(document);
        });
    };
    // The reads below follow the order of the checks: resource uuid present, lookup set, resource
    // found, file uuid present.
    EXPECT_EQ(read(R"({"fileUUid":"f"})"), "the resource UUID field was not found");
    EXPECT_EQ(read(R"({"resUUid":"r","fileUUid":"f"})"), "the resource lookup interface is not initialized");
    auto pack = MakePack("/a.png", kResourceImage, "{RES}");
    entry->SetResourceLookup([&](const std::string& uuid) { return uuid == "{RES}" ? pack : nullptr; });
    EXPECT_EQ(read(R"({"resUUid":"other","fileUUid":"f"})"), "the specified resource was not found");
    EXPECT_EQ(read(R"({"resUUid":"{RES}"})"), "the file UUID field was not found");
    // The last failed read had already found its resource, yet the entry has no pack: it is stored
    // only once the file uuid is known too.
    EXPECT_EQ(entry->GetPackResource(), nullptr);
    ASSERT_TRUE(ParseJson(R"({"resUUid":"{RES}","fileUUid":"{FILE}"})", document));
    entry->Unserialize(document);
    EXPECT_EQ(entry->GetUuid(), "{FILE}");
    EXPECT_EQ(entry->GetPackResource(), pack);
}

TEST(ResourceNodes, UseCountsAreReleasedOneAtATime) {
    auto pack = MakePack("/a.png");
    auto entry = std::make_shared<ProjectResource>(pack, "{E}");
    EXPECT_FALSE(entry->IsPackInUse());
    // The use count is kept in the pack under the entry's uuid. Starting from 2, the first release
    // leaves 1 and the second removes the key, so no zero count stays behind.
    pack->UseCounts()["{E}"] = 2;
    EXPECT_TRUE(entry->IsPackInUse());
    entry->ReleasePackUse();
    EXPECT_TRUE(entry->IsPackInUse());
    entry->ReleasePackUse();
    EXPECT_FALSE(entry->IsPackInUse());
    EXPECT_TRUE(pack->UseCounts().empty());
}

// The pack outlives the entry because the test holds it, so its shortcut must be taken back
// explicitly. Both lookups have to be emptied along with the children.
TEST(ResourceNodes, ForgetAllReleasesEveryEntryFromItsPack) {
    auto root = MakeRoot();
    auto pack = MakePack("/a.png");
    root->AddResource(pack, "");
    root->AddFolder("/f", 0);
    EXPECT_TRUE(pack->HasShortcuts());
    root->ForgetAll();
    EXPECT_EQ(root->GetCount(), 0u);
    EXPECT_FALSE(pack->HasShortcuts());
    EXPECT_EQ(root->FindFolder("/f"), nullptr);
    EXPECT_EQ(root->FindResource(pack->GetResource()->GetUuid()), nullptr);
}
