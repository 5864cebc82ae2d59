#include "src/foundation/utils/FileStamp.h"

#include <sys/stat.h>

#include <string_view>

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
    // Appended piece by piece: g++ 12 reports a false -Warray-bounds for a vector of strings made
    // from literals when libstdc++ comes from a precompiled header.
    std::string text;
    auto add = [&text](std::string_view part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    if (size != now.size) {
        std::string part = "its size (";
        part += std::to_string(now.size);
        part += " bytes, ";
        part += std::to_string(size);
        part += " when added)";
        add(part);
    }
    if (modifiedNs != now.modifiedNs) add("its modification time");
    if (device == now.device && inode != now.inode) add("it is another file");
    return text;
}
