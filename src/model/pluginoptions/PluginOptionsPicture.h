#pragma once
// An option naming a picture of the item's folder, with its file kind text.

#include "src/model/pluginoptions/PluginOptionsFile.h"

class PluginOptionsPicture : public PluginOptionsFile {
public:
    ~PluginOptionsPicture() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    std::string ftype;
};
