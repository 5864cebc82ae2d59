/*
 * Exercises the FileOperations helpers against a real Linux file system: the File class, which can
 * hold a path and mode while closed, and the free functions that copy, move, remove, measure,
 * probe and atomically write. Tests on the fixture build their files in a private temporary
 * folder, so they do not depend on each other. Failures are provoked with real conditions, such as
 * /dev/full, a file size limit, an unprivileged child or a kill at a chosen system call. They are
 * then judged by exception type, error number and what is left on disk. The path splitting test at
 * the end works on text alone.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process/SyscallStepper.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/LastErrorException.h"
#include "src/foundation/utils/StdErrorCodeException.h"

namespace {

using FileOperations::File;
using FileOperations::FileException;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

class FileOperationsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the folder starts empty. The tests
    // that count directory entries rely on this.
    TempFolder temp;
};

TEST_F(FileOperationsTest, ReadAllAddsATerminatingZeroAndLeavesAClosedFileClosed) {
    WriteText(temp / "three", "abc");
    WriteText(temp / "empty", "");

    File three(temp / "three", "rb");
    // Starts at a value that a 3-byte file cannot give, so the check below proves that ReadAll
    // wrote it.
    uint64_t size = 99;
    const auto data = three.ReadAll(&size);
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 3u);
    // Compares four bytes although the size is 3: the terminating zero is in the buffer but is not
    // counted in the reported size.
    EXPECT_EQ(std::memcmp(data.get(), "abc\0", 4), 0);
    EXPECT_FALSE(three.IsOpen());

    File empty(temp / "empty", "rb");
    // An empty file gives a null pointer, not a buffer holding just the terminating zero, so
    // callers must test the pointer before using it.
    EXPECT_EQ(empty.ReadAll(), nullptr);
    EXPECT_FALSE(empty.IsOpen());
}

TEST_F(FileOperationsTest, SizesAndPositionsAre64BitOnALargeSparseFile) {
    const std::string path = temp / "sparse";
    // Larger than 2^32 = 4,294,967,296. A size cut to 32 bits would come back as 705,032,704 and
    // fail the comparison.
    const int64_t fiveGb = 5'000'000'000;
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file without writing data, so on a file system with sparse files
        // the 5 GB take up next to no disk space.
        ASSERT_EQ(::ftruncate(fd, fiveGb), 0);
        ::close(fd);
    }
    File file(path, "rb");
    EXPECT_EQ(file.Size(), static_cast<uint64_t>(fiveGb));
    EXPECT_FALSE(file.IsOpen());

    file.OpenStored();
    // The offset lies above 2^31 - 1 = 2,147,483,647, so it would not fit a signed 32-bit
    // position. Size must then report the full length without moving this position or closing the
    // file.
    ASSERT_TRUE(file.Seek(0, 3'000'000'000));
    EXPECT_EQ(file.Size(), static_cast<uint64_t>(fiveGb));
    EXPECT_EQ(file.Tell(), 3'000'000'000);
    EXPECT_TRUE(file.IsOpen());

    // Seek modes: from the start, from the current position, from the end.
    struct Case {
        int origin;
        int64_t offset;
        int64_t expected;
    };
    // The order matters, because origin 1 counts from where the previous case stopped: 4.5e9 -
    // 0.5e9 = 4.0e9. The last case starts at 4,999,999,999, left by {2, -1}, and goes back by the
    // same amount to 0. That start position is also what makes the single step back after the loop
    // fail.
    const Case cases[] = {{0, 4'500'000'000, 4'500'000'000},
                          {1, -500'000'000, 4'000'000'000},
                          {2, 0, fiveGb},
                          {2, -1, fiveGb - 1},
                          {1, -(fiveGb - 1), 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(file.Seek(c.origin, c.offset)) << c.origin << " " << c.offset;
        EXPECT_EQ(file.Tell(), c.expected) << c.origin << " " << c.offset;
    }
    EXPECT_FALSE(file.Seek(1, -1));  // before the start
}

TEST_F(FileOperationsTest, SeekWithAnUnknownOriginFailsOnlyWhenOpen) {
    WriteText(temp / "f", "xyz");
    File file(temp / "f", "rb");
    // On a closed file Seek answers false before the origin matters, and Tell answers 0. The same
    // call on the open file below throws instead.
    EXPECT_FALSE(file.Seek(3, 0));
    EXPECT_EQ(file.Tell(), 0);
    file.OpenStored();
    try {
        file.Seek(3, 0);
        FAIL() << "no exception";
    } catch (const FileException& e) {
        EXPECT_STREQ(e.what(), "seek mode exception");
        EXPECT_EQ(e.Path(), temp / "f");
        EXPECT_EQ(e.Function(), "FileOperations::File::Seek");
    }
}

TEST_F(FileOperationsTest, WriteNeedsAnOpenFileAndWholeItems) {
    // The constructor only stores path and mode; nothing is open until OpenStored, which is why
    // the first Write fails.
    File file(temp / "w", "wb");
    try {
        file.Write("a", 1, 1);
        FAIL() << "no exception";
    } catch (const FileException& e) {
        EXPECT_STREQ(e.what(), "no file open");
    }
    file.OpenStored();
    try {
        // With an item size of 0 no whole item can be written. That counts as a failed write
        // although no system call went wrong, hence the error number 0 below.
        file.Write("a", 0, 1);
        FAIL() << "no exception";
    } catch (const FileException& e) {
        EXPECT_STREQ(e.what(), "Failed to write file");
        EXPECT_EQ(e.ErrorNumber(), 0);
    }
    file.Write("hello", 1, 5);
    // Pushes the buffered bytes to the file before a second stream appends to it. Without this "
    // you" could not be relied on to follow "hello".
    file.Close();

    File again(temp / "w", "ab");
    again.OpenAndWrite(" you", 1, 4);
    EXPECT_FALSE(again.IsOpen());
    EXPECT_EQ(ReadText(temp / "w"), "hello you");
}

TEST_F(FileOperationsTest, AFailedWriteIsReportedEvenWhenOnlyTheCloseNotices) {
    // Linux lets this device be opened for writing but refuses the data with ENOSPC, so it stands
    // in for a full disk.
    File full("/dev/full", "wb");
    // The C runtime buffers the bytes; the device refuses them when the stream is closed.
    EXPECT_THROW(full.OpenAndWrite("data", 1, 4), FileException);
    EXPECT_FALSE(full.IsOpen());
}

TEST_F(FileOperationsTest, ReadCountsWholeItemsAndFailsWhenNothingCameIn) {
    WriteText(temp / "r", "abcdefg");
    File file(temp / "r", "rb");
    // The count goes both ways: items wanted on entry, whole items received on return. Three items
    // of 2 bytes take 6 of the 7 bytes, and the string comparison also needs a zero after them.
    size_t count = 3;
    auto data = file.Read(2, count);
    ASSERT_TRUE(data);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(data.get(), "abcdef");
    EXPECT_FALSE(file.IsOpen());

    // Asking for no items gives null without an exception, unlike asking for one item at the end
    // of the file below.
    count = 0;
    EXPECT_EQ(file.Read(2, count), nullptr);

    file.OpenStored();
    ASSERT_TRUE(file.Seek(2, 0));
    count = 1;
    EXPECT_THROW(file.Read(1, count), LastErrorException);
    EXPECT_TRUE(file.IsOpen());  // it was open before, so it stays open

    char buffer[8] = {};
    // A short read is a success as long as something arrived: 8 bytes are asked for, 7 exist, and
    // both the result and the rewritten count say 7.
    size_t items = 8;
    File closed(temp / "r", "rb");
    EXPECT_EQ(closed.ReadBuffer(buffer, 1, items), 7u);
    EXPECT_EQ(items, 7u);
    EXPECT_FALSE(closed.IsOpen());
}

TEST_F(FileOperationsTest, ReadLineReturnsLongLinesInPieces) {
    const std::string longLine(1500, 'x');
    WriteText(temp / "lines", longLine + "\nshort\n");
    File file(temp / "lines", "rb");
    std::string line;
    EXPECT_FALSE(file.ReadLine(line));  // closed: not opened by ReadLine
    file.OpenStored();
    ASSERT_TRUE(file.ReadLine(line));
    // A piece holds at most 1023 characters, so 1500 are returned as 1023 + 477, and only the
    // second piece carries the newline. A caller that needs whole lines must join pieces until one
    // ends in a newline or the file ends.
    EXPECT_EQ(line, std::string(1023, 'x'));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, std::string(477, 'x') + "\n");
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "short\n");
    EXPECT_FALSE(file.ReadLine(line));
}

TEST_F(FileOperationsTest, OpenRefusesFoldersMissingFilesAndZeroBytes) {
    File file;
    try {
        // On Linux the C runtime can open a folder for reading, and only the read itself fails.
        // Open therefore has to notice the folder on its own to report EISDIR here.
        file.Open(temp.path, "rb");
        FAIL() << "no exception";
    } catch (const FileException& e) {
        EXPECT_EQ(e.ErrorNumber(), EISDIR);
        EXPECT_EQ(e.Function(), "FileOperations::File::Open");
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Path(), temp.path);  // the failed attempt's path is kept

    try {
        file.Open(temp / "missing", "rb");
        FAIL() << "no exception";
    } catch (const FileException& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        EXPECT_EQ(e.Path(), temp / "missing");
    }
    // The explicit length keeps the zero byte inside the string. A C call given this text would
    // stop at the zero and create "a" in the working directory, which is what the last check of
    // this test looks for.
    EXPECT_THROW(file.Open(std::string("a\0b", 3), "wb"), FileException);
    EXPECT_THROW(file.Open("", "rb"), FileException);
    EXPECT_FALSE(std::filesystem::exists("a"));
}

TEST_F(FileOperationsTest, BackslashesAreSeparators) {
    WriteText(temp / "sub.txt", "1");
    std::filesystem::create_directory(temp / "d");
    WriteText(temp / "d/inner", "22");
    // Nothing in the folder bears this name literally, so the backslash has to be read as a
    // separator for the 2-byte d/inner to be found.
    std::string windowsForm = temp / "d\\inner";
    EXPECT_TRUE(FileOperations::Exists(windowsForm));
    EXPECT_EQ(FileOperations::Size(windowsForm), 2u);
    File file(windowsForm, "rb");
    EXPECT_EQ(file.Size(), 2u);
}

// On this system a backslash is a character of a name: a file named "back\\slash.jpg" (and a new
// file in a folder whose name holds one) is reached as written, where the Windows form made it
// "back/slash.jpg" and every open failed with "No such file or directory".
TEST_F(FileOperationsTest, ANameWithABackslashIsReachedAsWritten) {
    const std::string named = temp / "back\\slash.jpg";
    WriteText(named, "333");
    EXPECT_TRUE(FileOperations::Exists(named));
    EXPECT_EQ(FileOperations::Size(named), 3u);
    File file(named, "rb");
    EXPECT_EQ(file.Size(), 3u);
    std::filesystem::create_directory(temp / "a\\b");
    const std::string inside = temp / "a\\b/new.txt";
    {
        File created;
        // new.txt does not exist yet, so only its existing folder can show that the backslash
        // belongs to a name. The checks below use std::filesystem, which treats a backslash as an
        // ordinary character on this system, to prove that no folder "a" was involved.
        created.Open(inside, "wb");
        created.Write("1", 1, 1);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(temp / "a\\b") / "new.txt"));
    EXPECT_FALSE(std::filesystem::exists(temp / "a"));
}

TEST_F(FileOperationsTest, CopyReplacesTheTargetAndKeepsItsPermissions) {
    WriteText(temp / "src", "new contents");
    ::chmod((temp / "src").c_str(), 0640);
    WriteText(temp / "dst", "old");
    EXPECT_TRUE(FileOperations::Copy(temp / "src", temp / "dst"));
    EXPECT_EQ(ReadText(temp / "dst"), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat((temp / "dst").c_str(), &info), 0);
    // The mode is the source's 0640, not the one the target had before the copy.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 2);
}

TEST_F(FileOperationsTest, CopyAndMoveFailuresAreLastErrorExceptions) {
    WriteText(temp / "src", "x");
    std::filesystem::create_directory(temp / "folder");
    struct Case {
        std::string source, target;
        uint32_t code;
    };
    // The codes are errno values. An empty source is reported as EINVAL, whereas the system itself
    // would answer ENOENT for an empty path.
    const Case copies[] = {{temp / "missing", temp / "t", ENOENT},
                           {temp / "src", temp / "no/such/t", ENOENT},
                           {temp / "folder", temp / "t", EISDIR},
                           {temp / "src", temp / "folder", EISDIR},
                           {"", temp / "t", EINVAL}};
    for (const Case& c : copies) {
        try {
            FileOperations::Copy(c.source, c.target);
            // ADD_FAILURE records the problem and goes on, so the remaining cases still run; FAIL
            // would leave the test here.
            ADD_FAILURE() << c.source << " -> " << c.target;
        } catch (const LastErrorException& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.source << " -> " << c.target;
            EXPECT_EQ(e.Function(), "FileOperations::Copy");
            // A search that may start no later than index 0 can match only there, so this is a
            // starts-with test.
            EXPECT_EQ(std::string(e.what()).rfind("Error Code (", 0), 0u);
        }
    }
    EXPECT_FALSE(FileOperations::Exists(temp / "t"));
    try {
        FileOperations::Move(temp / "missing", temp / "t", false);
        ADD_FAILURE() << "no exception";
    } catch (const LastErrorException& e) {
        EXPECT_EQ(e.ErrorCode(), static_cast<uint32_t>(ENOENT));
        EXPECT_EQ(e.Function(), "FileOperations::Move");
    }
    // Only src and folder remain: neither the failed copies nor the failed move left a partial or
    // temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 2);
}

TEST_F(FileOperationsTest, MoveReplacesTheTargetOnOneAndAcrossFileSystems) {
    WriteText(temp / "a", "first");
    WriteText(temp / "b", "second");
    EXPECT_TRUE(FileOperations::Move(temp / "a", temp / "b", true));
    EXPECT_FALSE(FileOperations::Exists(temp / "a"));
    EXPECT_EQ(ReadText(temp / "b"), "first");

    // /dev/shm is a memory file system: a rename there from here fails, so the move copies.
    struct stat here {
    }, shm{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(temp.path.c_str(), &here) != 0 || here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system";
    }
    // The process id keeps simultaneous runs apart. The file lies outside the temporary folder, so
    // it is the move back at the end that clears it.
    const std::string away = "/dev/shm/pm-move-test-" + std::to_string(::getpid());
    WriteText(away, "stale");
    // The existing "stale" file is replaced with the flag false, just as "b" was with the flag
    // true.
    EXPECT_TRUE(FileOperations::Move(temp / "b", away, false));
    EXPECT_FALSE(FileOperations::Exists(temp / "b"));
    EXPECT_EQ(ReadText(away), "first");
    EXPECT_TRUE(FileOperations::Move(away, temp / "back", false));
    EXPECT_EQ(ReadText(temp / "back"), "first");
    EXPECT_FALSE(FileOperations::Exists(away));
}

TEST_F(FileOperationsTest, ExistsRemoveAndSizeAnswerWithoutSurprises) {
    WriteText(temp / "f", "12345");
    std::filesystem::create_directory(temp / "full");
    WriteText(temp / "full/x", "");
    std::filesystem::create_symlink(temp / "nowhere", temp / "dangling");

    EXPECT_TRUE(FileOperations::Exists(temp.path));
    EXPECT_TRUE(FileOperations::Exists(temp / "f"));
    EXPECT_TRUE(FileOperations::Exists(temp / "dangling"));  // the name is taken
    EXPECT_FALSE(FileOperations::Exists(temp / "missing"));
    EXPECT_FALSE(FileOperations::Exists(""));
    // Cut at the zero byte, this would name the existing file f. The answer must be false because
    // the whole text names nothing.
    EXPECT_FALSE(FileOperations::Exists(temp.path + std::string("/f\0x", 4)));

    EXPECT_FALSE(FileOperations::Remove(temp / "missing"));
    // Remove does not work recursively: the folder is refused while x is in it and goes once x has
    // been removed.
    EXPECT_FALSE(FileOperations::Remove(temp / "full"));
    EXPECT_FALSE(FileOperations::Remove(""));
    EXPECT_TRUE(FileOperations::Remove(temp / "full/x"));
    EXPECT_TRUE(FileOperations::Remove(temp / "full"));

    EXPECT_EQ(FileOperations::Size(temp / "f"), 5u);
    for (const std::string& bad : {temp / "missing", temp.path, std::string("f\0", 2)}) {
        EXPECT_THROW(FileOperations::Size(bad), StdErrorCodeException) << bad;
    }
}

TEST_F(FileOperationsTest, IsWritableProbesWithAFreeNameAndLeavesTheFolderAsItWas) {
    // Takes the first names that a numbered probe file would use, so a probe that overwrote or
    // removed an existing file would show up in the checks.
    WriteText(temp / "0", "keep");
    WriteText(temp / "1", "keep");
    EXPECT_TRUE(FileOperations::IsWritable(temp.path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 2);
    EXPECT_EQ(ReadText(temp / "0"), "keep");

    EXPECT_FALSE(FileOperations::IsWritable(""));
    EXPECT_FALSE(FileOperations::IsWritable(temp / "missing"));
    EXPECT_FALSE(FileOperations::IsWritable(temp / "0"));  // a file, not a folder

    std::filesystem::create_directory(temp / "locked");
    ::chmod((temp / "locked").c_str(), 0555);
    const std::string locked = temp / "locked";
    // The check is negated because RunUnprivileged answers true when its check passes. Mode 0555
    // does not stop root, hence the detour through another user.
    EXPECT_TRUE(testsupport::RunUnprivileged([&] { return !FileOperations::IsWritable(locked); }));
}

// The check runs in every export: a kill at any system call of it leaves the folder as it was
// (a probe file under a plain name, "0", stayed for good when the process died before removing it).
TEST_F(FileOperationsTest, IsWritableLeavesNothingBehindWhereverItIsKilled) {
    const std::string folder = temp / "out";
    std::filesystem::create_directory(folder);
    bool ranToItsEnd = false;
    // Each round starts the call afresh and kills it one stop later. If a run has 10 counted
    // stops, rounds 1 to 10 end in a kill and round 11 exits by itself, which ends the loop. The
    // limit of 500 keeps a call that never finishes from looping forever.
    for (long killAt = 1; killAt < 500 && !ranToItsEnd; ++killAt) {
        SCOPED_TRACE("killed at stop " + std::to_string(killAt));
        // _exit skips destructors and exit handlers, so the stepped process cannot remove the
        // temporary folder that the test still uses. Codes 0 and 3 carry the answer back.
        SyscallStepper stepper([&] { ::_exit(FileOperations::IsWritable(folder) ? 0 : 3); });
        long stops = 0;
        const auto end = stepper.Run([&](const SyscallStepper::Stop& stop) {
            // Stops with a negative number pass uncounted, so killAt refers only to the others.
            if (stop.number < 0) return SyscallStepper::Action::Go;
            return ++stops == killAt ? SyscallStepper::Action::Kill : SyscallStepper::Action::Go;
        });
        ASSERT_NE(end, SyscallStepper::End::Failed) << stepper.Error();
        if (end == SyscallStepper::End::Exited) {
            ranToItsEnd = true;
            EXPECT_EQ(stepper.ExitCode(), 0) << "the folder is writable";
        }
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    }
    // Without this the test would also pass if the limit ran out before a round had covered the
    // whole call.
    EXPECT_TRUE(ranToItsEnd);
}

TEST_F(FileOperationsTest, WriteFileAtomicallyNeverLeavesATornFile) {
    const std::string path = temp / "doc.json";
    FileOperations::WriteFileAtomically(path, "old contents", 12);
    ::chmod(path.c_str(), 0600);
    FileOperations::WriteFileAtomically(path, "new", 3);
    EXPECT_EQ(ReadText(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The new contents must not bring the default mode of a new file with them: the 0600 set
    // between the two writes stays.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    {
        // The disk "fills up" after 8 bytes: the replacement cannot be written whole.
        testsupport::FileSizeLimit limit(8);
        const std::string big(4096, 'z');
        try {
            FileOperations::WriteFileAtomically(path, big.data(), big.size());
            ADD_FAILURE() << "no exception";
        } catch (const FileException& e) {
            EXPECT_EQ(e.ErrorNumber(), EFBIG);
            // The exception names the path the caller gave, so it can be reported as it is.
            EXPECT_EQ(e.Path(), path);
        }
    }
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 1);

    EXPECT_THROW(FileOperations::WriteFileAtomically(temp / "no/such/file", "x", 1), FileException);
    // Missing parent folders are an error and are not created along the way.
    EXPECT_FALSE(FileOperations::Exists(temp / "no"));
}

TEST(FilePathTexts, SplitPathsAsText) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* baseName;
        const char* extension;
        const char* directory;
    };
    // GetExtension takes what follows the last dot of the whole text, so a dot in a folder name
    // counts and "/my.dir/file" gives "dir/file". GetDirectory answers "." when there is no
    // separator, but an empty text for "/x", whose only separator comes first. It also returns
    // backslashes as slashes.
    const Case cases[] = {
        {"/a/b.jpg", "b.jpg", "b", "jpg", "/a"},
        {"b.jpg", "b.jpg", "b", "jpg", "."},
        {"\\a\\b.jpg", "b.jpg", "b", "jpg", "/a"},
        {"/my.dir/file", "file", "file", "dir/file", "/my.dir"},
        {"a/b.tar.gz", "b.tar.gz", "b.tar", "gz", "a"},
        {"/home/.profile", ".profile", "", "profile", "/home"},
        {"/x", "x", "x", "", ""},
        {"folder/", "", "", "", "folder"},
        {"", "", "", "", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileOperations::GetFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(FileOperations::GetBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(FileOperations::GetExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(FileOperations::GetDirectory(c.path), c.directory) << c.path;
    }
    EXPECT_EQ(FileOperations::GetBaseNameW(u"C:\\d\\photo.jpeg"), u"photo");
    EXPECT_EQ(ToShortPath("a\\b/c"), "a\\b/c");
}

}  // namespace
