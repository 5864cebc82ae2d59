#include "utils/lzma/StagedFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <sys/random.h>

#include "utils/BvException.h"
#include "utils/ErrnoException.h"
#include "utils/StringHelper.h"

struct StagedFile::Stream {
    std::FILE* file = nullptr;
};

namespace {

std::string RandomSuffix() {
    uint8_t bytes[8] = {};
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes)))
        throw ErrnoException(errno, BV_ORIGIN("StagedFile::StagedFile"));
    std::string text;
    for (uint8_t b : bytes) text += FormatString("%02x", b);
    return text;
}

[[noreturn]] void ThrowFileError(const std::string& path, int number, const char* function, int line) {
    throw BvException(FormatString("%s: %s", path.c_str(), ErrnoException::Describe(number).c_str()),
                      function, __FILE_NAME__, line);
}

}  // namespace

StagedFile::StagedFile(std::string target)
    : targetPath(std::move(target)), stream(std::make_unique<Stream>()) {
    const std::filesystem::path path(targetPath);
    const std::filesystem::path folder = path.parent_path();
    std::string name(".");
    name += path.filename().string();
    name += ".";
    name += RandomSuffix();
    name += ".part";
    temporaryPath = folder.empty() ? name : (folder / name).string();
    // "x": a new file only (O_EXCL), never an existing file or a link planted under the name.
    stream->file = std::fopen(temporaryPath.c_str(), "wbx");
    if (!stream->file) ThrowFileError(temporaryPath, errno, "StagedFile::StagedFile", __LINE__);
}

StagedFile::~StagedFile() {
    if (!committed) Discard();
}

void StagedFile::Write(const uint8_t* bytes, size_t length) {
    if (!stream->file)
        throw BvException(FormatString("%s: no file open", temporaryPath.c_str()),
                          BV_ORIGIN("StagedFile::Write"));
    if (length > 0 && std::fwrite(bytes, 1, length, stream->file) != length)
        ThrowFileError(temporaryPath, errno, "StagedFile::Write", __LINE__);
}

void StagedFile::Close() {
    if (!stream->file) return;
    const bool flushed = std::fflush(stream->file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream->file) == 0;
    stream->file = nullptr;
    if (!flushed || !closed)
        ThrowFileError(temporaryPath, flushed ? errno : flushError, "StagedFile::Close", __LINE__);
}

void StagedFile::Commit() {
    Close();
    if (std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0)
        ThrowFileError(targetPath, errno, "StagedFile::Commit", __LINE__);
    committed = true;
}

void StagedFile::Discard() noexcept {
    if (stream->file) {
        std::fclose(stream->file);
        stream->file = nullptr;
    }
    if (!committed) std::remove(temporaryPath.c_str());
}
