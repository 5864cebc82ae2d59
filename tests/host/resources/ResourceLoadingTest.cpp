/*
 * Follows files through a whole load: paths are sorted and classified, images are decoded on
 * several threads, and results enter the tree in list order whatever order decoding ends in. A
 * load runs on the manager's worker and speaks through two channels, progress reports to the
 * callback of that load and events to the manager's listeners; a Recorder takes both. The tests
 * wait for the final report and then for the worker before they read the tree. Further tests cover
 * stopping, throwing callbacks, reloading a saved list, and preferred files, which load without
 * reports.
 */
#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/FileSizeKey.h"
#include "src/host/resources/LoadList.h"
#include "src/host/resources/ProjectResource.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/DirectroyOperations.h"

using namespace restest;
using Event = LocalResourceManagerEventParams;
using Step = LoadingResourceProgress::Step;
using Status = ProgressBase::ProgressStep;

namespace {

struct LoadFixture {
    // The body runs after the members are initialised, so the manager already has its decoder
    // lookup when the test data root is set up. The root just has to be there before the first
    // load.
    LoadFixture() { TestDataRoot(); }

    testsupport::TempFolder temp;
    LocalResourceManager manager{nullptr, nullptr, DataRootDecoderLookup()};
    std::shared_ptr<LocalResourceFolder> root = manager.GetRootFolder();
    Recorder recorder{manager.GetEventSender()};

    // The orders become the content of the file and steer the fake decoder, for example
    // "size=9000x10" or "refuse".
    std::string File(const std::string& name, const std::string& orders = "") {
        const std::string path = temp / name;
        diropt::CreateDirectories(FileOperations::GetDirectory(path));
        WriteFile(path, orders);
        return path;
    }
    // Creates the folder on disk only. Tests that need it in the tree beforehand add it to the
    // root themselves.
    std::string Folder(const std::string& name) {
        diropt::CreateDirectories(temp / name);
        return temp / name;
    }
    // Starts a load and waits for its end (DONE or EXCEPTION) and the worker's.
    void Load(std::vector<std::string> files, std::shared_ptr<Cell> target = nullptr, int32_t maxWidth = 8000,
              int32_t maxHeight = 8000, Recorder* into = nullptr) {
        // A separate recorder keeps the reports of a second load apart from those of the first,
        // which already hold an end report.
        Recorder& r = into ? *into : recorder;
        manager.LoadFiles(std::move(files), maxWidth, maxHeight, std::move(target), false, r.Callback(),
                          r.User());
        ASSERT_TRUE(r.WaitForEnd());
        // The end report is sent from the worker itself, so the worker may still be running when
        // it arrives. Reading the tree before it is idle would race with it.
        ASSERT_TRUE(manager.WaitWorkerIdle(kWait));
    }
};

// A compact form of what happened: "R<status>.<step>" for reports, "E<type>" for events.
std::vector<std::string> Sequence(const std::vector<Happening>& happenings) {
    std::vector<std::string> result;
    for (const Happening& h : happenings) {
        result.push_back(h.isEvent ? "E" + std::to_string(h.type)
                                   : "R" + std::to_string(h.status) + "." + std::to_string(h.step));
    }
    return result;
}

// Makes a file whose path has exactly `length` characters.
std::string FileOfPathLength(const std::string& base, size_t length) {
    // Needs a length at least five above that of the base, for the slash and ".png"; with less the
    // unsigned subtraction wraps around.
    std::string folder = base;
    // One file name may not be arbitrarily long, so the length is spread over nested folders. A
    // pass uses 201 characters and runs only when more than 250 remain, so at least 50 are left
    // for the name. With 300 remaining, one pass leaves 99: 95 times "n" plus ".png".
    while (length - folder.size() - 1 > 250) {
        folder += "/" + std::string(200, 'd');
        ::mkdir(folder.c_str(), 0755);
    }
    const size_t nameLength = length - folder.size() - 1;
    const std::string path = folder + "/" + std::string(nameLength - 4, 'n') + ".png";
    WriteFile(path);
    return path;
}

}  // namespace

TEST(ResourceLoading, TwoFilesOfOneFolder) {
    LoadFixture f;
    const std::string folder = f.Folder("trip");
    const std::string a = f.File("trip/a.png");
    const std::string b = f.File("trip/b.png");
    f.Load({folder});

    // R1 reports belong to classification, R2 to results and R3 to the end. E0 announces the
    // folder and comes after the report for a.png, right before that image's E3, so listeners know
    // the folder before its first entry. E8 is sent before the final report.
    EXPECT_EQ(Sequence(f.recorder.All()), (std::vector<std::string>{"R1.0", "R1.1", "R2.3", "R2.1", "E0",
                                                                    "E3", "R2.1", "E3", "E8", "R3.1"}));
    const auto all = f.recorder.All();
    EXPECT_EQ(all[1].current, 0);
    // The total counts the folder and its two files, and the counter then runs over the files as
    // their results arrive.
    EXPECT_EQ(all[1].total, 3);
    EXPECT_EQ(all[3].filePath, a);
    EXPECT_EQ(all[3].current, 1);
    EXPECT_EQ(all[6].filePath, b);
    EXPECT_EQ(all[6].current, 2);

    auto made = f.root->FindFolder(folder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTitle(), "trip");
    // The folder takes its type from the first image that arrives in it, and its kind counts as
    // settled from then on.
    EXPECT_EQ(made->GetFolderType(), kResourceImage);
    EXPECT_TRUE(made->IsKindSettled());
    EXPECT_EQ(all[4].folder, made);
    EXPECT_TRUE(all[5].flag);
    EXPECT_EQ(all[5].cell->GetOwner(), made);
    EXPECT_EQ(Titles(made), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{made}));
    EXPECT_FALSE(f.manager.IsLoading());
    EXPECT_EQ(f.manager.GetPackCount(), 2u);
}

TEST(ResourceLoading, ImagesArriveInListOrderWhenALaterFileDecodesFirst) {
    LoadFixture f;
    // This decoder is shared between tests, so its counters are compared with their value at the
    // start rather than with zero.
    FakeImageDecoder* images = TestImageDecoder();
    ASSERT_NE(images, nullptr);
    const int before = images->opened.load();
    const std::string slow = f.File("p1.png", "delay=300");
    const std::string fast2 = f.File("p2.png");
    const std::string fast3 = f.File("p3.png");
    // Passed out of order on purpose. The load sorts by name, so p1.png comes first and the
    // quickly decoded p2.png and p3.png have to wait for it.
    f.Load({fast3, slow, fast2});
    EXPECT_EQ(images->opened.load() - before, 3);
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"p1.png", "p2.png", "p3.png"}));
    std::vector<std::string> added;
    for (const Happening& h : f.recorder.Events()) {
        if (h.type == Event::ResourceAdded) added.push_back(h.cell->GetTitle());
    }
    // Listeners see the images in the same order as the tree, so a view can simply append them.
    EXPECT_EQ(added, (std::vector<std::string>{"p1.png", "p2.png", "p3.png"}));
}

TEST(ResourceLoading, ASecondLoadDuringALoadIsDropped) {
    LoadFixture f;
    const std::string slow = f.File("slow.png", "delay=400");
    const std::string other = f.File("other.png");
    Recorder second;
    // Calls the manager directly because the Load helper would wait until the first load is over.
    f.manager.LoadFiles({slow}, 8000, 8000, nullptr, false, f.recorder.Callback(), f.recorder.User());
    EXPECT_TRUE(f.manager.IsLoading());
    f.manager.LoadFiles({other}, 8000, 8000, nullptr, false, second.Callback(), second.User());
    ASSERT_TRUE(f.recorder.WaitForEnd());
    ASSERT_TRUE(f.manager.WaitWorkerIdle(kWait));
    // A dropped load gives no report at all, not even an end. Waiting for the end on this recorder
    // would run into the time limit.
    EXPECT_TRUE(second.All().empty());
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"slow.png"}));
    EXPECT_FALSE(f.manager.IsLoading());
}

TEST(ResourceLoading, WhatCannotBeShownIsReported) {
    LoadFixture f;
    const std::string unknown = f.File("notes.xyz");
    const std::string sound = f.File("voice.snd", "type=1");
    const std::string huge = f.File("huge.png", "size=9000x10");
    const std::string refused = f.File("refused.png", "refuse");
    const std::string fine = f.File("fine.png");
    f.Load({unknown, sound, huge, refused, fine});

    const auto unsupported = f.recorder.Steps(Step::Unsupported);
    ASSERT_EQ(unsupported.size(), 3u);
    // The reports follow the sorted names, not the order of the call: notes.xyz, refused.png,
    // voice.snd.
    EXPECT_EQ(unsupported[0].filePath, unknown);
    EXPECT_EQ(unsupported[0].message, "unsupported file type xyz");
    EXPECT_EQ(unsupported[1].filePath, refused);
    EXPECT_EQ(unsupported[1].message, "unsupported file type png");
    EXPECT_EQ(unsupported[2].filePath, sound);
    // The sound file gives no failure text to pass on, so it is reported with an empty message.
    EXPECT_EQ(unsupported[2].message, "");
    const auto tooLarge = f.recorder.Steps(Step::ResolutionExceeded);
    ASSERT_EQ(tooLarge.size(), 1u);
    // Its height of 10 fits, but the width of 9000 is above 8000; one dimension over the limit is
    // enough.
    EXPECT_EQ(tooLarge[0].filePath, huge);
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"fine.png"}));
    // Files that cannot be shown do not turn the load into a failure.
    EXPECT_EQ(f.recorder.Reports().back().status, Status::DONE);
}

TEST(ResourceLoading, AThrowingDecoderIsPassedOver) {
    LoadFixture f;
    LogCapture log;
    const std::string file = f.File("odd.thr");
    f.Load({file});
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"odd.thr"}));
    // The exception shows up once in the log, and a later decoder still opens the file.
    EXPECT_EQ(log.CountExact(LOGLEVEL_WARN, "decoder broke on odd.thr"), 1);
}

TEST(ResourceLoading, LoadingTheSameFileAgainIsReportedAsExisting) {
    LoadFixture f;
    const std::string file = f.File("same.png");
    f.Load({file, file});
    // Twice in one list: both decoded, one entry, the second event reusing the pack.
    std::vector<bool> flags;
    for (const Happening& h : f.recorder.Events()) {
        if (h.type == Event::ResourceAdded) flags.push_back(h.flag);
    }
    // Both copies pass classification because the file is unknown when the load begins. The first
    // creates the pack and sends true; the second finds it there and sends false.
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.root->GetCount(), 1u);

    Recorder again;
    f.Load({file}, nullptr, 8000, 8000, &again);
    // This time the file is known before the load starts, so it is reported as Existing and the
    // tree stays unchanged.
    const auto existing = again.Steps(Step::Existing);
    ASSERT_EQ(existing.size(), 1u);
    EXPECT_EQ(existing[0].filePath, file);
    EXPECT_EQ(existing[0].current, 1);
    EXPECT_EQ(f.root->GetCount(), 1u);
}

TEST(ResourceLoading, PathsBeyondTheSystemLimitAreTooLong) {
    LoadFixture f;
    const std::string longest = FileOfPathLength(f.temp.path, kMaxLoadPathLength);
    ASSERT_EQ(longest.size(), kMaxLoadPathLength);
    ASSERT_TRUE(FileOperations::Exists(longest));
    // Replacing ".png" by "x.png" makes the path one character longer within the same folder. No
    // such file is created, so the PathTooLong step also shows that the length is judged before
    // existence.
    const std::string tooLong = longest.substr(0, longest.size() - 4) + "x.png";
    ASSERT_EQ(tooLong.size(), kMaxLoadPathLength + 1);
    f.Load({tooLong, longest});
    const auto refused = f.recorder.Steps(Step::PathTooLong);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].filePath, tooLong);
    ASSERT_EQ(f.root->GetCount(), 1u);
    auto entry = std::dynamic_pointer_cast<ProjectResource>(f.root->At(0));
    // The limit is inclusive: a path of exactly kMaxLoadPathLength characters still loads.
    EXPECT_EQ(entry->GetPackResource()->GetPath(), longest);
}

TEST(ResourceLoading, AFileDeletedAfterItWasChosenIsMissingAndTheRestLoads) {
    LoadFixture f;
    // Just a path without a file, which to the load looks the same as a file deleted after it was
    // chosen.
    const std::string gone = f.temp / "gone.png";
    const std::string kept = f.File("kept.png");
    f.Load({gone, kept});
    const auto missing = f.recorder.Steps(Step::FileMissing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].filePath, gone);
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"kept.png"}));
    const auto events = f.recorder.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, Event::LoadFinished);
    EXPECT_EQ(f.recorder.Reports().back().status, Status::DONE);
}

TEST(ResourceLoading, StopLoadingInTheResultPhaseStillFinishes) {
    LoadFixture f;
    FakeImageDecoder* images = TestImageDecoder();
    ASSERT_NE(images, nullptr);
    // The started counter is used here because it moves when decoding begins; the opened counter
    // would not tell whether the slow file is still in work.
    const int before = images->started.load();
    // Sorts first and takes long, so the result phase is held up at this file while b.png and
    // c.png may already be decoded.
    const std::string slow = f.File("a.png", "delay=1000");
    f.File("b.png");
    f.File("c.png");
    f.manager.LoadFiles({slow, f.temp / "b.png", f.temp / "c.png"}, 8000, 8000, nullptr, false,
                        f.recorder.Callback(), f.recorder.User());
    // Decoding starts only after the classification phase: the result phase is waiting now.
    ASSERT_TRUE(WaitUntil([&] { return images->started.load() > before; }));
    f.manager.StopLoading();
    ASSERT_TRUE(f.recorder.WaitForEnd());
    ASSERT_TRUE(f.manager.WaitWorkerIdle(kWait));
    // A stopped load ends with DONE like a complete one, so a receiver cannot tell them apart by
    // the status.
    EXPECT_EQ(f.recorder.Reports().back().status, Status::DONE);
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::LoadFinished);
    // Results are handed out in list order and the first was still outstanding, so images decoded
    // behind it are discarded.
    EXPECT_TRUE(f.recorder.Steps(Step::Added).empty());
    EXPECT_EQ(f.root->GetCount(), 0u);
    EXPECT_FALSE(f.manager.IsLoading());
}

TEST(ResourceLoading, FoldersThatGiveNoImage) {
    LoadFixture f;
    const std::string hiddenOnly = f.Folder("hidden");
    // Hidden files are left out of the listing, so this folder counts as empty although it has a
    // file in it.
    f.File("hidden/.secret.png");
    const std::string failing = f.Folder("failing");
    f.File("failing/a.xyz");
    f.Load({hiddenOnly, failing});
    const auto empty = f.recorder.Steps(Step::EmptyFolder);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].filePath, hiddenOnly);
    // The second folder does hold a candidate file, so a folder is made for it before it is known
    // that a.xyz cannot be decoded.
    EXPECT_EQ(f.recorder.Steps(Step::FolderCreated).size(), 1u);
    auto made = f.root->FindFolder(failing);
    ASSERT_NE(made, nullptr);
    // With no image its kind stays open and listeners are not told about it, yet the root can find
    // it by path.
    EXPECT_FALSE(made->IsKindSettled());
    for (const Happening& h : f.recorder.Events()) EXPECT_NE(h.type, Event::FolderAdded);
    EXPECT_EQ(f.root->FindFolder(hiddenOnly), nullptr);
}

TEST(ResourceLoading, ATargetSubfolderReceivesTheFiles) {
    LoadFixture f;
    const std::string targetPath = f.Folder("target");
    auto target = f.root->AddFolder(targetPath, 0);
    const std::string dropped = f.Folder("dropped");
    f.File("dropped/x.png");
    const std::string loose = f.File("loose.png");
    // With a target folder the dropped folder is just a source of files: x.png goes straight into
    // the target and no folder is made for "dropped".
    f.Load({dropped, loose}, target);
    EXPECT_EQ(Titles(target), (std::vector<std::string>{"x.png", "loose.png"}));
    EXPECT_EQ(f.root->GetCells(), (std::vector<Cell::CellPtr>{target}));
    EXPECT_EQ(f.root->FindFolder(dropped), nullptr);
}

TEST(ResourceLoading, AThrowingListenerEndsTheLoadWithItsText) {
    LoadFixture f;
    struct Thrower {
        static void On(void*, std::shared_ptr<EventParams> event) {
            // The sender passes the base type, so the listener has to cast before it can tell
            // which event it got.
            auto* params = dynamic_cast<LocalResourceManagerEventParams*>(event.get());
            if (params && params->type == LocalResourceManagerEventParams::ResourceAdded) {
                throw std::runtime_error("image list gone");
            }
        }
    };
    f.manager.GetEventSender()->Add(&Thrower::On, nullptr, "thrower");
    f.Load({f.File("a.png")});
    const auto reports = f.recorder.Reports();
    // The exception is thrown on the worker, inside the load. It ends the load, and its text
    // becomes the message of the last report in place of DONE.
    EXPECT_EQ(reports.back().status, Status::EXCEPTION);
    EXPECT_EQ(reports.back().message, "image list gone");
    for (const Happening& h : f.recorder.Events()) EXPECT_NE(h.type, Event::LoadFinished);
    // The loading mark must be cleared on this path too, otherwise later loads would be dropped as
    // if one were still running.
    EXPECT_FALSE(f.manager.IsLoading());
    // The next load runs.
    Recorder next;
    // The listener was registered with a null user pointer, so null is the key that removes it.
    f.manager.GetEventSender()->RemoveByUserData(nullptr);
    f.Load({f.File("b.png")}, nullptr, 8000, 8000, &next);
    EXPECT_EQ(next.Reports().back().status, Status::DONE);
}

TEST(ResourceLoading, AThrowingProgressReceiverDoesNotStopTheLoad) {
    LoadFixture f;
    std::atomic<int> calls{0};
    // The lambda refers to a local counter, so the test may not leave before the worker is idle.
    // There is no recorder here to wait on.
    f.manager.LoadFiles(
        {f.File("a.png")}, 8000, 8000, nullptr, false,
        [&](const ProgressBase*, void*) -> bool {
            ++calls;
            throw std::runtime_error("window closed");
        },
        nullptr);
    ASSERT_TRUE(f.manager.WaitWorkerIdle(kWait));
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"a.png"}));
    // A single loose file gives two classification reports, one result and the end. Reaching four
    // calls shows that the receiver is still called after it has thrown.
    EXPECT_GE(calls.load(), 4);
}

TEST(ResourceLoading, SavedListLoadsIntoItsFolders) {
    LoadFixture f;
    const std::string folder = f.Folder("F");
    const std::string a = f.File("F/A.png");
    const std::string b = f.File("B.png");
    const std::string c = f.File("C.png");
    f.Load({folder, b, c});
    const std::string list = f.temp / "localRes.json";
    f.manager.Save(list);
    // Deleted after saving, so the list names a file that no longer exists.
    std::remove(c.c_str());

    LocalResourceManager next(nullptr, nullptr, DataRootDecoderLookup());
    Recorder recorder(next.GetEventSender());
    // This must come first: it fills the pending entries that LoadLocalResMap works through below.
    ASSERT_TRUE(next.LoadResourceList(list));
    // One of the saved files is already known to this manager: counted, not reported.
    auto known = std::make_shared<FakeResource>(b, kResourceImage);
    // The load recognises a known file by this key, so the hand-made resource has to carry the key
    // computed from the same file.
    known->SetUuid(MakeFileSizeKey(b));
    auto knownEntry = next.AddResource(std::make_shared<PackResource>(known), nullptr, false, "");
    next.LoadLocalResMap(list, 8000, 8000, recorder.Callback(), recorder.User());
    ASSERT_TRUE(recorder.WaitForEnd());
    ASSERT_TRUE(next.WaitWorkerIdle(kWait));

    const auto missing = recorder.Steps(Step::FileMissing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].filePath, c);
    auto made = next.GetRootFolder()->FindFolder(folder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Titles(made), (std::vector<std::string>{"A.png"}));
    // The known entry was there before the load and keeps its place; the folder from the list is
    // appended after it.
    EXPECT_EQ(next.GetRootFolder()->GetCells(), (std::vector<Cell::CellPtr>{knownEntry, made}));
    for (const Happening& h : recorder.Reports()) EXPECT_NE(h.filePath, b);
    // Four entries: the folder and the known file are not reported, yet the counter passed them.
    const auto last = recorder.Steps(Step::Added).back();
    // The total covers F, F/A.png, B.png and C.png, so it does not shrink for entries that get no
    // report.
    EXPECT_EQ(last.total, 4);
    EXPECT_EQ(recorder.Reports().back().status, Status::DONE);
    EXPECT_EQ(recorder.Events().back().type, Event::LoadFinished);
}

TEST(ResourceLoading, ResMapWithoutEntriesStartsNothing) {
    LoadFixture f;
    // The list was not read beforehand, so nothing is pending. The call returns without starting a
    // load, and the absent file is no error here.
    f.manager.LoadLocalResMap(f.temp / "localRes.json", 8000, 8000, f.recorder.Callback(), f.recorder.User());
    EXPECT_FALSE(f.manager.IsLoading());
    EXPECT_TRUE(f.manager.WaitWorkerIdle(kWait));
    EXPECT_TRUE(f.recorder.All().empty());
}

TEST(ResourceLoading, PreferredFilesLoadSilentlyAndStayOutOfTheSavedList) {
    LoadFixture f;
    LogCapture log;
    const std::string one = f.File("samples/one.png");
    const std::string two = f.File("samples/two.png");
    const std::string huge = f.File("samples/huge.png", "size=9000x9000");
    f.manager.LoadPrefFiles({one, f.temp / "samples/missing.png", two, huge}, 8000, 8000);
    // There is no waiting in this test: preferred files are in the tree by the time the call
    // returns.
    EXPECT_FALSE(f.manager.IsLoading());
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"one.png", "two.png"}));
    // Entries were added, but neither reports nor events were sent for them.
    EXPECT_TRUE(f.recorder.All().empty());
    for (const auto& cell : f.root->GetCells()) {
        auto entry = std::dynamic_pointer_cast<ProjectResource>(cell);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->GetPackResource()->IsPreferred());
    }
    // Preferred packs are skipped when saving, so the list is empty although the root holds two
    // entries.
    EXPECT_EQ(f.manager.ToJsonString(), R"({"RootFolder":{"RootRes":[]}})");
    // The missing sample gets a warning in the log and the remaining files still load. huge.png is
    // over the limit and gets no entry.
    EXPECT_EQ(log.CountPrefix(LOGLEVEL_WARN, "sample " + f.temp / "samples/missing.png"), 1);

    // Asked again after its entry left the root: the known pack comes back with an event.
    f.manager.RemoveCells(f.root, {f.root->At(0)}, true);
    f.manager.LoadPrefFiles({one}, 8000, 8000);
    EXPECT_EQ(Titles(f.root), (std::vector<std::string>{"two.png", "one.png"}));
    const auto events = f.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::ResourceAdded);
    // False marks a pack that was already known: removing the entry did not make the manager treat
    // the file as new.
    EXPECT_FALSE(events[0].flag);
}

TEST(ResourceLoading, AFolderLoadsInNaturalOrderWithoutItsHiddenFile) {
    LoadFixture f;
    const std::string folder = f.Folder("shots");
    // Plain text order would give img02, img10, img2. Natural order compares digit runs as
    // numbers, so 10 comes last, and the tie between 02 and 2 puts the one with the leading zero
    // first.
    for (const char* name : {"img10.png", "img2.png", "img02.png", ".x.png"})
        f.File(std::string("shots/") + name);
    f.Load({folder});
    auto made = f.root->FindFolder(folder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Titles(made), (std::vector<std::string>{"img02.png", "img2.png", "img10.png"}));
    // The hidden file is not merely absent from the folder; no report mentions it either.
    for (const Happening& h : f.recorder.Reports()) EXPECT_EQ(h.filePath.find(".x.png"), std::string::npos);
}
