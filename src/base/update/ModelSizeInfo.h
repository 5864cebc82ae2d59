#pragma once
// A model folder's size table: name -> package size in bytes (written as hexadecimal text at index 1
// of each entry). Never written back.

#include <cstdint>
#include <map>
#include <string>

#include "src/foundation/utils/Serialization.h"

class ModelSizeInfo : public SerializationBase {
public:
    ModelSizeInfo();
    ~ModelSizeInfo() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;  // {}
    // Entries without a text at index 1 are skipped; a text that is not wholly hexadecimal (or does
    // not fit 64 bits) gives 0; a root that is not an object gives an empty map.
    bool Unserialize(const rapidjson::Value& value) override;

    static uint64_t ParseHexSize(const std::string& text);

    std::map<std::string, uint64_t> mSizes;
};
