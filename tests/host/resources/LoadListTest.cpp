/*
 * Checks how chosen paths are expanded into load entries, each a path paired with the folder it
 * goes under, and how names are ordered. The folder tests build real files in a temporary place
 * and compare the complete list, so order and duplicates count as well. An empty second half marks
 * a path that was given directly, without a target folder. The last test needs a tree deeper than
 * the system's path limit, which its helpers build and remove step by step through folder
 * descriptors.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/resources/LoadList.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/DirectroyOperations.h"

using namespace restest;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its size.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

std::vector<LoadListEntry> Expand(std::vector<std::string> paths, bool keep,
                                  const std::shared_ptr<Cell>& target = nullptr,
                                  const std::shared_ptr<Cell>& root = nullptr) {
    return ExpandLoadList(std::move(paths), target, keep, root);
}

// Removes a folder tree through descriptors, so paths longer than the system limit go too.
void RemoveTreeAt(int parent, const char* name) {
    // With O_NOFOLLOW a symbolic link is not opened as a folder, so the removal cannot wander out
    // of the tree.
    const int fd = ::openat(parent, name, O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        // closedir also closes the descriptor behind the stream, so the stream gets a duplicate
        // and fd stays usable for the unlinkat calls.
        if (DIR* dir = ::fdopendir(::dup(fd))) {
            std::vector<std::string> names;
            // The names are collected before anything is deleted, because removing entries during
            // a readdir loop can affect what the loop still returns.
            while (dirent* entry = ::readdir(dir)) {
                const std::string entryName = entry->d_name;
                if (entryName != "." && entryName != "..") names.push_back(entryName);
            }
            ::closedir(dir);
            for (const std::string& entryName : names) {
                // Without a flag unlinkat removes files and links but fails on a folder, and that
                // failure is what sends a subfolder into the recursion.
                if (::unlinkat(fd, entryName.c_str(), 0) != 0) RemoveTreeAt(fd, entryName.c_str());
            }
        }
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A chain of folders under `base` whose deepest path is longer than the system allows.
class TooDeepChain {
public:
    TooDeepChain(const std::string& base, std::string name) : base(base), name(std::move(name)) {
        const std::string component(200, 'd');
        int fd = ::open(base.c_str(), O_DIRECTORY);
        size_t length = base.size();
        // The member is meant here: the parameter of the same name has already been moved from.
        const std::string first = this->name;
        ::mkdirat(fd, first.c_str(), 0755);
        int next = ::openat(fd, first.c_str(), O_DIRECTORY);
        ::close(fd);
        fd = next;
        length += first.size() + 1;
        // Each round adds 201 characters, a name of 200 and a slash, relative to the folder just
        // opened, so no call ever receives the long path itself. Going 400 past PATH_MAX leaves a
        // clear margin.
        while (fd >= 0 && length < PATH_MAX + 400) {
            ::mkdirat(fd, component.c_str(), 0755);
            next = ::openat(fd, component.c_str(), O_DIRECTORY);
            ::close(fd);
            fd = next;
            length += component.size() + 1;
        }
        if (fd >= 0) ::close(fd);
        // Stays false when creating or opening a folder failed early, so the test stops at its
        // assertion instead of running on a tree that is too shallow.
        made = length >= PATH_MAX;
    }
    ~TooDeepChain() {
        const int fd = ::open(base.c_str(), O_DIRECTORY);
        RemoveTreeAt(fd, name.c_str());
        ::close(fd);
    }
    bool made = false;

private:
    std::string base;
    std::string name;
};

// The names of a folder in the order the system lists them.
std::vector<std::string> ListingOrder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

}  // namespace

TEST(LoadList, NaturalCompareTable) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Digit runs compare as numbers, so 2 comes before 10 and 99 before 100, but a leading zero
    // puts a run first, even 02 before 1. Blanks and tabs do not count, which makes "a b c" equal
    // to "abc". The two 20-digit numbers differ only in the last digit and exceed a signed 64-bit
    // integer, so a conversion to one would not do.
    const Case cases[] = {
        {"img2.png", "img10.png", -1},
        {"img10.png", "img2.png", 1},
        {"img02.png", "img1.png", -1},
        {"img02.png", "img2.png", -1},
        {"img007", "img07", -1},
        {"Img1", "img1", -1},
        {"a b c", "abc", 0},
        {" x\t1 ", "x1", 0},
        {"x12y", "x12y", 0},
        {"x12a", "x12b", -1},
        {"v1.10", "v1.9", 1},
        {"\xC3\xA9t\xC3\xA9", "zebra", -1},
        {"a", "\xE4\xB8\xAD", 1},
        {"", "", 0},
        {"", "a", -1},
        {"abc", "ab", 1},
        {"file99", "file100", -1},
        {"12345678901234567890", "12345678901234567891", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(NaturalCompare(c.a, c.b, false)), c.expected);
        // Asking the other way round must give the opposite sign, which sorting with this
        // comparison relies on.
        EXPECT_EQ(Sign(NaturalCompare(c.b, c.a, false)), -c.expected);
    }
    EXPECT_EQ(NaturalCompare("Img1", "img1", true), 0);
    EXPECT_EQ(Sign(NaturalCompare("IMG2", "img10", true)), -1);
}

TEST(LoadList, ShortPathsAreTheLongPathsHere) {
    // The path is 26 characters over the limit: the slash, 20 extra letters and ".jpeg". It still
    // comes back unshortened.
    const std::string longPath = "/" + std::string(kMaxLoadPathLength + 20, 'p') + ".jpeg";
    EXPECT_EQ(ChooseShortPath(longPath), longPath);
    EXPECT_EQ(ChooseShortPath("/a/b.png"), "/a/b.png");
}

TEST(LoadList, AFolderLoadsInNaturalOrderWithoutHiddenFiles) {
    testsupport::TempFolder temp;
    const std::string folder = temp / "shots";
    diropt::CreateDirectories(folder);
    for (const char* name : {"img10.png", "img2.png", "img02.png", ".x.png"}) WriteFile(folder + "/" + name);
    const auto entries = Expand({folder}, false);
    EXPECT_EQ(entries, (std::vector<LoadListEntry>{{folder, ""},
                                                   {folder + "/img02.png", folder},
                                                   {folder + "/img2.png", folder},
                                                   {folder + "/img10.png", folder}}));
}

TEST(LoadList, ListShapesWithAndWithoutSubfolders) {
    testsupport::TempFolder temp;
    const std::string t = temp / "T";
    diropt::CreateDirectories(t + "/sub/inner");
    diropt::CreateDirectories(t + "/empty");
    WriteFile(t + "/a.png");
    WriteFile(t + "/sub/b.png");
    WriteFile(t + "/sub/inner/c.png");
    WriteFile(t + "/sub/.hidden.png");
    const std::string loose = temp / "loose.png";
    WriteFile(loose);

    // "T" sorts before "loose" (upper case first).
    EXPECT_EQ(
        Expand({loose, t}, false),
        (std::vector<LoadListEntry>{
            {t, ""}, {t + "/a.png", t}, {t + "/sub/b.png", t}, {t + "/sub/inner/c.png", t}, {loose, ""}}));
    // When subfolders are kept, each one gets an entry, even the empty one, and a file is paired
    // with its direct parent. In the list above, "empty" is absent and all the walked files are
    // paired with T.
    EXPECT_EQ(Expand({t}, true), (std::vector<LoadListEntry>{{t, ""},
                                                             {t + "/a.png", t},
                                                             {t + "/empty", t},
                                                             {t + "/sub", t},
                                                             {t + "/sub/b.png", t + "/sub"},
                                                             {t + "/sub/inner", t + "/sub"},
                                                             {t + "/sub/inner/c.png", t + "/sub/inner"}}));
}

TEST(LoadList, ATargetSubfolderTakesEveryWalkedFile) {
    testsupport::TempFolder temp;
    const std::string t = temp / "T";
    diropt::CreateDirectories(t + "/sub");
    WriteFile(t + "/a.png");
    WriteFile(t + "/sub/b.png");
    auto root = std::make_shared<LocalResourceFolder>(0, "video_folder");
    auto target = root->AddFolder("/target", 0);
    // With a real target the given folder T gets no entry of its own, and files from any depth are
    // paired with the target's path.
    EXPECT_EQ(Expand({t}, false, target, root),
              (std::vector<LoadListEntry>{{t + "/a.png", "/target"}, {t + "/sub/b.png", "/target"}}));
    EXPECT_EQ(Expand({t}, true, target, root),
              (std::vector<LoadListEntry>{
                  {t + "/a.png", "/target"}, {t + "/sub", "/target"}, {t + "/sub/b.png", "/target"}}));
    // The root as target is no target.
    EXPECT_EQ(Expand({t}, false, root, root).front(), (LoadListEntry{t, ""}));
}

TEST(LoadList, FoldersGivenTwiceListTheirFilesTwice) {
    testsupport::TempFolder temp;
    const std::string p = temp / "P";
    diropt::CreateDirectories(p + "/q");
    WriteFile(p + "/q/x.png");
    EXPECT_EQ(Expand({p, p}, false),
              (std::vector<LoadListEntry>{{p, ""}, {p, ""}, {p + "/q/x.png", p}, {p + "/q/x.png", p}}));
    // x.png is found by both walks, once for P and once for P/q, and each entry names the folder
    // whose walk found it.
    const auto nested = Expand({p, p + "/q"}, false);
    EXPECT_EQ(nested, (std::vector<LoadListEntry>{
                          {p, ""}, {p + "/q", ""}, {p + "/q/x.png", p}, {p + "/q/x.png", p + "/q"}}));
}

TEST(LoadList, AFolderLinkIsNotEnteredWhenKeepingSubfolders) {
    testsupport::TempFolder temp;
    const std::string t = temp / "T";
    diropt::CreateDirectories(t);
    WriteFile(t + "/a.png");
    // The link points back to its own folder, so entering it would list T inside itself again and
    // again. It does not appear as an entry either.
    ASSERT_EQ(::symlink(t.c_str(), (t + "/loop").c_str()), 0);
    const auto entries = Expand({t}, true);
    EXPECT_EQ(entries, (std::vector<LoadListEntry>{{t, ""}, {t + "/a.png", t}}));
}

TEST(LoadList, AWalkFailingHalfWayKeepsWhatItFound) {
    LogCapture log;
    testsupport::TempFolder temp;
    const std::string f = temp / "F";
    diropt::CreateDirectories(f);
    for (int i = 0; i < 20; ++i) WriteFile(f + "/f" + std::to_string(i) + ".png");
    // Declared after temp and therefore destroyed first, so the deep tree is gone before the
    // temporary folder is cleaned up.
    TooDeepChain chain(f, "chain");
    ASSERT_TRUE(chain.made);

    // What the walk reaches before it descends into the chain, in the system's own listing order.
    std::vector<LoadListEntry> expected{{f, ""}};
    // readdir promises no order, so the expectation follows the real one: if the chain is listed
    // fifth, only the four files before it are found.
    for (const std::string& name : ListingOrder(f)) {
        if (name == "chain") break;
        expected.emplace_back(f + "/" + name, f);
    }
    // The sort starts at the second entry because the given folder itself stays in front of its
    // files.
    std::sort(expected.begin() + 1, expected.end(), [](const LoadListEntry& x, const LoadListEntry& y) {
        return NaturalCompare(x.first, y.first, false) < 0;
    });
    EXPECT_EQ(Expand({f}, false), expected);
    EXPECT_EQ(log.CountPrefix(LOGLEVEL_WARN, f + " "), 1);
}
