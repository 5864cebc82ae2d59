#pragma once
// Arranges some of an effect's settings into choices for the user interface. An exclusive group
// (type 2) has one selected item, the first by default; other groups have no selection rules.
// Groups nest. Only the enabled item indexes change after construction; they persist with the
// effect as {"EnableIndexs": [...], "ChildrenGroup": [...]}.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/SettingItem.h"

class EffectSettingBase;

class SettingGroup : public SettingItem {
public:
    static constexpr int32_t kExclusive = 2;

    SettingGroup(int32_t type, std::string groupName);
    ~SettingGroup() override;

    static std::shared_ptr<SettingGroup> Create(int32_t type, const std::string& groupName);

    // The first item found among the items, in order; the group's own name is not compared.
    std::shared_ptr<SettingItem> Find(const std::string& itemName) override;

    // Appends a "None" item to an exclusive group; other groups are left as they are.
    void AddEmptyItem();
    // Appends an item named by the setting's id (the item does not keep the setting).
    void AddItem(const std::shared_ptr<EffectSettingBase>& setting);
    // Appends a nested group as an item.
    void AddGroup(const std::shared_ptr<SettingGroup>& child);

    // The one selected item of an exclusive group, else empty.
    std::shared_ptr<SettingItem> GetSelectedItem();
    // Takes the other's enabled indexes when both have as many items, then recurses into nested
    // groups found at the same index in both.
    void CopyFrom(const std::shared_ptr<SettingGroup>& other);

    rapidjson::Value Serialize(rapidjson::Document& document) const;
    // Reads "EnableIndexs"; needs "ChildrenGroup" present, whose content is not read. Anything
    // else leaves the group unchanged.
    void UnserializeIndexes(const rapidjson::Value& value);

    int32_t GetType() const { return type; }
    bool IsExclusive() const { return type == kExclusive; }
    const std::string& GetGroupName() const { return groupName; }
    const std::vector<std::shared_ptr<SettingItem>>& GetItems() const { return items; }
    const std::set<uint64_t>& GetEnabledIndexes() const { return enabledIndexes; }
    void SetEnabledIndexes(std::set<uint64_t> indexes) { enabledIndexes = std::move(indexes); }

private:
    void Append(const std::shared_ptr<SettingItem>& item);

    int32_t type;
    std::string groupName;
    std::vector<std::shared_ptr<SettingItem>> items;
    std::recursive_mutex mutex;
    std::set<uint64_t> enabledIndexes;
};
