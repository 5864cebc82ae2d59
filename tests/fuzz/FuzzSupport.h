#pragma once
// What the fuzz entries that work on files share: a broken promise aborts (the fuzzer reports it as a
// crash), refused inputs log nothing, and a scratch folder holds the files of one input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzsupport {

// Aborts with `entry: broken promise: what` unless `condition` holds.
void Require(bool condition, const char* entry, const char* what);
// Sends the logger's lines nowhere: refused inputs are logged on every run.
void QuietLog();
void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
// Every path below `folder` (links are listed, not followed), relative, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& folder);

// A fresh folder under the temporary folder, removed with its content when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

}  // namespace fuzzsupport
