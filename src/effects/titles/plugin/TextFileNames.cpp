/*
 * Plain string checks for names that will be joined to a folder; nothing here touches the disk.
 */
#include "src/effects/titles/plugin/TextFileNames.h"

#include <cctype>

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// The dot is left out: "a.tar.gz" gives "gz", while "name." and "name" give an empty string.
std::string SafeExtension(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return {};
    const std::string extension = fileName.substr(dot + 1);
    if (extension.empty() || extension.size() > 8) return {};
    // Unsigned, because std::isalnum is undefined for negative char values.
    for (unsigned char c : extension)
        if (!std::isalnum(c)) return {};
    return extension;
}

// "C:\pics\a.png" gives "a.png"; "pics/" gives an empty name, which IsPlainFileName refuses.
std::string BareFileName(const std::string& path) {
    std::string text = path;
    for (char& c : text)
        if (c == '\\') c = '/';
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}
