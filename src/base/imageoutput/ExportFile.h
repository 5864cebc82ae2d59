#pragma once
// One exported file on its way to its name. The writer fills a hidden temporary file in the export
// folder (".pixelmend-export-<16 hex digits>.tmp", created exclusively and held under an flock
// lock while it lives); Commit flushes it to the disk and only then gives it its final name, taken
// exclusively: a hard link that fails on an existing name (else a rename that refuses to replace),
// the next number of the target when the name is taken. So a final name holds a complete file or
// nothing, whenever the process dies, and an export never replaces a file. Temporaries left by a
// process that died are removed by the next export into the folder (RemoveStale): no process holds
// their lock any more.

#include <sys/types.h>

#include <functional>
#include <string>

class ExportTarget;

class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Makes the temporary file in `folder`. False (with the reason in Error and a warning) when it
    // cannot be made.
    bool Create(const std::string& folder);
    // A new descriptor of the temporary file for a writer's own stream (it closes it); the lock
    // stays with this object. -1 when there is no file.
    int DuplicateDescriptor() const;
    // Flushes the file to the disk and gives it the first free name of `target` from its number on
    // (not on disk, not `reserved`); `target` ends on the name taken. False (nothing under a final
    // name, the temporary file removed) when the disk refuses the data or no name can be taken.
    bool Commit(ExportTarget& target, const std::function<bool(const std::string& path)>& reserved = {});
    // Removes the temporary file (nothing happens after a commit).
    void Discard() noexcept;

    const std::string& TemporaryPath() const { return temporaryPath; }
    // Why the last step failed, in words for the log ("No space left on device").
    const std::string& Error() const { return error; }

    // Whether `name` is a temporary file name of this kind.
    static bool IsTemporaryName(const std::string& name);
    // Removes the temporaries of this kind in `folder` that no living export holds; the count.
    static int RemoveStale(const std::string& folder);

private:
    bool Fail(const char* step, int code);
    // Gives the flushed file the name `path`: 0, or the errno of the refusal (EEXIST: taken).
    int TakeName(const std::string& path);

    std::string folder;
    std::string temporaryPath;
    std::string error;
    int descriptor = -1;
    bool committed = false;
};
