/*
 * Reads and writes an option that names a file. FromJson passes the relative path through
 * StaysInFolder before joining it to the current folder, and ToJson writes the joined result.
 */
#include "src/model/pluginoptions/PluginOptionsFile.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"
#include "src/foundation/utils/Logging.h"

PluginOptionsFile::~PluginOptionsFile() = default;

rapidjson::Value& PluginOptionsFile::ToJson(rapidjson::Value& target,
                                            rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("path", optionjson::Text(path, allocator), allocator);
    return target;
}

// Splits at both slash kinds and compares whole components: "a/../b" is refused at its second
// part, while "a..b" passes because no component equals "..".
bool PluginOptionsFile::StaysInFolder(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return false;
    if (relative.find('\0') != std::string::npos) return false;
    if (relative.size() > 1 && relative[1] == ':') return false;  // a drive prefix
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// A non-object, a missing "path" or a refused one returns early, leaving `path` as it was.
void PluginOptionsFile::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    if (!object.IsObject() || !object.HasMember("path")) return;
    std::string relative = optionjson::ReadStringMember(object, "path");
    if (!StaysInFolder(relative)) {
        LOG_INFO("option path refused (leaves its folder): %s", relative.c_str());
        return;
    }
    path = currentFolder + "/" + relative;
}
