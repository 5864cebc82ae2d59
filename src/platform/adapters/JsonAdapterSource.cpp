/*
 * Answers adapter queries from a JSON file. Each query calls read(), which parses the whole file
 * into entries holding the inference, memory and driver views of one adapter, and then picks the
 * view it needs. Nothing is kept between calls, so an identifier from displayAdapters() means the
 * same adapter in adapterMemory() only while the order of the file's entries stays the same.
 */
#include "src/platform/adapters/JsonAdapterSource.h"

#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Serialization.h"

namespace {

// Reads a number leniently: 8589934592 is taken as it is, 1.9 is cut to 1, and a missing, negative
// or non-numeric member gives 0.
uint64_t U64(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd()) return 0;
    if (it->value.IsUint64()) return it->value.GetUint64();
    if (it->value.IsDouble() && it->value.GetDouble() >= 0)
        return static_cast<uint64_t>(it->value.GetDouble());
    return 0;
}

// A missing member and one of another type both give an empty string, so a number in place of a
// text is ignored.
std::string Text(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString())
                                                            : std::string();
}

// Only a JSON true or false counts; 0, 1 or "true" in quotes give the fallback.
bool Flag(const rapidjson::Value& object, const char* name, bool fallback) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsBool() ? it->value.GetBool() : fallback;
}

}  // namespace

JsonAdapterSource::JsonAdapterSource(std::string path) : path(std::move(path)) {}

std::vector<JsonAdapterSource::Entry> JsonAdapterSource::read() {
    std::vector<Entry> entries;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        LOG_WARN("Adapter list %s cannot be read", path.c_str());
        return entries;
    }
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document document;
    if (!ParseJson(text.str().c_str(), document) || !document.IsObject()) {
        LOG_WARN("Adapter list %s is not a JSON object", path.c_str());
        return entries;
    }
    auto list = document.FindMember("adapters");
    if (list == document.MemberEnd() || !list->value.IsArray()) return entries;
    for (const auto& item : list->value.GetArray()) {
        // Items that are not objects are dropped here and take up no position, so they do not
        // shift the identifiers derived from the entry index.
        if (!item.IsObject()) continue;
        Entry entry;
        entry.adapter.description = Text(item, "name");
        entry.adapter.vendorId = static_cast<uint32_t>(U64(item, "vendorId"));
        entry.adapter.hardware = Flag(item, "hardware", true);
        entry.adapter.featureLevel = static_cast<int>(U64(item, "featureLevel"));
        entry.adapter.dedicatedMemory = U64(item, "dedicated");
        entry.adapter.sharedMemory = U64(item, "shared");
        // The limits are the adapter's own sizes, so the three views of an entry agree; only the
        // used figures have members of their own.
        entry.memory.dedicatedLimit = entry.adapter.dedicatedMemory;
        entry.memory.sharedLimit = entry.adapter.sharedMemory;
        entry.memory.dedicatedResident = U64(item, "dedicatedUsed");
        entry.memory.sharedResident = U64(item, "sharedUsed");
        entry.display = Flag(item, "display", true);
        entry.driver.description = entry.adapter.description;
        entry.driver.provider = Text(item, "provider");
        entry.driver.driverVersion = Text(item, "driverVersion");
        entry.driver.driverDate = Text(item, "driverDate");
        entry.driver.dedicatedMemory = entry.adapter.dedicatedMemory;
        entry.driver.sharedMemory = entry.adapter.sharedMemory;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<GraphicsAdapter> JsonAdapterSource::adapters() {
    std::vector<GraphicsAdapter> result;
    for (auto& entry : read()) result.push_back(entry.adapter);
    return result;
}

std::vector<DisplayAdapterInfo> JsonAdapterSource::displayAdapters() {
    std::vector<DisplayAdapterInfo> result;
    const auto entries = read();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].display) continue;
        DisplayAdapterInfo info;
        // Counts positions in the full list, hidden entries included: if the first of two entries
        // has "display" false, the second is still 2. Starting at 1 leaves 0 free as an identifier
        // no adapter has.
        info.adapterId = i + 1;
        info.description = entries[i].adapter.description;
        result.push_back(info);
    }
    return result;
}

bool JsonAdapterSource::adapterMemory(uint64_t adapterId, AdapterMemoryFigures* figures) {
    const auto entries = read();
    // The tests for 0 and for the upper bound must come before the index, since adapterId - 1
    // would wrap around for 0. A hidden entry is refused just like an unknown identifier.
    if (adapterId == 0 || adapterId > entries.size() || !entries[adapterId - 1].display) return false;
    // With a null pointer the call only tells whether the adapter exists.
    if (figures) *figures = entries[adapterId - 1].memory;
    return true;
}

std::vector<AdapterDriverRecord> JsonAdapterSource::driverRecords() {
    std::vector<AdapterDriverRecord> result;
    for (auto& entry : read())
        if (entry.display) result.push_back(entry.driver);
    return result;
}
