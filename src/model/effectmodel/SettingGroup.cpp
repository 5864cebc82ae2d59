/*
 * Keeps an ordered list of setting items, some of them groups themselves, and a set of enabled
 * positions in that list. Selections are copied and saved by position, not by name, so the items
 * must be appended in the same order before CopyFrom or UnserializeIndexes is used. Of the methods
 * here only GetSelectedItem takes the mutex.
 */
#include "src/model/effectmodel/SettingGroup.h"

#include <algorithm>
#include <utility>

#include "src/model/effectmodel/Attribute/EffectSettingBase.h"

SettingGroup::SettingGroup(int32_t type, std::string groupName)
    : type(type), groupName(std::move(groupName)) {}

SettingGroup::~SettingGroup() = default;

std::shared_ptr<SettingGroup> SettingGroup::Create(int32_t type, const std::string& groupName) {
    return std::make_shared<SettingGroup>(type, groupName);
}

std::shared_ptr<SettingItem> SettingGroup::Find(const std::string& itemName) {
    for (const auto& item : items) {
        // The first match in list order wins, so of two items with the same name the earlier one
        // is returned.
        if (auto found = item->Find(itemName)) return found;
    }
    return nullptr;
}

void SettingGroup::Append(const std::shared_ptr<SettingItem>& item) {
    item->group = this;
    // Taken before the push, so the first item gets 0. The group pointer is a plain one and does
    // not keep this group alive.
    item->index = static_cast<int32_t>(items.size());
    items.push_back(item);
    // An exclusive group selects its first item at once; later items leave that choice alone. If
    // AddEmptyItem comes first, "None" is the default.
    if (enabledIndexes.empty() && IsExclusive()) enabledIndexes.insert(0);
}

void SettingGroup::AddEmptyItem() {
    if (!IsExclusive()) return;
    auto item = std::make_shared<SettingItem>();
    item->SetName("None");
    Append(item);
}

void SettingGroup::AddItem(const std::shared_ptr<EffectSettingBase>& setting) {
    auto item = std::make_shared<SettingItem>();
    // An empty setting still adds a nameless item, so the positions of later items do not shift.
    item->SetName(setting ? setting->GetId() : std::string());
    Append(item);
}

void SettingGroup::AddGroup(const std::shared_ptr<SettingGroup>& child) {
    if (child) Append(child);
}

std::shared_ptr<SettingItem> SettingGroup::GetSelectedItem() {
    std::lock_guard lock(mutex);
    if (!IsExclusive() || enabledIndexes.size() != 1) return nullptr;
    const uint64_t selected = *enabledIndexes.begin();
    // Indexes read from JSON are not checked against the list, so 5 in a group of three items ends
    // here as no selection.
    if (selected >= items.size()) return nullptr;
    return items[selected];
}

void SettingGroup::CopyFrom(const std::shared_ptr<SettingGroup>& other) {
    if (!other) return;
    // Indexes are taken over only between lists of equal length. Child groups are still paired by
    // position: with 3 and 5 items, the first 3 pairs are visited.
    if (other.get() != this && other->items.size() == items.size()) enabledIndexes = other->enabledIndexes;
    const size_t common = std::min(items.size(), other->items.size());
    for (size_t i = 0; i < common; ++i) {
        auto mine = std::dynamic_pointer_cast<SettingGroup>(items[i]);
        auto theirs = std::dynamic_pointer_cast<SettingGroup>(other->items[i]);
        if (mine && theirs && mine != theirs) mine->CopyFrom(theirs);
    }
}

rapidjson::Value SettingGroup::Serialize(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value indexes(rapidjson::kArrayType);
    for (uint64_t index : enabledIndexes) indexes.PushBack(rapidjson::Value(index), allocator);
    rapidjson::Value childrenGroup(rapidjson::kArrayType);
    for (const auto& item : items) {
        if (auto group = std::dynamic_pointer_cast<SettingGroup>(item)) {
            childrenGroup.PushBack(group->Serialize(document), allocator);
        } else {
            // A plain item writes false to hold its place, so an entry's position equals the
            // item's index.
            childrenGroup.PushBack(rapidjson::Value(false), allocator);
        }
    }
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("EnableIndexs", indexes, allocator);
    object.AddMember("ChildrenGroup", childrenGroup, allocator);
    return object;
}

void SettingGroup::UnserializeIndexes(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    auto indexes = value.FindMember("EnableIndexs");
    // A missing member leaves the current selection as it was. Child entries are not read here.
    if (indexes == value.MemberEnd() || !value.HasMember("ChildrenGroup")) return;
    std::set<uint64_t> read;
    if (indexes->value.IsArray()) {
        for (const auto& element : indexes->value.GetArray()) {
            // Only whole non-negative numbers name an item; anything else is not an index.
            if (element.IsUint64()) read.insert(element.GetUint64());
        }
    }
    // Replaces the old selection as a whole: [2, 2, -1, 1.5] leaves {2}, and a value that is not
    // an array leaves none.
    enabledIndexes = std::move(read);
}
