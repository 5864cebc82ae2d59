#pragma once
// An option naming a file of the item's folder; `path` is the full path once read.

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsFile : public PluginOptions {
public:
    ~PluginOptionsFile() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    // "path" joined to the folder being loaded; a path that is absolute or climbs out of the
    // folder ("..") is refused (INFO line) and leaves `path` empty.
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    // Whether `relative` stays inside its folder: not absolute, no ".." component, no NUL.
    static bool StaysInFolder(const std::string& relative);

    std::string path;
};
