#pragma once
// Folder services (diropt) and the file-name rules (FileOperations) that turn a name a user or a
// template produced into one that is portable, fits the path limit and names nothing yet.
// Paths are UTF-8; "\" is read as "/" and results use "/".

#include <cstdint>
#include <functional>
#include <string>

namespace diropt {

// Called with an entry's path; the result is not looked at.
using EntryCallback = std::function<bool(const std::string&)>;

// The folder of the running program (not the working folder). Throws LastErrorException.
std::string CurrentPath();
// Absolute form, relative to the working folder, with "." and ".." resolved. Passes the
// filesystem error on (an empty path is one).
std::string AbsolutePath(const std::string& path);
// `path` relative to `base` ("../b/c.txt"); with `insideOnly`, a path outside the base comes back
// as given. Failures become a BvException.
std::string RelativePath(const std::string& path, const std::string& base, bool insideOnly);
// True at once when anything is at the path; otherwise creates the folder and its parents and
// answers whether it created one. Passes the filesystem error on.
bool CreateDirectories(const std::string& path);
// Removes the path and everything below it; a missing path is no error. Throws
// StdErrorCodeException.
void RemoveDirectories(const std::string& path);
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// A name starting with "." is hidden; a path whose status cannot be read counts as hidden too.
bool IsHidden(const std::string& path);
std::string FileName(const std::string& path);
std::string ParentPath(const std::string& path);
std::string RootName(const std::string& path);
// Free bytes of the folder's volume (all of them, not the caller's share) and its total size.
// The outputs keep their values when the folder cannot be asked.
void DiskSpace(const std::string& folder, uint64_t& freeBytes, uint64_t& totalBytes);
// Calls `onFolder` for each sub-folder and `onFile` for every other entry (either may be empty),
// in the order of the walk, with the folder text as passed, "/" and the entry's relative path.
// Folder links are reported but not entered. Hidden entries are skipped unless `includeHidden`;
// the walk still enters hidden folders. A missing folder calls nothing. Any failure, also one
// thrown by a callback, ends the walk with a BvException.
void TraverseDirectory(const std::string& folder, const EntryCallback& onFolder, const EntryCallback& onFile,
                       bool recursive, bool includeHidden);

}  // namespace diropt

namespace FileOperations {

// Result codes of GetCreatableDirName and GetCreatableFilePath.
enum CreatableResult : int {
    kCreatableOk = 0,
    kCreatableBadInput = 1,
    kCreatableNotWritable = 2,
    kCreatableNoRoom = 4,
    kCreatableEmptyName = 5,
};

// Removes the characters \ / : * ? " < > |, leading spaces and trailing spaces and dots, and cuts a
// reserved device name (CON, COM1, ...) to its first letter. True when something is left.
bool SanitizeFileName(std::string& name);
// Shortens `name` only as far as this system's limits ask: the name within NAME_MAX (255 bytes)
// and folder, "/" and name within PATH_MAX, leaving three bytes for a numbered suffix; whole
// characters go from the end of the stem. `baseName` receives the cleaned stem, `limit` the stem's
// limit in bytes, `extension` (when given) the dotted extension. False when there is no room or
// nothing is left.
bool FitFileName(const std::string& folder, const std::string& name, std::string& baseName, int& limit,
                 std::string* extension = nullptr);
// Finds a numbered variant of `baseName` ("photo" -> "photo_2", "photo_5" -> "photo_6") for which
// `exists` is false. False when none fits the limit.
bool MakeUniqueName(const std::string& folder, std::string& baseName, int limit, const std::string& extension,
                    const std::function<bool(const std::string&)>& exists);
// Whether a sub-folder `name` can be created in `folder`; cleans `name` in place.
int GetCreatableDirName(const std::string& folder, std::string& name);
// Turns `path` into the absolute, cleaned, length-limited path of a file that does not exist yet.
int GetCreatableFilePath(std::string& path);

}  // namespace FileOperations
