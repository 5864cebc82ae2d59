#pragma once
// The records of "updateinfo.json": per model key the CRC text (the package's MD5 digest) and the
// byte size a current package has; sizes are written in lower-case hexadecimal.

#include <cstdint>
#include <map>
#include <string>

#include "src/foundation/utils/Serialization.h"

struct ModelCrcRecord {
    std::string crc;
    uint64_t size = 0;
};

class ModelCrcCheck : public SerializationBase {
public:
    ~ModelCrcCheck() override;

    // An object of key -> [crc, hex size]; the first record of a repeated key stays; members that
    // are not arrays of at least two strings are skipped; a size that is not hexadecimal is 0.
    bool Unserialize(const rapidjson::Value& value) override;
    rapidjson::Value Serialize(rapidjson::Document& document) override;

    uint64_t getSize(const std::string& key) const;
    // Empty when the key has no record.
    std::string getCrc(const std::string& key) const;
    bool hasRecord(const std::string& key) const { return records.count(key) != 0; }

    std::map<std::string, ModelCrcRecord> records;
};
