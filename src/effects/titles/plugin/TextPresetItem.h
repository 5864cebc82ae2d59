#pragma once
// A saved text style: the characters, their fill, the plate, and one object per extra colour
// layer, border and shadow in child order. Stored as a plug-in item's JSON with "chars", "attri",
// "bkgrd" and "other0", "other1", ... members; images are kept beside it in the entity folder.

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/AttributePreset.h"
#include "src/effects/titles/plugin/TextPresetBkgrd.h"
#include "src/effects/titles/plugin/TextPresetChars.h"
#include "src/effects/titles/plugin/TextPresetColors.h"

class TextPresetItem : public AttributePreset {
public:
    TextPresetItem();
    ~TextPresetItem() override;

    // The item keys (false without a uuid), then every member in document order: "chars", "attri"
    // and "bkgrd" in any letter case, and objects with an integer "ID" (1 colours, 2 border,
    // 3 shadow; others skipped).
    bool Unserialize(const std::string& language, const rapidjson::Value& json) override;
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Resolves the plate image's file name against the entity folder.
    void OnLoaded(const std::string& folder) override;
    // Copies the plate and texture images into the entity folder as "<uuid>_bkgrd.<ext>" and
    // "<uuid>_tex.<ext>" and sets the icon path. An image whose name gives no safe extension is not
    // copied and loses its path (an INFO line); false when a copy failed (the path is kept).
    bool StoreFiles();

    TextPresetChars chars;
    TextPresetColors attris;
    TextPresetBkgrd bkgrd;
    std::vector<std::unique_ptr<TextPresetObject>> objects;
};
