#pragma once
// A choice among segment items; `select` is the chosen index (-1 for an empty list).

#include <memory>
#include <vector>

#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsSegments : public PluginOptions {
public:
    ~PluginOptionsSegments() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    // "select", then a new list from "list" (title, icon under "<folder>/entity/"); `select` is
    // clamped into the list, -1 when it is empty.
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    int32_t select = 0;
    std::shared_ptr<std::vector<SegmentItem>> items;
};
