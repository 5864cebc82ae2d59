/*
 * Checks a file that is written under a temporary name and takes its real name only on commit.
 * Each test works in its own folder and counts the entries there, which exposes leftover temporary
 * or replaced files that a look at the target alone would miss. Reverting and dropping apply only
 * to commits that kept the replaced file.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "utils/FileException.h"
#include "utils/StagedFile.h"

namespace fs = std::filesystem;

namespace {

class StagedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so tests do not see each other's files; anything left by
        // an aborted run is removed first.
        folder = fs::path(::testing::TempDir()) /
                 ("staged_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // The iterator also returns names that start with a dot, which is how the hidden files get
    // counted.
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
    // The mask leaves just the permission bits, so 0600 must come out exactly, with nothing for
    // group or others.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(), 1u);
    // A missing folder is reported by the constructor, before anything is written.
    EXPECT_THROW(StagedFile((folder / "missing/x").string()), FileOperations::FileException);
}

// A set of files committed all or nothing: each keeps what it replaced until the set stands.
TEST_F(StagedFileTest, RevertPutsBackWhatCommitReplaced) {
    const fs::path old = folder / "old.txt", fresh = folder / "new.txt";
    Put(old, "before");
    StagedFile first(old.string()), second(fresh.string());
    first.Write("after", 5);
    second.Write("x", 1);
    // With true the replaced file is kept, which Revert needs later.
    first.Commit(true);
    second.Commit(true);
    EXPECT_EQ(Read(old), "after");
    // Two targets and one kept file; "new.txt" replaced nothing and so adds no third name.
    EXPECT_EQ(Entries(), 3u);  // the replaced file waits under a hidden name
    // Undone in reverse order of the commits. Where nothing was replaced, reverting removes the
    // new file.
    second.Revert();
    first.Revert();
    EXPECT_EQ(Read(old), "before");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(Entries(), 1u);

    StagedFile third(old.string());
    third.Write("kept", 4);
    third.Commit(true);
    // Gives up the way back and deletes the kept file, leaving one entry.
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
