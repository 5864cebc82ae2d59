/*
 * Answers model queries from two sources: a key found in the map of custom entries is served from
 * that entry, and other keys go to the base catalogue, which may be null. collect() fills the map
 * on construction and on reload(), and the queries read it without a lock, so a reload must not
 * overlap them. The mutex covers just the last refusal and the digest cache, which requests and
 * presence checks write. A custom model is read, verified and wrapped anew on each request, then
 * handed out as an in-memory file.
 */
#include "src/inference/imageai/CustomModelCatalogue.h"

#include <algorithm>
#include <filesystem>

#include "src/inference/imageai/CustomModelCheck.h"
#include "src/inference/modelmanager/CustomOnnxModelManager.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/foundation/utils/Logging.h"

namespace {

// A model file held in memory: the prepared bytes as one entry.
class PreparedModelFile : public ModelFile {
public:
    PreparedModelFile(const std::string& key, std::string bytes) : ModelFile(key), bytes(std::move(bytes)) {}
    int getFileCount() override { return 1; }
    std::vector<std::string> getFileNames() override { return {name + ".onnx"}; }
    // The pointer leads into this object's own string and no copy is made here, so the object must
    // outlive the use of that pointer.
    ModelFileData getFileDataAt(int index) override {
        if (index != 0) return {};
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    ModelFileData getFileData(const std::string& fileName) override {
        return fileName == name + ".onnx" ? getFileDataAt(0) : ModelFileData{};
    }

private:
    std::string bytes;
};

// Checks against the growing list, so repeats within `more` are dropped too: {x2, x4} with {x4,
// x3, x3} gives {x2, x4, x3}. The existing values keep their order in front.
void AddMissing(std::vector<std::string>& values, const std::vector<std::string>& more) {
    for (const std::string& value : more)
        if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

}  // namespace

CustomModelCatalogue::CustomModelCatalogue(std::shared_ptr<ModelInfo> catalogue,
                                           std::shared_ptr<CustomOnnxModelManager> list)
    : base(std::move(catalogue)), custom(std::move(list)) {
    collect();
}

CustomModelCatalogue::~CustomModelCatalogue() = default;

void CustomModelCatalogue::collect() {
    entries.clear();
    if (!custom) return;
    // Without a base there is no style to clash with, and each listed entry is kept.
    const std::vector<std::string> styles =
        base ? base->getOptionValues("style") : std::vector<std::string>();
    for (const CustomModelEntry& entry : custom->entries()) {
        const std::string style = CustomModelEntry::StyleOf(entry.name);
        if (std::find(styles.begin(), styles.end(), style) != styles.end()) {
            LOG_WARN(
                "[CustomModels]The custom model \"%s\" is left out: the catalogue has a style of that name",
                entry.name.c_str());
            continue;
        }
        // Of two listed entries with the same Key() the later one replaces the earlier.
        entries[entry.Key()] = entry;
    }
}

void CustomModelCatalogue::reload() {
    if (custom) custom->reload();
    // Must follow the list's own reload, since `entries` holds copies. The digest cache can stay:
    // a cached digest counts only while the file's size and time match.
    collect();
}

std::vector<std::string> CustomModelCatalogue::getOptions() {
    return base ? base->getOptions() : std::vector<std::string>{"style", "scale"};
}

std::vector<std::string> CustomModelCatalogue::getOptionValues(const std::string& option) {
    std::vector<std::string> values = base ? base->getOptionValues(option) : std::vector<std::string>();
    std::vector<std::string> more;
    for (const auto& [key, entry] : entries) {
        if (option == "style") more.push_back(CustomModelEntry::StyleOf(entry.name));
        if (option == "scale") more.push_back(std::string("x").append(std::to_string(entry.scale)));
    }
    // Several custom models may share a scale with each other or with the base; the value is still
    // listed once. Options other than style and scale keep just the base's values.
    AddMissing(values, more);
    return values;
}

std::vector<std::string> CustomModelCatalogue::getModels() {
    std::vector<std::string> keys = base ? base->getModels() : std::vector<std::string>();
    for (const auto& [key, entry] : entries) keys.push_back(key);
    // std::unique removes only neighbouring repeats, so the keys are sorted first. A key known to
    // both sources is listed once, and requestModel answers it with the custom model.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::shared_ptr<ModelFile> CustomModelCatalogue::requestModel(const std::string& key) {
    auto found = entries.find(key);
    if (found == entries.end()) return base ? base->requestModel(key) : nullptr;
    std::string bytes;
    std::string reason;
    const bool prepared = CustomModelCheck::PreparedBytes(found->second, bytes, reason);
    {
        // Stored after a success too, when PreparedBytes has left the reason empty, so an old
        // refusal does not linger. The lock is taken after the file work, so reading and hashing
        // hold up no other thread.
        std::lock_guard<std::mutex> lock(mutex);
        refusal = reason;
    }
    if (!prepared) {
        LOG_ERROR("[CustomModels]%s: %s", key.c_str(), reason.c_str());
        return nullptr;
    }
    return std::make_shared<PreparedModelFile>(key, std::move(bytes));
}

std::string CustomModelCatalogue::getValue(const std::string& key) {
    auto found = entries.find(key);
    if (found != entries.end()) return found->second.sha256;
    return base ? base->getValue(key) : std::string();
}

std::string CustomModelCatalogue::getModelFile(const std::string& key) {
    auto found = entries.find(key);
    if (found != entries.end()) return found->second.file;
    return base ? base->getModelFile(key) : std::string();
}

std::string CustomModelCatalogue::getDefaultValue(const std::string& option) {
    return base ? base->getDefaultValue(option) : std::string();
}

bool CustomModelCatalogue::isModelPresent(const std::string& key) {
    auto found = entries.find(key);
    if (found == entries.end()) return base ? base->isModelPresent(key) : false;
    const std::filesystem::path path = std::filesystem::u8path(found->second.file);
    // With an error code a missing or unreadable file gives false here instead of an exception.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return false;
    const int64_t time = std::filesystem::last_write_time(path, error).time_since_epoch().count();
    if (error) return false;
    {
        // The lock ends with this block, before the file is read. Two threads may therefore hash
        // the same file at once, and the later one's digest is kept.
        std::lock_guard<std::mutex> lock(mutex);
        auto known = digests.find(found->second.file);
        if (known != digests.end() && known->second.size == size && known->second.time == time)
            return known->second.sha256 == found->second.sha256;
    }
    std::string bytes;
    if (!CustomModelCheck::ReadFile(found->second.file, bytes)) return false;
    // Size and time were taken before the bytes were read. If the file is rewritten in between,
    // its new time or size misses this cache entry and the next check hashes it again.
    const Digest digest{size, time, CustomModelCheck::Sha256(bytes)};
    std::lock_guard<std::mutex> lock(mutex);
    digests[found->second.file] = digest;
    return digest.sha256 == found->second.sha256;
}

// On false `entry` is left as the caller passed it.
bool CustomModelCatalogue::customEntry(const std::string& key, CustomModelEntry& entry) const {
    auto found = entries.find(key);
    if (found == entries.end()) return false;
    entry = found->second;
    return true;
}

std::string CustomModelCatalogue::lastRefusal() const {
    std::lock_guard<std::mutex> lock(mutex);
    return refusal;
}

std::vector<CustomModelEntry> CustomModelCatalogue::customEntries() const {
    std::vector<CustomModelEntry> list;
    for (const auto& [key, entry] : entries) list.push_back(entry);
    return list;
}
