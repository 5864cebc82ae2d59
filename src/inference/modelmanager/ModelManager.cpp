/*
 * Hands out unpacked AI models by key, from a cache, from a package on disk or after a download.
 * requestModel tries the user's own models, the cache and the local package in turn, and calls
 * download when the package is absent or its size differs from the record, unless only local
 * models are allowed. The same class loads and filters the catalogue and compares packages with
 * the update records. The recursive mutex guards the catalogue, customMutex the user's models and
 * loadingMutex the file being unpacked; waitMutex serves the wait for server addresses.
 */
#include "src/inference/modelmanager/ModelManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <vector>

#include <QEventLoop>
#include <QMetaObject>

#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/EngineModelDownloadTask.h"
#include "src/inference/modelmanager/IModelApplication.h"
#include "src/inference/modelmanager/LoadedModelCache.h"
#include "src/inference/modelmanager/RealModelFile.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaFileData.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"

namespace {

// Gives the part of a key before its first underscore, or the whole key when it has none:
// "photo_x2" gives "photo".
std::string StylePart(const std::string& key) {
    const auto cut = key.find('_');
    return cut == std::string::npos ? key : key.substr(0, cut);
}

// Measures on the steady clock, so a change of the system time cannot distort a duration. The
// division drops the remainder: 1,999,999 ns count as 1 ms.
int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() /
           1000000;
}

// Returns 0 for a missing path, a folder and any error alike, so a caller that must tell an absent
// file from an empty one has to test existence separately, as requestModel does.
uint64_t FileSize(const std::string& path) {
    try {
        if (!diropt::Exists(path) || diropt::IsDirectory(path)) return 0;
        FileOperations::File file(path, "rb");
        return file.Size();
    } catch (...) {
        return 0;
    }
}

// Every start compares the shipped packages with the model folder's copies: sizes first, then the
// bytes through one small buffer each, not two whole-file copies (megabytes of fresh pages) per package.
bool SameBytes(const std::string& a, const std::string& b) {
    try {
        // Opened here, so that each read goes on where the last one ended.
        FileOperations::File fa, fb;
        fa.Open(a, "rb");
        fb.Open(b, "rb");
        if (fa.Size() != fb.Size()) return false;
        constexpr size_t kChunk = 64 * 1024;
        std::vector<char> ba(kChunk), bb(kChunk);
        for (;;) {
            // ReadBuffer takes the wanted count and leaves the count it read, so both are set back
            // to a full chunk each round. Two equal files of 150,000 bytes compare as 65,536,
            // 65,536 and 18,928 bytes, and the last, short read ends the loop with true.
            size_t na = kChunk, nb = kChunk;
            fa.ReadBuffer(ba.data(), 1, na);
            fb.ReadBuffer(bb.data(), 1, nb);
            if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
            if (na < kChunk) return true;
        }
    } catch (...) {
        // A file that cannot be opened or read counts as different, which makes
        // copyShippedPackages copy the package again.
        return false;
    }
}

}  // namespace

ModelManager::ModelManager(const std::string& category, bool load, QObject* parent) : QObject(parent) {
    // Set before the early returns, so the factory is in place even for a manager built without a
    // catalogue.
    taskFactory = defaultDownloadTaskFactory();
    if (!load) return;
    auto found = AIModelManager::categoryIds().find(category);
    // An id of 0 is refused in the same way as a category name that is not listed.
    if (found == AIModelManager::categoryIds().end() || found->second == 0) {
        CLogLog1(LOGLEVEL_FAIL, __FILE_NAME__, __LINE__, "[ModelManager]Unknown ai model function, can't continue");
        return;
    }
    init(found->second);
}

ModelManager::~ModelManager() {
    // The cancel comes before the members are released, so a download loop or an unpack in
    // progress is told to stop first.
    requestCancelDownload(false);
    stopLoading();
    crcRecords.reset();
    currentModel.reset();
    setLoadingFile(nullptr);
}

bool ModelManager::init(int id) {
    // Set first, because copyShippedPackages derives the target folder and the log wording from
    // it.
    categoryId = id;
    const AIModelManager::CatalogueLocation location = AIModelManager::locateCatalogue(id);
    // This is false also when the catalogue loaded but the update records did not, and then no
    // shipped package is copied.
    valid = reloadFrom(location.configFolder, location.recordsFolder);
    // The shipped packages lie beside the shipped catalogue; copy them into the model folder. The face
    // restorer ships too, so face enhancement works offline like super-resolution and detection.
    if (valid && (id == 1 || id == 2 || id == 4)) copyShippedPackages(location.shippedFolder);
    return valid;
}

bool ModelManager::reload(const QString& folder) {
    // Here the catalogue and the records come from one and the same folder, and no shipped
    // packages are copied afterwards.
    const std::string path = folder.toStdString();
    return reloadFrom(path, path);
}

bool ModelManager::reloadFrom(const std::string& configFolder, const std::string& recordsFolder) {
    // Held through the whole reload, so a query that takes the same lock sees either the old
    // catalogue or the finished new one.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Makes the event loop of a running download quit before the catalogue it was started for is
    // dropped.
    emit cancel_download();
    emit sig_download_log(0, "User canceled this download");
    crcRecords.reset();
    currentModel.reset();
    options.clear();
    optionValues.clear();
    models.clear();
    titles.clear();
    try {
        Load(configFolder + "/config.json");
    } catch (const BvException& error) {
        LOG_ERROR("[ModelManager]Errors occur during init model data: %s", error.what());
        CloseFile();
        // A failed read may have filled part of the models, so they are emptied and no half-read
        // catalogue is served.
        models.clear();
        return false;
    } catch (const std::exception& error) {
        LOG_ERROR("[ModelManager]Errors occur during init model data: %s", error.what());
        CloseFile();
        models.clear();
        return false;
    }
    // File names become paths that are written, copied and deleted: only plain names pass.
    for (auto it = models.begin(); it != models.end();) {
        if (AIModelManager::isPlainFileName(it->second.fileName)) {
            ++it;
            continue;
        }
        LOG_WARN("[ModelManager]Model %s refused: file name \"%s\" is not a plain file name", it->first.c_str(),
                 it->second.fileName.c_str());
        // erase returns the next entry, so the iterator is advanced by hand only in the branch
        // that keeps an entry.
        it = models.erase(it);
    }
    crcRecords = std::make_unique<ModelCrcCheck>();
    try {
        crcRecords->Load(recordsFolder + "/updateinfo.json");
    } catch (...) {
        LOG_ERROR("[ModelManager]Unserialize model version file error");
        crcRecords->CloseFile();
        // The reload reports false, yet the models stay listed. A key whose CRC record reads as
        // empty can still be loaded locally in local-only mode, but download refuses it.
        return false;
    }
    return true;
}

// Brings the model folder's packages in line with the shipped ones. The file names are gathered
// under the lock, while the slow comparing and copying run without taking it here. Without a model
// folder nothing is done.
void ModelManager::copyShippedPackages(const std::string& sourceFolder) {
    const std::string modelPath = IModelApplication::Current()->ModelPath();
    if (modelPath.empty()) return;
    const std::string targetFolder = modelPath + "/" + AIModelManager::modelSubFolder(categoryId, false).toStdString();
    const char* kind = categoryId == 2 ? "Yolo" : categoryId == 4 ? "Face enhancement" : "Super resolution";
    const char* lowerKind = categoryId == 2 ? "yolo" : categoryId == 4 ? "face enhancement" : "super resolution";
    std::vector<std::string> files;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (const auto& [key, entry] : models) files.push_back(entry.fileName);
    }
    for (const std::string& name : files) {
        const std::string source = sourceFolder + "/" + name + ".brp";
        const std::string target = targetFolder + "/" + name + ".brp";
        // The try block sits inside the loop, so a package that cannot be copied is logged and the
        // remaining ones still get their turn.
        try {
            // A catalogue entry need not have a shipped package; one without is passed over
            // silently.
            if (!diropt::Exists(source)) continue;
            if (diropt::Exists(target) && SameBytes(source, target)) continue;
            LOG_INFO("[ModelManager]%s model file %s need copy.", kind, name.c_str());
            if (!diropt::IsDirectory(targetFolder)) diropt::CreateDirectories(targetFolder);
            // Copy replaces the target atomically, so the old file stays until the new one is whole.
            FileOperations::Copy(source, target);
            LOG_INFO("[ModelManager]%s model file %s copy done.", kind, name.c_str());
        } catch (const BvException& error) {
            LOG_WARN("[ModelManager]Copy %s model file %s copy error. %s", lowerKind, source.c_str(), error.what());
        } catch (...) {
            LOG_WARN("[ModelManager]Copy %s model file %s copy error.", lowerKind, source.c_str());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Catalogue queries

std::vector<std::string> ModelManager::getOptions() {
    // The base class takes no lock of its own, so it is held here until the copy is made.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return ModelInfoJson::getOptions();
}

std::string ModelManager::getModelFile(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (auto custom = customFor(key)) return custom->getModelFile(key);
    return ModelInfoJson::getModelFile(key);
}

std::vector<std::string> ModelManager::getOptionValues(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<std::string> values = ModelInfoJson::getOptionValues(name);
    if (name == "style" && !IModelApplication::Current()->ShowV2Model())
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [](const std::string& v) { return v.find("v2") != std::string::npos; }),
                     values.end());
    // customMutex is taken here while mutex is held. That nesting order is a rule: code that holds
    // customMutex must not take mutex, or two threads could block each other.
    for (const CustomModelEntry& entry : usableCustomEntries()) {
        // Only style and scale have custom values; for any other option the value stays empty and
        // nothing is added. A scale of 2 becomes "x2" and is appended only if the list does not
        // have it yet.
        std::string value;
        if (name == "style") value = CustomModelEntry::StyleOf(entry.name);
        if (name == "scale") value = std::string("x").append(std::to_string(entry.scale));
        if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    }
    return values;
}

void ModelManager::setCustomModels(std::shared_ptr<ModelInfo> custom) {
    // Which custom styles the catalogue leaves free is settled here, once: the accessors below take
    // only the custom lock, never the manager's, which a request may hold through a download.
    std::vector<CustomModelEntry> usable;
    // A null pointer or a source that is not a CustomModelSource leaves the usable list empty, and
    // customFor then never hands that source out.
    if (const auto* facts = dynamic_cast<const CustomModelSource*>(custom.get())) {
        std::vector<std::string> styles;
        {
            // This lock ends with the block, before customMutex is taken below, which keeps to the
            // nesting order of the queries.
            std::lock_guard<std::recursive_mutex> lock(mutex);
            styles = ModelInfoJson::getOptionValues("style");
        }
        for (const CustomModelEntry& entry : facts->customEntries()) {
            if (std::find(styles.begin(), styles.end(), CustomModelEntry::StyleOf(entry.name)) == styles.end())
                usable.push_back(entry);
            else
                LOG_WARN("[ModelManager]the custom model %s is left out: the catalogue has its style", entry.name.c_str());
        }
    }
    // Both members change under one lock, so customFor cannot pair an entry of one source with the
    // other source.
    std::lock_guard<std::mutex> lock(customMutex);
    customModels = std::move(custom);
    customUsable = std::move(usable);
}

std::vector<CustomModelEntry> ModelManager::usableCustomEntries() const {
    std::lock_guard<std::mutex> lock(customMutex);
    return customUsable;
}

// Matches only the entries setCustomModels left usable, so a custom model whose style the
// catalogue had at that time is not served. Null means that the key is not a usable custom one.
// The shared pointer keeps the source alive for the caller even if it is replaced meanwhile.
std::shared_ptr<ModelInfo> ModelManager::customFor(const std::string& key) const {
    std::lock_guard<std::mutex> lock(customMutex);
    for (const CustomModelEntry& entry : customUsable)
        if (entry.Key() == key) return customModels;
    return nullptr;
}

// The output entry is written only when the result is true; otherwise the caller's value stays as
// it was.
bool ModelManager::customEntry(const std::string& key, CustomModelEntry& entry) const {
    std::lock_guard<std::mutex> lock(customMutex);
    for (const CustomModelEntry& usable : customUsable) {
        if (usable.Key() != key) continue;
        entry = usable;
        return true;
    }
    return false;
}

std::vector<CustomModelEntry> ModelManager::customEntries() const {
    return usableCustomEntries();
}

std::string ModelManager::lastRefusal() const {
    std::shared_ptr<ModelInfo> custom;
    {
        // The source is copied out under the lock and questioned after its release, so its own
        // work does not hold up other users of customMutex.
        std::lock_guard<std::mutex> lock(customMutex);
        custom = customModels;
    }
    const auto* facts = dynamic_cast<const CustomModelSource*>(custom.get());
    return facts == nullptr ? std::string() : facts->lastRefusal();
}

std::string ModelManager::getTitle(const std::string& name, const std::string& prefix, const std::string& variant) {
    // For the prefix "style" the name is compared with the style derived from each custom entry,
    // and the title is then the entry's full name. Other prefixes go straight to the catalogue.
    if (prefix == "style")
        for (const CustomModelEntry& entry : usableCustomEntries())
            if (CustomModelEntry::StyleOf(entry.name) == name) return entry.name;
    return ModelInfoJson::getTitle(name, prefix, variant);
}

std::vector<std::string> ModelManager::getModels() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<std::string> keys;
    if (IModelApplication::Current()->UseLocalModelOnly()) {
        // With false a package counts as local as soon as it exists, without a comparison of size
        // or CRC text. Hidden v2 keys are already left out by that listing.
        keys = listLocalModels(false);
    } else {
        keys = ModelInfoJson::getModels();
        if (!IModelApplication::Current()->ShowV2Model())
            keys.erase(std::remove_if(keys.begin(), keys.end(),
                                      [](const std::string& k) { return StylePart(k).find("v2") != std::string::npos; }),
                       keys.end());
    }
    // The user's own models are files on this machine: listed whatever the setting.
    for (const CustomModelEntry& entry : usableCustomEntries()) keys.push_back(entry.Key());
    // unique drops only neighbouring repeats, so the sort has to come first. It also restores the
    // ascending order, since the custom keys were appended at the end.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::string ModelManager::getDefaultValue(const std::string& option) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return ModelInfoJson::getDefaultValue(option);
}

bool ModelManager::isModelPresent(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (auto custom = customFor(key)) return custom->isModelPresent(key);
    // A hidden v2 model counts as absent even if its package lies in the folder, in line with the
    // lists that leave it out.
    if (hiddenV2(key)) return false;
    const std::string path = packagePathLocked(key);
    // Existence alone decides here; an outdated package is still present.
    return !path.empty() && diropt::Exists(path);
}

// Gives the bare catalogue, unlike getModels: v2 keys are included whatever the setting, and
// custom models are not added.
std::vector<std::string> ModelManager::allModelKeys() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return ModelInfoJson::getModels();
}

rapidjson::Value ModelManager::Serialize(rapidjson::Document&) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return rapidjson::Value();
}

// ---------------------------------------------------------------------------------------------
// Model checks

bool ModelManager::hiddenV2(const std::string& key) {
    // Only the style part is tested: with the setting off, "photov2_x2" is hidden, while
    // "photo_v2" is not, because its style part is "photo".
    return !IModelApplication::Current()->ShowV2Model() && StylePart(key).find("v2") != std::string::npos;
}

// The caller must hold the mutex, as models is read here without taking it. An entry with the file
// name "a" gives a path ending in "/a.brp". An unknown key gives an empty path, just as an unset
// model folder does.
std::string ModelManager::packagePathLocked(const std::string& key) {
    auto found = models.find(key);
    const std::string modelPath = IModelApplication::Current()->ModelPath();
    // Without a model folder no package exists (never a path from the file system's root).
    if (found == models.end() || modelPath.empty()) return std::string();
    return modelPath + "/" +
           AIModelManager::modelSubFolder(categoryId, false).toStdString() + "/" + found->second.fileName + ".brp";
}

std::string ModelManager::packagePath(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return packagePathLocked(key);
}

uint64_t ModelManager::recordedSize(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // crcRecords is null until a catalogue has been read, and again after a reload that failed on
    // the catalogue. The size then reads as 0, and the text in recordedCrc as empty.
    return crcRecords ? crcRecords->getSize(key) : 0;
}

std::string ModelManager::recordedCrc(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return crcRecords ? crcRecords->getCrc(key) : std::string();
}

bool ModelManager::isKnownKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Custom models count as known here, whereas checkModelKey and listModelsToDownload look only
    // at the catalogue.
    if (models.count(key) || customFor(key)) return true;
    LOG_INFO("[ModelManager]the model key is invalid...");
    return false;
}

// Tells whether a key needs a download. Unknown and hidden keys give false and a missing package
// gives true. An existing package gives true only if compareRecords is set and either the
// catalogue's CRC text or the file size differs from the record. As false also covers unknown
// keys, listLocalModels and listModelsToDownload make sure that a key is in the catalogue before
// they rely on the answer.
bool ModelManager::checkModelKey(const std::string& key, bool compareRecords) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto found = models.find(key);
    if (found == models.end()) {
        LOG_ERROR("[ModelManager]the model key is invalid...");
        return false;
    }
    if (hiddenV2(key)) return false;
    const std::string path = packagePathLocked(key);
    if (!diropt::Exists(path)) return true;
    if (!compareRecords) return false;
    const std::string recordCrc = crcRecords ? crcRecords->getCrc(key) : std::string();
    // Two texts are compared, the catalogue's and the record's; the package itself is not hashed.
    // With "aa" in the catalogue and "bb" in the record the answer is true before the size is
    // looked at.
    if (found->second.crc != recordCrc) return true;
    return FileSize(path) != (crcRecords ? crcRecords->getSize(key) : 0);
}

std::vector<std::string> ModelManager::listLocalModels(bool compareRecords) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<std::string> result;
    for (const auto& [key, entry] : models) {
        // Needed because checkModelKey returns false for a hidden key, which the next line would
        // take as present.
        if (hiddenV2(key)) continue;
        // checkModelKey locks the same mutex again, which works only because the mutex is
        // recursive.
        if (!checkModelKey(key, compareRecords)) result.push_back(key);
    }
    return result;
}

// Keeps the order of the given keys and any repeats among them. The lock is taken anew for each
// key, so other threads can reach the catalogue in between.
std::vector<std::string> ModelManager::listModelsToDownload(const std::vector<std::string>& keys) {
    std::vector<std::string> result;
    for (const std::string& key : keys) {
        bool known;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            known = models.count(key) != 0;
        }
        // Keys of other catalogues are simply not ours (no ERROR line for them).
        if (known && checkModelKey(key, true)) result.push_back(key);
    }
    return result;
}

std::vector<std::string> ModelManager::listScales(const std::string& name) {
    std::set<std::string> scales;
    for (const CustomModelEntry& entry : customEntries())
        if (CustomModelEntry::StyleOf(entry.name) == name) scales.insert(std::string("x").append(std::to_string(entry.scale)));
    for (const std::string& key : allModelKeys()) {
        // The length test keeps the start of substr inside the key. With the name "photo" the key
        // "photo_x2" is cut at position 6 and gives "x2", while a key equal to the name is passed
        // over.
        if (key.size() <= name.size() || key.compare(0, name.size(), name) != 0) continue;
        const std::string scale = key.substr(name.size() + 1, 2);
        if (!scale.empty()) scales.insert(scale);
    }
    return {scales.begin(), scales.end()};
}

// Tells whether the model folder covers what the catalogue offers, judging packages by existence
// only. Category 1 adds a label to missing for each gap, category 4 returns false at the first
// absent key without naming it, and other categories count as covered.
bool ModelManager::checkLocalCoverage(std::vector<std::string>& missing) {
    if (categoryId == 1) {
        std::vector<std::string> required;
        for (const std::string& key : allModelKeys())
            if (StylePart(key).find("v2") == std::string::npos) required.push_back(key);
        const std::vector<std::string> local = listLocalModels(false);
        struct Combination {
            const char* style;
            const char* scale;
            const char* name;
        };
        // Style and scale are searched for as substrings of a key, and name is the label that is
        // reported. If the catalogue has "moreDetail_x2" and no such package is present,
        // "detail_x2" is added.
        static const Combination kCombinations[] = {
            {"smooth", "x1", "smooth_x1"}, {"moreDetail", "x1", "detail_x1"}, {"smooth", "x2", "smooth_x2"},
            {"moreDetail", "x2", "detail_x2"}, {"smooth", "x4", "smooth_x4"}, {"moreDetail", "x4", "detail_x4"},
            {"photo", "x1", "photo_x1"},     {"photo", "x2", "photo_x2"}};
        auto matches = [](const std::vector<std::string>& keys, const Combination& c) {
            return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
                return k.find(c.style) != std::string::npos && k.find(c.scale) != std::string::npos;
            });
        };
        // The caller's vector may already hold entries, so the result depends on whether it grew
        // and not on whether it is empty.
        const size_t before = missing.size();
        // A combination that the catalogue itself does not offer is not a gap and is not reported.
        for (const Combination& c : kCombinations)
            if (matches(required, c) && !matches(local, c)) missing.push_back(c.name);
        return missing.size() == before;
    }
    if (categoryId == 4) {
        const std::vector<std::string> local = listLocalModels(false);
        for (const std::string& key : allModelKeys())
            if (std::find(local.begin(), local.end(), key) == local.end()) return false;
        return true;
    }
    return true;
}

// Turns a text into catalogue keys in two steps: first the offered styles that contain the text,
// then the keys that contain one of those styles. An empty text is found in every string and so
// selects all offered styles. The keys come from allModelKeys, so those of the user's own models
// are not added.
std::vector<std::string> ModelManager::selectedStyleKeys(const std::string& text) {
    std::vector<std::string> kept;
    for (const std::string& style : getOptionValues("style"))
        if (style.find(text) != std::string::npos) kept.push_back(style);
    std::vector<std::string> keys;
    if (kept.empty()) return keys;
    for (const std::string& key : allModelKeys())
        if (std::any_of(kept.begin(), kept.end(), [&](const std::string& s) { return key.find(s) != std::string::npos; }))
            keys.push_back(key);
    return keys;
}

void ModelManager::deleteModelFiles(const std::string& text) {
    for (const std::string& key : selectedStyleKeys(text)) {
        const std::string path = packagePath(key);
        if (!diropt::Exists(path)) continue;
        try {
            // A false result is turned into an exception so that it ends in the same warning as a
            // thrown error; the loop then goes on with the next file.
            if (!FileOperations::Remove(path)) throw BvException("remove failed", BV_ORIGIN("ModelManager::deleteModelFiles"));
        } catch (const BvException& error) {
            LOG_WARN("Delete model file %s error. %s", path.c_str(), error.what());
        } catch (...) {
            LOG_WARN("Delete model file %s error. %s", path.c_str(), "Unknown error");
        }
    }
}

bool ModelManager::hasModelFiles(const std::string& text) {
    for (const std::string& key : selectedStyleKeys(text))
        if (diropt::Exists(packagePath(key))) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Loading and cache

bool ModelManager::LoadModelFile(RealModelFile& file, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    auto task = std::make_shared<LzmaTask>(path, "", 1);
    std::shared_ptr<LzmaData> holder;
    auto job = std::make_unique<LzmaThread>();
    // Lets a cancel made on the file reach the job while it runs. The file outlives the job, so
    // the pointer is taken back below before the job is destroyed.
    file.setUnpacker(job.get());
    const int threads = 8;
    try {
        job->RunDecompressTo(task, nullptr, &holder, &threads);
    } catch (const std::exception& error) {
        LOG_WARN("[ModelManager]Unpack start: %s", error.what());
    }
    // holder and threads were passed by address, so both must stay in place, and holder unread,
    // until Join has returned. Join is reached after a failed start as well.
    job->Join();
    const int64_t ms = ElapsedMs(start);
    file.setUnpacker(nullptr);
    // Asked before the job's error, so that a cancelled unpack is logged as a cancel and not as a
    // failure.
    if (file.isCancelled()) {
        LOG_INFO("[ModelManager]User cancel load model file, decrypt: %ldms, filepath: %s", static_cast<long>(ms),
                 path.c_str());
        return false;
    }
    const std::string error = job->Error();
    // A job that reports no error but delivers no data is still a failure, logged as "no data".
    if (error.empty() && holder) {
        file.data = holder;
        LOG_INFO("[ModelManager]User load model file success, decrypt: %ldms, filepath: %s", static_cast<long>(ms),
                 path.c_str());
        return true;
    }
    LOG_ERROR("[ModelManager]Load model file failed, decrypt: %ldms, filepath: %s, errorMsg: %s",
              static_cast<long>(ms), path.c_str(), error.empty() ? "no data" : error.c_str());
    return false;
}

// Loads a file as it is, without unpacking it, but in the shape an unpacked package has: one
// LzmaData with a single entry, named after the path. An empty file succeeds with an entry of size
// 0.
bool ModelManager::ReadModelFile(RealModelFile& file, const std::string& path) {
    if (!FileOperations::Exists(path)) return false;
    try {
        FileOperations::File input(path, "rb");
        uint64_t size = 0;
        auto bytes = input.ReadAll(&size);
        auto data = std::make_shared<LzmaData>();
        data->CreateFileData(1);
        auto entry = std::make_shared<LzmaFileData>();
        entry->name = path;
        entry->size = size;
        // The bytes are copied into the entry, so the read buffer may end with this scope.
        if (size) entry->data.assign(reinterpret_cast<uint8_t*>(bytes.get()), reinterpret_cast<uint8_t*>(bytes.get()) + size);
        data->files[0] = entry;
        file.data = data;
        return true;
    } catch (...) {
        // The data is attached only as the last step above and cleared here, so a failed read
        // leaves the file without content, not with that of an earlier load.
        file.data.reset();
        return false;
    }
}

std::shared_ptr<ModelFile> ModelManager::getCachedModel(const std::string& key) {
    // The category is part of the lookup, so equal keys of two categories do not get each other's
    // model.
    return LoadedModelCache::Instance().Get(categoryId, key);
}

void ModelManager::cacheModel(const std::string& key, std::shared_ptr<ModelFile> model) {
    uint64_t bytes = 0;
    // The size is read before the model is moved into Put. A model that is not a RealModelFile is
    // entered with 0 bytes.
    if (auto real = std::dynamic_pointer_cast<RealModelFile>(model)) bytes = real->byteSize();
    LoadedModelCache::Instance().Put(categoryId, key, std::move(model), bytes,
                                     IModelApplication::Current()->ModelCacheBudget());
}

// Publishes the file being unpacked, so that requestCancelDownload and stopLoading can find it
// from another thread; null withdraws it.
void ModelManager::setLoadingFile(std::shared_ptr<RealModelFile> file) {
    std::lock_guard<std::mutex> lock(loadingMutex);
    loadingFile = std::move(file);
}

bool ModelManager::unpackInto(const std::shared_ptr<RealModelFile>& file, const std::string& path) {
    // The file is published before the flag is read, while requestCancelDownload raises the flag
    // before it looks for the file. Whichever thread is first, one of them sees the other's step,
    // and the unpack is cancelled.
    setLoadingFile(file);
    // A cancel that came before the file was reachable still counts.
    if (cancelRequested) file->cancelLoad();
    return LoadModelFile(*file, path);
}

// ---------------------------------------------------------------------------------------------
// Requests

std::shared_ptr<ModelFile> ModelManager::requestModel(const std::string& key) {
    LOG_INFO("[ModelManager]request model start: %s", key.c_str());
    // A user's model is its file as it was added, never a download.
    if (auto custom = customFor(key)) {
        // This path leaves busy, the cancel flag and currentModel untouched, and any failure is
        // reported as LoadFailed.
        std::shared_ptr<ModelFile> file = custom->requestModel(key);
        lastError = file ? 0 : static_cast<int>(ModelError::LoadFailed);
        return file;
    }
    // Raised before the work begins, since requestCancelDownload sets its flag only while busy is
    // true. Each return below lowers it again.
    busy = true;
    setLoadingFile(nullptr);
    cancelRequested = false;
    lastError = 0;

    std::string fileName;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        auto found = models.find(key);
        if (found != models.end()) fileName = found->second.fileName;
    }
    if (fileName.empty()) {
        // An unknown key gets no model, never the one handed out before.
        emit sig_modelkey_not_correct(QString::fromStdString(key));
        lastError = InvalidKey;
        LOG_INFO("[ModelManager]request model %s: %s", key.c_str(), "failed");
        busy = false;
        setLoadingFile(nullptr);
        return nullptr;
    }

    // A cached model is returned without a look at the disk or the update records.
    if (auto cached = getCachedModel(key)) {
        currentModel = cached;
        LOG_INFO("[ModelManager]request model incache %s: %s", key.c_str(), "success");
        busy = false;
        cancelRequested = false;
        setLoadingFile(nullptr);
        return cached;
    }

    auto file = std::make_shared<RealModelFile>(key);
    const std::string crc = recordedCrc(key);
    const uint64_t size = recordedSize(key);
    const std::string path = packagePath(key);
    // Serves both the local-only path and the one where the size matches. A genuine failure sets
    // LoadFailed, while a cancel leaves lastError at 0. Both clear currentModel, so the request
    // returns null and not a model loaded earlier.
    auto loadLocal = [&]() {
        if (unpackInto(file, path)) {
            currentModel = file;
            cacheModel(key, file);
            emit sig_model_loaded(QString::fromStdString(key));
        } else if (!cancelRequested && !file->isCancelled()) {
            LOG_ERROR("[ModelManager]Load existing model file error");
            lastError = LoadFailed;
            currentModel.reset();
        } else {
            currentModel.reset();
        }
    };

    // In this mode the recorded size is not consulted and nothing is downloaded; a package that
    // cannot be unpacked ends the request with LoadFailed.
    if (IModelApplication::Current()->UseLocalModelOnly()) {
        LOG_INFO("[ModelManager]Use local model only, load model file directly");
        loadLocal();
    } else {
        LOG_INFO("[ModelManager]No force use local model only");
        const bool exists = diropt::Exists(path);
        // The existence test is needed beside the size: FileSize gives 0 for a missing file and
        // the recorded size may be 0 too, so 0 == 0 would otherwise pass as a match.
        const bool sizeOk = exists && FileSize(path) == size;
        if (sizeOk) {
            LOG_INFO("[ModelManager]Model file exists and filesize is equal to the record, load model file directly");
            loadLocal();
        } else {
            LOG_WARN("[Model]File exist: %s, Size check: %s, need download model file", exists ? "Yes" : "No",
                     sizeOk ? "Yes" : "No");
            download(key, crc, static_cast<int64_t>(size));
        }
    }
    setLoadingFile(nullptr);
    // loadLocal and download return nothing themselves and report through currentModel, so the
    // result is taken from there.
    std::shared_ptr<ModelFile> result = currentModel;
    LOG_INFO("[ModelManager]request model %s: %s", key.c_str(), result ? "success" : "failed");
    cancelRequested = false;
    busy = false;
    return result;
}

// Stops a request at whichever stage it has reached: the signal quits the download's event loop,
// the flag and the notification end the wait for server addresses, and cancelLoad stops an unpack.
void ModelManager::requestCancelDownload(bool log) {
    if (log) LOG_INFO("[ModelManager]Request cancel download");
    emit cancel_download();
    emit sig_download_log(0, "User canceled this download");
    if (busy) {
        cancelRequested = true;
        // Taking waitMutex between raising the flag and notifying ensures that the waiting thread
        // is either already asleep or has yet to test the flag, so the wake-up is not missed.
        std::lock_guard<std::mutex> lock(waitMutex);
        waitChanged.notify_all();
    }
    std::shared_ptr<RealModelFile> file;
    {
        std::lock_guard<std::mutex> lock(loadingMutex);
        // The copied pointer keeps the file alive after the lock is released, even if the request
        // drops it in the meantime.
        file = loadingFile;
    }
    if (file) file->cancelLoad();
}

// Stops only an unpack in progress; the cancel flag and the download signals are left alone.
void ModelManager::stopLoading() {
    std::shared_ptr<RealModelFile> file;
    {
        std::lock_guard<std::mutex> lock(loadingMutex);
        file = loadingFile;
    }
    if (file) file->cancelLoad();
}

// The new factory is used from the next download on, since each download makes its own task. An
// empty factory is accepted, and a download then ends with DownloadFailed.
void ModelManager::setDownloadTaskFactory(ModelDownloadTask::Factory factory) {
    taskFactory = std::move(factory);
}

// ---------------------------------------------------------------------------------------------
// Download

void ModelManager::download(const std::string& key, const std::string& crc, int64_t size) {
    const auto start = std::chrono::steady_clock::now();
    LOG_INFO("[ModelManager]Start download model: %s, crc: %s, filesize: %lld", key.c_str(), crc.c_str(),
             static_cast<long long>(size));
    std::string fileName;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        auto found = models.find(key);
        if (found != models.end()) fileName = found->second.fileName;
    }
    if (fileName.empty()) {
        lastError = InvalidKey;
        LOG_ERROR("[ModelManager]This special log here if download modelfile failed for model key error.");
        return;
    }
    if (IModelApplication::Current()->ModelPath().empty()) {
        LOG_ERROR("[ModelManager]No model folder is set, download of %s refused", key.c_str());
        lastError = DownloadFailed;
        currentModel.reset();
        return;
    }
    if (crc.empty()) {
        // Without a record there is no digest to check a download against.
        LOG_ERROR("[ModelManager]Model %s has no CRC record, download refused", key.c_str());
        lastError = DownloadFailed;
        currentModel.reset();
        return;
    }
    emit sig_download_log(0, QString("Model %1 file not exist or file is too old, start download").arg(QString::fromStdString(key)));
    auto application = IModelApplication::Current();
    application->ApplyNetworkProxy();
    {
        // Waits until there are server addresses, the fetched flag is up or a cancel comes. The
        // timeout has these conditions tested again at least about once a second, even without a
        // notification. If the flag is up but there are no addresses, the download goes on with an
        // empty server list.
        std::unique_lock<std::mutex> lock(waitMutex);
        while (application->ModelsBaseUrls().empty() && !AIModelManager::logUrlsFetched && !cancelRequested)
            waitChanged.wait_for(lock, std::chrono::milliseconds(1000));
    }
    if (cancelRequested) {
        LOG_INFO("[ModelManager]This special log here if download modelfile failed for user cancel or the stop flag error.");
        // A cancel at this stage is reported as DownloadFailed, unlike one during the unpack,
        // which sets no error.
        lastError = DownloadFailed;
        currentModel.reset();
        return;
    }
    const std::string sub = AIModelManager::modelSubFolder(categoryId, true).toStdString();
    QStringList servers;
    // Each base address gives one server entry that ends in a slash. modelSubFolder is asked with
    // true for these server paths and with false for the local folder below.
    for (const std::string& base : application->ModelsBaseUrls()) servers << QString::fromStdString(base + "/" + sub + "/");
    const std::string folder = application->ModelPath() + "/" + AIModelManager::modelSubFolder(categoryId, false).toStdString();

    // Declared before the task, so on every way out the task is destroyed first and cannot signal
    // a loop that is gone.
    QEventLoop loop;
    std::unique_ptr<ModelDownloadTask> task = taskFactory ? taskFactory() : nullptr;
    // Atomic because the success handler runs on the thread that emits the signal, while this
    // function reads the value on its own thread.
    std::atomic<bool> success{false};
    bool ended = false;
    if (task) {
        // Queued so that the quit is handled inside the running loop. A direct quit from a task
        // that ends before exec would be lost, and exec would then wait for an end that is already
        // past.
        auto quit = [&loop]() { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); };
        // With the default connection type, a cancel emitted on another thread is queued to the
        // loop's thread.
        connect(this, &ModelManager::cancel_download, &loop, &QEventLoop::quit);
        // The direct connections run these handlers on the thread that emits the signal. They do
        // not depend on an event loop in the manager's own thread, which need not be the one
        // running this request.
        connect(task.get(), &ModelDownloadTask::sig_single_speed, this,
                [this](QString f, qlonglong r, qlonglong a) { emit sig_download_speed(f, r, a); }, Qt::DirectConnection);
        connect(task.get(), &ModelDownloadTask::sig_download_log, this,
                [this](int level, QString text) { emit sig_download_log(level, text); }, Qt::DirectConnection);
        connect(task.get(), &ModelDownloadTask::sig_task_process, this,
                [this](QString, int, qlonglong cur, qlonglong total) { emit sig_model_download_process(cur, total); },
                Qt::DirectConnection);
        connect(task.get(), &ModelDownloadTask::sig_task_success, this,
                [this, &success, quit, key](QString) {
                    success = true;
                    emit sig_model_downloaded(QString::fromStdString(key));
                    quit();
                },
                Qt::DirectConnection);
        connect(task.get(), &ModelDownloadTask::sig_task_failed, this, quit, Qt::DirectConnection);
        connect(task.get(), &ModelDownloadTask::sig_task_canceled, this, quit, Qt::DirectConnection);
        connect(task.get(), &ModelDownloadTask::sig_task_error, this,
                [this, quit, key](QString error) {
                    LOG_ERROR("[ModelManager]Download model file: %s failed, because %s", key.c_str(),
                              error.toUtf8().constData());
                    emit sig_model_download_error(error);
                    quit();
                },
                Qt::DirectConnection);
        task->SetServers(servers);
        task->SetSavePath(QString::fromStdString(folder));
        task->AddFiles({{fileName, crc, size}}, 0, true);
        // Start is queued and not called, so this function gets to its event loop without running
        // the task first; the handlers above are connected by then.
        QMetaObject::invokeMethod(task.get(), "Start", Qt::QueuedConnection);
        // A cancel that came before the loop could receive it.
        if (!cancelRequested) loop.exec();
        ended = true;
    } else {
        LOG_ERROR("[ModelManager]No download task available");
    }
    (void)ended;
    // Sent after success, failure and cancel, and also when there was no task, but not on the
    // early returns above.
    emit sig_download_finished();
    if (task) {
        // The handlers hold references to loop and success, so they are cut off before the task
        // goes and these locals end.
        disconnect(task.get(), nullptr, this, nullptr);
        task.reset();
    }
    const int64_t ms = ElapsedMs(start);
    // A cancel that arrives after the download succeeded still wins: the package is not loaded,
    // and the request ends with DownloadFailed.
    if (success && !cancelRequested) {
        LOG_INFO("[ModelManager]Download model success, duration: %ldms, model: %s, crc: %s, filesize: %lld",
                 static_cast<long>(ms), key.c_str(), crc.c_str(), static_cast<long long>(size));
        auto file = std::make_shared<RealModelFile>(key);
        const std::string side = folder + "/" + fileName + ".brp.json";
        // The side file next to the package is removed only after a successful download; a failed
        // or cancelled one leaves it in place.
        if (diropt::Exists(side)) FileOperations::Remove(side);
        if (unpackInto(file, folder + "/" + fileName + ".brp")) {
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                auto found = models.find(key);
                // The catalogue entry takes over the CRC text the package was downloaded for, so
                // checkModelKey finds it equal to the record and does not ask for the same package
                // again. The key is looked up anew because the catalogue may have been reloaded
                // during the download.
                if (found != models.end()) found->second.crc = crc;
            }
            cacheModel(key, file);
            currentModel = file;
            emit sig_model_loaded(QString::fromStdString(key));
        } else if (!cancelRequested && !file->isCancelled()) {
            // Only a genuine unpack failure is recorded; after a cancel lastError keeps its value.
            lastError = LoadFailed;
            emit sig_download_log(2, QString("Decompress Model %1 error").arg(QString::fromStdString(key)));
            currentModel.reset();
        } else {
            currentModel.reset();
        }
    } else {
        LOG_WARN("[ModelManager]Download model failed, duration: %ldms, model: %s", static_cast<long>(ms), key.c_str());
        lastError = DownloadFailed;
        currentModel.reset();
    }
    setLoadingFile(nullptr);
    // Lowered so that this cancel does not carry over to the next request.
    cancelRequested = false;
}

// Returns a maker and not a task, so each download gets a fresh one, which download destroys when
// it ends.
ModelDownloadTask::Factory ModelManager::defaultDownloadTaskFactory() {
    return []() -> std::unique_ptr<ModelDownloadTask> { return std::make_unique<EngineModelDownloadTask>(); };
}
