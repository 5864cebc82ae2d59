#pragma once
// Reads one item kind's shipped folder and user folder into a PluginItemSet: the label tables of
// "translate.json", the tabs and groups of "configure.json" and one item per reference from
// "entity/<name>.json". Kinds override NewItem (and CreateItem to read keys of their own).
// Outside files are checked by kind: a malformed entity is skipped with an INFO line naming its
// file and the rest loads; a file that exists but cannot be read raises FileException.

#include <memory>
#include <string>

#include <rapidjson/document.h>

class PluginItem;
class PluginItemGroup;
class PluginItemSet;
class PluginItemTab;

class PluginItemLoader {
public:
    PluginItemLoader(std::string language, std::string folder, std::string userFolder);
    virtual ~PluginItemLoader();

    // A new set filled from the first folder, then the user folder; never null.
    std::unique_ptr<PluginItemSet> LoadAll();

    virtual void LoadFolder(PluginItemSet& set, const std::string& folder, bool isUser);
    // A string as it is; an object's member for the language when a non-empty string, else its
    // "en" string; anything else "".
    virtual std::string PickLocalizedText(const rapidjson::Value& value);
    // NewItem read with Unserialize; null when it has no uuid. A member of another kind throws
    // SerializationException.
    virtual std::shared_ptr<PluginItem> CreateItem(const rapidjson::Value& json);
    // The item of one entity file; null (INFO line) when it does not parse or is refused.
    virtual std::shared_ptr<PluginItem> LoadItemFile(const std::string& path);
    // The item of "<folder>/entity/<name>.json" with its path and full icon path; null when the
    // name is not a plain file name or the file is missing or refused.
    virtual std::shared_ptr<PluginItem> LoadEntity(const std::string& folder, const std::string& entityName);
    virtual std::shared_ptr<PluginItem> NewItem() = 0;

    void LoadTranslations(PluginItemSet& set, const std::string& path);

    // Whether a name taken from a file may become one file name in a folder: no separators, NUL,
    // "." or "..", and unchanged by the file-name rule.
    static bool IsPlainFileName(const std::string& name);
    // The file's text without a leading UTF-8 byte-order mark; "" for an empty file. Throws
    // FileException when the file cannot be opened or read.
    static std::string ReadText(const std::string& path);

    const std::string& GetLanguage() const { return language; }
    const std::string& GetFolder() const { return folder; }
    const std::string& GetUserFolder() const { return userFolder; }
    const std::string& GetCurrentFolder() const { return currentFolder; }

protected:
    std::string language;
    std::string folder;
    std::string userFolder;
    std::string currentFolder;

private:
    void LoadReferences(const rapidjson::Value& references, const std::string& folder, bool isUser,
                        bool needResType, PluginItemTab* tab, PluginItemGroup* group);
};
