#pragma once
// An option holding a list of numbers; copies share the list, and no list reads as an empty one.

#include <memory>
#include <vector>

#include "src/model/pluginoptions/PluginOptions.h"

template <typename T>
class PluginOptionsArrayObj : public PluginOptions {
public:
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override {
        PluginOptions::ToJson(target, allocator);
        rapidjson::Value list(rapidjson::kArrayType);
        if (values) {
            for (T value : *values) {
                if constexpr (std::is_same_v<T, float>)
                    list.PushBack(static_cast<double>(value), allocator);
                else
                    list.PushBack(value, allocator);
            }
        }
        target.AddMember("values", list, allocator);
        return target;
    }
    // A new list from "values": numbers of any form (floats) or 32-bit integers (ints); other
    // elements are left out.
    void FromJson(const rapidjson::Value& object) {
        values = std::make_shared<std::vector<T>>();
        if (!object.IsObject()) return;
        auto member = object.FindMember("values");
        if (member == object.MemberEnd() || !member->value.IsArray()) return;
        for (const auto& element : member->value.GetArray()) {
            if constexpr (std::is_same_v<T, float>) {
                if (element.IsNumber()) values->push_back(static_cast<float>(element.GetDouble()));
            } else {
                if (element.IsInt()) values->push_back(element.GetInt());
            }
        }
    }

    std::shared_ptr<std::vector<T>> values;
};
