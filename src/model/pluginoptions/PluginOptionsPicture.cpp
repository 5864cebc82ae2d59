/*
 * Extends the file option with `ftype`, letting the base class handle the path on both reading and
 * writing.
 */
#include "src/model/pluginoptions/PluginOptionsPicture.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsPicture::~PluginOptionsPicture() = default;

rapidjson::Value& PluginOptionsPicture::ToJson(rapidjson::Value& target,
                                               rapidjson::Document::AllocatorType& allocator) const {
    PluginOptionsFile::ToJson(target, allocator);
    target.AddMember("ftype", optionjson::Text(ftype, allocator), allocator);
    return target;
}

void PluginOptionsPicture::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    PluginOptionsFile::FromJson(object, currentFolder);
    // The current `ftype` is passed as the fallback, and this runs even when the path was refused.
    ftype = optionjson::ReadStringMember(object, "ftype", ftype);
}
