#pragma once
// Base of the preset loaders: the two item folders of one key (effect presets: a media attribute
// id, "/", an effect resource uuid) under two root folders. A root that is empty gives an empty
// folder, from which nothing is read. The loading of the items themselves joins when the plug-in
// item loader exists.

#include <string>

class AttributePresetLoader {
public:
    AttributePresetLoader(std::string text, const std::string& rootFolderA, const std::string& rootFolderB,
                          std::string key);
    virtual ~AttributePresetLoader();

    // The root, "/" and the key; empty for an empty root.
    static std::string ItemFolder(const std::string& root, const std::string& key);

    const std::string& GetText() const { return text; }
    const std::string& GetFolderA() const { return folderA; }
    const std::string& GetFolderB() const { return folderB; }
    const std::string& GetKey() const { return key; }

private:
    std::string text;
    std::string folderA;
    std::string folderB;
    std::string key;
};
