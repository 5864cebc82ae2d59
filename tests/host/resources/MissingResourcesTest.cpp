/*
 * Checks how entries leave the tree when their files or folders are named as missing. The check
 * runs on the manager's worker thread, the one loads use as well, so a test has to wait for that
 * worker before it looks at the tree or the records. Progress reports and events go into one
 * recorder, which lets the tests compare their order across both kinds. A check follows the path
 * list it is given: the tests leave the files on disk, and matching entries are removed all the
 * same.
 */
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/resources/ProjectResource.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/DirectroyOperations.h"

using namespace restest;
using Event = LocalResourceManagerEventParams;
using Status = ProgressBase::ProgressStep;

namespace {

// The manager is declared first because root and recorder are initialised from it.
struct CheckFixture {
    testsupport::TempFolder temp;
    LocalResourceManager manager{nullptr, nullptr, DataRootDecoderLookup()};
    std::shared_ptr<LocalResourceFolder> root = manager.GetRootFolder();
    Recorder recorder{manager.GetEventSender()};

    std::shared_ptr<PackResource> Pack(const std::string& name) {
        const std::string path = temp / name;
        diropt::CreateDirectories(FileOperations::GetDirectory(path));
        WriteFile(path);
        return MakePack(path);
    }
    std::shared_ptr<LocalResourceFolder> Folder(const std::string& name) {
        diropt::CreateDirectories(temp / name);
        return root->AddFolder(temp / name, 0);
    }
    // Starts a check and waits for the worker to finish, so the caller may read the tree right
    // after. A failed assertion here leaves this helper, not the calling test.
    void Check(std::vector<std::string> paths, bool isFolder) {
        manager.CheckMissingResources(std::move(paths), isFolder, recorder.Callback(), recorder.User());
        ASSERT_TRUE(manager.WaitWorkerIdle(kWait));
    }
    // Puts reports and events into one list in order of arrival: "R3" is a report with status 3,
    // "E4" an event of type 4.
    std::vector<std::string> Statuses() {
        std::vector<std::string> result;
        for (const Happening& h : recorder.All()) {
            result.push_back(h.isEvent ? "E" + std::to_string(h.type) : "R" + std::to_string(h.status));
        }
        return result;
    }
};

}  // namespace

TEST(MissingResources, OneOfThreePathsMatches) {
    CheckFixture f;
    auto pack = f.Pack("gone.png");
    auto entry = f.manager.AddResource(pack, nullptr, false, "");
    auto kept = f.manager.AddResource(f.Pack("kept.png"), nullptr, false, "");
    const std::vector<std::string> asked{f.temp / "x.png", f.temp / "gone.png", f.temp / "y.png"};
    f.Check(asked, false);

    // The check reports its start and its end first; the removal event follows the end report.
    EXPECT_EQ(f.Statuses(), (std::vector<std::string>{"R1", "R3", "E4"}));
    const auto all = f.recorder.All();
    // The report repeats the whole question, including x.png and y.png, which match nothing. The
    // event lists what was really removed.
    EXPECT_EQ(all[1].missingPaths, asked);
    // The flag is false for a check, while a removal through RemoveResources sends true.
    EXPECT_FALSE(all[2].flag);
    EXPECT_EQ(all[2].cells, (std::vector<Cell::CellPtr>{entry}));
    EXPECT_EQ(all[2].paths, (std::vector<std::string>{f.temp / "gone.png"}));
    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{kept}));
    EXPECT_EQ(f.manager.FindPack(pack->GetResource()->GetUuid()), nullptr);
}

TEST(MissingResources, NoMatchReportsNothing) {
    CheckFixture f;
    f.manager.AddResource(f.Pack("here.png"), nullptr, false, "");
    f.Check({f.temp / "elsewhere.png"}, false);
    // here.png is known as a file, so asking for it as a folder matches nothing. Neither call
    // sends even a start report.
    f.Check({f.temp / "here.png"}, true);
    EXPECT_TRUE(f.recorder.All().empty());
    EXPECT_EQ(f.root->GetCount(), 1u);
}

TEST(MissingResources, AMissingFolderLeavesWithItsEntries) {
    CheckFixture f;
    auto folder = f.Folder("album");
    auto one = f.manager.AddResource(f.Pack("album/1.png"), folder, false, "");
    f.manager.AddResource(f.Pack("album/2.png"), folder, false, "");
    auto kept = f.manager.AddResource(f.Pack("kept.png"), nullptr, false, "");
    // One folder path is enough: its two files are not named, yet their packs go too.
    f.Check({folder->GetPath()}, true);

    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{kept}));
    EXPECT_EQ(f.root->FindFolder(folder->GetPath()), nullptr);
    EXPECT_EQ(folder->GetCount(), 0u);
    EXPECT_FALSE(one->GetPackResource()->HasShortcuts());
    EXPECT_EQ(f.manager.GetPackCount(), 1u);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].flag);
    // The cells name just the folder, while the paths list the files that were in it.
    EXPECT_EQ(events[0].cells, (std::vector<Cell::CellPtr>{folder}));
    EXPECT_EQ(events[0].paths, (std::vector<std::string>{f.temp / "album/1.png", f.temp / "album/2.png"}));
}

TEST(MissingResources, AFileInTwoFoldersLosesOneEntryAndItsPack) {
    CheckFixture f;
    auto folder = f.Folder("album");
    auto pack = f.Pack("both.png");
    // The same pack gets an entry in the folder first and in the root second, so the order of
    // adding cannot be mistaken for the order of searching.
    auto inFolder = f.manager.AddResource(pack, folder, false, "");
    auto inRoot = f.manager.AddResource(pack, nullptr, false, "");
    f.Check({f.temp / "both.png"}, false);

    // The root's own entry is found last and wins.
    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{folder}));
    EXPECT_EQ(inFolder->GetOwner(), folder);
    // The pack leaves the table although the album entry still exists. RemoveResources behaves
    // differently and keeps a pack that has another entry.
    EXPECT_EQ(f.manager.FindPack(pack->GetResource()->GetUuid()), nullptr);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cells, (std::vector<Cell::CellPtr>{inRoot}));
    EXPECT_EQ(events[0].paths, (std::vector<std::string>{f.temp / "both.png"}));
}

TEST(MissingResources, TheLastFileOfAFolderTakesTheFolderAlong) {
    CheckFixture f;
    auto folder = f.Folder("one");
    auto entry = f.manager.AddResource(f.Pack("one/last.png"), folder, false, "");
    f.Check({f.temp / "one/last.png"}, false);
    EXPECT_EQ(f.root->GetCount(), 0u);
    EXPECT_EQ(f.root->FindFolder(folder->GetPath()), nullptr);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    // The event names the file's entry although the emptied folder went as well. RemoveResources
    // names the folder in the same situation.
    EXPECT_EQ(events[0].cells, (std::vector<Cell::CellPtr>{entry}));
}

TEST(MissingResources, ACheckStartedDuringALoadWaitsForIt) {
    // This test decodes a real file, which the others in this group do not, so the test data root
    // is set up before the manager is built.
    TestDataRoot();
    CheckFixture f;
    const std::string slow = f.temp / "slow.png";
    WriteFile(slow, "delay=300");
    f.manager.LoadFiles({slow}, 8000, 8000, nullptr, false, f.recorder.Callback(), f.recorder.User());
    // The check is started from a second thread so that the time it takes to return can be
    // bounded.
    auto started = std::async(std::launch::async, [&] {
        f.manager.CheckMissingResources({slow}, false, f.recorder.Callback(), f.recorder.User());
    });
    ASSERT_EQ(started.wait_for(kWait), std::future_status::ready);
    // Passes on an exception thrown in the other thread, which would otherwise go unnoticed.
    started.get();
    ASSERT_TRUE(f.manager.WaitWorkerIdle(kWait));

    // The load ended (DONE, then the check's START) before the check looked: it found the image.
    const auto statuses = f.Statuses();
    // The load's earlier reports do not matter here, so just the last five records are compared.
    // E8 and R3 end the load; R1, R3 and E4 belong to the check.
    const std::vector<std::string> tail(statuses.end() - 5, statuses.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"E8", "R3", "R1", "R3", "E4"}));
    EXPECT_EQ(f.root->GetCount(), 0u);
}

TEST(MissingResources, TheWorkerCannotWaitForItself) {
    CheckFixture f;
    // A listener that asks for another check from inside an event, that is, on the worker thread.
    // A new check has to wait for the running worker, so the call must throw instead of blocking
    // for good.
    struct Caller {
        LocalResourceManager* manager;
        // Atomic because the worker writes it and the test thread reads it.
        std::atomic<int> refused{0};
        static void On(void* user, std::shared_ptr<EventParams>) {
            auto* self = static_cast<Caller*>(user);
            try {
                self->manager->CheckMissingResources({"/x"}, false, nullptr, nullptr);
            } catch (const std::system_error& e) {
                if (e.code() == std::errc::resource_deadlock_would_occur) ++self->refused;
            }
        }
    } caller{&f.manager};
    f.manager.AddResource(f.Pack("gone.png"), nullptr, false, "");
    f.manager.GetEventSender()->Add(&Caller::On, &caller, "caller");
    f.Check({f.temp / "gone.png"}, false);
    EXPECT_EQ(caller.refused.load(), 1);
    // The caller is destroyed before the fixture, so its address has to leave the sender first.
    f.manager.GetEventSender()->RemoveByUserData(&caller);
}
