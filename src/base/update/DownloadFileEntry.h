#pragma once
// One file of a download list: its name on the servers, the expected MD5 digest and its size.

#include <cstdint>
#include <string>

struct DownloadFileEntry {
    std::string name;
    std::string checksum;
    int64_t size = 0;  // 0 when the owner gives none
};
