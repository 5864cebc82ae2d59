#pragma once
// Turns the files and folders a user chose into the list a load works through: folders are
// walked, every file is paired with the folder it goes to, and the list is put into natural order
// (img2 before img10).

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Cell;

// (path, folder path): the folder path names the folder the file goes to; empty for a file given
// directly, the walked folder for a file found in one, the parent for a sub-folder.
using LoadListEntry = std::pair<std::string, std::string>;
// Path -> folder path, ordered by the bytes of the path.
using WalkResult = std::map<std::string, std::string>;

// The longest path a load accepts: the longest this system can open (PATH_MAX holds the
// terminating zero). Longer paths are reported as too long, never opened.
constexpr size_t kMaxLoadPathLength = PATH_MAX - 1;

// Folders are walked (WalkFolder); with a target sub-folder other than `rootFolder` the walked
// files go to the target and the folders' own entries are dropped. Sorted naturally.
std::vector<LoadListEntry> ExpandLoadList(std::vector<std::string> paths,
                                          const std::shared_ptr<Cell>& targetFolder, bool keepSubfolders,
                                          const std::shared_ptr<Cell>& rootFolder);
// {folder -> parentFolder} plus every file that is not itself hidden (absolute path -> folder):
// with keepSubfolders false every level is walked and every file points to `folder`; with true
// only the first level, and each sub-folder (folder links excepted) is walked the same way. A walk
// that fails half-way logs a warning and keeps what it found.
WalkResult WalkFolder(const std::string& folder, const std::string& parentFolder, bool keepSubfolders);
// The path, or its short form when it is too long and the short form keeps a recognisable
// extension. Paths have no short form here, so the path comes back.
std::string ChooseShortPath(const std::string& path);
// Natural order (the strnatcmp rules) over bytes: white space is skipped, runs of numerals compare
// as numbers (from the left when either starts with "0"), other bytes as signed values, so
// non-ASCII text comes first. Negative, 0 or positive.
int32_t NaturalCompare(const std::string& a, const std::string& b, bool foldCase);
