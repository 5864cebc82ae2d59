#include "Decoder/FileSizeKey.h"

#include "utils/FileOperations.h"
#include "utils/Md5.h"
#include "utils/StringHelper.h"

std::string MakeFileSizeKey(const std::string& path) {
    std::string normalized = path;
    ReplaceChar('\\', '/', normalized);
    const auto size = static_cast<long long>(FileOperations::Size(path));
    const std::string key = FormatString("%s_%lld", normalized.c_str(), size);
    return Md5HexUpper(key.data(), key.size());
}
