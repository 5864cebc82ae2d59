/*
 * Routes the general Serialize call to the value's own ToJson.
 */
#include "src/model/effectmodel/Attribute/CustomSettingData.h"

CustomSettingData::~CustomSettingData() = default;

rapidjson::Value CustomSettingData::Serialize(rapidjson::Document& document) {
    return ToJson(document);
}
