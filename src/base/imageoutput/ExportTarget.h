#pragma once
// Where one exported picture goes: the export folder (absolute, cleaned), the file's cleaned stem,
// its extension and its number. Number 0 is the plain name; a taken name gets "_1", "_2", ... after
// the whole composed name, so a name ending in digits keeps them ("IMG_001" -> "IMG_001_1"):
// counting on from those digits, as the general file-name rule does, would give the name of another
// source's export ("IMG_002"). Both export roads number with this one sequence, against the disk and
// against the names given out in the run, from planning to the moment the file takes its name.

#include <functional>
#include <set>
#include <string>

class ExportTarget {
public:
    // Plans the file `fileName` in `exportFolder`, with the folder and name checks of
    // FileOperations::GetCreatableFilePath (same result codes, kCreatableOk on success). The name
    // must be one file name: a composed path whose folder is not the export folder is refused,
    // whatever made the name. The number starts at 0. The name is shortened only as far as the
    // system's limits ask (Shortened, with a warning). `writableFolders`, when given, holds the
    // folders found writable before: each folder is checked once.
    int Plan(const std::string& exportFolder, const std::string& fileName,
             std::set<std::string>* writableFolders = nullptr);
    // Whether the planned name had to be shortened to fit.
    bool Shortened() const { return shortened; }
    // The cleaned name asked for, before any shortening (what the user would have expected).
    const std::string& RequestedName() const { return requested; }

    // Moves to the first number, from the current one on, whose name is neither on disk nor
    // `reserved` (when given). False when no number is left or the name no longer fits.
    bool FindFree(const std::function<bool(const std::string& path)>& reserved = {});
    // The next number; false when no number is left or the name no longer fits.
    bool Next();

    std::string Name() const;
    std::string Path() const;
    const std::string& Folder() const { return folder; }
    long long Number() const { return number; }
    bool IsPlanned() const { return !folder.empty(); }

private:
    std::string folder;
    std::string stem;
    std::string extension;
    std::string requested;
    long long number = 0;
    bool shortened = false;
};
