#include "src/foundation/utils/FileStamp.h"

#include <sys/stat.h>

#include <vector>

bool FileStamp::Read(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.device = static_cast<uint64_t>(info.st_dev);
    return true;
}

std::string FileStamp::DifferenceTo(const FileStamp& now) const {
    std::vector<std::string> parts;
    if (size != now.size)
        parts.push_back("its size (" + std::to_string(now.size) + " bytes, " + std::to_string(size) +
                        " when added)");
    if (modifiedNs != now.modifiedNs) parts.push_back("its modification time");
    if (device == now.device && inode != now.inode) parts.push_back("it is another file");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}
