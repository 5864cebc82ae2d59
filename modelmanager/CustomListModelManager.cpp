/*
 * Loads a custom model list when constructed, then serves its model files by key and can turn the
 * list back into JSON. The last file read is kept, so repeated requests for one key share a single
 * object. The application object must exist and know its common model folder before construction,
 * as the path is built only there.
 */
#include "modelmanager/CustomListModelManager.h"

#include "modelmanager/IModelApplication.h"
#include "modelmanager/ModelManager.h"
#include "modelmanager/RealModelFile.h"

CustomListModelManager::CustomListModelManager(const std::string& listName, std::vector<std::string> names,
                                               QObject* parent)
    : QObject(parent), optionNames(std::move(names)) {
    const std::string path = IModelApplication::Current()->CommonModelFolder() + "/super_resolution/custom/" + listName;
    try {
        Load(path);
    } catch (...) {
        // Load() may have thrown halfway, so everything it could have filled is reset: the options
        // become the known names, each with an empty value list.
        CloseFile();
        options = optionNames;
        optionValues.clear();
        for (const std::string& name : optionNames) optionValues[name] = {};
        models.clear();
        titles.clear();
    }
}

std::shared_ptr<ModelFile> CustomListModelManager::requestLocalModel(const std::string& key) {
    auto found = models.find(key);
    if (found == models.end()) return nullptr;
    if (key == currentKey && currentFile) return currentFile;
    auto file = std::make_shared<RealModelFile>(key);
    if (!ModelManager::ReadModelFile(*file, found->second.fileName)) {
        // A failed read also drops the file kept from an earlier key; callers still holding that
        // file keep it alive.
        currentKey.clear();
        currentFile.reset();
        return nullptr;
    }
    currentKey = key;
    currentFile = file;
    return currentFile;
}

// The strings are copied with the document's allocator, so the result must not outlive that
// document. Each model is written as its key with a two-entry array, file name first and then
// checksum.
rapidjson::Value CustomListModelManager::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    auto texts = [&allocator](const std::vector<std::string>& list) {
        rapidjson::Value array(rapidjson::kArrayType);
        for (const std::string& text : list) array.PushBack(rapidjson::Value(text.c_str(), allocator), allocator);
        return array;
    };
    rapidjson::Value arguments(rapidjson::kObjectType);
    arguments.AddMember("options", texts(getOptions()), allocator);
    for (const std::string& name : optionNames)
        arguments.AddMember(rapidjson::Value(name.c_str(), allocator), texts(getOptionValues(name)), allocator);
    rapidjson::Value list(rapidjson::kObjectType);
    for (const auto& [key, entry] : models)
        list.AddMember(rapidjson::Value(key.c_str(), allocator), texts({entry.fileName, entry.crc}), allocator);
    rapidjson::Value root(rapidjson::kObjectType);
    root.AddMember("arguments", arguments, allocator);
    root.AddMember("models", list, allocator);
    return root;
}
