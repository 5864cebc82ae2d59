#pragma once
// One stored preset: a plug-in item whose content is a JSON value held in a document of its own.
// Effect presets hold one member per setting id; setting presets hold one setting's preset form.
// A preset that fails to read keeps what it held before.

#include <string>

#include <rapidjson/document.h>

#include "src/model/pluginitems/PluginItem.h"
#include "src/foundation/utils/TimeKey.h"

class AttributePreset : public PluginItem {
public:
    AttributePreset();
    AttributePreset(const AttributePreset&) = delete;
    AttributePreset& operator=(const AttributePreset&) = delete;
    ~AttributePreset() override;

    // Remembers the language, then ReadJson; false when reading failed.
    bool Unserialize(const std::string& language, const rapidjson::Value& json) override;
    // The item's members, then "value".
    rapidjson::Value Serialize(rapidjson::Document& document) override;

    // A deep copy of the value made with `document`'s allocator.
    virtual rapidjson::Value CopyPresetValue(rapidjson::Document& document) const;
    // Reads "uuid" and "value" (both required), "name", "title" and "icon"; throws
    // SerializationException "Has uuid" when the object or a required member is missing, and
    // SerializationException when a member has another JSON kind. Nothing changes on failure.
    virtual void ReadJson(const rapidjson::Value& json);

    // The value becomes a deep copy of `json` (which may be part of the current value).
    void SelectPresetValue(const rapidjson::Value& json);
    const rapidjson::Value& GetPresetValue() const { return value; }
    rapidjson::Value& GetPresetValue() { return value; }
    // Allocator owner for values built for this preset.
    rapidjson::Document& GetDocument() { return document; }

    const std::string& GetLanguage() const { return language; }
    const TimeKey& GetPresetFixedDuration() const { return presetFixedDuration; }

private:
    rapidjson::Document document;
    rapidjson::Value value;
    std::string language = "en";
    TimeKey presetFixedDuration;
};
