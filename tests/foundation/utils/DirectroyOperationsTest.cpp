/*
 * Exercises the folder and file-name helpers on real folders and at this system's length limits.
 * Path arithmetic and name cleaning run over tables of inputs, while the other tests work inside a
 * temporary folder owned by the fixture, which the traversal tests first fill with one small tree.
 * Some tests move the working folder, which belongs to the whole process, and move it back before
 * they end. Mode bits do not stop root, so the permission checks run through RunUnprivileged.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteText;

class DirectroyOperationsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so no test sees files left by another. It
    // is protected because TEST_F bodies and TraverseTest are subclasses that use it directly.
    TempFolder temp;
};

TEST(DirectroyOperations, CurrentPathIsTheProgramsFolderNotTheWorkingFolder) {
    const std::string folder = diropt::CurrentPath();
    EXPECT_TRUE(diropt::IsDirectory(folder));
    // The folder is recognised by an entry named test_utils in it, so renaming that program or
    // placing it elsewhere breaks this check.
    EXPECT_TRUE(FileOperations::Exists(folder + "/test_utils")) << folder;
    const std::string before = std::filesystem::current_path().string();
    // An answer taken from the working folder would now be "/". The old folder is put back
    // afterwards because later tests in the same process resolve relative paths against it.
    std::filesystem::current_path("/");
    EXPECT_EQ(diropt::CurrentPath(), folder);
    std::filesystem::current_path(before);
}

TEST(DirectroyOperations, PathArithmetic) {
    const std::string cwd = std::filesystem::current_path().string();
    // The "." disappears and "b/.." cancels out, which leaves /a/c. Backslashes count as
    // separators, and a relative path is put below the working folder.
    EXPECT_EQ(diropt::AbsolutePath("/a/./b/../c"), "/a/c");
    EXPECT_EQ(diropt::AbsolutePath("\\a\\b"), "/a/b");
    EXPECT_EQ(diropt::AbsolutePath("x/y"), cwd + "/x/y");
    EXPECT_THROW(diropt::AbsolutePath(""), std::filesystem::filesystem_error);
    // The explicit length 3 keeps the NUL inside the string; built from the literal alone, the
    // string would end at the NUL and the call would get a plain "a".
    EXPECT_THROW(diropt::AbsolutePath(std::string("a\0b", 3)), std::filesystem::filesystem_error);

    struct Relative {
        const char* path;
        const char* base;
        // When true, a path outside the base comes back in its absolute form instead of being
        // expressed with "..". The first two rows differ only in this flag.
        bool insideOnly;
        const char* expected;
    };
    // From /a/x the way to /a/b/c.txt goes up once and down again, giving "../b/c.txt"; from
    // /a/b/c to /a it goes up twice, giving "../..". A trailing separator on the base changes
    // nothing, and equal paths give an empty string, not ".".
    const Relative relatives[] = {
        {"/a/b/c.txt", "/a/x", false, "../b/c.txt"},
        {"/a/b/c.txt", "/a/x", true, "/a/b/c.txt"},
        {"/a/b/c.txt", "/a", false, "b/c.txt"},
        {"/a/b/c.txt", "/a/", true, "b/c.txt"},
        {"\\a\\b\\c.txt", "/a/x/", false, "../b/c.txt"},
        {"/a/b", "/a/b", false, ""},
        {"/a", "/a/b/c", false, "../.."},
    };
    for (const Relative& r : relatives) {
        EXPECT_EQ(diropt::RelativePath(r.path, r.base, r.insideOnly), r.expected) << r.path << " " << r.base;
    }
    // Caught by hand because the origin and the text are checked too, not just the type. An rfind
    // limited to position 0 tests for a prefix: the text must begin with "what: " and carry the
    // message on a later line.
    try {
        diropt::RelativePath("", "/a", false);
        ADD_FAILURE() << "no exception";
    } catch (const BvException& e) {
        EXPECT_EQ(e.Function(), "diropt::RelativePath");
        EXPECT_EQ(std::string(e.what()).rfind("what: ", 0), 0u);
        EXPECT_NE(std::string(e.what()).find("\nmessage: "), std::string::npos);
    }

    struct Parts {
        const char* path;
        const char* parent;
        const char* fileName;
    };
    // A trailing separator means an empty file name, so the parent of "/a/" is "/a" and not "/".
    // The root is its own parent, a bare name has an empty one, and a backslash splits like a
    // slash. The root name is empty in all six rows, even for absolute paths.
    const Parts parts[] = {{"/a/", "/a", ""}, {"/a", "/", "a"},   {"a", "", "a"},
                           {"/", "/", ""},    {"a\\b", "a", "b"}, {"", "", ""}};
    for (const Parts& p : parts) {
        EXPECT_EQ(diropt::ParentPath(p.path), p.parent) << p.path;
        EXPECT_EQ(diropt::FileName(p.path), p.fileName) << p.path;
        EXPECT_EQ(diropt::RootName(p.path), "") << p.path;
    }
}

TEST_F(DirectroyOperationsTest, CreateAndRemoveFolderTrees) {
    WriteText(temp / "file", "x");
    EXPECT_TRUE(diropt::CreateDirectories(temp / "file"));  // something is there: nothing created
    EXPECT_FALSE(diropt::IsDirectory(temp / "file"));
    // A plain file cannot be a parent folder, so this throws, whereas the same file as the last
    // part of the path above counts as success. A true result therefore does not prove that a
    // folder exists there.
    EXPECT_THROW(diropt::CreateDirectories(temp / "file/below"), std::filesystem::filesystem_error);

    // One call creates all three levels, with both kinds of separator in the path.
    EXPECT_TRUE(diropt::CreateDirectories(temp / "a\\b/c"));
    EXPECT_TRUE(diropt::IsDirectory(temp / "a/b/c"));
    WriteText(temp / "a/b/c/f", "x");
    // The tree still holds a file, so removal has to work on folders that are not empty. A missing
    // folder is no error, but a path with a NUL inside is.
    diropt::RemoveDirectories(temp / "a");
    EXPECT_FALSE(diropt::Exists(temp / "a"));
    EXPECT_NO_THROW(diropt::RemoveDirectories(temp / "missing"));
    EXPECT_THROW(diropt::RemoveDirectories(std::string("a\0", 2)), BvException);
}

TEST_F(DirectroyOperationsTest, HiddenMeansADotNameOrAnUnreadablePath) {
    WriteText(temp / ".secret", "");
    WriteText(temp / "plain", "");
    EXPECT_TRUE(diropt::IsHidden(temp / ".secret"));
    EXPECT_FALSE(diropt::IsHidden(temp / "plain"));
    // The trailing separator leaves an empty last name, which does not count as a dot name.
    EXPECT_FALSE(diropt::IsHidden(temp.path + "/"));
    // A path that cannot be examined counts as hidden, the empty one included, so a true result
    // does not show that anything is there. Exists answers false for that same empty path.
    EXPECT_TRUE(diropt::IsHidden(temp / "missing"));
    EXPECT_TRUE(diropt::IsHidden(""));
    EXPECT_FALSE(diropt::Exists(""));
    EXPECT_FALSE(diropt::IsDirectory(temp / "plain"));
}

TEST_F(DirectroyOperationsTest, DiskSpaceReportsTheVolume) {
    // Only bounds are compared, because other processes may write to the volume at any moment and
    // exact numbers would make the test unstable.
    uint64_t freeBytes = 0, totalBytes = 0;
    diropt::DiskSpace(temp.path, freeBytes, totalBytes);
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    // The odd start values 7 and 9 reveal any write. On failure the call reports nothing and
    // leaves both arguments alone, so a caller has to initialise them to notice it.
    uint64_t untouchedFree = 7, untouchedTotal = 9;
    diropt::DiskSpace(temp / "missing", untouchedFree, untouchedTotal);
    EXPECT_EQ(untouchedFree, 7u);
    EXPECT_EQ(untouchedTotal, 9u);
}

// Builds the tree that the walks are compared with: two nested plain folders, a hidden folder with
// a visible file in it, a visible and a hidden file at the top, and a link to one of the folders.
// Adding an entry here changes the expected lists and the total of eight below.
class TraverseTest : public DirectroyOperationsTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(temp / "sub/deeper");
        std::filesystem::create_directories(temp / ".hidden");
        WriteText(temp / "top.txt", "");
        WriteText(temp / ".dot", "");
        WriteText(temp / "sub/inner.txt", "");
        WriteText(temp / ".hidden/visible.txt", "");
        // The link leads to a folder of the same tree, so a walk that entered it would report the
        // contents of sub a second time under link/.
        std::filesystem::create_directory_symlink(temp / "sub", temp / "link");
    }

    // Returns what a walk reported, as "D " or "F " plus the path relative to the temporary
    // folder. The prefix is one longer than the folder's path so that the separator is cut off as
    // well. The list is sorted because the order in which a file system yields its entries is not
    // fixed.
    std::vector<std::string> Walk(bool recursive, bool includeHidden) {
        std::vector<std::string> seen;
        const size_t prefix = temp.path.size() + 1;
        // In both callbacks the comma expression records the path and then yields true, with which
        // the walk goes on to the next entry.
        diropt::TraverseDirectory(
            temp.path, [&](const std::string& p) { return seen.push_back("D " + p.substr(prefix)), true; },
            [&](const std::string& p) { return seen.push_back("F " + p.substr(prefix)), true; }, recursive,
            includeHidden);
        std::sort(seen.begin(), seen.end());
        return seen;
    }
};

TEST_F(TraverseTest, ReportsFoldersAndFilesWithTheirPaths) {
    using V = std::vector<std::string>;
    // A link to a folder is reported as a folder even when the walk is not recursive.
    EXPECT_EQ(Walk(false, false), (V{"D link", "D sub", "F top.txt"}));
    EXPECT_EQ(Walk(false, true), (V{"D .hidden", "D link", "D sub", "F .dot", "F top.txt"}));
    // Hidden folders are entered; a folder link is reported but not entered.
    EXPECT_EQ(Walk(true, false), (V{"D link", "D sub", "D sub/deeper", "F .hidden/visible.txt",
                                    "F sub/inner.txt", "F top.txt"}));
    // Four folders (.hidden, link, sub, sub/deeper) and four files (.dot, top.txt,
    // .hidden/visible.txt, sub/inner.txt) make eight. Entering the link would add two more.
    EXPECT_EQ(Walk(true, true).size(), 8u);
}

TEST_F(TraverseTest, MissingFolderCallsNothingAndFailuresBecomeBvExceptions) {
    int calls = 0;
    // One callable serves for folders and files alike, so a single counter catches a call to
    // either.
    const auto count = [&](const std::string&) { return ++calls, true; };
    // A missing folder and a path with a NUL inside end quietly without an exception. The third
    // walk does have entries to report, but null callbacks are allowed and skipped.
    diropt::TraverseDirectory(temp / "missing", count, count, true, true);
    diropt::TraverseDirectory(std::string("x\0", 2), count, count, true, true);
    diropt::TraverseDirectory(temp.path, nullptr, nullptr, true, true);
    EXPECT_EQ(calls, 0);

    // A standard exception thrown by a callback leaves the walk as a BvException with the same
    // text, and its origin names the walking function, not the callback.
    try {
        diropt::TraverseDirectory(
            temp.path, nullptr, [](const std::string&) -> bool { throw std::runtime_error("stop here"); },
            true, true);
        ADD_FAILURE() << "no exception";
    } catch (const BvException& e) {
        EXPECT_STREQ(e.what(), "stop here");
        EXPECT_EQ(e.Function(), "diropt::TraverseDirectory");
    }
    // A thrown int carries no text, so a fixed message takes its place.
    try {
        diropt::TraverseDirectory(
            temp.path, nullptr, [](const std::string&) -> bool { throw 42; }, false, true);
        ADD_FAILURE() << "no exception";
    } catch (const BvException& e) {
        EXPECT_STREQ(e.what(), "An exception occurred while traversing the directory");
    }
}

TEST_F(TraverseTest, AFolderThatCannotBeOpenedEndsTheWalk) {
    ::chmod((temp / "sub").c_str(), 0);
    const std::string root = temp.path;
    // With mode 0 on sub, the recursive walk cannot open that folder and must end in a BvException
    // instead of silently skipping it. The lambda returns true only when that exception arrives.
    EXPECT_TRUE(testsupport::RunUnprivileged([&] {
        try {
            diropt::TraverseDirectory(root, nullptr, nullptr, true, true);
        } catch (const BvException&) {
            return true;
        }
        return false;
    }));
}

TEST(FileNameRules, SanitizeFileName) {
    struct Case {
        std::string name;
        std::string expected;
        bool result;
    };
    // Forbidden characters are dropped, and leading spaces and trailing dots and spaces are cut
    // off. A device name is reduced to its first letter only when it is the whole name in
    // capitals, so "con" and "CON.txt" stay, as does a tab inside a name. The result is true
    // exactly when something is left.
    const Case cases[] = {
        {"a:b*c?.jpg", "abc.jpg", true},
        {"  report. . ", "report", true},
        {"CON", "C", true},
        {"COM9", "C", true},
        {"con", "con", true},
        {"CON.txt", "CON.txt", true},
        {"...", "", false},
        {"\\/:*?\"<>|", "", false},
        {"tab\there", "tab\there", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // The name is cleaned in place, so each row works on a copy.
        std::string name = c.name;
        EXPECT_EQ(FileOperations::SanitizeFileName(name), c.result) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(FileNameRules, FitFileNameKeepsRoomForTheFolderAndASuffix) {
    std::string base, extension;
    int limit = 0;
    // This system's limits, not another's 258-character path rule: a deep folder keeps whole names
    // (a 241-byte folder cut names to 9 characters, a 258-byte one left no room at all).
    struct Case {
        size_t folder;
        size_t stem;
        size_t kept;  // 0: no room
    };
    // A name may take 255 bytes, of which 3 stay free for a later suffix: a stem of 250 with
    // ".jpg" is cut to 255 - 4 - 3 = 248. With a folder of PATH_MAX - 12 bytes only 10 remain
    // after the separator, so 10 - 4 - 3 = 3 characters are kept. With 4 remaining, the extension
    // and suffix alone no longer fit.
    const Case cases[] = {
        {200, 96, 96}, {241, 120, 120}, {258, 120, 120}, {1000, 250, 248},
        {PATH_MAX - 2 - 10, 96, 10 - 4 - 3}, {PATH_MAX - 2 - 4, 96, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder) + " " + std::to_string(c.stem));
        const std::string folder = "/" + std::string(c.folder - 1, 'f');
        const std::string name = std::string(c.stem, 'n') + ".jpg";
        limit = -1;
        const bool fits = FileOperations::FitFileName(folder, name, base, limit, &extension);
        ASSERT_EQ(fits, c.kept > 0);
        if (!fits) continue;
        EXPECT_EQ(base, std::string(c.kept, 'n'));
        EXPECT_EQ(extension, ".jpg");
        // PATH_MAX includes the terminating NUL, hence the 1 taken off. The 3 is the room kept for
        // a suffix.
        EXPECT_LE(folder.size() + 1 + base.size() + extension.size() + 3, static_cast<size_t>(PATH_MAX) - 1);
    }

    // An extension of 13 characters is no extension: the whole name is the stem.
    ASSERT_TRUE(FileOperations::FitFileName("/out", "a.abcdefghijklm", base, limit, &extension));
    EXPECT_EQ(base, "a.abcdefghijklm");
    EXPECT_EQ(extension, "");

    // Three-byte characters: 200 UTF-16 units fit the limit but not the file system's 255 bytes.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xE6\xBC\xA2";  // U+6F22
    ASSERT_TRUE(FileOperations::FitFileName("/out", wide + ".png", base, limit, &extension));
    // The 600 bytes have to shrink to at most 255 - 4 - 3 = 248, which holds 82 whole characters,
    // or 246 bytes.
    EXPECT_LE(base.size() + extension.size() + 3, 255u);
    EXPECT_EQ(base.size() % 3, 0u);  // whole characters only

    // A surrogate pair is never split at the limit.
    std::string emoji;
    for (int i = 0; i < 70; ++i) emoji += "\xF0\x9F\x98\x80";  // U+1F600, two units each
    ASSERT_TRUE(FileOperations::FitFileName(std::string(180, 'f'), emoji, base, limit));
    // No extension is asked for, so only the suffix is taken off: 255 - 3 = 252. Of the 280 bytes,
    // 63 characters of 4 bytes fill that exactly.
    EXPECT_EQ(limit, 252);
    EXPECT_EQ(base.size(), 63u * 4);
}

TEST(FileNameRules, MakeUniqueNameCountsOn) {
    const auto takenUntil = [](std::vector<std::string> taken) {
        // The list is captured by copy because the parameter is gone once the outer lambda
        // returns, while the predicate is still to be called.
        return [taken](const std::string& path) {
            return std::find(taken.begin(), taken.end(), path) != taken.end();
        };
    };
    struct Case {
        std::string base;
        std::vector<std::string> taken;
        std::string expected;
    };
    // A free name stays as it is. A taken one gets "_2", or the next number if it already ends in
    // one, so photo_5 becomes photo_6, and a bare trailing underscore starts at 1. The 20 digits
    // of the last row exceed a 64-bit integer, so they are treated as plain text and followed by
    // "_2".
    const Case cases[] = {
        {"photo", {"/o/photo.jpg"}, "photo_2"},
        {"photo", {}, "photo"},
        {"photo_5", {"/o/photo_5.jpg"}, "photo_6"},
        {"photo_", {"/o/photo_.jpg"}, "photo_1"},
        {"a_b", {"/o/a_b.jpg"}, "a_b_2"},
        {"x_99999999999999999999", {"/o/x_99999999999999999999.jpg"}, "x_99999999999999999999_2"},
    };
    for (const Case& c : cases) {
        std::string base = c.base;
        EXPECT_TRUE(FileOperations::MakeUniqueName("/o", base, 100, ".jpg", takenUntil(c.taken))) << c.base;
        EXPECT_EQ(base, c.expected) << c.base;
    }

    // Too long with a suffix: the root shrinks to its first character, once.
    std::string base = "\xC3\xA9tude";  // étude
    const auto allButE3 = [](const std::string& path) { return path != "/o/\xC3\xA9_3"; };
    // With a limit of 6, the name with "_2" appended is too long, so the root is cut to its first
    // character, which is two bytes here. The predicate then refuses number 2 and accepts number
    // 3.
    EXPECT_TRUE(FileOperations::MakeUniqueName("/o", base, 6, "", allButE3));
    EXPECT_EQ(base, "\xC3\xA9_3");
    base = "abcdef";
    // Every name is taken, and a limit of 3 leaves one digit after a one-letter root, so the
    // search has to give up with false.
    EXPECT_FALSE(FileOperations::MakeUniqueName("/o", base, 3, "", [](const std::string&) { return true; }));
    base = "abc";
    // With room for 200 the length does not end the search in any reasonable time, so the number
    // of attempts must be bounded as well.
    EXPECT_FALSE(
        FileOperations::MakeUniqueName("/o", base, 200, "", [](const std::string&) { return true; }));
}

TEST_F(DirectroyOperationsTest, GetCreatableFilePathCleansAndNumbers) {
    std::filesystem::create_directory(temp / "out");
    WriteText(temp / "out/abc.png", "");
    WriteText(temp / "out/abc_2.png", "");
    std::string path = temp / "out/ab|c.png";
    // Cleaning turns the name into abc.png, which exists, as does abc_2.png, so number 3 is the
    // first free one.
    EXPECT_EQ(FileOperations::GetCreatableFilePath(path), FileOperations::kCreatableOk);
    EXPECT_EQ(path, temp / "out/abc_3.png");

    path = temp / "out\\fresh?.jpg";
    EXPECT_EQ(FileOperations::GetCreatableFilePath(path), 0);
    EXPECT_EQ(path, temp / "out/fresh.jpg");

    const std::string cwd = std::filesystem::current_path().string();
    // A relative path comes back absolute, resolved against the working folder. Getting abc_3
    // again also shows that the first call only chose the name and created no file.
    std::filesystem::current_path(temp / "out");
    path = "abc.png";
    EXPECT_EQ(FileOperations::GetCreatableFilePath(path), 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(path, temp / "out/abc_3.png");

    struct Case {
        std::string path;
        int code;
    };
    // Code 1 covers paths without a usable folder or name, including a file directly under the
    // root. Code 5 means the folder is fine but cleaning leaves nothing of the name.
    const Case cases[] = {
        {"", 1},
        {temp / "missing/a.png", 1},
        {temp / "out/", 1},
        {std::string("/tmp/a\0.png", 11), 1},
        {"/x.png", 1},
        {temp / "out/. .", 5},
        {temp / "out/???", 5},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        EXPECT_EQ(FileOperations::GetCreatableFilePath(p), c.code) << c.path;
    }
    // The argument is rewritten even though the call fails, so a caller who needs the original
    // text has to keep a copy.
    path = temp / "missing/../missing/a.png";
    EXPECT_EQ(FileOperations::GetCreatableFilePath(path), 1);
    EXPECT_EQ(path, temp / "missing/a.png");  // the absolute form stays

    // This system's limits: a folder 270 bytes deep takes whole names; one whose path leaves no
    // room for a name within PATH_MAX has none.
    std::string deep = temp.path;
    while (deep.size() < 270) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    path = deep + "/a.png";
    EXPECT_EQ(FileOperations::GetCreatableFilePath(path), 0);
    EXPECT_EQ(path, deep + "/a.png");
    while (deep.size() + 41 <= PATH_MAX - 4) deep += "/" + std::string(40, 'd');
    // Fills the path up to PATH_MAX - 4 bytes, unless only one byte is lacking, since a separator
    // needs at least one character after it. What remains cannot hold "/a.png" and the terminating
    // NUL. The pieces stay at 40 bytes or less, so the whole path is what exceeds the limit, not a
    // single name.
    if (deep.size() + 2 <= PATH_MAX - 4) deep += "/" + std::string(PATH_MAX - 4 - deep.size() - 1, 'e');
    std::filesystem::create_directories(deep);
    path = deep + "/a.png";
    EXPECT_EQ(FileOperations::GetCreatableFilePath(path), 4);

    const std::string locked = temp / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    // Mode 0555 lets a user list and enter the folder but not create anything in it, which is
    // reported as code 2.
    EXPECT_TRUE(testsupport::RunUnprivileged([&] {
        std::string p = locked + "/a.png";
        return FileOperations::GetCreatableFilePath(p) == 2;
    }));
}

TEST_F(DirectroyOperationsTest, GetCreatableDirNameKeepsTheCleanedLastPart) {
    struct Case {
        std::string folder;
        std::string name;
        int code;
        std::string cleaned;
    };
    // The folder and the name are separate here, and only the last part of the name is kept and
    // cleaned: "sub/na?me" becomes "name". On codes 1 and 4 these names come back unchanged, while
    // code 5 leaves an empty one. The 300 letters exceed the 255 bytes a single name may have.
    const Case cases[] = {
        {temp.path, "sub/na?me", 0, "name"},
        {temp.path, "plain", 0, "plain"},
        {temp.path, "", 1, ""},
        {"", "x", 1, "x"},
        {temp / "missing", "x", 1, "x"},
        {temp.path, "???", 5, ""},
        {temp.path, std::string(300, 'a'), 4, std::string(300, 'a')},
        {temp.path, std::string("a\0b", 3), 1, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(FileOperations::GetCreatableDirName(c.folder, name), c.code) << c.folder << " " << c.name;
        EXPECT_EQ(name, c.cleaned) << c.folder << " " << c.name;
    }
    const std::string locked = temp / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    EXPECT_TRUE(testsupport::RunUnprivileged([&] {
        std::string name = "x";
        return FileOperations::GetCreatableDirName(locked, name) == 2;
    }));
}

}  // namespace
