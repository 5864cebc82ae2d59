/*
 * Checks how a resource manager keeps its folder tree, its table of packs and its event stream in
 * step while entries are added, removed, saved and cleared. A pack stands for one file and may
 * have entries in several folders; it leaves the table when its last entry is removed this way.
 * The tests change the tree through the manager, then compare the root's cells, the pack lookup
 * and the recorded events. No files are decoded here: packs are built by hand, and reading a saved
 * list just leaves pending entries.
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

using namespace restest;
using Event = LocalResourceManagerEventParams;

namespace {

// Root and recorder are initialised from the manager, so the manager has to be declared above
// them. In the reverse order of destruction the recorder goes first, while the event sender it was
// given still exists.
struct ManagerFixture {
    testsupport::TempFolder temp;
    LocalResourceManager manager{nullptr, nullptr, DataRootDecoderLookup()};
    std::shared_ptr<LocalResourceFolder> root = manager.GetRootFolder();
    Recorder recorder{manager.GetEventSender()};

    // A real file (entries check existence) and a pack for it.
    std::shared_ptr<PackResource> Pack(const std::string& name) {
        const std::string path = temp / name;
        // The name may contain a folder, as in "trip/only.png", so the parent is created first.
        // This makes the folder on disk without adding it to the root.
        diropt::CreateDirectories(FileOperations::GetDirectory(path));
        WriteFile(path, "image");
        return MakePack(path);
    }
    // Creates the folder on disk and registers its path with the root, so FindFolder can find it
    // afterwards.
    std::shared_ptr<LocalResourceFolder> Folder(const std::string& name) {
        diropt::CreateDirectories(temp / name);
        return root->AddFolder(temp / name, 0);
    }
};

}  // namespace

TEST(LocalResourceManager, KeepsItsConstructionValues) {
    // The address matters here, not the value: the user pointer must come back unchanged.
    int marker = 0;
    LocalResourceManager manager([](const ProgressBase*, void*) { return false; }, &marker, DataRootDecoderLookup());
    EXPECT_TRUE(static_cast<bool>(manager.GetProgressCallback()));
    EXPECT_EQ(manager.GetProgressUserValue(), &marker);
    ASSERT_NE(manager.GetRootFolder(), nullptr);
    EXPECT_EQ(manager.GetRootFolder()->GetUuid(), "video_folder");
    EXPECT_EQ(manager.GetRootFolder()->GetFolderType(), 0);
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(manager.GetReserved(), nullptr);
}

TEST(LocalResourceManager, SameResourceTwiceMakesOneEntryAndOneShortcut) {
    ManagerFixture f;
    auto first = f.Pack("a.png");
    // A second pack object with the same path and UUID. The manager must recognise it by UUID,
    // since the pointers differ.
    auto sameUuid =
        MakePack(first->GetResource()->GetFullPath(), kResourceImage, first->GetResource()->GetUuid());
    auto shortcut = f.manager.AddResource(first, nullptr, true, "");
    // Added in between so that a move can be seen: adding a.png again puts its existing entry at
    // the end, giving b.png, a.png.
    f.manager.AddResource(f.Pack("b.png"), nullptr, true, "");
    auto again = f.manager.AddResource(sameUuid, nullptr, true, "");

    EXPECT_EQ(again, shortcut);
    EXPECT_EQ(f.manager.GetPackCount(), 2u);
    EXPECT_EQ(f.manager.FindPack(first->GetResource()->GetUuid()), first);
    // The entry keeps the pack it was made with; the second pack object is not adopted.
    EXPECT_EQ(again->GetPackResource(), first);
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"b.png", "a.png"}));
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 3u);
    for (const auto& event : events) EXPECT_EQ(event.type, Event::ResourceAdded);
    // The flag tells a new pack (true) from a known one (false). The repeated add still sends its
    // event and names the same entry.
    EXPECT_TRUE(events[0].flag);
    EXPECT_EQ(events[0].cell, shortcut);
    EXPECT_FALSE(events[2].flag);
    EXPECT_EQ(events[2].cell, shortcut);
}

TEST(LocalResourceManager, AddResourceTargetsAndNotifications) {
    ManagerFixture f;
    auto quiet = f.manager.AddResource(f.Pack("quiet.png"), nullptr, false, "");
    // A null folder means the root. Without notification the pack is still counted, but no event
    // is sent.
    EXPECT_EQ(quiet->GetOwner(), f.root);
    EXPECT_EQ(f.manager.GetPackCount(), 1u);
    EXPECT_TRUE(f.recorder.Events().empty());

    auto sub = f.Folder("sub");
    auto inSub = f.manager.AddResource(f.Pack("sub/x.png"), sub, true, "{GIVEN}");
    EXPECT_EQ(inSub->GetOwner(), sub);
    // The last argument becomes the UUID of the entry, which is separate from the UUID of the
    // resource.
    EXPECT_EQ(inSub->GetUuid(), "{GIVEN}");

    try {
        f.manager.AddResource(nullptr, nullptr, true, "");
        FAIL();
    } catch (const ResourceException& e) {
        EXPECT_EQ(e.Message(), "invalid resource");
        EXPECT_EQ(e.Function(), "LocalResourceManager::AddResource");
        EXPECT_EQ(e.File(), "ResourceList");
    }
    // The two packs are quiet.png and x.png; the refused null pack left the table unchanged.
    EXPECT_EQ(f.manager.GetPackCount(), 2u);
}

TEST(LocalResourceManager, EmptyRemovalSendsNothing) {
    ManagerFixture f;
    // An empty request ends without an event, unlike a request that names cells but removes none
    // of them.
    f.manager.RemoveResources({}, nullptr);
    EXPECT_TRUE(f.recorder.Events().empty());
}

TEST(LocalResourceManager, RemovingTheOnlyImageOfAFolderRemovesTheFolder) {
    ManagerFixture f;
    auto sub = f.Folder("trip");
    auto pack = f.Pack("trip/only.png");
    auto entry = f.manager.AddResource(pack, sub, false, "");
    auto kept = f.manager.AddResource(f.Pack("kept.png"), nullptr, false, "");

    // Taking the last entry out of a folder removes the folder as well. The event therefore names
    // the folder as the removed cell, while the paths still name the file.
    f.manager.RemoveResources({entry}, sub);
    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{kept}));
    EXPECT_EQ(f.root->FindFolder(sub->GetPath()), nullptr);
    EXPECT_EQ(f.manager.FindPack(pack->GetResource()->GetUuid()), nullptr);
    // The pack object outlives its removal because the test holds it, so its link to the entry has
    // to be cut as well.
    EXPECT_FALSE(pack->HasShortcuts());
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::ResourcesRemoved);
    EXPECT_TRUE(events[0].flag);
    EXPECT_EQ(events[0].cells, (std::vector<Cell::CellPtr>{sub}));
    EXPECT_EQ(events[0].paths, (std::vector<std::string>{f.temp / "trip/only.png"}));
}

TEST(LocalResourceManager, APackStillUsedElsewhereKeepsItsEntry) {
    ManagerFixture f;
    auto sub = f.Folder("album");
    auto shared = f.Pack("shared.png");
    auto inRoot = f.manager.AddResource(shared, nullptr, false, "");
    auto inSub = f.manager.AddResource(shared, sub, false, "");
    // A control with a single entry, so that one request mixes a pack that must go with one that
    // must stay.
    auto alone = f.Pack("alone.png");
    auto aloneEntry = f.manager.AddResource(alone, nullptr, false, "");
    ASSERT_NE(inRoot, inSub);

    f.manager.RemoveResources({inRoot, aloneEntry}, nullptr);
    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{sub}));
    // The album entry still uses this pack. That is why the event lists both removed cells but
    // just the path of alone.png: paths stand for packs that left the table.
    EXPECT_EQ(f.manager.FindPack(shared->GetResource()->GetUuid()), shared);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].paths, (std::vector<std::string>{f.temp / "alone.png"}));
    EXPECT_EQ(events[0].cells, (std::vector<Cell::CellPtr>{inRoot, aloneEntry}));
}

TEST(LocalResourceManager, RemovingAFolderTakesItsEntriesAndPath) {
    ManagerFixture f;
    auto sub = f.Folder("gone");
    f.manager.AddResource(f.Pack("gone/1.png"), sub, false, "");
    f.manager.AddResource(f.Pack("gone/2.png"), sub, false, "");
    // The folder itself is the cell to remove, and it is looked for in the root because the
    // current folder is null.
    f.manager.RemoveResources({sub}, nullptr);
    EXPECT_EQ(f.root->GetCount(), 0u);
    // The detached folder object is emptied too, so a holder of the old pointer sees no stale
    // entries.
    EXPECT_EQ(sub->GetCount(), 0u);
    EXPECT_EQ(f.root->FindFolder(sub->GetPath()), nullptr);
    EXPECT_EQ(f.manager.GetPackCount(), 0u);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].paths, (std::vector<std::string>{f.temp / "gone/1.png", f.temp / "gone/2.png"}));
}

TEST(LocalResourceManager, AnUnknownCurrentFolderRemovesNothingButReports) {
    ManagerFixture f;
    auto entry = f.manager.AddResource(f.Pack("a.png"), nullptr, false, "");
    // Appended as a cell and given its path afterwards instead of through AddFolder, so the root
    // does not know that path.
    auto stray = std::make_shared<LocalResourceFolder>(0, "");
    f.root->Append(stray);
    stray->SetPath("/not/registered");
    f.manager.RemoveResources({entry}, stray);
    // Nothing moved, yet an event goes out with the requested cell and an empty path list, since
    // no pack was dropped.
    EXPECT_EQ(entry->GetOwner(), f.root);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cells, (std::vector<Cell::CellPtr>{entry}));
    EXPECT_TRUE(events[0].paths.empty());
}

TEST(LocalResourceManager, RemovingAFilesLastEntryFromBelowForgetsItsFolder) {
    ManagerFixture f;
    auto sub = f.Folder("deep");
    auto entry = f.manager.AddResource(f.Pack("deep/last.png"), sub, false, "");
    // Removed through the root (as the missing-file check does): the emptied folder goes, and
    // its path too, so a later load makes a new folder instead of finding a detached one.
    f.manager.RemoveCells(f.root, {entry}, false);
    EXPECT_EQ(f.root->GetCount(), 0u);
    EXPECT_EQ(f.root->FindFolder(sub->GetPath()), nullptr);
    // The detached folder must not answer for the entry any more either.
    EXPECT_EQ(sub->FindResource(entry->GetPackResource()->GetResource()->GetUuid()), nullptr);
}

TEST(LocalResourceManager, EntriesInUseAreHiddenUnlessForced) {
    ManagerFixture f;
    auto pack = f.Pack("busy.png");
    auto entry = f.manager.AddResource(pack, nullptr, false, "");
    // Use counts are kept in the pack under the UUID of the entry, so one entry can be in use
    // while another entry of the same pack is not.
    pack->UseCounts()[entry->GetUuid()] = 1;
    f.manager.RemoveCells(f.root, {entry}, false);
    EXPECT_EQ(entry->GetOwner(), f.root);
    // An entry in use stays in the root but turns invisible. The call with true then removes it
    // although the count is still 1.
    EXPECT_FALSE(entry->IsVisible());
    f.manager.RemoveCells(f.root, {entry}, true);
    EXPECT_EQ(f.root->GetCount(), 0u);
}

TEST(LocalResourceManager, SaveAndLoadResourceListRoundTrip) {
    ManagerFixture f;
    auto sub = f.Folder("F");
    f.manager.AddResource(f.Pack("F/A.png"), sub, false, "");
    f.manager.AddResource(f.Pack("B.png"), nullptr, false, "");
    const std::string listPath = f.temp / "localRes.json";
    f.manager.Save(listPath);
    const std::string folder = f.temp / "F";
    // The text is compared exactly, so field order and entry order are part of the format. A
    // folder comes before its contents, its files name it as owner, and cells of the root have an
    // empty owner.
    EXPECT_EQ(ReadFile(listPath), R"({"RootFolder":{"RootRes":[{"path":")" + folder +
                                      R"(","owner":""},{"path":")" + folder + R"(/A.png","owner":")" +
                                      folder + R"("},{"path":")" + f.temp.path + R"(/B.png","owner":""}]}})");

    // A second manager starts with an empty tree, so whatever it reports must come from the file.
    LocalResourceManager next(nullptr, nullptr, DataRootDecoderLookup());
    EXPECT_TRUE(next.LoadResourceList(listPath));
    EXPECT_EQ(next.GetRootFolder()->GetPendingEntries(),
              (std::vector<LocalResourceFolder::PendingEntry>{
                  {folder, ""}, {folder + "/A.png", folder}, {f.temp / "B.png", ""}}));
    // Reading the list fills the pending entries and nothing else; cells appear when a load works
    // through them.
    EXPECT_EQ(next.GetRootFolder()->GetCount(), 0u);
}

// A readable file without usable entries gives false, whereas a missing or malformed file throws.
// Callers have to handle both.
TEST(LocalResourceManager, LoadResourceListCases) {
    ManagerFixture f;
    const std::string empty = f.temp / "empty.json";
    WriteFile(empty, R"({"RootFolder":{"RootRes":[]}})");
    EXPECT_FALSE(f.manager.LoadResourceList(empty));
    const std::string other = f.temp / "other.json";
    WriteFile(other, R"({"Something":1})");
    EXPECT_FALSE(f.manager.LoadResourceList(other));
    EXPECT_THROW(f.manager.LoadResourceList(f.temp / "missing.json"), BvException);
    const std::string broken = f.temp / "broken.json";
    WriteFile(broken, R"({"RootFolder":)");
    EXPECT_THROW(f.manager.LoadResourceList(broken), BvException);
}

TEST(LocalResourceManager, ClearEmptiesTheSameRootWithoutEvents) {
    ManagerFixture f;
    const std::string list = f.temp / "list.json";
    // Gives the root a pending entry before the clear, to show that clearing leaves pending
    // entries alone.
    WriteFile(list, R"({"RootFolder":{"RootRes":[{"path":"/p.png","owner":""}]}})");
    ASSERT_TRUE(f.manager.LoadResourceList(list));
    auto sub = f.Folder("s");
    auto pack = f.Pack("s/a.png");
    f.manager.AddResource(pack, sub, false, "");
    f.manager.AddResource(f.Pack("b.png"), nullptr, false, "");
    f.manager.Clear();
    // The root object is kept and just emptied, so folder pointers held elsewhere remain valid.
    EXPECT_EQ(f.manager.GetRootFolder(), f.root);
    EXPECT_EQ(f.root->GetCount(), 0u);
    EXPECT_EQ(f.manager.GetPackCount(), 0u);
    EXPECT_EQ(f.root->FindFolder(sub->GetPath()), nullptr);
    EXPECT_EQ(f.root->GetPendingEntries().size(), 1u);
    EXPECT_TRUE(f.recorder.Events().empty());
}

TEST(LocalResourceManager, StopLoadingIsLogged) {
    LogCapture log;
    LocalResourceManager manager(nullptr, nullptr, DataRootDecoderLookup());
    // No load is running; the call must still be accepted and logged once.
    manager.StopLoading();
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "stop loading"), 1);
}
