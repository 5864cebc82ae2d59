#pragma once
// Helpers shared by the package job tests: a scratch folder, file writing and reading, and a
// package assembled by hand so that malformed file lists can be tried.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packagetest {

// A fresh folder under the system's temporary folder, removed with its content afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path; }
    std::string operator/(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
// Every path below `folder` (files and folders), relative, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& folder);

// A package with the given file list text and content bytes, made like the packer makes them
// (default wrapping pair); `fileinfoSize` overrides the size field when not ~0.
std::vector<uint8_t> MakePackage(const std::string& fileinfo, const std::vector<uint8_t>& content,
                                 uint64_t fileinfoSize = ~0ull);
// A package around an xz stream made elsewhere, holding a file list of `fileinfoSize` bytes.
std::vector<uint8_t> WrapPackage(std::vector<uint8_t> stream, uint64_t fileinfoSize);
// `plain` as an xz stream written by the xz program with the given "--check" (none, crc32,
// crc64, sha256); empty when the program failed.
std::vector<uint8_t> XzProgramStream(const std::vector<uint8_t>& plain, const std::string& check);

}  // namespace packagetest
