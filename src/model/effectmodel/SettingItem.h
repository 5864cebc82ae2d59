#pragma once
// One entry of a setting group: the id of the setting it stands for (or "None") and its fixed
// position in the group. Items live in shared pointers owned by their group.

#include <cstdint>
#include <memory>
#include <string>

class SettingGroup;

class SettingItem : public std::enable_shared_from_this<SettingItem> {
public:
    SettingItem() = default;
    SettingItem(const SettingItem&) = delete;
    SettingItem& operator=(const SettingItem&) = delete;
    virtual ~SettingItem();

    // This item when its name is the given one, else empty.
    virtual std::shared_ptr<SettingItem> Find(const std::string& itemName);

    int32_t GetIndex() const { return index; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& text) { name = text; }
    SettingGroup* GetGroup() const { return group; }

private:
    friend class SettingGroup;

    int32_t index = 0;
    std::string name;
    SettingGroup* group = nullptr;
};
