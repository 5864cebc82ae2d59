/*
 * Turns one JSON object into a text style item. The base loader reads the common keys, then the
 * style file, animation flag and category are added on top. A missing or wrongly typed member
 * leaves its default, whereas an unknown category word rejects the item.
 */
#include "src/effects/titles/plugin/TextResItemLoader.h"

#include <algorithm>
#include <cctype>

#include "src/foundation/log/CLog.h"
#include "src/effects/titles/plugin/TextFileNames.h"
#include "src/effects/titles/plugin/TextResItem.h"

TextResItemLoader::~TextResItemLoader() = default;

std::shared_ptr<PluginItem> TextResItemLoader::NewItem() {
    return std::make_shared<TextResItem>();
}

// The cast yields null when the base loader returns nothing or another item type. The object test
// must come before FindMember, which rapidjson allows only on objects.
std::shared_ptr<PluginItem> TextResItemLoader::CreateItem(const rapidjson::Value& json) {
    auto item = std::dynamic_pointer_cast<TextResItem>(PluginResItemLoader::CreateItem(json));
    if (!item || !json.IsObject()) return nullptr;
    // Members of another JSON type count as missing.
    auto style = json.FindMember("style_file");
    if (style != json.MemberEnd() && style->value.IsString()) {
        const std::string name = style->value.GetString();
        if (IsPlainFileName(name)) {
            item->styleFile = name;
        } else {
            // The item survives a refused name; its styleFile simply stays empty.
            CLogLog1(1, "TextResItemLoader", __LINE__,
                     "style file \"%s\" of item %s is not a plain file name", name.c_str(),
                     item->uuid.c_str());
        }
    }
    auto animated = json.FindMember("donghua");
    if (animated != json.MemberEnd() && animated->value.IsInt()) item->animated = animated->value.GetInt();
    auto category = json.FindMember("category");
    if (category != json.MemberEnd() && category->value.IsString()) {
        std::string word = category->value.GetString();
        // Lowercasing makes "Sticker" and "STICKER" both give 1. The lambda takes unsigned char
        // because tolower is undefined for negative values.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (word == "sticker") {
            item->category = 1;
        } else if (word == "shape") {
            item->category = 2;
        } else if (word == "text") {
            item->category = 0;
        } else {
            return nullptr;
        }
    }
    return item;
}
