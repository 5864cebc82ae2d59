/*
 * Converts a curve's loop flag and nodes to JSON and back. The tables are not written: reading
 * passes the nodes to the subclass's SetNodes, which rebuilds them or refuses.
 */
#include "src/effects/color/ColorEditor/ColorCurve.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

ColorCurve::~ColorCurve() = default;

rapidjson::Value ColorCurve::ToJson(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("keyLoop", keyLoop, allocator);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& [key, val] : nodes) {
        rapidjson::Value node(rapidjson::kObjectType);
        node.AddMember("key", key.value, allocator);
        node.AddMember("val", val.value, allocator);
        list.PushBack(node, allocator);
    }
    object.AddMember("nodes", list, allocator);
    return object;
}

bool ColorCurve::Unserialize(const rapidjson::Value& value) {
    const rapidjson::Value* list = nullptr;
    if (value.IsObject()) {
        const rapidjson::Value* loop = settingjson::Find(value, "keyLoop");
        const rapidjson::Value* nodeList = settingjson::Find(value, "nodes");
        if (!loop || !nodeList || !nodeList->IsArray()) return false;
        // Stored before SetNodes runs, so a subclass that uses the flag while rebuilding sees the
        // new value. A bare array leaves the flag as it was.
        keyLoop = loop->IsTrue();
        list = nodeList;
    } else if (value.IsArray()) {
        list = &value;
    } else {
        return false;
    }
    // Nodes gather in a local map, so a bad element halfway leaves the current ones untouched. An
    // empty array is not refused here: SetNodes receives an empty map and decides.
    NodeMap read;
    for (const auto& element : list->GetArray()) {
        if (!element.IsObject()) return false;
        const rapidjson::Value* key = settingjson::Find(element, "key");
        const rapidjson::Value* val = settingjson::Find(element, "val");
        if (!key || !val || !key->IsNumber() || !val->IsNumber()) return false;
        read.emplace(ValueKey(key->GetDouble()),
                     ValueKey(val->GetDouble()));  // the first of equal keys stays
    }
    return SetNodes(read);
}
