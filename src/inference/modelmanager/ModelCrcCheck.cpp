/*
 * Reads and writes a table that gives a digest and a size for each file key. In JSON a record is
 * an array of two strings, the second holding the size in hexadecimal. Unserialize replaces the
 * whole table, and the getters answer from it without failing on unknown keys.
 */
#include "src/inference/modelmanager/ModelCrcCheck.h"

#include <cstdio>

#include "src/foundation/utils/BvException.h"

ModelCrcCheck::~ModelCrcCheck() = default;

namespace {
// Whole lower- or upper-case hexadecimal text within 64 bits; 0 otherwise.
uint64_t ParseHexSize(const std::string& text) {
    // Sixteen hexadecimal digits are exactly 64 bits, so the loop below cannot overflow.
    if (text.empty() || text.size() > 16) return 0;
    uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return 0;
        // "1f" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}
}  // namespace

bool ModelCrcCheck::Unserialize(const rapidjson::Value& value) {
    // Clearing comes before the type check, so a call that throws leaves an empty table and not
    // the old one.
    records.clear();
    if (!value.IsObject()) throw BvException("Can't read model crc file", BV_ORIGIN("ModelCrcCheck::Unserialize"));
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        const rapidjson::Value& item = member->value;
        // One malformed record is skipped without losing the others.
        if (!item.IsArray() || item.Size() < 2 || !item[0].IsString() || !item[1].IsString()) continue;
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        // When a key occurs twice, the first usable record counts.
        if (records.count(key)) continue;
        ModelCrcRecord record;
        record.crc.assign(item[0].GetString(), item[0].GetStringLength());
        // An unreadable size becomes 0 and the record stays, so its digest can still be looked up.
        record.size = ParseHexSize(std::string(item[1].GetString(), item[1].GetStringLength()));
        records.emplace(key, std::move(record));
    }
    return true;
}

rapidjson::Value ModelCrcCheck::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    char hex[32];
    for (const auto& [key, record] : records) {
        rapidjson::Value item(rapidjson::kArrayType);
        // Passing the length keeps the text whole even with a null character inside, and the
        // allocator makes a copy.
        item.PushBack(rapidjson::Value(record.crc.data(), static_cast<rapidjson::SizeType>(record.crc.size()), allocator),
                      allocator);
        // Lower-case digits without prefix or padding are what ParseHexSize reads back: 4096 is
        // written as "1000".
        std::snprintf(hex, sizeof(hex), "%llx", static_cast<unsigned long long>(record.size));
        item.PushBack(rapidjson::Value(hex, allocator), allocator);
        object.AddMember(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator), item,
                         allocator);
    }
    return object;
}

// A result of 0 may mean an unknown key, a size text that could not be read or a recorded size of
// zero.
uint64_t ModelCrcCheck::getSize(const std::string& key) const {
    auto found = records.find(key);
    return found == records.end() ? 0 : found->second.size;
}

std::string ModelCrcCheck::getCrc(const std::string& key) const {
    auto found = records.find(key);
    return found == records.end() ? std::string() : found->second.crc;
}
