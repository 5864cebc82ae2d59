/*
 * Expands chosen paths into (path, folder) pairs in natural order. ExpandLoadList sorts its input,
 * passes each folder to WalkFolder, which calls itself for sub-folders it keeps, and sorts the
 * combined list again. Chosen and walked files alike go through ChooseShortPath, so one length
 * rule covers both. NaturalCompare lends its two indexes to the run comparers by reference, and
 * they move them past the numerals they read.
 */
#include "src/host/resources/LoadList.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include "src/host/resources/Cell.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

bool IsNumeral(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    // The cast matters: isspace is undefined for negative values, which a non-ASCII char can have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The character at `i`, or the end marker 0 past the end.
char At(const std::string& text, size_t i) {
    return i < text.size() ? text[i] : '\0';
}

// Runs with a leading zero read as fractions: compared numeral by numeral from the left.
int CompareLeft(const std::string& a, size_t& i, const std::string& b, size_t& j) {
    // "007" against "01": the zeros match, then 0 < 1 gives -1, although 7 is the larger number.
    for (;; ++i, ++j) {
        const char ca = At(a, i);
        const char cb = At(b, j);
        const bool da = IsNumeral(ca);
        const bool db = IsNumeral(cb);
        // Both runs ended together without a difference; i and j now stand just behind them, where
        // NaturalCompare goes on.
        if (!da && !db) return 0;
        if (!da) return -1;
        if (!db) return 1;
        if (ca < cb) return -1;
        if (ca > cb) return 1;
    }
}

// Runs compared as whole numbers: the longer run is larger, else the first differing numeral.
int CompareRight(const std::string& a, size_t& i, const std::string& b, size_t& j) {
    // The first difference is only remembered, because the length decides first. "12" against "9":
    // bias becomes -1, then the second text runs out of numerals and the result is 1.
    int bias = 0;
    for (;; ++i, ++j) {
        const char ca = At(a, i);
        const char cb = At(b, j);
        const bool da = IsNumeral(ca);
        const bool db = IsNumeral(cb);
        if (!da && !db) return bias;
        if (!da) return -1;
        if (!db) return 1;
        if (bias == 0) {
            if (ca < cb) bias = -1;
            if (ca > cb) bias = 1;
        }
    }
}

void SortNaturally(std::vector<LoadListEntry>& entries) {
    // A merge sort: natural order is not a strict weak order for every input, and std::sort may
    // then read outside the range.
    std::stable_sort(entries.begin(), entries.end(), [](const LoadListEntry& x, const LoadListEntry& y) {
        // Case is not folded, so "B" comes before "a".
        return NaturalCompare(x.first, y.first, false) < 0;
    });
}

bool IsFolderLink(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native)) return false;
    // symlink_status looks at the link itself, not at its target. On an error the answer is false,
    // and the folder is walked like an ordinary one.
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(native, ec));
}

}  // namespace

int32_t NaturalCompare(const std::string& a, const std::string& b, bool foldCase) {
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        while (IsSpace(At(a, i))) ++i;
        while (IsSpace(At(b, j))) ++j;
        char ca = At(a, i);
        char cb = At(b, j);
        if (IsNumeral(ca) && IsNumeral(cb)) {
            // "img2" against "img10" goes to CompareRight: 2 > 1 sets the bias to 1, but the
            // shorter run ends first, so the result is -1. A single leading zero on either side
            // switches both runs to CompareLeft.
            const int result = (ca == '0' || cb == '0') ? CompareLeft(a, i, b, j) : CompareRight(a, i, b, j);
            if (result != 0) return result;
            // Equal runs: go on after them.
            continue;
        }
        // The indexes are checked too, since At also gives 0 for a zero byte inside the text.
        if (ca == '\0' && cb == '\0' && i >= a.size() && j >= b.size()) return 0;
        if (foldCase) {
            ca = static_cast<char>(std::toupper(static_cast<unsigned char>(ca)));
            cb = static_cast<char>(std::toupper(static_cast<unsigned char>(cb)));
        }
        // An ended text counts as 0: it comes before a longer ASCII text but after one that goes
        // on with a non-ASCII byte, which is negative here.
        const auto sa = static_cast<signed char>(ca);
        const auto sb = static_cast<signed char>(cb);
        if (sa < sb) return -1;
        if (sa > sb) return 1;
        ++i;
        ++j;
    }
}

std::string ChooseShortPath(const std::string& path) {
    if (path.size() <= kMaxLoadPathLength) return path;
    const std::string shortPath = ToShortPath(path);
    const std::string shortExtension = ToLower(FileOperations::GetExtension(shortPath));
    const std::string extension = ToLower(FileOperations::GetExtension(path));
    if (shortExtension.size() > 3) return path;
    if (extension.size() < 4) return shortExtension == extension ? shortPath : path;
    // A long extension is matched by its first three characters: "jpeg" accepts a short form
    // ending in "jpe".
    return shortExtension == extension.substr(0, 3) ? shortPath : path;
}

WalkResult WalkFolder(const std::string& folder, const std::string& parentFolder, bool keepSubfolders) {
    WalkResult result;
    // The folder gets an entry of its own, so an empty one still shows up in the result.
    result[folder] = parentFolder;
    try {
        diropt::EntryCallback onFolder;
        if (keepSubfolders) {
            onFolder = [&](const std::string& subFolder) {
                // Links are not entered: a link back up the tree would be walked for ever.
                if (IsFolderLink(subFolder)) return true;
                // The sub-folder's own entry comes back with this folder as its parent, which
                // keeps the tree recoverable from the flat map.
                for (auto& entry : WalkFolder(subFolder, folder, true))
                    result[entry.first] = std::move(entry.second);
                return true;
            };
        }
        const diropt::EntryCallback onFile = [&](const std::string& file) {
            result[diropt::AbsolutePath(ChooseShortPath(file))] = folder;
            return true;
        };
        // Either WalkFolder descends through onFolder or TraverseDirectory does, never both;
        // otherwise files would be reported twice with different folders.
        diropt::TraverseDirectory(folder, onFolder, onFile, !keepSubfolders, false);
    } catch (const std::exception& e) {
        // Each nested call catches its own failure, so one unreadable sub-folder does not end the
        // walk of its siblings.
        LOG_WARN("%s %s", folder.c_str(), e.what());
    }
    return result;
}

std::vector<LoadListEntry> ExpandLoadList(std::vector<std::string> paths,
                                          const std::shared_ptr<Cell>& targetFolder, bool keepSubfolders,
                                          const std::shared_ptr<Cell>& rootFolder) {
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& x, const std::string& y) {
        return NaturalCompare(x, y, false) < 0;
    });
    const bool toRoot = !targetFolder || targetFolder == rootFolder;
    const std::string targetPath = toRoot ? std::string() : targetFolder->GetPath();
    std::vector<LoadListEntry> entries;
    for (const std::string& path : paths) {
        if (!diropt::IsDirectory(path)) {
            // A path that does not exist also lands here and is passed on like a file.
            entries.emplace_back(ChooseShortPath(path), std::string());
            continue;
        }
        for (auto& entry : WalkFolder(path, std::string(), keepSubfolders)) {
            if (toRoot) {
                entries.emplace_back(entry.first, std::move(entry.second));
            } else if (!entry.second.empty()) {
                // The walked folder itself has an empty parent and is left out; its files lose
                // their own folder and get the target's path.
                entries.emplace_back(entry.first, targetPath);
            }
        }
    }
    SortNaturally(entries);
    return entries;
}
