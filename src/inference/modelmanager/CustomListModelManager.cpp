/*
 * Keeps one custom model list in memory and ties three things to the same model keys: the listed
 * models, the facts stored about them and the last model file read. Construction and reload fill
 * them from the list file, or with defaults when reading throws. addEntry and removeStyle then
 * change only the memory, so save must follow for a change to reach the disk. Requests look a key
 * up in the list and reuse the held file when the key matches, which is why the code that changes
 * a key's entry also lets go of that file.
 */
#include "src/inference/modelmanager/CustomListModelManager.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "src/inference/modelmanager/IModelApplication.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/inference/modelmanager/RealModelFile.h"

CustomListModelManager::CustomListModelManager(const std::string& listName, std::vector<std::string> names,
                                               QObject* parent)
    : QObject(parent),
      path(IModelApplication::Current()->CommonModelFolder() + "/super_resolution/custom/" + listName),
      optionNames(std::move(names)) {
    // Virtual calls made during this first read stop at this class, because a derived part does
    // not exist yet while its base is being constructed.
    reload();
}

void CustomListModelManager::installDefaults() {
    // Each known option gets an entry with an empty value list, so the options exist before the
    // first model is added.
    options = optionNames;
    optionValues.clear();
    for (const std::string& name : optionNames) optionValues[name] = {};
    models.clear();
    titles.clear();
    defaults.clear();
    facts.clear();
}

void CustomListModelManager::reload() {
    // The held file goes first: requestLocalModel compares keys only, and the list read next may
    // give the same key another file.
    currentKey.clear();
    currentFile.reset();
    try {
        Load(path);
    } catch (...) {
        CloseFile();
        // Load may throw after some of the maps were filled, so they are all set anew instead of
        // staying half read.
        installDefaults();
    }
}

void CustomListModelManager::save() {
    // u8path takes the stored text as UTF-8 whatever the platform's narrow encoding is. A folder
    // that already exists is no error here.
    std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
    Save(path);
}

bool CustomListModelManager::Unserialize(const rapidjson::Value& value) {
    // The base class has to run first, since the facts below are accepted only for keys it has put
    // into models.
    ModelInfoJson::Unserialize(value);
    facts.clear();
    auto custom = value.FindMember("custom");
    if (custom == value.MemberEnd() || !custom->value.IsObject()) return true;
    for (const auto& member : custom->value.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        auto listed = models.find(key);
        CustomModelEntry entry;
        // The entry is new in each round, so a field absent from the JSON takes the struct's
        // default and not the previous model's value.
        if (listed == models.end() || !entry.FromJson(member.value)) continue;
        // The path is not among the stored facts. It comes from the model's own list entry, which
        // keeps the two from disagreeing.
        entry.file = listed->second.fileName;
        facts[key] = entry;
    }
    return true;
}

// The pointer leads into the facts map. It holds while other keys come and go, but ends when its
// own key is removed or the list is reloaded, so copy the entry to keep it longer.
const CustomModelEntry* CustomListModelManager::findEntry(const std::string& key) const {
    auto found = facts.find(key);
    return found == facts.end() ? nullptr : &found->second;
}

std::vector<CustomModelEntry> CustomListModelManager::entries() const {
    std::vector<CustomModelEntry> list;
    for (const auto& [key, entry] : facts) list.push_back(entry);
    return list;
}

void CustomListModelManager::addEntry(const CustomModelEntry& entry) {
    const std::string key = entry.Key();
    // A list read from disk may name fewer options, so the two that every added entry uses are
    // appended when absent.
    for (const std::string& name : {std::string("style"), std::string("scale")})
        if (std::find(options.begin(), options.end(), name) == options.end()) options.push_back(name);
    // A value already present is left in its place, so adding a second model of the same style or
    // scale makes no duplicate.
    auto addValue = [this](const std::string& option, const std::string& value) {
        auto& values = optionValues[option];
        if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    };
    // For the name "My net 2" at scale 4 the values become "My-net-2" and "x4", and the key is
    // "My-net-2_x4".
    addValue("style", CustomModelEntry::StyleOf(entry.name));
    std::string scale = "x";  // appended, not chained: g++ 12's false -Warray-bounds
    scale += std::to_string(entry.scale);
    addValue("scale", scale);
    // Names that differ only in replaced characters share a key: "a b" and "a.b" both become
    // "a-b", so at equal scale the later one replaces the earlier.
    models[key] = ModelEntry{entry.file, entry.sha256};
    facts[key] = entry;
    // The key may now stand for another file, so the next request has to read it afresh.
    if (currentKey == key) {
        currentKey.clear();
        currentFile.reset();
    }
}

bool CustomListModelManager::removeStyle(const std::string& style) {
    bool removed = false;
    for (auto it = models.begin(); it != models.end();) {
        // The "_" belongs to the comparison: removing "net" matches "net_x2" but not "net2_x2".
        // Searching backwards from position 0 tests the start of the key only.
        if (it->first.rfind(style + "_", 0) == 0) {
            // Everything that needs the key comes before models.erase, which destroys the string
            // that it->first refers to.
            facts.erase(it->first);
            if (currentKey == it->first) {
                currentKey.clear();
                currentFile.reset();
            }
            it = models.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // The style value goes even when no model carried it; the result reports removed models only.
    auto& styles = optionValues["style"];
    styles.erase(std::remove(styles.begin(), styles.end(), style), styles.end());
    // Scales no model uses any more go too.
    std::set<std::string> used;
    // The text after the last "_" is the part compared with the scale values, so "net_x2" keeps
    // "x2" in use.
    for (const auto& [key, entry] : models) used.insert(key.substr(key.rfind('_') + 1));
    auto& scales = optionValues["scale"];
    scales.erase(std::remove_if(scales.begin(), scales.end(),
                                [&used](const std::string& scale) { return used.count(scale) == 0; }),
                 scales.end());
    return removed;
}

std::shared_ptr<ModelFile> CustomListModelManager::requestLocalModel(const std::string& key) {
    auto found = models.find(key);
    if (found == models.end()) return nullptr;
    // Repeated requests for one key share a single file object until another key is requested or
    // the entry changes.
    if (key == currentKey && currentFile) return currentFile;
    auto file = std::make_shared<RealModelFile>(key);
    if (!ModelManager::ReadModelFile(*file, found->second.fileName)) {
        // A failed read also empties the slot, releasing a file held for another key.
        currentKey.clear();
        currentFile.reset();
        return nullptr;
    }
    currentKey = key;
    currentFile = file;
    return currentFile;
}

rapidjson::Value CustomListModelManager::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    // The texts are copied into the document's allocator, so the result does not depend on these
    // maps but must not outlive the document.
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
    // AddMember takes the value over and leaves the local one null, so each part has to be
    // complete before it is attached.
    root.AddMember("arguments", arguments, allocator);
    root.AddMember("models", list, allocator);
    if (!facts.empty()) {
        rapidjson::Value custom(rapidjson::kObjectType);
        for (const auto& [key, entry] : facts)
            custom.AddMember(rapidjson::Value(key.c_str(), allocator), entry.ToJson(allocator), allocator);
        root.AddMember("custom", custom, allocator);
    }
    return root;
}
