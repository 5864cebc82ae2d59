#include <sys/stat.h>
#include <sys/syscall.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/process/SyscallStepper.h"
#include "src/foundation/utils/FileException.h"
#include "src/foundation/utils/StagedFile.h"

namespace fs = std::filesystem;

namespace {

class StagedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("staged_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

}  // namespace

TEST_F(StagedFileTest, NothingUnderTheNameUntilCommit) {
    const fs::path target = folder / "a.bin";
    {
        StagedFile file(target.string());
        file.Write("abc", 3);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(Entries(), 1u);  // the hidden temporary file
    }
    EXPECT_EQ(Entries(), 0u);  // not committed: gone
    {
        StagedFile file(target.string(), 0600);
        file.Write("abc", 3);
        file.Commit();
    }
    EXPECT_EQ(Read(target), "abc");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_THROW(StagedFile((folder / "missing/x").string()), FileOperations::FileException);
}

// A set of files committed all or nothing: each keeps what it replaced until the set stands.
TEST_F(StagedFileTest, RevertPutsBackWhatCommitReplaced) {
    const fs::path old = folder / "old.txt", fresh = folder / "new.txt";
    Put(old, "before");
    StagedFile first(old.string()), second(fresh.string());
    first.Write("after", 5);
    second.Write("x", 1);
    first.Commit(true);
    second.Commit(true);
    EXPECT_EQ(Read(old), "after");
    EXPECT_EQ(Entries(), 3u);  // the replaced file waits under a hidden name
    second.Revert();
    first.Revert();
    EXPECT_EQ(Read(old), "before");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(Entries(), 1u);

    StagedFile third(old.string());
    third.Write("kept", 4);
    third.Commit(true);
    third.DropReplaced();
    EXPECT_EQ(Read(old), "kept");
    EXPECT_EQ(Entries(), 1u);
}

// A link under the target's name is replaced by the file, never written through.
TEST_F(StagedFileTest, ALinkUnderTheNameIsReplaced) {
    const fs::path victim = folder / "victim", link = folder / "link";
    Put(victim, "safe");
    fs::create_symlink(victim, link);
    StagedFile file(link.string());
    file.Write("new", 3);
    file.Commit();
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(Read(link), "new");
    EXPECT_EQ(Read(victim), "safe");
}

// A crash at any moment of a commit that keeps the replaced file must leave the target's name with
// a whole file, old or new, never only a hidden copy: the target is read at every system call of a
// child process committing it, also where the file system lacks the exchange (then a second name
// for the old file, a link or a copy, is made first).
TEST_F(StagedFileTest, TheTargetHoldsAWholeFileAtEveryStepOfACommit) {
    struct Case {
        const char* name;
        std::set<long> lacking;  // system calls that fail as on a file system without them
        bool aside;              // the old file gets a second name before the rename
    };
    const Case cases[] = {
        {"exchange", {}, false},
        {"no exchange: a link", {SYS_renameat2}, true},
        {"no exchange, no links: a copy", {SYS_renameat2, SYS_link, SYS_linkat}, true},
    };
    const fs::path target = folder / "model.onnx";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if !defined(__x86_64__)
        if (!c.lacking.empty()) continue;  // the stepper makes calls fail on x86-64 only
#endif
        Put(target, "the model in use");
        SyscallStepper stepper([&] {
            StagedFile file(target.string());
            file.Write("the new model", 13);
            file.Commit(true);
            file.DropReplaced();
        });
        std::vector<std::string> seen;
        bool sawAside = false;
        const auto end = stepper.Run([&](const SyscallStepper::Stop& stop) {
            const std::string now = fs::exists(target) ? Read(target) : std::string("(no file)");
            if (seen.empty() || seen.back() != now) seen.push_back(now);
            for (const auto& entry : fs::directory_iterator(folder))
                sawAside = sawAside || entry.path().extension() == ".old";
            return stop.entry && c.lacking.count(stop.number) ? SyscallStepper::Action::Refuse
                                                              : SyscallStepper::Action::Go;
        });
        ASSERT_EQ(end, SyscallStepper::End::Exited) << stepper.Error();
        EXPECT_EQ(stepper.ExitCode(), 0);
        EXPECT_EQ(seen, (std::vector<std::string>{"the model in use", "the new model"}));
        EXPECT_EQ(sawAside, c.aside);
        EXPECT_EQ(Entries(), 1u);
    }
}

// Revert after an exchanging commit puts the old file back; the new one is gone.
TEST_F(StagedFileTest, RevertAfterAnExchangeRestoresTheOldFile) {
    const fs::path target = folder / "a.txt";
    Put(target, "old");
    {
        StagedFile file(target.string());
        file.Write("new", 3);
        file.Commit(true);
        EXPECT_EQ(Read(target), "new");
        EXPECT_EQ(Entries(), 2u);
        file.Revert();
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Entries(), 1u);
}

// Temporary files of a killed writer go; only names of the exact form, and only plain files.
TEST_F(StagedFileTest, StaleTemporariesOfATargetAreRemoved) {
    const fs::path target = folder / "m.bin";
    Put(target, "kept");
    const std::vector<std::string> stale = {".m.bin.0123456789abcdef.part", ".m.bin.fedcba9876543210.part"};
    const std::vector<std::string> kept = {".m.bin.0123456789ABCDEF.part", ".m.bin.0123.part",
                                           ".other.0123456789abcdef.part", ".m.bin.0123456789abcdef.old",
                                           "m.bin.0123456789abcdef.part"};
    for (const auto& name : stale) Put(folder / name, "half");
    for (const auto& name : kept) Put(folder / name, "other");
    fs::create_directory(folder / ".m.bin.1111111111111111.part");
    fs::create_symlink(target, folder / ".m.bin.2222222222222222.part");
    StagedFile::RemoveStaleTemporaries(target.string());
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".m.bin.1111111111111111.part"));
    EXPECT_TRUE(fs::is_symlink(folder / ".m.bin.2222222222222222.part"));
    EXPECT_EQ(Read(target), "kept");
}
