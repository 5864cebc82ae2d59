#pragma once
// One plug-in item (an effect kind, a preset, a text style) read from or written to one JSON file
// of an item folder. Holds the item's identity, display title and icon and where it sits in its
// item set; subclasses add their own content.

#include <string>

#include <rapidjson/document.h>

class PluginItemGroup;
class PluginItemTab;

class PluginItem {
public:
    PluginItem() = default;
    PluginItem(const PluginItem&) = default;
    PluginItem& operator=(const PluginItem&) = default;
    virtual ~PluginItem();

    // Reads "uuid", "name", "title" and "icon" (each optional, each a string; "title" may also be
    // an object of language code to text). True when the item has a uuid. A member of another
    // JSON kind throws SerializationException and changes nothing.
    virtual bool Unserialize(const std::string& language, const rapidjson::Value& json);
    // Run once after the loader created and placed the item, with the folder being loaded; kinds
    // turn relative paths of their own into full ones here. Nothing to do for plain items.
    virtual void OnLoaded(const std::string& folder) { (void)folder; }
    // {"uuid", "name", "title", "icon"} in this order; the icon as its file name only.
    virtual rapidjson::Value Serialize(rapidjson::Document& document);

    // The "entity" folder under the user or the shipped folder of the item's set, made when
    // missing; empty for an unplaced item or an empty base folder.
    std::string GetEntityFolder() const;
    // Writes "<entity folder>/<uuid>.json" (pretty, four spaces) through an atomic replace after
    // moving the icon there. False, nothing written, for an unplaced item, a uuid that is not a
    // plain file name, or a failed write (the old file stays whole; the path is unchanged).
    bool Save();
    // Moves the icon file into `folder` (replacing) and points `icon` at it.
    void MoveIconTo(const std::string& folder);
    // Moves the icon and the entity file into `entityFolder`, the entity as "<uuid>.json".
    void MoveFilesTo(const std::string& entityFolder);

    // The title text for `language` from a "title" member: a string is the title; an object gives
    // its member for the language when that is a non-empty string, else its "en" member, else "".
    // Throws SerializationException when the member or the chosen text is of another kind.
    static std::string ReadLocalizedText(const rapidjson::Value& title, const std::string& language,
                                         const char* function);

    std::string path;  // the item's JSON file
    std::string uuid;
    std::string name;
    std::string title;
    std::string icon;
    bool isUser = false;  // read from or saved into the set's user folder
    // Where the item is placed (not owned): a placed item has exactly one of the two.
    PluginItemGroup* group = nullptr;
    PluginItemTab* tab = nullptr;
};
