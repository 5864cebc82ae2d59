#pragma once
// What the two custom model lists share: a catalogue-format list read once from the common model
// folder (a missing or unreadable list gives the default options and no models), plain model
// files read whole on request, and the list written back without titles.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "src/inference/modelmanager/CustomModelEntry.h"
#include "src/inference/modelmanager/ModelInfoJson.h"

class CustomListModelManager : public QObject, public ModelInfoJson {
public:
    // `listName`: "onnx.config" or "trt.config"; `optionNames`: the options the list knows.
    CustomListModelManager(const std::string& listName, std::vector<std::string> optionNames, QObject* parent);

    std::shared_ptr<ModelFile> requestModel(const std::string& key) override { return requestLocalModel(key); }
    // The model file of a listed key; an unlisted key or an unreadable file gives an empty pointer.
    std::shared_ptr<ModelFile> requestLocalModel(const std::string& key);
    // The catalogue form, with the users' models' facts under "custom" when there are any.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // The catalogue form; a "custom" member adds each listed key's facts (others are ignored).
    bool Unserialize(const rapidjson::Value& value) override;

    // The list file this manager reads and writes.
    std::string listPath() const { return path; }
    // Reads the list file again (as the constructor does).
    void reload();
    // Writes the list in place of its file, atomically, making its folder; throws on failure.
    void save();

    // The facts of a listed key; null for a key without them.
    const CustomModelEntry* findEntry(const std::string& key) const;
    std::vector<CustomModelEntry> entries() const;
    // Lists (or replaces) the entry's key with its file and digest, its style and scale among the
    // option values.
    void addEntry(const CustomModelEntry& entry);
    // Drops every model of the style value; false when it had none.
    bool removeStyle(const std::string& style);

private:
    void installDefaults();

    std::string path;
    std::vector<std::string> optionNames;
    std::map<std::string, CustomModelEntry> facts;
    std::string currentKey;
    std::shared_ptr<ModelFile> currentFile;
};
