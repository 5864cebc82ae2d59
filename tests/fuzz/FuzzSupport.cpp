/*
 * Gives fuzz targets real files to work on and ends the process when a check fails. WriteFile and
 * the ScratchFolder constructor stop through Require, while ReadFile, ListTree and the destructor
 * report no file errors.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "src/foundation/log/CLog.h"

namespace fs = std::filesystem;

namespace fuzzsupport {

void Require(bool condition, const char* entry, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s: broken promise: %s\n", entry, what);
    // No destructors run on abort, so a failing input's scratch folder stays on disk.
    std::abort();
}

void QuietLog() {
    // The static's initializer installs the sink on the first call only.
    static const bool quiet = [] {
        CLogSetLogFunc([](const CLogRecord&) {});
        return true;
    }();
    (void)quiet;
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a late write error still reaches the check below.
    out.close();
    Require(static_cast<bool>(out), "fuzz", "the input file can be written");
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListTree(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        names.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    // Directory order is unspecified; sorting lets callers compare two listings with ==.
    std::sort(names.begin(), names.end());
    return names;
}

ScratchFolder::ScratchFolder(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    Require(::mkdtemp(pattern.data()) != nullptr, prefix, "a scratch folder can be made");
    mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(mPath, ec);
}

}  // namespace fuzzsupport
