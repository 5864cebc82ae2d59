#pragma once
// One part of a text preset that reads itself from and writes itself into a JSON object.

#include <string>

#include <rapidjson/document.h>

class TextPresetObject {
public:
    virtual ~TextPresetObject() = default;
    virtual bool Read(const rapidjson::Value& json) = 0;
    // Makes `json` the object form, allocating from the document's allocator.
    virtual void Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const = 0;
};

namespace presetjson {

std::string String(const rapidjson::Value& json, const char* key, const char* fallback);
int Int(const rapidjson::Value& json, const char* key, int fallback);
float Float(const rapidjson::Value& json, const char* key, float fallback);
bool Bool(const rapidjson::Value& json, const char* key, bool fallback);

}  // namespace presetjson
