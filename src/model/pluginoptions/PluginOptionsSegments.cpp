/*
 * Converts a list of selectable segments to and from JSON. FromJson builds the list first and then
 * fits `select` to its length, so the index can be used with `items` directly; ToJson writes both
 * back.
 */
#include "src/model/pluginoptions/PluginOptionsSegments.h"

#include "src/model/pluginitems/PluginItemLoader.h"
#include "src/model/pluginoptions/PluginOptionMembers.h"
#include "src/foundation/utils/Logging.h"

PluginOptionsSegments::~PluginOptionsSegments() = default;

rapidjson::Value& PluginOptionsSegments::ToJson(rapidjson::Value& target,
                                                rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("select", select, allocator);
    rapidjson::Value list(rapidjson::kArrayType);
    // With no list yet, "list" is still written, as an empty array.
    if (items) {
        for (const SegmentItem& item : *items) {
            rapidjson::Value entry(rapidjson::kObjectType);
            if (!item.title.empty())
                entry.AddMember("title", optionjson::Text(item.title, allocator), allocator);
            if (!item.icon.empty())
                entry.AddMember("icon", optionjson::Text(item.icon, allocator), allocator);
            entry.AddMember("data", item.data, allocator);
            entry.AddMember("enable", item.enable, allocator);
            entry.AddMember("visibility", item.visibility, allocator);
            // PushBack moves `entry` into the array, so it must be complete before this call.
            list.PushBack(entry, allocator);
        }
    }
    target.AddMember("list", list, allocator);
    return target;
}

void PluginOptionsSegments::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    select = optionjson::ReadIntMember(object, "select");
    // A fresh vector replaces the shared one, so another holder of the old pointer keeps its list
    // unchanged.
    items = std::make_shared<std::vector<SegmentItem>>();
    auto list = object.FindMember("list");
    if (list != object.MemberEnd() && list->value.IsArray()) {
        for (const auto& element : list->value.GetArray()) {
            SegmentItem item;
            item.title = optionjson::ReadStringMember(element, "title");
            std::string icon = optionjson::ReadStringMember(element, "icon");
            if (!icon.empty()) {
                // A refused icon leaves `item.icon` empty but the segment is still added, which
                // keeps later indexes in place.
                if (PluginItemLoader::IsPlainFileName(icon))
                    item.icon = currentFolder + "/entity/" + icon;
                else
                    LOG_INFO("segment icon refused (not a plain file name): %s", icon.c_str());
            }
            item.data = 0;
            item.enable = true;
            item.visibility = true;
            items->push_back(std::move(item));
        }
    }
    // With 3 items, a `select` of 7 becomes 2 and -4 becomes 0.
    int32_t count = static_cast<int32_t>(items->size());
    if (count == 0)
        select = -1;
    else if (select < 0)
        select = 0;
    else if (select >= count)
        select = count - 1;
}
