#pragma once
// A file written under a hidden temporary name beside its target and renamed onto the target only
// by Commit, once it is whole. Destroying an uncommitted StagedFile removes the temporary file, so
// a failed job never leaves a partial file under the real name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "utils/FileOperations.h"

class StagedFile {
public:
    explicit StagedFile(std::string targetPath);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void Write(const uint8_t* bytes, size_t length);
    // Flushes the temporary file to the disk and closes it (a full disk shows here at the latest).
    void Close();
    // Close, then rename onto the target (replacing it; a link under the target's name is
    // replaced, never written through).
    void Commit();
    // Removes the temporary file; the target is untouched.
    void Discard() noexcept;

    const std::string& TargetPath() const { return targetPath; }
    const std::string& TemporaryPath() const { return temporaryPath; }

private:
    std::string targetPath;
    std::string temporaryPath;
    FileOperations::File file;
    bool committed = false;
};
