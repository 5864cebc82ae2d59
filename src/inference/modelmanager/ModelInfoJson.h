#pragma once
// The model catalogue read from one JSON document: option names and their values, one entry per
// model key (file name and CRC text), display titles and the options' defaults. A read replaces the whole
// content; a malformed document throws SerializationException naming the offending field. Holds no lock: its
// owners serialise reads and lookups.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/inference/modelmanager/ModelInfo.h"
#include "src/foundation/utils/Serialization.h"

class ModelInfoJson : public ModelInfo, public SerializationBase {
public:
    // The file name of a model's package (without ".brp") and the CRC text of its current version.
    struct ModelEntry {
        std::string fileName;
        std::string crc;
    };
    // The two display texts of one title variant.
    struct TitleEntry {
        std::string first;
        std::string second;
    };

    ModelInfoJson();
    ~ModelInfoJson() override;

    std::vector<std::string> getOptions() override;
    std::vector<std::string> getOptionValues(const std::string& option) override;
    std::vector<std::string> getModels() override;
    std::string getValue(const std::string& key) override;
    std::string getModelFile(const std::string& key) override;
    std::string getDefaultValue(const std::string& option) override;

    // The first text of the title entry `prefix`_`name` / `variant`; `name` itself when absent.
    virtual std::string getTitle(const std::string& name, const std::string& prefix,
                                 const std::string& variant);
    // The second text of the same entry; empty when absent.
    virtual std::string getTitleDetail(const std::string& name, const std::string& prefix,
                                       const std::string& variant);

    // Writes nothing (a null value); owners that must write the format back override it.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    bool Unserialize(const rapidjson::Value& value) override;

protected:
    const TitleEntry* FindTitle(const std::string& name, const std::string& prefix,
                                const std::string& variant) const;

    std::vector<std::string> options;
    std::map<std::string, std::vector<std::string>> optionValues;
    std::map<std::string, ModelEntry> models;
    std::map<std::string, std::map<std::string, TitleEntry>> titles;
    std::map<std::string, std::string> defaults;
};
