/*
 * Converts the switch and model type to a JSON object and back, replacing both members on each
 * successful read.
 */
#include "src/model/effectmodel/Attribute/AIEnable.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

AIEnable::~AIEnable() = default;

rapidjson::Value AIEnable::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("enable", enable, document.GetAllocator());
    object.AddMember("ai_model_type", ai_model_type, document.GetAllocator());
    return object;
}

bool AIEnable::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "AIEnable::Unserialize";
    settingjson::RequireObject(value, kFunction);
    const rapidjson::Value* enableMember = settingjson::Find(value, "enable");
    const rapidjson::Value* typeMember = settingjson::Find(value, "ai_model_type");
    // Converted into a local before either member is assigned, so if a conversion throws, both old
    // values stay.
    const int32_t type = typeMember ? settingjson::ToInt(*typeMember, "ai_model_type", kFunction) : 0;
    // Missing keys overwrite too: reading {"enable": true} into (false, 3) leaves (true, 0).
    enable = enableMember ? settingjson::ToBool(*enableMember) : false;
    ai_model_type = type;
    return true;
}
