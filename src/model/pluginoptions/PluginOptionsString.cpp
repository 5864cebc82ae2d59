/*
 * Writes the text under the key supplied by the subclass.
 */
#include "src/model/pluginoptions/PluginOptionsString.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsString::~PluginOptionsString() = default;

rapidjson::Value& PluginOptionsString::ToJson(rapidjson::Value& target,
                                              rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    // StringRef keeps the pointer without copying, so ValueMemberName must return text that
    // outlives the document.
    target.AddMember(rapidjson::StringRef(ValueMemberName()), optionjson::Text(value, allocator), allocator);
    return target;
}
