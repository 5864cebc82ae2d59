#pragma once
// Whether an AI model is switched on, and which one. Equal when both members are; ordered by the
// switch alone (a change of model is a change of value, so a setting stores it).

#include <cstdint>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class AIEnable : public CustomSettingData {
public:
    AIEnable() = default;
    AIEnable(bool enable, int32_t aiModelType) : enable(enable), ai_model_type(aiModelType) {}
    AIEnable(const AIEnable&) = default;
    AIEnable(AIEnable&&) = default;
    AIEnable& operator=(const AIEnable&) = default;
    AIEnable& operator=(AIEnable&&) = default;
    ~AIEnable() override;

    // {"enable": bool, "ai_model_type": integer}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Each key optional: a missing "enable" gives false, a missing "ai_model_type" 0.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const AIEnable& other) const { return enable == other.enable && ai_model_type == other.ai_model_type; }
    bool operator<(const AIEnable& other) const { return !enable && other.enable; }

    bool enable = false;
    int32_t ai_model_type = 0;
};
