/*
 * Derives the cache key from a path and the file's current size, read anew on each call.
 */
#include "src/model/effectmodel/FileSizeKey.h"

#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Md5.h"
#include "src/foundation/utils/StringHelper.h"

std::string MakeFileSizeKey(const std::string& path) {
    std::string normalized = path;
    ReplaceChar('\\', '/', normalized);
    // Reads the size through the path as given, not the normalized one.
    const auto size = static_cast<long long>(FileOperations::Size(path));
    const std::string key = FormatString("%s_%lld", normalized.c_str(), size);
    return Md5HexUpper(key.data(), key.size());
}
