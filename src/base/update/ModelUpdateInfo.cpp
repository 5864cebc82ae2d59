/*
 * Reads the "models" object of a JSON document into a map by name and a list in document order,
 * both holding the first two texts of each entry. A missing "models" member throws, while a
 * malformed entry is only skipped.
 */
#include "src/base/update/ModelUpdateInfo.h"

#include "src/base/update/DocumentTexts.h"
#include "src/foundation/utils/SerializationException.h"

ModelUpdateInfo::ModelUpdateInfo() = default;
ModelUpdateInfo::~ModelUpdateInfo() = default;

rapidjson::Value ModelUpdateInfo::Serialize(rapidjson::Document&) {
    return rapidjson::Value(rapidjson::kObjectType);
}

bool ModelUpdateInfo::Unserialize(const rapidjson::Value& value) {
    // The type is tested first because HasMember may only be asked of an object.
    const bool found = value.IsObject() && value.HasMember("models");
    if (!found)
        throw SerializationException("No \"models\" found in json file",
                                     BV_ORIGIN("ModelUpdateInfo::Unserialize"));
    const rapidjson::Value& models = value["models"];
    // A "models" member of another type counts as an empty table, not as an error.
    if (!models.IsObject()) return true;
    for (auto member = models.MemberBegin(); member != models.MemberEnd(); ++member) {
        const rapidjson::Value& entry = member->value;
        if (!entry.IsArray() || entry.Size() < 2 || !entry[0].IsString() || !entry[1].IsString()) continue;
        std::pair<std::string, std::string> pair(DocumentTexts::NameOf(entry[0]),
                                                 DocumentTexts::NameOf(entry[1]));
        // The list holds what the map holds: a repeated model name is read once.
        if (mModels.emplace(DocumentTexts::NameOf(member->name), pair).second) mModelList.push_back(pair);
    }
    return true;
}
