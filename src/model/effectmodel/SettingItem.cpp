/*
 * Name lookup for a single item; a match requires the item to be owned by a shared pointer.
 */
#include "src/model/effectmodel/SettingItem.h"

SettingItem::~SettingItem() = default;

std::shared_ptr<SettingItem> SettingItem::Find(const std::string& itemName) {
    if (name == itemName) return shared_from_this();
    return nullptr;
}
