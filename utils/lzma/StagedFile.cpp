#include "utils/lzma/StagedFile.h"

#include <cerrno>

#include <sys/random.h>

#include "utils/BvException.h"
#include "utils/ErrnoException.h"
#include "utils/LastErrorException.h"
#include "utils/StringHelper.h"

namespace {

std::string RandomSuffix() {
    uint8_t bytes[8] = {};
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes)))
        throw ErrnoException(errno, BV_ORIGIN("StagedFile::StagedFile"));
    std::string text;
    for (uint8_t b : bytes) text += FormatString("%02x", b);
    return text;
}

}  // namespace

StagedFile::StagedFile(std::string target) : targetPath(std::move(target)) {
    // Same folder as the target, so Commit is a rename within one file system.
    const std::string name = FileOperations::GetFileName(targetPath);
    const std::string folder = targetPath.substr(0, targetPath.size() - name.size());
    temporaryPath = folder + "." + name + "." + RandomSuffix() + ".part";
    // "x": a new file only (O_EXCL), never an existing file or a link planted under the name.
    file.Open(temporaryPath, "wbx");
}

StagedFile::~StagedFile() {
    if (!committed) Discard();
}

void StagedFile::Write(const uint8_t* bytes, size_t length) {
    file.Write(bytes, 1, length);
}

void StagedFile::Close() {
    if (!file.IsOpen()) return;
    try {
        file.Sync();
    } catch (...) {
        file.Close();
        throw;
    }
    file.Close();
}

void StagedFile::Commit() {
    Close();
    try {
        FileOperations::Move(temporaryPath, targetPath, true);
    } catch (const LastErrorException& e) {
        // The job's error text is all its caller sees: it names the file.
        throw FileOperations::FileException(targetPath, static_cast<int>(e.ErrorCode()),
                                            BV_ORIGIN("StagedFile::Commit"));
    }
    committed = true;
}

void StagedFile::Discard() noexcept {
    file.Close();
    if (!committed) FileOperations::Remove(temporaryPath);
}
