#pragma once
// One state of a file on the disk: its size, its modification time and its inode on its device. A
// picture's file is stamped when it is added; a later stamp that differs means the file was
// rewritten or replaced since, even when the picture inside has the same dimensions.

#include <cstdint>
#include <string>

class FileStamp {
public:
    // The stamp of `path` now (links followed); false, `stamp` unchanged, when it cannot be read.
    static bool Read(const std::string& path, FileStamp& stamp);

    bool IsSet() const { return size >= 0; }
    // What differs in `now`, as a short text ("its size (1234 bytes, 1200 when added)", "its
    // modification time", "it is another file"); empty when it is the same state. Any change of
    // size or time counts, a touch too: what was planned and shown was made from the old state.
    // The inode counts only on the same device, since device numbers of removable and network
    // disks change between starts while the file stays the same.
    std::string DifferenceTo(const FileStamp& now) const;

    int64_t size = -1;
    // Nanoseconds since the epoch.
    int64_t modifiedNs = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
};
