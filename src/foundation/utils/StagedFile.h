#pragma once
// The one way a file is replaced whole: written under a hidden temporary name beside its target
// (created exclusively, so never through a link or over another file), flushed to the disk and
// renamed onto the target only by Commit. Destroying an uncommitted StagedFile removes the
// temporary file, so a failed write never leaves a partial file under the real name. Commit can
// keep the file it replaces aside, so that a set of files is committed all or nothing: Revert puts
// the old state back, DropReplaced forgets it.

#include <sys/types.h>

#include <cstddef>
#include <string>

class StagedFile {
public:
    // `mode`: permission bits of the new file; 0 keeps the default (0666 less the umask). Throws
    // FileOperations::FileException (with the target path) when the temporary file cannot be made.
    explicit StagedFile(std::string targetPath, mode_t mode = 0);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void Write(const void* bytes, size_t length);
    // The open temporary file, for writers that fill it themselves; -1 once closed.
    int Descriptor() const { return descriptor; }
    // Sets the mode, flushes the temporary file to the disk and closes it (a full disk shows here
    // at the latest).
    void Close();
    // Close, then rename onto the target, replacing it (a link under the target's name is replaced,
    // never written through). With `keepReplaced` a file already at the target is kept under a
    // hidden name, for Revert; the target's name holds the old or the new file at every moment
    // (one RENAME_EXCHANGE, else a second name for the old file before the rename).
    void Commit(bool keepReplaced = false);
    // After Commit: the target as it was before (the kept file back, or no file). Never throws.
    void Revert() noexcept;
    // After Commit(true): removes the file kept aside.
    void DropReplaced() noexcept;
    // Removes the temporary file; the target is untouched.
    void Discard() noexcept;

    // Removes temporary files that StagedFiles of `targetPath` left behind when their process was
    // killed: plain files named ".<name>.<16 hexadecimal digits>.part" beside it. Only for a
    // target nobody else is writing at the same time. Never throws.
    static void RemoveStaleTemporaries(const std::string& targetPath) noexcept;
    // The same for every target in `folder` and the folders below it (not through links): the
    // temporaries any earlier writer of the tree left, whatever their targets' names. Only for a
    // folder nobody else is writing into at the same time. Never throws.
    static void RemoveStaleTemporariesBelow(const std::string& folder) noexcept;

    const std::string& TargetPath() const { return targetPath; }
    const std::string& TemporaryPath() const { return temporaryPath; }

private:
    // Gives the file at the target (described by `info`) a second, hidden name in replacedPath.
    void KeepReplacedAside(const struct stat& info);

    std::string targetPath;
    std::string folder;
    std::string temporaryPath;
    std::string replacedPath;  // where Commit(true) put the file it replaced; empty when none
    int descriptor = -1;
    mode_t mode = 0;
    bool committed = false;
};
