#pragma once
// File access of the whole system: a C runtime stream bound to its path and open mode, and free
// functions on whole files and on path texts. Paths are UTF-8 and may use "/" or "\" as separator;
// results use "/". Failures throw FileOperations::FileException (streams), LastErrorException
// (copy, move) or StdErrorCodeException (size by path); the question-style functions answer false.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "src/foundation/utils/FileException.h"

namespace FileOperations {

// A stream together with the path and mode it belongs to. Closed after construction; operations
// that need the file open (Read, ReadAll, OpenAndWrite, Size) open a closed File around their work
// and close it again, also when they throw. Belongs to one thread at a time.
class File {
public:
    File();
    File(std::string path, std::string mode);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File();

    // Closes any open stream, stores path and mode, then opens. A folder cannot be opened.
    void Open(const std::string& path, const std::string& mode);
    void OpenStored();
    void Close();
    // Closes any open stream and stores a new path and mode without opening.
    void Reset(std::string newPath, std::string newMode);
    bool IsOpen() const { return stream != nullptr; }

    // Up to `itemCount` items into a new array of itemSize * itemCount + 1 bytes, zero-terminated
    // after the whole items read; `itemCount` becomes the number read. Null for a zero size or
    // count. Throws LastErrorException when not one item could be read.
    std::unique_ptr<char[]> Read(size_t itemSize, size_t& itemCount);
    // The whole file plus a terminating zero byte; null for an empty file. `size` (optional)
    // receives the byte count without the zero. Throws "Failed to read file" on a short read.
    std::unique_ptr<char[]> ReadAll(uint64_t* size = nullptr);
    // Up to `itemCount` items into the caller's buffer; returns and stores the count read.
    size_t ReadBuffer(void* buffer, size_t itemSize, size_t& itemCount);
    // One line as fgets reads it into 1024 bytes (the line feed kept when it fits). False when
    // closed or at the end of the file.
    bool ReadLine(std::string& line);

    // Needs an open File ("no file open"); every item must be written ("Failed to write file").
    void Write(const void* data, size_t itemSize, size_t itemCount);
    // Write, opening the File around it; a failure to close (data not stored) also throws.
    void OpenAndWrite(const void* data, size_t itemSize, size_t itemCount);
    // Pushes buffered data to the disk (fflush and fsync); needs an open File.
    void Sync();

    // origin 0 start, 1 current position, 2 end. False when closed; another origin throws
    // "seek mode exception".
    bool Seek(int origin, int64_t offset);
    int64_t Tell() const;
    // The size in bytes; an open File keeps its position.
    uint64_t Size();

    const std::string& Path() const { return path; }
    const std::string& Mode() const { return mode; }

private:
    std::string path;
    std::string mode;
    FILE* stream = nullptr;
};

// Copies the file, replacing the target. The copy is written beside the target and renamed over it,
// so the target is never left half-written. Throws LastErrorException.
bool Copy(const std::string& source, const std::string& target);
// Moves (renames) the file, replacing the target; across file systems it copies, flushes and
// removes the source. `writeThrough` also flushes the target's folder. Throws LastErrorException.
bool Move(const std::string& source, const std::string& target, bool writeThrough);
// Whether anything (file, folder, link, device) is at the path; false when unknown.
bool Exists(const std::string& path);
// Removes a file or an empty folder; true only when something was removed. Never throws.
bool Remove(const std::string& path);
// The file's size, links followed. Throws StdErrorCodeException (missing, a folder, no access).
uint64_t Size(const std::string& path);
// Whether a file can be created in the folder: probed with a file that never has a name
// (O_TMPFILE), so nothing is left behind, or by the folder's permissions where the file system
// has no such files.
bool IsWritable(const std::string& folder);
// Replaces the file's contents with `size` bytes: written to a new file beside it, synced, then
// renamed over it, so readers see the old or the new contents and never a torn file. Throws
// FileException with `path`.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);

// Path texts only; nothing touches the file system. All but GetExtension read "\" as "/".
std::string GetFileName(const std::string& path);
std::string GetBaseName(const std::string& path);
std::u16string GetBaseNameW(const std::u16string& path);
std::string GetExtension(const std::string& path);
std::string GetDirectory(const std::string& path);

// The path as the system takes it: as written when that names a file or folder ("\" is a character
// of a name here), else with "\" read as "/" (a path in the Windows form). False when the text
// holds a zero byte, which no path can contain.
bool ToNativePath(const std::string& path, std::string& native);

}  // namespace FileOperations

// The short form of a path. Paths have no short form here: the path comes back unchanged.
std::string ToShortPath(const std::string& path);
