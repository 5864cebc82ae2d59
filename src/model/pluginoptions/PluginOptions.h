#pragma once
// One option descriptor of a resource item: an adjustable parameter's kind, identifier, title,
// default and range, as read from the item's "options" array. Plain data; kinds add their fields.

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

class PluginOptions {
public:
    virtual ~PluginOptions();

    // Makes `target` a new object holding the descriptor ("editable", "animate", "title", "locate",
    // "uuids", "type", then "affect" when a bit is set, then the kind's members).
    virtual rapidjson::Value& ToJson(rapidjson::Value& target,
                                     rapidjson::Document::AllocatorType& allocator) const;

    // The affect bits of a text: 1 "data", 2 "block", 4 "ctrl" (substrings, case-sensitive).
    static int32_t AffectFromText(const std::string& text);
    // "data", "block", "ctrl" for the set bits, joined by commas.
    static std::string AffectToText(int32_t affect);

    static constexpr int32_t kAffectData = 1;
    static constexpr int32_t kAffectBlock = 2;
    static constexpr int32_t kAffectCtrl = 4;

    bool editable = true;
    bool animate = false;
    std::string title;
    std::string location;
    std::string uuid;
    int32_t type = 0;
    int32_t affect = 0;
};
