/*
 * Reads, writes and stores a whole preset by handing each part to its own object. Unserialize
 * fills the parts from JSON, and OnLoaded then points the plate image into the entity folder. For
 * saving, StoreFiles copies the images and changes their paths, so it has to run before Serialize
 * if the JSON is to name the copies.
 */
#include "src/effects/titles/plugin/TextPresetItem.h"

#include <strings.h>
#include <filesystem>
#include <system_error>

#include "src/foundation/log/CLog.h"
#include "src/effects/titles/plugin/TextFileNames.h"
#include "src/effects/titles/plugin/TextPresetBorder.h"
#include "src/effects/titles/plugin/TextPresetShadow.h"

TextPresetItem::TextPresetItem() = default;
TextPresetItem::~TextPresetItem() = default;

bool TextPresetItem::Unserialize(const std::string& language, const rapidjson::Value& json) {
    if (!json.IsObject() || !PluginItem::Unserialize(language, json)) return false;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const char* name = it->name.GetString();
        if (strcasecmp(name, "chars") == 0) {
            // The result is ignored: a part that cannot be read keeps its values and the preset
            // still loads.
            chars.Read(it->value);
        } else if (strcasecmp(name, "attri") == 0) {
            attris.Read(it->value);
        } else if (strcasecmp(name, "bkgrd") == 0) {
            bkgrd.Read(it->value);
        } else if (it->value.IsObject()) {
            // The member's key plays no role here. Only the number picks the type, and document
            // order sets the order in `objects`.
            auto id = it->value.FindMember("ID");
            if (id == it->value.MemberEnd() || !id->value.IsInt()) continue;
            std::unique_ptr<TextPresetObject> object;
            switch (id->value.GetInt()) {
                case 1:
                    object = std::make_unique<TextPresetColors>();
                    break;
                case 2:
                    object = std::make_unique<TextPresetBorder>();
                    break;
                case 3:
                    object = std::make_unique<TextPresetShadow>();
                    break;
                default:
                    // Continues the member loop, so an unknown number adds nothing.
                    continue;
            }
            // Cannot fail, because the value is already known to be an object.
            object->Read(it->value);
            objects.push_back(std::move(object));
        }
    }
    return true;
}

rapidjson::Value TextPresetItem::Serialize(rapidjson::Document& document) {
    auto& a = document.GetAllocator();
    rapidjson::Value json = PluginItem::Serialize(document);
    rapidjson::Value value;
    chars.Write(value, a);
    // AddMember moves the value out and leaves it null, which is why one variable serves all the
    // parts.
    json.AddMember("chars", value, a);
    attris.Write(value, a);
    json.AddMember("attri", value, a);
    bkgrd.Write(value, a);
    json.AddMember("bkgrd", value, a);
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i]->Write(value, a);
        const std::string key = "other" + std::to_string(i);
        // The key is copied because the local string ends with each pass; three objects become
        // "other0", "other1" and "other2".
        json.AddMember(rapidjson::Value(key.c_str(), a), value, a);
    }
    return json;
}

void TextPresetItem::OnLoaded(const std::string&) {
    std::string& image = bkgrd.values.image;
    if (image.empty()) return;
    // Any stored folder is dropped: "D:\old\p.png" becomes "p.png" in the entity folder. A path
    // ending in ".." or a slash is refused below.
    const std::string name = BareFileName(image);
    if (!IsPlainFileName(name)) {
        CLogLog1(1, "TextPresetItem", __LINE__, "plate image \"%s\" of preset %s is refused", image.c_str(),
                 uuid.c_str());
        image.clear();
        return;
    }
    image = GetEntityFolder() + "/" + name;
}

namespace {

// Copies `path` to "<folder>/<uuid><tag>.<ext>"; the path becomes the copy's. Refused names clear it.
bool StoreImage(std::string& path, const std::string& folder, const std::string& uuid, const char* tag) {
    // No image is a success, as there is nothing to copy.
    if (path.empty()) return true;
    const std::string extension = SafeExtension(BareFileName(path));
    // The uuid is checked as well because it becomes part of the target's file name.
    if (extension.empty() || !IsPlainFileName(uuid) || folder.empty()) {
        CLogLog1(1, "TextPresetItem", __LINE__, "preset image \"%s\" is refused", path.c_str());
        path.clear();
        return true;
    }
    // The tag brings the dot: uuid "u1", tag "_tex." and "a.PNG" give "u1_tex.PNG".
    const std::string target = folder + "/" + uuid + tag + extension;
    std::error_code error;
    // The error_code form reports a failed copy as a value, so one bad image does not end the save
    // with an exception.
    std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        CLogLog1(2, "TextPresetItem", __LINE__, "cannot copy preset image %s: %s", path.c_str(),
                 error.message().c_str());
        return false;
    }
    path = target;
    return true;
}

}  // namespace

bool TextPresetItem::StoreFiles() {
    const std::string folder = GetEntityFolder();
    bool ok = StoreImage(bkgrd.values.image, folder, uuid, "_bkgrd.");
    // The call stands before `&& ok` so that the texture is still stored after the plate has
    // failed.
    ok = StoreImage(attris.attris.image, folder, uuid, "_tex.") && ok;
    // Sets the path only; no picture is written here.
    if (!folder.empty()) icon = folder + "/icon_" + uuid + ".png";
    return ok;
}
